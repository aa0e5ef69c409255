/*
 * Builds the message box on the stack and runs it modally, so the call returns only once the user
 * has closed it.
 */
#include "ui/simple_box.h"

#include "ui/box_width.h"

#include <QMessageBox>
#include <QPushButton>

namespace talvek::ui {

void ShowSimpleBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    FitToTitle(box);
    box.exec();
}

}  // namespace talvek::ui
