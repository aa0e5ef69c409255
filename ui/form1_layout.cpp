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

}  // namespace

// Runs before RecordAnchors, ConnectHandlers, AttachRowActions and FormCreate, which read the
// pointers and the geometry set here. A new control that should follow the window's edges also
// needs an entry in RecordAnchors.
void TForm1::CreateControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("TALVEK  \u00a9 the TALVEK authors"));
    // The layout was drawn for "MS Sans Serif" 8 pt. Where it is missing, a face of Arial's
    // metrics keeps every caption inside its control; fontconfig's default sans is wider.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont windowFont(QStringLiteral("MS Sans Serif"), 8);
    windowFont.setStyleHint(QFont::SansSerif);
    // Set before any child exists: the children inherit it, and Label measures its text with it.
    setFont(windowFont);
    // The anchors are taken against this size: START at x 504 is stored as 504 - 598 = -94, so in
    // a window 700 wide it moves to 606.
    resize(kWidth, kHeight);
    // The controls were placed for this size: any smaller and they overlap or leave the window.
    setMinimumSize(kWidth, kHeight);

    c_.DirectoryEdit1 = Place(new DirectoryEdit(this), "DirectoryEdit1", 8, 8, 489, 25);
    // Set as text rather than through SetPath, so Path() converts what is shown until a path is
    // set.
    c_.DirectoryEdit1->setText(QStringLiteral("Select Directory"));
    c_.DirectoryEdit1->setToolTip(QStringLiteral("Выбрать каталог для сканирования"));
    c_.b_start = Button(this, "b_start", QStringLiteral("START"), 504, 8);
    c_.Button2 = Button(this, "Button2", QStringLiteral("STOP"), 504, 48);
    c_.btExit = Button(this, "btExit", QStringLiteral("EXIT"), 504, 120);

    c_.Memo1 = Place(new ProtocolPane(this), "Memo1", 8, 40, 489, 145);
    c_.Memo1->setToolTip(QStringLiteral("Протокол сканирования и ошибок"));
    // A blank to begin with; Timer1Timer puts the status in and fits the label to it.
    c_.Label1 = Label(this, "Label1", QStringLiteral("   "), 8, 192, false);

    // Exactly one of the two sort boxes starts checked, the state CoupleSortBoxes restores after a
    // click.
    c_.rootsizesort =
        CheckBox(this, "rootsizesort", QStringLiteral("Root Size Sort"), true, {16, 208, 89, 17});
    c_.rootsizesort->setToolTip(
        QStringLiteral("Size of files in root of this directory only, not in subdirectories.\n"
                       "По Размеру файлов в корне этого каталога."));
    c_.dirsizesort = CheckBox(this, "dirsizesort", QStringLiteral("Full Tree Size Sort"), false,
                              {112, 208, 241, 17});
    c_.dirsizesort->setToolTip(
        QStringLiteral("Size of all files in this directory and in subdirectories.\n"
                       "По Размеру каталога включая подкаталоги."));

    // FormCreate takes the list's margins from this place: 469 - 209 = 260 for the height and 598
    // - 497 = 101 at the right. In a window of 700 by 600 the list is then 700 - 8 - 101 = 591
    // wide and 600 - 260 = 340 high.
    c_.ListBox1 = Place(new RowListView(this), "ListBox1", 8, 226, 489, 209);
    c_.ListBox1->setToolTip(
        QStringLiteral("Список результатов сканирования.\n"
                       "Щелкните по выбранному каталогу для выбора действий с ним."));

    c_.cb_show = CheckBox(this, "cb_show", QStringLiteral("MinMax"), true, {512, 226, 57, 25});
    c_.cb_show->setToolTip(QStringLiteral("Вкл\\Выкл фильтрации списка по размерам калаога"));
    c_.Label2 = Label(this, "Label2", QStringLiteral(">"), 502, 250, true);
    c_.Edit_gr = NumberEdit(this, "Edit_gr", QStringLiteral("1000"), 512, 250);
    c_.Edit_gr->setToolTip(QStringLiteral("Показывать каталоги размером более"));
    c_.Label3 = Label(this, "Label3", QStringLiteral("<"), 504, 274, true);
    c_.Edit_less = NumberEdit(this, "Edit_less", QStringLiteral("1"), 512, 274);
    c_.Edit_less->setToolTip(QStringLiteral("Показывать каталоги размером менее"));
    c_.b_copy_all = Button(this, "b_copy_all", QStringLiteral("Copy All"), 512, 330);
    c_.b_copy_all->setToolTip(QStringLiteral("Скопировать весь список в буфер обмена."));
    c_.b_map = Button(this, "b_map", QStringLiteral("Map"), 512, 372);
    c_.b_map->setToolTip(QStringLiteral("Показать карту занятого места в отдельном окне."));

    c_.PopupMenu1 = new QMenu(this);
    c_.PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char* name, const QString& caption) {
        QAction* a = c_.PopupMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    c_.Explore1 = item("Explore1", QStringLiteral("Explore"));
    c_.Can1 = item("Can1", QStringLiteral("Console"));
    c_.Clear1 = item("Clear1", QStringLiteral("Clear"));
    c_.Delete1 = item("Delete1", QStringLiteral("Delete"));

    // Neither timer is started here: the constructor starts Timer1 once the handlers are
    // connected, and FormCreate starts Timer2 only when the program's argument gave a directory.
    c_.Timer1 = new QTimer(this);
    c_.Timer1->setObjectName(QStringLiteral("Timer1"));
    c_.Timer1->setInterval(1000);
    c_.Timer2 = new QTimer(this);
    c_.Timer2->setObjectName(QStringLiteral("Timer2"));
    // Leaves two seconds in which the user can start a run first; Timer2Timer does nothing if one
    // is still going.
    c_.Timer2->setInterval(2000);
    c_.Timer2->setSingleShot(true);

    // Tab follows this list, not the order of creation: START, STOP, the list, EXIT and so on. It
    // also decides where the focus goes when a focused control is disabled.
    QWidget* order[] = {c_.b_start,      c_.Button2,        c_.ListBox1,   c_.btExit,
                        c_.cb_show,      c_.Edit_gr,        c_.Edit_less,  c_.dirsizesort,
                        c_.rootsizesort, c_.DirectoryEdit1, c_.b_copy_all, c_.b_map};
    // Links neighbours from front to back, each pair building on the one before; the 12 controls
    // make 11 pairs, so i stops at 10.
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

}  // namespace talvek::ui
