/*
 * Keeps a path in two forms, its bytes and the text made from them, and picks between them when
 * the path is read. Browse runs the chooser and, on OK, feeds its result through SetPath, so both
 * forms change together.
 */
#include "ui/directory_edit.h"

#include "ui/directory_chooser.h"
#include "ui/text_bytes.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace talvek::ui {

namespace {

// "/data//" becomes "/data", while "/" stays, as the last character is never cut.
QString WithoutTrailingSeparator(QString dir) {
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    return dir;
}

}  // namespace

DirectoryEdit::DirectoryEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
    browse_ = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse_->setObjectName(QStringLiteral("DirectoryEdit1Browse"));
    browse_->setToolTip(tr("Browse"));
    connect(browse_, &QAction::triggered, this, &DirectoryEdit::Browse);
}

void DirectoryEdit::SetPath(const std::string& bytes) {
    bytes_ = bytes;
    bytesText_ = FromBytes(bytes);
    setText(bytesText_);
}

std::string DirectoryEdit::Path() const {
    const QString shown = text();
    // Compares text, not edit history: typing the old text back in gives the original bytes again.
    return shown == bytesText_ ? bytes_ : ToBytes(shown);
}

void DirectoryEdit::Browse() {
    if (!isEnabled()) return;
    const QFileInfo current(text());
    // A relative path is made absolute against the current directory: "src" under "/home" opens at
    // "/home/src".
    const QString start =
        !text().isEmpty() && current.isDir() ? current.absoluteFilePath() : QDir::currentPath();
    DirectoryChooser dialog(this, tr("Select Directory"), start);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString chosen = WithoutTrailingSeparator(dialog.Directory());
    const QByteArray bytes = QFile::encodeName(chosen);
    SetPath(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void DirectoryEdit::keyPressEvent(QKeyEvent* event) {
    // Tests the Alt bit alone, so Alt+Shift+Down opens the chooser too.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        Browse();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace talvek::ui
