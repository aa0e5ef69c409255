// The directory box: a one-line edit with a browse button (also Alt+Down) that opens a modal
// directory chooser.
//
// The box remembers the exact bytes of a path set from code (a command-line argument need not be
// valid UTF-8): Path() gives those bytes back for as long as the user has not edited the text.
#pragma once

#include <QLineEdit>

#include <string>

class QAction;

namespace talvek::ui {

class DirectoryEdit final : public QLineEdit {
    Q_OBJECT

  public:
    explicit DirectoryEdit(QWidget* parent = nullptr);

    void SetPath(const std::string& bytes);
    std::string Path() const;

    // Opens the chooser at the box's directory when it exists, else at the current directory;
    // OK writes the chosen directory into the box (the root with its separator, any other
    // directory without a trailing one).
    void Browse();

    QAction* BrowseAction() const { return browse_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QAction* browse_;
    std::string bytes_;
    QString bytesText_;
};

}  // namespace talvek::ui
