#include "ui/message_boxes.h"

#include "ui/box_width.h"

#include <QMessageBox>
#include <QPushButton>

namespace talvek::ui {

bool AskWarningBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::NoButton,
                    parent);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    FitToTitle(box);
    box.exec();
    // Anything but OK, a close of the box included, is a refusal.
    return box.clickedButton() == ok;
}

void ShowErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::NoButton,
                    parent);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    FitToTitle(box);
    box.exec();
}

}  // namespace talvek::ui
