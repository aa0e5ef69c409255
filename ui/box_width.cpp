#include "ui/box_width.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace talvek::ui {

namespace {

// The wider of the title in the platform's title font and in the application's font, bold both.
// Title bars commonly use a bold sans face of the desktop's size; which one is the window
// manager's choice and cannot be asked for.
QFontMetrics TitleMetrics(const QString& title) {
    QFont themed = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    QFont application = QApplication::font();
    themed.setBold(true);
    application.setBold(true);
    const QFontMetrics a(themed), b(application);
    return a.horizontalAdvance(title) >= b.horizontalAdvance(title) ? a : b;
}

}  // namespace

int TitleBarWidth(const QString& title) {
    const QFontMetrics metrics = TitleMetrics(title);
    // The icon and three buttons, each about as wide as the bar is high, and the bar's padding
    // at both ends and between the items.
    const int item = metrics.height() + 8;
    constexpr int kItems = 4;
    const int padding = (kItems + 2) * 4;
    return metrics.horizontalAdvance(title) + kItems * item + padding;
}

void FitToTitle(QMessageBox& box) {
    // The box fixes its own size from its layout's minimum width whenever it is shown or its
    // contents change, so the title's width goes into the layout, as a row of its own.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
}

}  // namespace talvek::ui
