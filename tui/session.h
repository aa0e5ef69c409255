// One browsing session on an open screen: the keys, the boxes and the actions on the tree.
#pragma once

#include "platform/trash.h"
#include "scan/scan_state.h"
#include "scan/trash_frees.h"
#include "tui/browser.h"
#include "tui/screen.h"
#include "tui/view.h"

#include <memory>
#include <optional>

namespace talvek::tui {

class Session {
  public:
    // `state` holds the records the source was built on. `actions`: a walked tree, on which
    // rescan, Clear and Delete act (`threads` walks a rescan).
    Session(Screen& screen, ScanState& state, std::unique_ptr<Source> source,
            const BrowseLook& look, bool actions, unsigned threads);
    // Runs until q, Ctrl-C or a signal.
    void Run();

  private:
    enum class Asked { Nothing, Clear, Delete, Trash };

    void Paint();
    // One key; false to quit.
    bool Handle(const KeyPress& k);
    void Answer(const KeyPress& k);
    void Ask(Asked what);
    // Rescans the selected directory, or the one at `path` (its record's path text).
    void Rescan(const std::string& why);
    void RescanPath(const std::string& path, const std::string& why);
    // Move to Trash: what it frees is measured first (q stops), then the question.
    void AskTrash();
    void Trash();
    void Undo();
    // A text of several lines as a box.
    void ShowBox(const std::string& text);
    bool Refused();

    Screen& screen_;
    ScanState& state_;
    std::unique_ptr<Source> source_;
    Browser browser_;
    BrowseLook look_;
    bool actions_;
    unsigned threads_;
    Asked asked_ = Asked::Nothing;
    std::string askedDir_;  // the directory a question is about, in its own bytes
    std::vector<platform::TrashTicket> moves_;  // moved to the trash, the last one first undone
};

}  // namespace talvek::tui
