#include "platform/posix/dir_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

namespace talvek::platform::posix {

namespace {
// Some 400 entries a call: each worker keeps one, and a call costs far less than its entries.
constexpr size_t kReadBuffer = 16 * 1024;
// A part this long is looked at by idle threads too, in pieces of kPiece entries: a piece takes
// some 0.3 ms with a hot cache, far more than handing it over costs.
constexpr size_t kShareFrom = 2048;
constexpr size_t kPiece = 256;
constexpr int kNotLooked = -1;

// Looks at one listed entry: 0, or the failure (ENOENT: gone since it was listed). `details`
// only when asked for.
int Look(int fd, const char* name, const EntryReader::Pending& p, DirCursor::Entry& entry,
         FileId& id, DirCursor::Details* details) {
    struct stat st;
    bool isDir = p.type == DT_DIR;
    bool multiLink = false;
    int64_t size = 0, disk = 0, mtime = 0;
    id = {};
    int error = 0;
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        isDir = S_ISDIR(st.st_mode);
        if (!isDir) {
            size = static_cast<int64_t>(st.st_size);
            disk = static_cast<int64_t>(st.st_blocks) * 512;  // st_blocks counts 512 bytes
            multiLink = st.st_nlink > 1;
            mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
        }
        id = {st.st_dev, st.st_ino};
        if (details)
            *details = {static_cast<uint64_t>(st.st_nlink), static_cast<int64_t>(st.st_size),
                        static_cast<int64_t>(st.st_blocks) * 512, S_ISREG(st.st_mode), true};
    } else {
        error = errno;
        if (details) *details = {};
    }
    entry = {std::string_view(name, p.nameLength), isDir, multiLink, size, disk, mtime};
    return error;
}

// One long part's look, in pieces taken by whichever thread comes first. Each entry's outcome
// lands in its own slot, so the pieces need no order among themselves.
class SharedLook final : public SharedWork {
  public:
    SharedLook(int fd, const char* names, std::span<const EntryReader::Pending> pending,
               DirCursor::Entry* entries, FileId* ids, DirCursor::Details* details, int* outcomes,
               const std::atomic<bool>* stop)
        : SharedWork(&HelpWith),
          fd_(fd),
          names_(names),
          pending_(pending),
          entries_(entries),
          ids_(ids),
          details_(details),
          outcomes_(outcomes),
          stop_(stop) {}

  private:
    static void HelpWith(SharedWork& work) { static_cast<SharedLook&>(work).TakeParts(); }

    void TakeParts() {
        const size_t count = pending_.size();
        for (;;) {
            size_t i = next_.fetch_add(kPiece, std::memory_order_relaxed);
            if (i >= count) return;
            for (const size_t end = std::min(count, i + kPiece); i < end; ++i) {
                if (stop_ && stop_->load(std::memory_order_relaxed)) return;
                const EntryReader::Pending& p = pending_[i];
                outcomes_[i] = Look(fd_, names_ + p.nameOffset, p, entries_[i], ids_[i],
                                    details_ ? details_ + i : nullptr);
            }
        }
    }

    const int fd_;
    const char* const names_;
    const std::span<const EntryReader::Pending> pending_;
    DirCursor::Entry* const entries_;
    FileId* const ids_;
    DirCursor::Details* const details_;
    int* const outcomes_;
    const std::atomic<bool>* const stop_;
    std::atomic<size_t> next_{0};
};
}  // namespace

int OpenDirAt(int parentFd, const char* name, bool followLinks) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    if (!followLinks) flags |= O_NOFOLLOW;
    return openat(parentFd, name, flags);
}

void CloseFd(int fd) { close(fd); }

int OpenSame(int at, const char* name, const FileId& id, int& error) {
    const int fd = OpenDirAt(at, name, false);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || FileId{st.st_dev, st.st_ino} != id) {
        close(fd);
        error = ENOENT;  // the directory listed here is no longer at this name
        return -1;
    }
    return fd;
}

bool IsSkippedMount(MountTable& mounts, dev_t dev) {
    const MountInfo* m = mounts.Find(dev);
    return m && IsVirtualFileSystem(m->fsType);
}

void EntryReader::Begin(int fd, const std::atomic<bool>* stop, Helpers* helpers) {
    fd_ = fd;
    stop_ = stop;
    helpers_ = helpers;
    more_ = true;
    stopped_ = false;
    bufferPos_ = bufferEnd_ = 0;
    if (!buffer_) buffer_.reset(new char[kReadBuffer]);
}

int EntryReader::List(std::vector<char>& names) {
    while (pending_.size() < kPartEntries) {
        if (bufferPos_ == bufferEnd_) {
            const long n = syscall(SYS_getdents64, fd_, buffer_.get(), kReadBuffer);
            if (n <= 0) {
                more_ = false;
                return n < 0 ? errno : 0;
            }
            bufferPos_ = 0;
            bufferEnd_ = static_cast<size_t>(n);
        }
        auto* d = reinterpret_cast<struct dirent64*>(buffer_.get() + bufferPos_);
        bufferPos_ += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const size_t len = std::strlen(name);
        pending_.push_back({names.size(), len, d->d_type});
        names.insert(names.end(), name, name + len + 1);
    }
    return 0;
}

int EntryReader::ReadPart(std::vector<char>& names, std::vector<DirCursor::Entry>& entries,
                          std::vector<FileId>& ids, std::vector<DirCursor::Details>* details) {
    names.clear();
    entries.clear();
    ids.clear();
    if (details) details->clear();
    pending_.clear();
    if (!more_) return 0;
    int firstError = List(names);
    if (helpers_ && pending_.size() >= kShareFrom) {
        const int error = LookShared(names, entries, ids, details);
        if (firstError == 0) firstError = error;
    } else {
        entries.reserve(pending_.size());
        ids.reserve(pending_.size());
        if (details) details->reserve(pending_.size());
        for (const Pending& p : pending_) {
            if (stop_ && stop_->load(std::memory_order_relaxed)) {
                stopped_ = true;
                break;
            }
            DirCursor::Entry entry;
            FileId id;
            DirCursor::Details d;
            const int error =
                Look(fd_, names.data() + p.nameOffset, p, entry, id, details ? &d : nullptr);
            if (error == ENOENT) continue;  // gone between listing and looking: never listed
            if (error != 0 && firstError == 0) firstError = error;
            entries.push_back(entry);
            ids.push_back(id);
            if (details) details->push_back(d);
        }
    }
    if (stopped_) more_ = false;
    return firstError;
}

int EntryReader::ReadAll(int fd, std::vector<char>& names, std::vector<DirCursor::Entry>& entries,
                         std::vector<FileId>& ids, const std::atomic<bool>* stop, Helpers* helpers,
                         std::vector<DirCursor::Details>* details) {
    names.clear();
    entries.clear();
    ids.clear();
    if (details) details->clear();
    Begin(fd, stop, helpers);
    int firstError = 0;
    bool appended = false;
    while (more_) {
        const int error =
            ReadPart(partNames_, partEntries_, partIds_, details ? &partDetails_ : nullptr);
        if (firstError == 0) firstError = error;
        if (!appended && !more_) {
            // All in one part, as most directories are: taken as it is.
            names.swap(partNames_);
            entries.swap(partEntries_);
            ids.swap(partIds_);
            if (details) details->swap(partDetails_);
            break;
        }
        // Only the names of the entries kept, in their order: the views are set once all are in,
        // as appending moves the names.
        for (const DirCursor::Entry& e : partEntries_) {
            names.insert(names.end(), e.name.data(), e.name.data() + e.name.size() + 1);
            entries.push_back(e);
        }
        ids.insert(ids.end(), partIds_.begin(), partIds_.end());
        if (details) details->insert(details->end(), partDetails_.begin(), partDetails_.end());
        appended = true;
    }
    if (appended) {
        const char* at = names.data();
        for (DirCursor::Entry& e : entries) {
            e.name = std::string_view(at, e.name.size());
            at += e.name.size() + 1;
        }
    }
    return firstError;
}

// Every entry looked at in its own slot, then the slots closed up in listing order: the same
// entries, order and first error as one thread looking at them one after another.
int EntryReader::LookShared(std::vector<char>& names, std::vector<DirCursor::Entry>& entries,
                            std::vector<FileId>& ids, std::vector<DirCursor::Details>* details) {
    const size_t count = pending_.size();
    entries.resize(count);
    ids.resize(count);
    if (details) details->resize(count);
    outcomes_.assign(count, kNotLooked);
    {
        SharedLook look(fd_, names.data(), pending_, entries.data(), ids.data(),
                        details ? details->data() : nullptr, outcomes_.data(), stop_);
        const bool offered = helpers_->Offer(look);
        look.Help();
        if (offered) helpers_->Withdraw(look);
    }
    int firstError = 0;
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const int outcome = outcomes_[i];
        if (outcome == kNotLooked) {
            stopped_ = true;  // the stop came first: what was looked at before it counts
            break;
        }
        if (outcome == ENOENT) continue;
        if (outcome != 0 && firstError == 0) firstError = outcome;
        entries[kept] = entries[i];
        ids[kept] = ids[i];
        if (details) (*details)[kept] = (*details)[i];
        ++kept;
    }
    entries.resize(kept);
    ids.resize(kept);
    if (details) details->resize(kept);
    return firstError;
}

void EntryReader::ReleaseLong() {
    if (pending_.capacity() > kKeepEntries) std::vector<Pending>().swap(pending_);
    if (outcomes_.capacity() > kKeepEntries) std::vector<int>().swap(outcomes_);
}

size_t EntryReader::MemoryBytes() const {
    return pending_.capacity() * sizeof(Pending) + outcomes_.capacity() * sizeof(int) +
           (buffer_ ? kReadBuffer : 0) + partNames_.capacity() +
           partEntries_.capacity() * sizeof(DirCursor::Entry) +
           partIds_.capacity() * sizeof(FileId) +
           partDetails_.capacity() * sizeof(DirCursor::Details);
}

}  // namespace talvek::platform::posix
