// The screens of the terminal browser as frames: the walk's progress, the browser with its
// lines, and the boxes over it (help, details, a question, a message). No terminal here.
#pragma once

#include "scan/file_tally.h"
#include "tui/browser.h"
#include "tui/frame.h"
#include "tui/line_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvek::tui {

// The walk's running figures, read from the engine while it walks.
struct ProgressFigures {
    std::string root;
    uint64_t dirs = 0, files = 0;
    int64_t bytes = 0;
    std::string reading;  // the status text: the path being read
    double seconds = 0;
    bool stopping = false;
};

Frame ProgressFrame(const ProgressFigures& p, const LineStyle& style, size_t rows, size_t cols);

struct BrowseLook {
    LineStyle style;
    int64_t total = 0;     // the scan's total
    bool partial = false;  // the walk was stopped
    bool actions = false;  // rescan, Clear and Delete are offered (a walked tree)
    std::string message;   // shown instead of the key line until the next key
    // A box over the lines (help, details, a question); empty for none.
    std::vector<std::string> box;
};

// Rows the lines get on a screen of `rows` rows (the top, heading and key lines take three, and
// a note about the directory's files one more).
size_t LineRows(size_t rows, bool note = false);

Frame BrowseFrame(const Browser& b, const BrowseLook& look, size_t rows, size_t cols);

// The box texts. Each line is escaped already.
std::vector<std::string> HelpBox(bool actions, bool comparing);
// The walk of a subtree for its kinds and ages, as it goes (directories, files, bytes).
std::vector<std::string> TallyProgressBox(std::string_view name, const ProgressFigures& p,
                                          const LineStyle& style);

// The selected line's details: a directory's sizes in both measures, with the kinds and ages
// of its files from `tally` when it is given, then `tallyNote` when not empty (why there are
// none, what they leave out); a file's sizes, date and kind.
std::vector<std::string> DetailsBox(const Browser& b, const BrowseLook& look, bool onDisk,
                                    const FileTally* tally = nullptr,
                                    std::string_view tallyNote = {});
std::vector<std::string> QuestionBox(const std::string& question, bool utf8);
// The scan's largest files (up to `files`), its kinds (up to `kinds`) and the ages of its files,
// as the walk kept them; a line saying so when it kept none.
std::vector<std::string> FilesBox(const FileTally* tally, const LineStyle& style, size_t files,
                                  size_t kinds);
// A tally's kinds (up to `kinds`) and, when its times are known, the ages of its files.
void AppendKindsAndAges(std::vector<std::string>& box, const FileTally& tally,
                        const LineStyle& style, size_t kinds);

}  // namespace talvek::tui
