// The controls of the main window: places and sizes at 96 dpi, captions, hints and focus order.

#include "ui/form1.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace talvek::ui {

namespace {

constexpr int kWidth = 598;
constexpr int kHeight = 469;

// Returns the widget with its own type, so that creating, naming, placing and storing it fit in
// one expression.
template <typename W>
W* Place(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}

// Each button is 57 by 33, so its caption has to fit that. With both flags off it cannot become a
// dialog's default button, the one Enter presses.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int x, int y) {
    auto* b = Place(new QPushButton(caption, parent), name, x, y, 57, 33);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption, bool checked,
                    QRect r) {
    auto* c = Place(new QCheckBox(caption, parent), name, r.x(), r.y(), r.width(), r.height());
    // setChecked does not emit clicked, the signal ConnectHandlers listens to, so an initial state
    // starts no refresh.
    c->setChecked(checked);
    // Windows puts the caption 4 px after the box; the Qt styles' wider gap would clip it.
    c->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
    return c;
}

// Unlike the other helpers, takes no size: the label is as large as its text in the font it has by
// then.
QLabel* Label(QWidget* parent, const char* name, const QString& text, int x, int y, bool bold) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // Has to follow the bold font, which can need more room than the plain one.
    l->adjustSize();
    l->move(x, y);
    return l;
}

QLineEdit* NumberEdit(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* e = Place(new QLineEdit(text, parent), name, x, y, 49, 21);
    // Text dragged onto the box is refused; it changes by typing, pasting or code.
    e->setAcceptDrops(false);
    return e;
}

// The directory box, START, STOP, EXIT and the protocol.
void CreateScanControls(Form1Controls& c, QWidget* parent) {
    c.DirectoryEdit1 = Place(new DirectoryEdit(parent), "DirectoryEdit1", 8, 8, 489, 25);
    c.DirectoryEdit1->setText(QStringLiteral("Select Directory"));
    c.DirectoryEdit1->setToolTip(QStringLiteral("Выбрать каталог для сканирования"));
    c.b_start = Button(parent, "b_start", QStringLiteral("START"), 504, 8);
    c.Button2 = Button(parent, "Button2", QStringLiteral("STOP"), 504, 48);
    c.btExit = Button(parent, "btExit", QStringLiteral("EXIT"), 504, 120);

    c.Memo1 = Place(new ProtocolPane(parent), "Memo1", 8, 40, 489, 145);
    c.Memo1->setToolTip(QStringLiteral("Протокол сканирования и ошибок"));
    c.Label1 = Label(parent, "Label1", QStringLiteral("   "), 8, 192, false);
}

// The sort boxes and the list of rows.
void CreateListControls(Form1Controls& c, QWidget* parent) {
    c.rootsizesort =
        CheckBox(parent, "rootsizesort", QStringLiteral("Root Size Sort"), true, {16, 208, 89, 17});
    c.rootsizesort->setToolTip(
        QStringLiteral("Size of files in root of this directory only, not in subdirectories.\n"
                       "По Размеру файлов в корне этого каталога."));
    c.dirsizesort = CheckBox(parent, "dirsizesort", QStringLiteral("Full Tree Size Sort"), false,
                             {112, 208, 241, 17});
    c.dirsizesort->setToolTip(
        QStringLiteral("Size of all files in this directory and in subdirectories.\n"
                       "По Размеру каталога включая подкаталоги."));

    c.ListBox1 = Place(new RowListView(parent), "ListBox1", 8, 226, 489, 209);
    c.ListBox1->setToolTip(
        QStringLiteral("Список результатов сканирования.\n"
                       "Щелкните по выбранному каталогу для выбора действий с ним."));
}

// The filter's box and thresholds, Copy All and Map.
void CreateFilterControls(Form1Controls& c, QWidget* parent) {
    c.cb_show = CheckBox(parent, "cb_show", QStringLiteral("MinMax"), true, {512, 226, 57, 25});
    c.cb_show->setToolTip(QStringLiteral("Вкл\\Выкл фильтрации списка по размерам калаога"));
    c.Label2 = Label(parent, "Label2", QStringLiteral(">"), 502, 250, true);
    c.Edit_gr = NumberEdit(parent, "Edit_gr", QStringLiteral("1000"), 512, 250);
    c.Edit_gr->setToolTip(QStringLiteral("Показывать каталоги размером более"));
    c.Label3 = Label(parent, "Label3", QStringLiteral("<"), 504, 274, true);
    c.Edit_less = NumberEdit(parent, "Edit_less", QStringLiteral("1"), 512, 274);
    c.Edit_less->setToolTip(QStringLiteral("Показывать каталоги размером менее"));
    c.b_copy_all = Button(parent, "b_copy_all", QStringLiteral("Copy All"), 512, 330);
    c.b_copy_all->setToolTip(QStringLiteral("Скопировать весь список в буфер обмена."));
    c.b_map = Button(parent, "b_map", QStringLiteral("Map"), 512, 372);
    c.b_map->setToolTip(QStringLiteral("Показать карту занятого места в отдельном окне."));
}

// The row menu and the two timers (the status line's and the hint's).
void CreateMenuAndTimers(Form1Controls& c, QWidget* parent) {
    c.PopupMenu1 = new QMenu(parent);
    c.PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [&c](const char* name, const QString& caption) {
        QAction* a = c.PopupMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    c.Explore1 = item("Explore1", QStringLiteral("Explore"));
    c.Can1 = item("Can1", QStringLiteral("Console"));
    c.Clear1 = item("Clear1", QStringLiteral("Clear"));
    c.Delete1 = item("Delete1", QStringLiteral("Delete"));

    c.Timer1 = new QTimer(parent);
    c.Timer1->setObjectName(QStringLiteral("Timer1"));
    c.Timer1->setInterval(1000);
    c.Timer2 = new QTimer(parent);
    c.Timer2->setObjectName(QStringLiteral("Timer2"));
    c.Timer2->setInterval(2000);
    c.Timer2->setSingleShot(true);
}

// The order Tab goes through the controls.
void ChainFocus(const Form1Controls& c) {
    QWidget* order[] = {c.b_start,      c.Button2,        c.ListBox1,   c.btExit,
                        c.cb_show,      c.Edit_gr,        c.Edit_less,  c.dirsizesort,
                        c.rootsizesort, c.DirectoryEdit1, c.b_copy_all, c.b_map};
    for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace

void TForm1::CreateControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("TALVEK  \u00a9 the TALVEK authors"));
    // The layout was drawn for "MS Sans Serif" 8 pt. Where it is missing, a face of Arial's
    // metrics keeps every caption inside its control; fontconfig's default sans is wider.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont windowFont(QStringLiteral("MS Sans Serif"), 8);
    windowFont.setStyleHint(QFont::SansSerif);
    setFont(windowFont);
    resize(kWidth, kHeight);
    // The controls were placed for this size: any smaller and they overlap or leave the window.
    setMinimumSize(kWidth, kHeight);

    CreateScanControls(c_, this);
    CreateListControls(c_, this);
    CreateFilterControls(c_, this);
    CreateMenuAndTimers(c_, this);
    ChainFocus(c_);
}

}  // namespace talvek::ui
