// The boxes that ask before a destructive row action and that report a failed removal. The
// plain box (the program's title, no icon, OK for Enter and Esc) is ShowSimpleBox.
#pragma once

#include <QString>

class QWidget;

namespace talvek::ui {

// "Warning", exclamation icon, OK (the default) and Cancel; Esc and the close box answer
// Cancel. True only when the user pressed OK.
bool AskWarningBox(QWidget* parent, const QString& text);

// "Error", stop icon, one OK button.
void ShowErrorBox(QWidget* parent, const QString& text);

}  // namespace talvek::ui
