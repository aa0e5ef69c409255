// Helpers for driving the real window: a scanned tree, the rows talvek-cli gives for it, waiting
// for the event loop. Modal boxes and dialogs are answered by ModalAnswers
// (tests/support/qt/modal_answers.h).
#pragma once

#include "tests/support/temp_tree.h"
#include "ui/form1.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QSize;
class QString;

namespace talvek::ui {
class MapWindow;
}

namespace talvek::test {

// A small tree whose rows differ by sort key and filter, with a name that is not UTF-8.
//   root: 2,000,000 bytes   big: 5,000,000   big/empty: 0   mid: 500,000   mid/sub: 300
//   caf\xe9: 1,500,000
class ScanTree {
  public:
    ScanTree();
    const TempTree& tree() const { return tree_; }
    const std::string& root() const { return tree_.root(); }
    // The root as a user types it: without the trailing separator.
    std::string typed() const { return root().substr(0, root().size() - 1); }
    static constexpr size_t kDirectories = 6;

  private:
    TempTree tree_;
};

// The rows talvek-cli prints for `dir` with `args` before it.
std::vector<std::string> CliRows(const std::vector<std::string>& args, const std::string& dir);

// talvek-cli's save of `dir` into `file`: empty once saved, else why not.
std::string CliSave(const std::string& dir, const QString& file);

// A shown window; `arg` is its first command-line argument.
std::unique_ptr<ui::TForm1> ShowWindow(std::optional<std::string> arg = std::nullopt);

std::vector<std::string> RowsOf(ui::TForm1& form);
std::vector<std::string> ProtocolOf(ui::TForm1& form);
int CountEndingWith(const std::vector<std::string>& lines, const std::string& tail);

// Processes events until `done` holds or `ms` passed; tells whether it held.
bool WaitFor(const std::function<bool()>& done, int ms = 5000);

// Clicks a check box on its indicator (Qt takes only the indicator and caption as the box).
void ClickBox(QCheckBox* box);

// With TALVEK_SCREENSHOTS set to a directory, the whole screen goes to NAME.png there once
// the events queued by now have run (to look at a case under Xvfb); nothing otherwise.
void Screenshot(const char* name);

// Types `path` into the directory box and clicks START.
void StartScan(ui::TForm1& form, const std::string& path);

// START on `path`, then true once the scan has ended with rows shown.
bool ScanToRows(ui::TForm1& form, const std::string& path);

// The map window opened by its button, exposed, resized to `size` when it is valid, once it
// shows the scan's tree; nullptr when any of that does not come.
ui::MapWindow* OpenMap(ui::TForm1& form, const QSize& size);

}  // namespace talvek::test
