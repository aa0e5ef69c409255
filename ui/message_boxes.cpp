#include "ui/message_boxes.h"

#include "ui/box_width.h"

#include <QMessageBox>
#include <QPushButton>

namespace talvek::ui {

namespace {

// A box whose one OK button also answers Enter and Esc.
void ShowOkBox(QMessageBox::Icon icon, const QString& title, QWidget* parent, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    FitToTitle(box);
    box.exec();
}

}  // namespace

void ShowSimpleBox(QWidget* parent, const QString& text) {
    ShowOkBox(QMessageBox::NoIcon, kApplicationTitle, parent, text);
}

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
    ShowOkBox(QMessageBox::Critical, QStringLiteral("Error"), parent, text);
}

}  // namespace talvek::ui
