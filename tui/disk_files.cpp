/*
 * Answers the browser's request for a directory's files by reading the disk in a background job.
 * Ask drops the earlier job and starts a new one, whose result LinesOf turns into browser lines
 * and SortFiles orders before Take hands it over. A request that needs no reading is answered
 * through `answer_` instead.
 */
#include "tui/disk_files.h"

#include "tui/background.h"
#include "tui/browser.h"
#include "tui/size_text.h"

namespace talvek::tui {

namespace {

std::string Count(size_t n, const char* one, const char* many) {
    return Grouped(n) + " " + (n == 1 ? one : many);
}

// An error hides the other notes, and a skipped directory hides the counts. Otherwise both counts
// are joined: 1 excluded and 2 elsewhere give "1 file left out by the scan's exclusions; 2 files
// counted in another directory (hard links)".
std::string NoteOf(const DirFiles& f) {
    if (!f.errorLine.empty()) return f.errorLine;
    if (f.skipped) return "Its files are not read: it is on another file system than the scan's";
    std::string note;
    if (f.excluded)
        note = Count(f.excluded, "file", "files") + " left out by the scan's exclusions";
    if (f.elsewhere) {
        if (!note.empty()) note += "; ";
        note += Count(f.elsewhere, "file", "files") + " counted in another directory (hard links)";
    }
    return note;
}

class DiskFeed final : public FileFeed {
  public:
    explicit DiskFeed(const ScanState& state) : state_(state) {}

    void Ask(Handle dir, const std::string&, SortKey key, bool reversed) override {
        job_.Drop();
        answer_.reset();
        // A node outside the records has no path to look up, so an empty listing without a note is
        // ready at once.
        if (dir.now >= state_.Dirs.size()) {
            answer_ = FileLines{dir, {}, nullptr, ""};
            return;
        }
        DirScope scope = DirScopeOf(state_, state_.Dirs.slots()[dir.now].path);
        // The job captures its own values and neither `this` nor `state_`, so it does not reach
        // into the feed while the browser goes on.
        job_.Start([dir, scope = std::move(scope), key, reversed](const std::atomic<bool>& stop) {
            FileLines lines = LinesOf(dir, ListDirFiles(scope, stop));
            SortFiles(lines, key, reversed);
            return lines;
        });
    }
    std::optional<FileLines> Take() override {
        if (answer_) return std::exchange(answer_, std::nullopt);
        return job_.Take();
    }
    bool Busy() const override { return job_.Busy(); }
    void Drop() override { job_.Drop(); }

  private:
    const ScanState& state_;
    Background<FileLines> job_;
    std::optional<FileLines> answer_;  // one known without reading
};

}  // namespace

// Only the names are kept: the listing's entries go once the lines are made.
FileLines LinesOf(Handle dir, DirFiles files) {
    // The bytes move to their final place before a view is taken of them: moving a short string
    // later would leave the views dangling. Handing on the shared pointer moves no bytes.
    auto names = std::make_shared<const std::string>(std::move(files.names));
    FileLines out;
    out.dir = dir;
    out.note = NoteOf(files);
    out.entries.reserve(files.files.size());
    for (const DirFile& f : files.files)
        out.entries.push_back(FileEntry(std::string_view(*names).substr(f.nameAt, f.nameSize),
                                        f.size, f.other, f.mtime,
                                        static_cast<uint32_t>(out.entries.size())));
    out.names = std::move(names);
    return out;
}

std::unique_ptr<FileFeed> DiskFileFeed(const ScanState& state) {
    return std::make_unique<DiskFeed>(state);
}

}  // namespace talvek::tui
