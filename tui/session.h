// One browsing session on an open screen: the keys, the boxes and the actions on the tree.
#pragma once

#include "platform/trash.h"
#include "scan/scan_state.h"
#include "scan/subtree_tally.h"
#include "scan/trash_frees.h"
#include "tui/browser.h"
#include "tui/file_feed.h"
#include "tui/screen.h"
#include "tui/view.h"

#include <memory>
#include <optional>

namespace talvek::tui {

class Session {
  public:
    // `state` holds the records the source was built on. `actions`: a walked tree, on which
    // rescan, Clear and Delete act (`threads` walks a rescan). `files` lists the files of each
    // directory shown (nullptr: none are listed).
    Session(Screen& screen, ScanState& state, std::unique_ptr<Source> source,
            std::unique_ptr<FileFeed> files, const BrowseLook& look, bool actions,
            unsigned threads);
    // Runs until q, Ctrl-C or a signal.
    void Run();

  private:
    enum class Asked { Nothing, Clear, Delete, Trash };

    void Paint();
    // Gives the memory freed since the last time back to the system.
    void ReturnFreed();
    // Asks for the files of the directory shown when it was listed anew; puts the answer in.
    void FollowFiles();
    bool TakeFiles();
    // The full path of the selected line (a file's: its directory's and its name).
    std::string SelectedPath() const;
    // One key; false to quit.
    bool Handle(const KeyPress& k);
    void Navigate(const KeyPress& k);
    void Answer(const KeyPress& k);
    void Ask(Asked what);
    // Rescans the selected directory, or the one at `path` (its record's path text).
    void Rescan(const std::string& why);
    void RescanPath(const std::string& path, const std::string& why);
    // Move to Trash: what it frees is measured first (q stops), then the question.
    void AskTrash();
    void Details();
    std::optional<SubtreeTally> TallyOf(DirList::PathId dir, const std::string& name);
    void Trash();
    void Undo();
    // A text of several lines as a box.
    void ShowBox(const std::string& text);
    bool Refused();

    Screen& screen_;
    ScanState& state_;
    std::unique_ptr<Source> source_;
    Browser browser_;
    std::unique_ptr<FileFeed> files_;
    uint64_t filesAsked_ = 0;  // the browser's listing they were asked for
    uint64_t trimmed_ = 0;     // the browser's listing when freed memory was last given back
    BrowseLook look_;
    bool actions_;
    unsigned threads_;
    Asked asked_ = Asked::Nothing;
    std::string askedDir_;                      // the item a question is about, in its own bytes
    std::string rescanAfter_;                   // the directory rescanned once it is acted on
    std::vector<platform::TrashTicket> moves_;  // moved to the trash, the last one first undone
};

}  // namespace talvek::tui
