// DirReader on POSIX: each directory is opened relative to its parent's descriptor, which the
// parent's read left open for exactly as many uses as it listed subdirectories; the last use
// closes it. When the budget of kept descriptors was spent, the parent is reopened by its names
// from the nearest ancestor still open (or from the root's path), each level checked to be the
// directory that was listed.

#include "platform/platform.h"
#include "platform/posix/dir_read.h"
#include "platform/posix/mounts.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace talvek::platform {

namespace {

// Descriptors kept open for later use, across every reader of the process: at most a quarter of
// the descriptor limit, so that neither a wide tree nor many walkers exhaust it.
std::atomic<int> gKept{0};

int KeepBudget() {
    static const int budget = [] {
        rlimit r{};
        if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 64;
        const rlim_t cur = r.rlim_cur == RLIM_INFINITY ? 65536 : r.rlim_cur;
        return static_cast<int>(std::min<rlim_t>(cur / 4, 4096));
    }();
    return budget;
}

bool TakeKeep() {
    if (gKept.fetch_add(1, std::memory_order_relaxed) < KeepBudget()) return true;
    gKept.fetch_sub(1, std::memory_order_relaxed);
    return false;
}

void CloseKept(DirNode& n) {
    close(static_cast<int>(n.handle));
    n.handle = -1;
    gKept.fetch_sub(1, std::memory_order_relaxed);
}

// One more use of a directory that is still open; false once its last use has closed it.
bool TryUse(DirNode& n) {
    int32_t u = n.users.load(std::memory_order_acquire);
    while (u > 0) {
        if (n.users.compare_exchange_weak(u, u + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

void Release(DirNode& n) {
    if (n.users.fetch_sub(1, std::memory_order_acq_rel) == 1) CloseKept(n);
}

// Every directory a live reader of the process has begun to read, as bits in one filter that
// never forgets: a directory whose bits are not all set was never read, so it cannot be on its
// own path, and only one that may have been read (a second name for a directory met before, or
// a false hit, about 1 in 300 at half a million directories) is checked against its ancestors
// one by one. Without it that check costs the depth of every directory: quadratic on a chain.
// The readers share the filter as they share the descriptor budget; it is emptied when a reader
// starts while none lives, so a long-running process does not fill it up walk after walk.
class SeenFilter {
  public:
    void Mark(uint64_t device, uint64_t inode) {
        const uint64_t h = Mix(device * 0x9e3779b97f4a7c15ULL ^ inode);
        for (const uint64_t bit : {h & (kBits - 1), (h >> 32) & (kBits - 1)}) {
            const uint64_t mask = uint64_t{1} << (bit % 64);
            if ((words_[bit / 64].load(std::memory_order_relaxed) & mask) == 0)
                words_[bit / 64].fetch_or(mask, std::memory_order_relaxed);
        }
        if (!used_.load(std::memory_order_relaxed)) used_.store(true, std::memory_order_relaxed);
    }
    bool MaySee(uint64_t device, uint64_t inode) const {
        const uint64_t h = Mix(device * 0x9e3779b97f4a7c15ULL ^ inode);
        for (const uint64_t bit : {h & (kBits - 1), (h >> 32) & (kBits - 1)}) {
            const uint64_t mask = uint64_t{1} << (bit % 64);
            if ((words_[bit / 64].load(std::memory_order_relaxed) & mask) == 0) return false;
        }
        return true;
    }
    void ReaderStarts() {
        std::lock_guard lock(mutex_);
        if (readers_++ == 0 && used_.exchange(false, std::memory_order_relaxed))
            for (auto& w : words_) w.store(0, std::memory_order_relaxed);
    }
    void ReaderEnds() {
        std::lock_guard lock(mutex_);
        --readers_;
    }

  private:
    static constexpr uint64_t kBits = uint64_t{1} << 24;  // 2 MiB, touched as it fills
    static uint64_t Mix(uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        return x ^ (x >> 33);
    }
    std::atomic<uint64_t> words_[kBits / 64] = {};
    std::atomic<bool> used_{false};
    std::mutex mutex_;
    int readers_ = 0;
};

SeenFilter gSeen;

// Whether `dir` (not yet read) has its identity on its path from the root. Every ancestor was
// marked when its read began, before `dir` was listed, so an unmarked identity is on no path.
bool OnPath(const DirNode& dir) {
    if (!gSeen.MaySee(dir.device, dir.inode)) return false;
    for (const DirNode* a = dir.parent; a; a = a->parent)
        if (a->device == dir.device && a->inode == dir.inode) return true;
    return false;
}

bool SameDirectory(int fd, const DirNode& n) {
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == n.device && st.st_ino == n.inode;
}

}  // namespace

struct DirReader::Impl {
    using Result = DirCursor::Result;
    static constexpr size_t kKeptEntries = 16 * 1024;

    const std::atomic<bool>* stop;
    posix::EntryReader reader;
    posix::MountTable mounts;
    std::vector<char> names;
    std::vector<DirCursor::Entry> entries;
    std::vector<posix::FileId> ids;
    std::vector<DirNode*> chain;
    std::string name;  // NUL-terminated copy for the system calls
    bool stopped = false;

    const char* CName(const DirNode& n) {
        name.assign(n.name);
        return name.c_str();
    }

    // Opens `dir` (already read once) again from the nearest open ancestor, name by name.
    int Reopen(DirNode& dir, int& fd) {
        chain.clear();
        DirNode* base = dir.parent;
        chain.push_back(&dir);
        for (; base && !TryUse(*base); base = base->parent) chain.push_back(base);
        int at = -1;
        if (base) {
            at = static_cast<int>(base->handle);
        } else {
            DirNode* root = chain.back();
            chain.pop_back();
            at = posix::OpenDirAt(AT_FDCWD, CName(*root), true);
            if (at < 0) return errno;
            if (!SameDirectory(at, *root)) {
                close(at);
                return ENOENT;  // the root listed first is no longer at its path
            }
        }
        int error = 0;
        int cur = at;
        bool owned = !base;  // the base's own descriptor is only borrowed
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            int next = posix::OpenDirAt(cur, CName(**it), false);
            if (next < 0) {
                error = errno;
            } else if (!SameDirectory(next, **it)) {
                close(next);
                next = -1;
                error = ENOENT;  // the directory listed here is no longer at this name
            }
            if (owned) close(cur);
            cur = next;
            owned = true;
            if (error != 0) break;
        }
        if (base) Release(*base);
        fd = cur;
        return error;
    }

    Result Finish(DirNode& dir, int fd) {
        gSeen.Mark(dir.device, dir.inode);  // before any subdirectory of it is listed
        const int error = reader.ReadAll(fd, names, entries, ids, stop);
        stopped = reader.Stopped();
        const auto subdirs = std::count_if(entries.begin(), entries.end(),
                                           [](const DirCursor::Entry& e) { return e.isDir; });
        if (subdirs > 0 && TakeKeep()) {
            dir.handle = fd;
            dir.users.store(static_cast<int32_t>(subdirs), std::memory_order_release);
        } else {
            close(fd);
        }
        return {DirCursor::Status::Read, error};
    }

    void Clear() {
        stopped = false;
        // What one huge directory needed is not kept for the rest of the walk: next to the
        // nodes made for its subdirectories it would double what they cost.
        if (entries.capacity() > kKeptEntries) {
            std::vector<char>().swap(names);
            std::vector<DirCursor::Entry>().swap(entries);
            std::vector<posix::FileId>().swap(ids);
        }
        names.clear();
        entries.clear();
        ids.clear();
    }

    Result ReadRoot(DirNode& dir) {
        const int fd = posix::OpenDirAt(AT_FDCWD, CName(dir), true);
        if (fd < 0) return {DirCursor::Status::Failed, errno};
        struct stat st;
        if (fstat(fd, &st) != 0) {
            const int e = errno;
            close(fd);
            return {DirCursor::Status::Failed, e};
        }
        dir.device = st.st_dev;
        dir.inode = st.st_ino;
        if (posix::IsSkippedMount(mounts, st.st_dev)) {
            close(fd);
            return {DirCursor::Status::Skipped, 0};
        }
        return Finish(dir, fd);
    }

    Result ReadChild(DirNode& dir) {
        DirNode& parent = *dir.parent;
        const bool parentOpen = parent.handle >= 0;  // then one of its uses is this read's
        if (OnPath(dir)) {
            if (parentOpen) Release(parent);
            return {DirCursor::Status::Failed, ELOOP};
        }
        int parentFd = parentOpen ? static_cast<int>(parent.handle) : -1;
        int error = parentOpen ? 0 : Reopen(parent, parentFd);
        int fd = -1;
        if (error == 0) {
            fd = posix::OpenDirAt(parentFd, CName(dir), false);
            if (fd < 0) error = errno;
            if (!parentOpen) close(parentFd);
        }
        if (parentOpen) Release(parent);
        if (error != 0) return {DirCursor::Status::Failed, error};
        if (dir.device != parent.device && posix::IsSkippedMount(mounts, dir.device)) {
            close(fd);
            return {DirCursor::Status::Skipped, 0};
        }
        return Finish(dir, fd);
    }
};

DirReader::DirReader(const std::atomic<bool>* stop) : impl_(std::make_unique<Impl>()) {
    impl_->stop = stop;
    gSeen.ReaderStarts();
}

DirReader::~DirReader() { gSeen.ReaderEnds(); }

DirCursor::Result DirReader::Read(DirNode& dir) {
    impl_->Clear();
    return dir.parent ? impl_->ReadChild(dir) : impl_->ReadRoot(dir);
}

std::span<const DirCursor::Entry> DirReader::Entries() const { return impl_->entries; }

bool DirReader::Stopped() const { return impl_->stopped; }

void DirReader::Identify(size_t index, DirNode& child) const {
    child.device = impl_->ids[index].dev;
    child.inode = impl_->ids[index].ino;
}

size_t DirReader::MemoryBytes() const {
    const Impl& m = *impl_;
    return m.reader.MemoryBytes() + m.names.capacity() +
           m.entries.capacity() * sizeof(DirCursor::Entry) +
           m.ids.capacity() * sizeof(posix::FileId) + m.chain.capacity() * sizeof(DirNode*) +
           m.name.capacity();
}

void CloseDirNode(DirNode& node) {
    if (node.handle < 0) return;
    node.users.store(0, std::memory_order_relaxed);
    CloseKept(node);
}

}  // namespace talvek::platform
