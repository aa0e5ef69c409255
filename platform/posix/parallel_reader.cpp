// DirReader on POSIX: each directory is opened relative to its parent's descriptor, which the
// parent's read left open for exactly as many uses as it listed subdirectories; the last use
// closes it. When the descriptor budget (fd_budget.h) left no room to keep it, the reader carries
// it to its next read instead (counted as kept until then): that read, when its directory's
// parent is the one carried or lies a few levels above it, reaches the parent through "..", each
// step checked to be the directory that was listed, so that a deep branch and the way back up it
// cost an open or two a level even where the budget keeps few. Otherwise the parent is reopened
// by its names from the nearest ancestor still open (or from the root's path), each level checked
// the same way (OpenDown). A read that finds no descriptor while other reads run gives back what
// it holds, waits for one of them to end and starts over.
// The descriptors kept and carried are kept_nodes.h's; the loop check is seen_dirs.h's.

#include "platform/platform.h"
#include "platform/posix/beneath.h"
#include "platform/posix/dir_read.h"
#include "platform/posix/fd_budget.h"
#include "platform/posix/kept_nodes.h"
#include "platform/posix/mounts.h"
#include "platform/posix/seen_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace talvek::platform {

namespace {

using posix::Carry;
using posix::KeptNodes;
using posix::Release;
using posix::TryUse;

posix::FileId IdOf(const DirNode& n) {
    return {static_cast<dev_t>(n.device), static_cast<ino_t>(n.inode)};
}

// How far above the carried directory a read's parent may lie to be reached through "..": a
// reader going back up its own branch, entry after entry, is a level or two from its last read.
constexpr int kMostClimb = 16;

}  // namespace

struct DirReader::Impl {
    using Result = DirCursor::Result;
    uint64_t rootDevice = 0;
    bool rootKnown = false;

    const std::atomic<bool>* stop;
    ReadOptions options;
    posix::FdBudget budget;
    posix::EntryReader reader;
    posix::MountTable mounts;
    std::vector<char> names;
    std::vector<DirCursor::Entry> entries;
    std::vector<posix::FileId> ids;
    std::vector<DirNode*> chain;
    std::string name;  // NUL-terminated copy for the system calls
    bool stopped = false;
    bool kept = false;     // the last read left its directory open in its node
    bool carried = false;  // or carries it to the next read
    KeptNodes keptNodes;
    // The read has no descriptor left to take: `error` is EMFILE or ENFILE.
    bool starved = false;
    DirNode* open = nullptr;  // the directory whose parts are being read, after the first
    int openFd = -1;
    size_t subdirs = 0;  // listed in its parts so far

    const char* CName(const DirNode& n) {
        name.assign(n.name());
        return name.c_str();
    }

    int Failed(int error) {
        starved = posix::NoDescriptor(error);
        return error;
    }

    // Opens `dir` (already read once) again: its own descriptor if still open, else from the
    // nearest open ancestor (or the root's path), name by name. `borrowed` is the node whose use
    // the caller must release, or nullptr when `fd` is the caller's to close.
    int Reopen(DirNode& dir, int& fd, DirNode*& borrowed) {
        chain.clear();
        DirNode* base = &dir;
        for (; base && !TryUse(*base); base = base->parent) chain.push_back(base);
        borrowed = nullptr;
        int at = -1;
        if (base) {
            at = static_cast<int>(base->handle);
            if (chain.empty()) {
                fd = at;
                borrowed = base;
                return 0;
            }
        } else {
            DirNode* root = chain.back();
            chain.pop_back();
            CName(*root);
            at = posix::OpenWalkRoot(name, options.scanRoot, nullptr);
            if (at < 0) return Failed(errno);
            struct stat st;
            if (fstat(at, &st) != 0 || posix::FileId{st.st_dev, st.st_ino} != IdOf(*root)) {
                close(at);
                return ENOENT;  // the root listed first is no longer at its path
            }
            if (chain.empty()) {
                fd = at;
                return 0;
            }
        }
        // A root opened here is closed once its first level is open: two descriptors suffice.
        const int error = posix::OpenDown(
            at, !base, chain.size(),
            [&](size_t i) {
                const DirNode& n = *chain[chain.size() - 1 - i];
                return std::pair(CName(n), IdOf(n));
            },
            [](size_t, int) { return false; }, fd);
        if (base) Release(*base);
        return Failed(error);
    }

    Result Finish(DirNode& dir, int fd) {
        posix::MarkSeen(dir);  // before any subdirectory of it is listed
        reader.Begin(fd, stop, options.helpers);
        open = &dir;
        openFd = fd;
        subdirs = 0;
        return {DirCursor::Status::Read, ReadPart()};
    }

    // Reads the next part of the open directory; after the last, keeps it open for its
    // subdirectories or closes it.
    int ReadPart() {
        const int error = reader.ReadPart(names, entries, ids);
        subdirs += static_cast<size_t>(std::count_if(
            entries.begin(), entries.end(), [](const DirCursor::Entry& e) { return e.isDir; }));
        if (reader.More()) return error;
        stopped = reader.Stopped();
        if (subdirs > 0 && budget.MayKeep()) {
            open->handle = openFd;
            open->users.store(static_cast<int32_t>(subdirs), std::memory_order_release);
            kept = true;
            keptNodes.Add(*open);
        } else {
            keptNodes.SetCarry(openFd, *open);
            carried = true;
        }
        open = nullptr;
        return error;
    }

    // A read left before its last part (the walk gave up on it): nothing stays open.
    void Abandon() {
        if (!open) return;
        close(openFd);
        open = nullptr;
        budget.EndRead(0);
    }

    void Clear() {
        stopped = false;
        kept = false;
        carried = false;
        starved = false;
        // A huge directory comes in parts, so these never hold more than one part, and only
        // until the next read: the most a part can take (some 0.8 MiB) would otherwise stay with
        // every reader that ever met one, for the rest of the walk.
        names.clear();
        entries.clear();
        ids.clear();
        if (entries.capacity() > posix::EntryReader::kKeepEntries) {
            std::vector<char>().swap(names);
            std::vector<DirCursor::Entry>().swap(entries);
            std::vector<posix::FileId>().swap(ids);
        }
        reader.ReleaseLong();
    }

    Result ReadRoot(DirNode& dir) {
        CName(dir);
        dev_t scanDevice = 0;
        const int fd = posix::OpenWalkRoot(name, options.scanRoot, &scanDevice);
        if (fd < 0) return {DirCursor::Status::Failed, Failed(errno)};
        struct stat st;
        if (fstat(fd, &st) != 0) {
            const int e = errno;
            close(fd);
            return {DirCursor::Status::Failed, e};
        }
        dir.device = st.st_dev;
        dir.inode = st.st_ino;
        // Below the scan root (a rescan), the root is as the scan met it (see DirCursor).
        if (posix::IsSkippedMount(mounts, st.st_dev) ||
            (options.oneFileSystem && st.st_dev != scanDevice)) {
            close(fd);
            return {DirCursor::Status::Skipped, 0};
        }
        return Finish(dir, fd);
    }

    // The scan root's device, looked up once: a reader reads the nodes of one tree, and going up
    // from every directory would cost its depth each time.
    uint64_t RootDevice(const DirNode& from) {
        if (!rootKnown) {
            const DirNode* r = &from;
            while (r->parent) r = r->parent;
            rootDevice = r->device;
            // A rescan's: the scan root's, by its path as the scan opened it.
            struct stat st;
            if (!options.scanRoot.empty() && options.scanRoot != r->name())
                rootDevice = stat(options.scanRoot.c_str(), &st) == 0 ? st.st_dev : 0;
            rootKnown = true;
        }
        return rootDevice;
    }

    // The parent reached from the directory read last (`from`), when it is that one or lies at
    // most kMostClimb levels above it: `from.fd` itself, or a descriptor the caller closes; -1
    // otherwise, or when a step leads elsewhere (the tree moved).
    int Climb(const Carry& from, const DirNode& parent) {
        if (from.fd < 0) return -1;
        int steps = 0;
        const DirNode* n = from.node;
        for (; n && n != &parent && steps < kMostClimb; n = n->parent) ++steps;
        if (n != &parent) return -1;
        const DirNode* at = from.node;
        return posix::OpenUp(from.fd, static_cast<size_t>(steps), [&](size_t) {
            at = at->parent;
            return IdOf(*at);
        });
    }

    // `ownUse`: the parent was kept open with a use for this directory that is not spent yet.
    // `from`: what the reader carried from its last read.
    Result ReadChild(DirNode& dir, bool& ownUse, const Carry& from) {
        DirNode& parent = *dir.parent;
        auto spend = [&] {
            if (ownUse) Release(parent);
            ownUse = false;
        };
        if (posix::OnPath(dir)) {
            spend();
            return {DirCursor::Status::Failed, ELOOP};
        }
        if (options.oneFileSystem && dir.device != RootDevice(parent)) {
            spend();
            return {DirCursor::Status::Skipped, 0};
        }
        int parentFd = -1;
        DirNode* borrowed = nullptr;
        int error = 0;
        if (ownUse) {
            parentFd = static_cast<int>(parent.handle);
        } else if ((parentFd = Climb(from, parent)) < 0) {
            error = Reopen(parent, parentFd, borrowed);
        }
        int fd = -1;
        if (error == 0) {
            fd = posix::OpenDirAt(parentFd, CName(dir), false);
            if (fd < 0) error = Failed(errno);
            if (borrowed) {
                Release(*borrowed);
            } else if (!ownUse && parentFd != from.fd) {
                close(parentFd);
            }
        }
        // A read that will start over keeps its claim on the parent.
        if (!starved) spend();
        if (error != 0) return {DirCursor::Status::Failed, error};
        if (dir.device != parent.device && posix::IsSkippedMount(mounts, dir.device)) {
            close(fd);
            return {DirCursor::Status::Skipped, 0};
        }
        return Finish(dir, fd);
    }

    ~Impl() {
        Abandon();
        Carry c = keptNodes.TakeCarry();
        KeptNodes::Drop(c);
    }

    Result Read(DirNode& dir) {
        Abandon();
        bool ownUse = false;
        int lonely = 0;  // attempts that failed with no other read running and nothing to close
        for (bool first = true;; first = false) {
            Clear();
            budget.BeginRead();
            Carry from = keptNodes.TakeCarry();
            // The parent's descriptor, kept for this read, may have been closed with all kept
            // ones between two attempts.
            if (first) ownUse = dir.parent && dir.parent->handle >= 0;
            if (ownUse && dir.parent->handle < 0) ownUse = false;
            const Result r = dir.parent ? ReadChild(dir, ownUse, from) : ReadRoot(dir);
            KeptNodes::Drop(from);
            bool again = false;
            if (starved && budget.Exhausted()) {
                again = true;  // another read's end frees descriptors
            } else if (starved && budget.TakeAlone()) {
                // No other read runs: what the walk keeps open is all it can free. Reads that
                // failed alongside this one may have freed theirs just now: one more attempt.
                again = KeptNodes::CloseAll() > 0 || lonely++ == 0;
                budget.EndAlone();
            } else if (starved) {
                again = true;  // another read began meanwhile
            }
            // A directory with parts to come ends its read with its last part.
            if (!open) budget.EndRead(kept || carried ? 1 : 0);
            if (!again) {
                if (ownUse) Release(*dir.parent);
                return r;
            }
        }
    }
};

DirReader::DirReader(const std::atomic<bool>* stop, const ReadOptions& options)
    : impl_(std::make_unique<Impl>()) {
    impl_->stop = stop;
    impl_->options = options;
    posix::SeenReaderStarts();
}

DirReader::~DirReader() { posix::SeenReaderEnds(); }

DirCursor::Result DirReader::Read(DirNode& dir) { return impl_->Read(dir); }

bool DirReader::More() const { return impl_->open != nullptr; }

int DirReader::NextPart() {
    Impl& m = *impl_;
    if (!m.open) return 0;
    const int error = m.ReadPart();
    if (!m.open) m.budget.EndRead(m.kept || m.carried ? 1 : 0);
    return error;
}

std::span<const DirCursor::Entry> DirReader::Entries() const { return impl_->entries; }

bool DirReader::Stopped() const { return impl_->stopped; }

void DirReader::Identify(size_t index, DirNode& child) const {
    child.device = impl_->ids[index].dev;
    child.inode = impl_->ids[index].ino;
}

DirCursor::Identity DirReader::IdentityOf(size_t index) const {
    const posix::FileId& id = impl_->ids[index];
    return {static_cast<uint64_t>(id.dev), static_cast<uint64_t>(id.ino)};
}

size_t DirReader::MemoryBytes() const {
    const Impl& m = *impl_;
    return m.reader.MemoryBytes() + m.names.capacity() +
           m.entries.capacity() * sizeof(DirCursor::Entry) +
           m.ids.capacity() * sizeof(posix::FileId) + m.chain.capacity() * sizeof(DirNode*) +
           m.keptNodes.MemoryBytes() + m.name.capacity();
}

unsigned DirReadersAtOnce() { return posix::FdBudget::ReadsAtOnce(); }

void CloseDirNode(DirNode& node) {
    if (node.handle < 0) return;
    node.users.store(0, std::memory_order_relaxed);
    posix::CloseKept(node);
}

}  // namespace talvek::platform
