// DirCursor on POSIX: openat relative to the parent, getdents64 until the end, fstatat without
// following links, then the enumeration is over and the caller may descend.
//
// Descriptors (the policy is fd_budget.h's): each level keeps its directory open so that its
// subdirectories can be opened relative to it, but at most 64 levels besides the root stay open,
// fewer when the descriptor budget is smaller. When a deeper level needs one more, the shallowest
// open level is closed. A level left while its parent is closed keeps its descriptor as the way
// up: when the walk comes back to a closed level and enters another of its subdirectories, the
// level is reopened through "..", step by step from there, each step checked to be the directory
// that was on the path, so that the way back costs one open a level however deep the tree (a comb
// whose every level still has a leaf to enter once its deep branch is done). Failing that it is
// reopened from the root, name by name, each step checked too (OpenDown). An open that finds no
// descriptor closes every level but the one it needs and tries once more.

#include "platform/platform.h"
#include "platform/posix/beneath.h"
#include "platform/posix/dir_read.h"
#include "platform/posix/fd_budget.h"
#include "platform/posix/mounts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>
#include <utility>
#include <vector>

namespace talvek::platform {

namespace {

using posix::FileId;
using posix::FileIdHash;
using posix::OpenDirAt;

struct Level {
    int fd = -1;
    FileId id{};
    bool onPath = false;  // id is in the set of directories on the current path
    size_t indexInParent = 0;
    std::vector<char> names;  // entry names, each followed by NUL
    std::vector<DirCursor::Entry> entries;
    std::vector<FileId> ids;                  // per entry; meaningful for directories
    std::vector<DirCursor::Details> details;  // per entry, with ReadOptions::entryDetails
};

}  // namespace

struct DirCursor::Impl {
    ReadOptions options;
    posix::FdBudget budget;
    posix::EntryReader reader;  // buffers reused by every level
    std::vector<Level> levels;  // [0, depth) in use; deeper ones kept for their buffers
    size_t maxOpen = budget.SoloKeepLimit();
    size_t depth = 0;
    size_t openCount = 0;   // open levels besides the root
    size_t lowestOpen = 1;  // levels [1, lowestOpen) are closed
    // The descriptor of a level left while its parent was closed (counted in openCount), and
    // that level's index: levels [1, upDepth) above it can be reopened through "..".
    int upFd = -1;
    size_t upDepth = 0;
    std::string rootPath;
    dev_t rootDevice = 0;  // the scan root's (ReadOptions::scanRoot)
    std::unordered_set<FileId, FileIdHash> onPath;
    posix::MountTable mounts;

    Level& Push() {
        if (levels.size() == depth) levels.emplace_back();
        Level& l = levels[depth++];
        l.fd = -1;
        l.onPath = false;
        l.names.clear();
        l.entries.clear();
        l.ids.clear();
        return l;
    }

    void CloseLevel(Level& l) {
        if (l.fd < 0) return;
        close(l.fd);
        l.fd = -1;
    }

    // Bounds the open descriptors after level `d` opened one.
    void Opened(size_t d) {
        if (d == 0) return;
        ++openCount;
        while (openCount > maxOpen && lowestOpen < d) {
            Level& victim = levels[lowestOpen++];
            if (victim.fd >= 0) {
                CloseLevel(victim);
                --openCount;
            }
        }
    }

    void DropUp() {
        if (upFd < 0) return;
        posix::CloseFd(upFd);
        upFd = -1;
        --openCount;
    }

    // Level d, closed, reopened by climbing from the way up; -1 when it is not there or the path
    // moved.
    int OpenUp(size_t d) {
        if (upFd < 0 || upDepth <= d) return -1;
        return posix::OpenUp(upFd, upDepth - d,
                             [&](size_t i) { return levels[upDepth - 1 - i].id; });
    }

    // Makes sure level d (the current one) has its descriptor; returns 0 or an errno value.
    int EnsureOpen(size_t d) {
        int e = TryEnsureOpen(d);
        if (posix::NoDescriptor(e)) {
            Shed(d);
            e = TryEnsureOpen(d);
        }
        return e;
    }

    int TryEnsureOpen(size_t d) {
        if (levels[d].fd >= 0) return 0;
        if (d == 0) {
            levels[0].fd = posix::OpenWalkRoot(rootPath, options.scanRoot, nullptr);
            return levels[0].fd < 0 ? errno : 0;
        }
        // Closed levels form the prefix [1, lowestOpen): climb to d from the way up, or reopen
        // from the root down to d.
        if (const int fd = OpenUp(d); fd >= 0) {
            levels[d].fd = fd;
            lowestOpen = d;
            DropUp();
            ++openCount;
            return 0;
        }
        DropUp();
        if (int e = TryEnsureOpen(0)) return e;
        const size_t first = d >= maxOpen ? d - maxOpen + 1 : 1;
        int fd = -1;
        const int e = posix::OpenDown(
            levels[0].fd, false, d,
            [&](size_t i) {
                const Level& parent = levels[i];
                const Level& l = levels[i + 1];
                return std::pair(parent.entries[l.indexInParent].name.data(), l.id);
            },
            [&](size_t i, int levelFd) {
                if (i + 1 < first) return false;
                levels[i + 1].fd = levelFd;
                return true;
            },
            fd);
        if (e != 0) {
            for (size_t j = first; j < d; ++j) CloseLevel(levels[j]);
            return e;
        }
        levels[d].fd = fd;
        openCount = d - first + 1;
        lowestOpen = first;
        return 0;
    }

    // The system has no descriptor to give (the process holds more than when the walk began):
    // closes every level but `keep` (the root too) and keeps half as many from now on.
    void Shed(size_t keep) {
        maxOpen = std::max<size_t>(2, std::min(maxOpen, openCount) / 2);
        DropUp();
        for (size_t j = 0; j < depth; ++j) {
            if (j == keep || levels[j].fd < 0) continue;
            CloseLevel(levels[j]);
            if (j > 0) --openCount;
        }
        if (keep > 0) lowestOpen = keep;
    }

    // Opens entry `index` of level d, which is open.
    int OpenChild(size_t d, size_t index) {
        int fd = OpenDirAt(levels[d].fd, levels[d].entries[index].name.data(), false);
        if (fd < 0 && posix::NoDescriptor(errno)) {
            Shed(d);
            fd = OpenDirAt(levels[d].fd, levels[d].entries[index].name.data(), false);
        }
        return fd;
    }

    // Reads every entry of l.fd. Returns the first failure, or 0.
    int ReadAll(Level& l) {
        return reader.ReadAll(l.fd, l.names, l.entries, l.ids, nullptr, options.helpers,
                              options.entryDetails ? &l.details : nullptr);
    }

    // Finishes entering level l whose descriptor is open.
    Result Finish(Level& l, size_t d, const FileId& parentDevice, bool checkMount) {
        if (checkMount && l.id.dev != parentDevice.dev) {
            if (posix::IsSkippedMount(mounts, l.id.dev)) {
                CloseLevel(l);
                return {Status::Skipped, 0};
            }
        }
        Opened(d);
        l.onPath = onPath.insert(l.id).second;
        return {Status::Read, ReadAll(l)};
    }
};

DirCursor::DirCursor(const ReadOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
}

DirCursor::~DirCursor() {
    while (impl_->depth > 0) Leave();
}

DirCursor::Result DirCursor::EnterRoot(const std::string& path) {
    Impl& m = *impl_;
    m.rootPath = path;
    Level& l = m.Push();
    if (posix::HoldsNul(path)) return {Status::Failed, EINVAL};
    l.fd = posix::OpenWalkRoot(path, m.options.scanRoot, &m.rootDevice);
    if (l.fd < 0) return {Status::Failed, errno};
    struct stat st;
    if (fstat(l.fd, &st) != 0) return {Status::Failed, errno};
    l.id = {st.st_dev, st.st_ino};
    // Below the scan root (a rescan), the root is as the scan met it: left out on another
    // file system under its rule.
    if (posix::IsSkippedMount(m.mounts, st.st_dev) ||
        (m.options.oneFileSystem && st.st_dev != m.rootDevice)) {
        m.CloseLevel(l);
        return {Status::Skipped, 0};
    }
    return m.Finish(l, 0, l.id, false);
}

DirCursor::Result DirCursor::EnterChild(size_t index) {
    Impl& m = *impl_;
    const size_t parentDepth = m.depth - 1;
    const FileId childId = m.levels[parentDepth].ids[index];
    const int parentError = m.EnsureOpen(parentDepth);
    m.DropUp();           // the way up from here on starts at this level
    Level& l = m.Push();  // may move the levels: take the parent only after it
    const Level& parent = m.levels[parentDepth];
    l.indexInParent = index;
    l.id = childId;
    if (parentError != 0) return {Status::Failed, parentError};
    if (m.onPath.count(childId) != 0) return {Status::Failed, ELOOP};
    if (m.options.oneFileSystem && childId.dev != m.rootDevice) return {Status::Skipped, 0};
    l.fd = m.OpenChild(parentDepth, index);
    if (l.fd < 0) return {Status::Failed, errno};
    return m.Finish(l, m.depth - 1, parent.id, true);
}

void DirCursor::Leave() {
    Impl& m = *impl_;
    Level& l = m.levels[--m.depth];
    if (l.onPath) m.onPath.erase(l.id);
    if (l.fd >= 0 && m.depth > 0 && m.levels[m.depth - 1].fd < 0) {
        m.DropUp();  // a deeper way up is of no more use: this one is nearer
        m.upFd = std::exchange(l.fd, -1);
        m.upDepth = m.depth;
    } else if (l.fd >= 0) {
        m.CloseLevel(l);
        if (m.depth > 0) --m.openCount;
    }
    if (m.depth == 0) m.DropUp();
    if (m.lowestOpen > m.depth) m.lowestOpen = m.depth == 0 ? 1 : m.depth;
}

std::span<const DirCursor::Entry> DirCursor::Entries() const {
    const Impl& m = *impl_;
    return m.levels[m.depth - 1].entries;
}

size_t DirCursor::Depth() const { return impl_->depth; }

DirCursor::Identity DirCursor::IdentityOf(size_t index) const {
    const Impl& m = *impl_;
    const FileId& id = m.levels[m.depth - 1].ids[index];
    return {static_cast<uint64_t>(id.dev), static_cast<uint64_t>(id.ino)};
}

DirCursor::Details DirCursor::DetailsOf(size_t index) const {
    const Level& l = impl_->levels[impl_->depth - 1];
    return index < l.details.size() ? l.details[index] : Details{};
}

}  // namespace talvek::platform
