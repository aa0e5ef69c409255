// What the terminal browser shows: directories, each with its children, from one scan or from
// two compared. The browser model (browser.h) reads only this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvek::tui {

// A directory: one node of each scan (UINT32_MAX where that scan lacks it; a single scan uses
// `now` only).
struct Handle {
    uint32_t now = UINT32_MAX;
    uint32_t old = UINT32_MAX;
    bool operator==(const Handle&) const = default;
};

enum class Mark : uint8_t { None, New, Gone };

// What the lines are sorted by (tree size, root size, name, growth: largest first).
enum class SortKey { Tree, Root, Name, Growth };

inline constexpr uint32_t kNotFile = UINT32_MAX;

// One line of a listing: a directory, or a file lying directly in the directory shown (its own
// size as both its tree and root size; files come from a FileLines, tui/file_lines.h).
struct Entry {
    Handle handle;
    std::string_view name;                 // raw bytes, valid while the source is
    int64_t tree = 0, root = 0;            // the (new) scan's sizes in its counted measure
    int64_t treeOther = 0, rootOther = 0;  // the same in the other measure
    int64_t oldTree = 0, oldRoot = 0;      // the old scan's, when comparing
    uint32_t below = 0;                    // directories below it
    bool hasChildren = false;
    Mark mark = Mark::None;
    uint32_t file = kNotFile;  // a file: its place in its listing
    int64_t mtime = 0;         // a file's modification time, seconds since 1970 UTC

    bool IsFile() const { return file != kNotFile; }
    int64_t Growth() const { return tree - oldTree; }
    // The same line: the same directory, or the same file of the same listing.
    bool Same(const Entry& e) const { return handle == e.handle && file == e.file; }
};

class Source {
  public:
    virtual ~Source() = default;
    // Two scans compared: entries carry old sizes and marks.
    virtual bool Comparing() const = 0;
    virtual Handle Root() const = 0;
    virtual Entry Describe(Handle h) const = 0;
    // Replaces `out` with the children of `h` in no particular order (8 bytes a child: the
    // browser describes each once and keeps only its sort key).
    virtual void ChildHandles(Handle h, std::vector<Handle>& out) const = 0;
    // The same children described.
    void Children(Handle h, std::vector<Entry>& out) const {
        std::vector<Handle> handles;
        ChildHandles(h, handles);
        out.clear();
        out.reserve(handles.size());
        for (const Handle c : handles) out.push_back(Describe(c));
    }
    // The directory's full path, ending with the separator (a gone one's in the old scan).
    virtual std::string PathText(Handle h) const = 0;
};

}  // namespace talvek::tui
