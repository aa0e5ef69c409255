// Message boxes as wide as their titles.
//
// QMessageBox sizes itself to its text and buttons and allows its title only a few pixels beyond
// the title's width in a small font. The title bar is the window manager's: it draws the title
// in a bold face next to the window's icon and its minimise, maximise and close buttons, and cuts
// off whatever does not fit ("Error:3" with its OK button left no room for any of "TALVEK").
#pragma once

#include <QString>

class QMessageBox;

namespace talvek::ui {

// The least width of a window whose title bar shows all of `title`.
int TitleBarWidth(const QString& title);

// Keeps `box` at least TitleBarWidth wide. Call it once the box has its icon, text and buttons.
void FitToTitle(QMessageBox& box);

}  // namespace talvek::ui
