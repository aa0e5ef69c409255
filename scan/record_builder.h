// The records of a walk, made in one place for both walks: the sequential walk feeds it while it
// walks, the parallel walk from its tree of nodes once the workers are through. Both feed it the
// same steps in the same order, so they leave the same records by construction.
//
// The steps, in the sequential walk's order:
//   EnterRoot(path), then for every directory entered: Enter(name, identity) when its parent's
//   listing comes to it; Files(...) and Linked(...) for its files, one at a time or together;
//   Leave(outcome) once its entries (and its subdirectories) are done. Children are entered in
//   their listing order; the records so go children before their parent.
// A file is counted in two halves: FileStep (below) is where a walker meets each file, on the
// walker's own thread; the builder adds what it gave to the innermost directory's record.
//
// The rules, kept here alone:
//   - Room for a directory's record, and for those of every directory still open, is made before
//     it is entered: a walk cut short by memory can always close the directories it opened.
//   - Each directory (by the identity its parent's listing gave it) is entered once: one met
//     again under another name, after it was read, gets a zero record and is not walked (Enter
//     returns false).
//   - A file of several hard links, when they count once, counts where it is met first in this
//     order (the scan's LinkLedger, ScanState::Links, decides; a rescan starts from the scan's),
//     and goes into the scan's tally of files (ScanState::Files) there.
//   - A directory's error line comes when it is left, after those of its subdirectories, and only
//     when its listing and its subdirectories were all handled (a stop or a cut drops it).
//   - After OutOfMemory no directory is entered or noted as entered any more and no linked file
//     is counted; every open directory still gets its record, with sizes that add up.
// TotalBytes and TotalOtherBytes grow with every file counted.
//
// Threads: one builder, on the calling thread. Every step may throw std::bad_alloc but the
// records' push in Leave; a step that threw may be run again (Leave does nothing twice).
#pragma once

#include "platform/platform.h"
#include "scan/dir_kinds.h"
#include "scan/entered_set.h"
#include "scan/file_tally.h"
#include "scan/scan_state.h"
#include "scan/walk_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvek {

// A file with several hard links, met in a listing when links count once: whether it counts in
// its directory depends on the walk's order, so it goes to RecordBuilder::Linked in that order.
struct LinkedFile {
    platform::DirCursor::Identity id;
    int64_t counted;  // its bytes in the counted measure, and in the other one
    int64_t other;
    uint32_t before;  // subdirectories listed before it
    int64_t mtime = 0;
    // When files are tallied (ScanState::Files): its name, in bytes that stay until the builder
    // has been given it.
    std::string_view name;
};

// The file step: where a walker meets each file of a listing (every entry that is not a
// directory and not excluded), on the walker's thread (each parallel worker has its own). It
// adds the file's sizes to `own`, or, for a file of several links when they count once, keeps
// it in `linked` for the builder to decide (RecordBuilder::Linked, which tallies it where it
// counts). Work per file hooks in here: the walker's tally of files (`tally`, when files are
// tallied) is fed every file counted here, and so is the gather of main kinds (`kinds`, when
// one is given: dir_kinds.h).
class FileStep {
  public:
    FileStep(const WalkOptions& options, FileTally* tally) : options_(options), tally_(tally) {}

    // The bytes of a directory's files met so far (but those in `linked`), and its linked files
    // in listing order.
    struct Files {
        int64_t own = 0;
        int64_t ownOther = 0;
        std::vector<LinkedFile> linked;
        KindGather* kinds = nullptr;
    };

    // `e` is an entry of the listing; `identityOf()` gives its identity (asked only for a linked
    // file); `before` is how many subdirectories the listing gave before it; `dir` names its
    // directory for the tally (tally_dirs.h) and `dirPath(out)` appends the directory's path
    // (asked only when the tally may keep the file and cannot make it from the parent's).
    template <class IdentityOf, class DirPath>
    void File(const platform::DirCursor::Entry& e, IdentityOf&& identityOf, uint32_t before,
              Files& into, const TallyDir& dir, DirPath&& dirPath) {
        const EntrySizes sizes = SizesOf(e, options_.diskUsage);
        if (options_.linksOnce && e.multiLink) {
            into.linked.push_back(
                {identityOf(), sizes.counted, sizes.other, before, e.mtime, e.name});
            return;
        }
        into.own += sizes.counted;
        into.ownOther += sizes.other;
        if (!tally_) return;
        tally_->Add(e.name, sizes.counted, sizes.other, e.mtime, dir, dirPath);
        if (into.kinds) into.kinds->File(e.name, sizes.counted, AgeOf(e.mtime, tally_->start()));
    }

  private:
    const WalkOptions& options_;
    FileTally* tally_;
};

class RecordBuilder {
  public:
    using Identity = platform::DirCursor::Identity;

    // `repeats`: the identities that may be met more than once (none: any may); only those need
    // to be remembered as entered.
    explicit RecordBuilder(ScanState& state, const RepeatFilter* repeats = nullptr);

    // The root, by its path: always entered (its identity is learned when it is read).
    void EnterRoot(const std::string& rootPath);
    // A subdirectory of the innermost directory, `name` without separator, with the identity
    // its parent's listing gave it. False when it was entered before under another name: its
    // zero record is in, and it is not walked. Else it is the innermost directory now.
    bool Enter(std::string_view name, const Identity& id);

    // Bytes of files of the innermost directory.
    void Files(int64_t own, int64_t ownOther);
    // A linked file of the innermost directory: counted there (true) if no directory before
    // counted it.
    bool Linked(const LinkedFile& file);

    // The gather of the innermost directory's main kind, when the walk keeps them
    // (ScanState::DirMains, with Files); its files go in through the file step.
    KindGather* Kinds() { return kinds_ ? &*kinds_ : nullptr; }
    // Files of the innermost directory whose main kind and age a parallel worker found.
    void FilesOfKind(OwnMain main, int64_t bytes) {
        if (kinds_ && main.kind != kNoKindNumber) kinds_->Add(main.kind, main.age, bytes);
    }

    // How the innermost directory's walk ended.
    struct Outcome {
        bool read = false;     // its entries were read: it is noted as entered
        int error = 0;         // the first failure of its open or read
        bool complete = true;  // every entry and subdirectory was handled (no stop cut it short)
    };
    // Pushes the innermost directory's record and closes it.
    void Leave(const Outcome& outcome);

    // Memory ran out: see the rules above.
    void OutOfMemory() { cut_ = true; }
    bool Cut() const { return cut_; }

    size_t Depth() const { return frames_.size(); }
    DirList::PathId InnermostPath() const { return frames_.back().path; }
    // Bytes of the builder's own sets and stack.
    size_t MemoryBytes() const;

  private:
    struct Frame {
        DirList::PathId path;
        Identity id{0, 0};
        int64_t own = 0, ownOther = 0;
        int64_t tree = 0, treeOther = 0;
        bool noted = false;    // noted as entered (Leave may run twice)
        bool logged = false;   // its error line is in
        bool mained = false;   // `main` is found (Leave may run twice)
        size_t kindsFrom = 0;  // its files' first entry in kinds_
        OwnMain main;
    };
    void Open(DirList::PathId path, const Identity& id);
    void KeepMain(Frame& f);
    void Reserve();
    bool MayRepeat(const Identity& id) const;

    ScanState& state_;
    const RepeatFilter* repeats_;
    LinkLedger& links_;
    EnteredSet entered_;
    std::vector<Frame> frames_;
    std::string segment_;  // a name and the separator
    std::string path_;     // for an error line
    std::optional<KindGather> kinds_;
    bool cut_ = false;
};

}  // namespace talvek
