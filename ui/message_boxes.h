// The program's message boxes: the plain one (the no-drive message, an action's error code), the
// one that asks before a destructive row action and the one that reports a failed removal.
#pragma once

#include <QString>

class QWidget;

namespace talvek::ui {

// The title of the program's plain message box.
inline const QString kApplicationTitle = QStringLiteral("TALVEK");

// Titled with the application's name, no icon, one OK button that also answers Enter and Esc.
void ShowSimpleBox(QWidget* parent, const QString& text);

// "Warning", exclamation icon, OK (the default) and Cancel; Esc and the close box answer
// Cancel. True only when the user pressed OK.
bool AskWarningBox(QWidget* parent, const QString& text);

// "Error", stop icon, one OK button.
void ShowErrorBox(QWidget* parent, const QString& text);

}  // namespace talvek::ui
