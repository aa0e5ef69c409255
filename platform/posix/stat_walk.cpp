/*
 * Walks a directory tree depth first, without recursion, and reports it to a visitor: a
 * directory's EnterDir, then the files directly in it, then each subdirectory in full, then its
 * LeaveDir. Run takes the next subdirectory from the top frame and has the cursor enter it;
 * Entered reports the outcome and pushes a frame if the directory was read. The frames, subdirs_,
 * rel_ and the cursor's level grow and shrink together, so Leave undoes all four.
 */
#include "platform/stat_walk.h"

#include "platform/platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace talvek::platform {

namespace {

// The walk on a DirCursor, which lists, keeps descriptors within the process's budget and
// reopens levels as the scan's walk does; this adds the visits in their order.
class Walker {
  public:
    Walker(StatVisitor& visitor, const StatWalkOptions& options)
        : visitor_(visitor), options_(options), cursor_(CursorOptions(options)) {}

    // Returns errno when the root's stat fails, and ECANCELED on a stop, which is seen only
    // between directories and leaves the open ones without LeaveDir. A directory that cannot be
    // read is reported through EnterDir's error, and the result is still 0.
    int Run(const std::string& rootName, const std::atomic<bool>* stop) {
        struct stat st;
        if (stat(rootName.c_str(), &st) != 0) return errno;
        rootDevice_ = st.st_dev;
        StatEntry root;
        root.name = rootName;
        root.isDir = S_ISDIR(st.st_mode);
        root.regular = S_ISREG(st.st_mode);
        root.size = st.st_size;
        root.diskSize = static_cast<int64_t>(st.st_blocks) * 512;
        root.device = st.st_dev;
        root.inode = st.st_ino;
        root.links = st.st_nlink;
        // An empty name has already failed in stat, so back() has a character to read.
        const std::string path = rootName.back() == kSeparator ? rootName : rootName + kSeparator;
        Entered(root, cursor_.EnterRoot(path));
        while (!frames_.empty()) {
            if (stop && stop->load(std::memory_order_relaxed)) return ECANCELED;
            Frame& f = frames_.back();
            if (f.next == subdirs_.size()) {
                Leave();
                continue;
            }
            // Advanced before entering: Entered may push a frame, and a reallocated frames_ would
            // leave f dangling.
            const size_t index = subdirs_[f.next++];
            // Built while the cursor is still on the parent, whose listing the index refers to.
            const StatEntry dir = EntryAt(index);
            Entered(dir, cursor_.EnterChild(index));
        }
        return 0;
    }

  private:
    // A directory entered, its subdirectories' indices in subdirs_ from `first` on.
    struct Frame {
        size_t first;
        size_t next;
        size_t relStart;  // the length of rel_ before its name
    };

    static ReadOptions CursorOptions(const StatWalkOptions& options) {
        ReadOptions r;
        r.oneFileSystem = options.oneFileSystem;
        r.entryDetails = true;
        return r;
    }

    StatEntry EntryAt(size_t index) const {
        const DirCursor::Entry& e = cursor_.Entries()[index];
        const DirCursor::Details d = cursor_.DetailsOf(index);
        const DirCursor::Identity id = cursor_.IdentityOf(index);
        StatEntry s;
        s.name = e.name;
        s.isDir = e.isDir;
        s.regular = d.regular;
        s.size = d.size;
        s.diskSize = d.disk;
        s.device = id.device;
        s.inode = id.inode;
        s.links = d.links;
        return s;
    }

    // The cursor has tried to enter `dir`: visits it, and its files at once if it was read.
    void Entered(const StatEntry& dir, DirCursor::Result r) {
        if (r.status != DirCursor::Status::Read) {
            NotEntered why = NotEntered::kNo;
            if (r.status == DirCursor::Status::Skipped)
                why = options_.oneFileSystem && dir.device != rootDevice_
                          ? NotEntered::kOtherFileSystem
                          : NotEntered::kKernelFileSystem;
            // No frame is pushed here, so Run will not leave this directory later: both leaves
            // must follow at once.
            visitor_.EnterDir(dir, r.error, why);
            visitor_.LeaveDir();
            cursor_.Leave();
            return;
        }
        const size_t relStart = rel_.size();
        if (!frames_.empty()) {
            rel_.append(dir.name);
            rel_ += '/';
        }
        visitor_.EnterDir(dir, r.error, NotEntered::kNo);
        const size_t first = subdirs_.size();
        const auto entries = cursor_.Entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            // rel_ is empty for the root's entries and "a/b/" for those of b in a. An excluded
            // entry is reported as excluded even when looking at it failed.
            if (options_.excluded && options_.excluded(rel_, entries[i].name)) {
                visitor_.Excluded(entries[i].name);
            } else if (!cursor_.DetailsOf(i).looked) {
                continue;  // its failure is the directory's error
            } else if (entries[i].isDir) {
                subdirs_.push_back(i);
            } else {
                visitor_.File(EntryAt(i));
            }
        }
        // A root with two subdirectories has first 0 and subdirs_ of size 2; the first of them,
        // with three, gets first 2 and size 5. When its next reaches 5, Leave cuts subdirs_ back
        // to 2 and the root goes on at 1.
        frames_.push_back({first, first, relStart});
    }

    void Leave() {
        const Frame f = frames_.back();
        frames_.pop_back();
        subdirs_.resize(f.first);
        rel_.resize(f.relStart);
        cursor_.Leave();
        visitor_.LeaveDir();
    }

    StatVisitor& visitor_;
    const StatWalkOptions& options_;
    DirCursor cursor_;
    uint64_t rootDevice_ = 0;
    std::vector<Frame> frames_;
    std::vector<size_t> subdirs_;  // every entered directory's subdirectories still to enter
    std::string rel_;              // the current directory's path below the root
};

}  // namespace

int StatWalk(const std::string& root, StatVisitor& visitor, const StatWalkOptions& options,
             const std::atomic<bool>* stop) {
    // "/data//" becomes "/data", while "/" stays as it is.
    std::string rootName = root;
    while (rootName.size() > 1 && rootName.back() == '/') rootName.pop_back();
    return Walker(visitor, options).Run(rootName, stop);
}

}  // namespace talvek::platform
