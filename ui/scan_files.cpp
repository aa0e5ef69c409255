#include "ui/scan_files.h"

#include "ui/text_bytes.h"

#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>

namespace talvek::ui {

namespace {

class DialogChooser final : public ScanFileChooser {
  public:
    DialogChooser() {
        // Qt's file dialog saves its state through QSettings when it closes; the program keeps no
        // settings of its own, so the user scope is pointed at a folder that goes with the program.
        if (settings_.isValid())
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    }

    std::string SaveName(QWidget* parent, const QString& title, const std::string& suggested,
                         const QString& filter) override {
        QFileDialog dialog(parent, title, FromBytes(suggested), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        return Run(dialog);
    }

    std::string OpenName(QWidget* parent, const QString& title, const std::string& folder,
                         const QString& filter) override {
        QFileDialog dialog(parent, title, FromBytes(folder), filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return Run(dialog);
    }

  private:
    static std::string Run(QFileDialog& dialog) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        const QByteArray name = QFile::encodeName(dialog.selectedFiles().constFirst());
        return std::string(name.constData(), static_cast<size_t>(name.size()));
    }

    QTemporaryDir settings_;
};

}  // namespace

std::unique_ptr<ScanFileChooser> MakeDialogChooser() { return std::make_unique<DialogChooser>(); }

}  // namespace talvek::ui
