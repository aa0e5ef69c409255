// The program's plain message: titled with the application's name, no icon, one OK button that
// also answers Enter and Esc.
#pragma once

#include <QString>

class QWidget;

namespace talvek::ui {

// The title of the program's message boxes.
inline const QString kApplicationTitle = QStringLiteral("TALVEK");

void ShowSimpleBox(QWidget* parent, const QString& text);

}  // namespace talvek::ui
