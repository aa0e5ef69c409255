// The file names the map's File menu asks the user for, behind a small interface so that tests
// hand in stand-in names without a dialog.
//
// The dialogs are Qt's own (never the desktop's), and what Qt's file dialog keeps between runs
// (its last folder, its history) goes to a private folder removed when the program ends: nothing
// is written to the user's home or configuration. The last folder is remembered by the menu,
// for as long as the program runs.
#pragma once

#include <QString>

#include <memory>
#include <string>

class QWidget;

namespace talvek::ui {

class ScanFileChooser {
  public:
    virtual ~ScanFileChooser() = default;
    // A file to write, starting at `suggested` (a folder and a name); empty when cancelled.
    virtual std::string SaveName(QWidget* parent, const QString& title,
                                 const std::string& suggested, const QString& filter) = 0;
    // An existing file to read, starting in `folder`; empty when cancelled.
    virtual std::string OpenName(QWidget* parent, const QString& title, const std::string& folder,
                                 const QString& filter) = 0;
};

// The chooser of the program: Qt's file dialog, modal over `parent`.
std::unique_ptr<ScanFileChooser> MakeDialogChooser();

}  // namespace talvek::ui
