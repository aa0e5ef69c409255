// Reading one open directory, shared by DirCursor and DirReader: the same entries, the same
// order and the same failure codes whichever walk asks.
#pragma once

#include "platform/platform.h"
#include "platform/posix/mounts.h"
#include "platform/read_help.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace talvek::platform::posix {

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId&) const = default;
};
struct FileIdHash {
    size_t operator()(const FileId& id) const noexcept {
        return std::hash<uint64_t>()(static_cast<uint64_t>(id.ino) * 1000003u ^
                                     static_cast<uint64_t>(id.dev));
    }
};

void CloseFd(int fd);

// openat for a directory; O_NOFOLLOW unless `followLinks` (only the scan root follows links).
int OpenDirAt(int parentFd, const char* name, bool followLinks);

// Opens `name` below the open directory `at` without following a link, and checks that it is
// still the directory `id` listed there (another one at that name is ENOENT). Returns the
// descriptor, or -1 with the reason in `error`.
int OpenSame(int at, const char* name, const FileId& id, int& error);

// Reopens a directory no longer open by its names: from the open directory `at` down through
// `count` levels, each opened with OpenSame. `at` stays the caller's unless `takeAt`, in which
// case it is closed as soon as the first level is open (or the call fails). `step(i)` gives level
// i's name and listed identity (a pair); `keep(i, fd)` may take the descriptor of a level before
// the last (returning true), and one it declines is closed once the next level is open, so at
// most two descriptors are in use besides `at` (when not taken) and the kept ones. Returns 0 with
// the last level's descriptor in `last`, or the first failure (nothing of this call's left open
// but what `keep` took).
template <class Step, class Keep>
int OpenDown(int at, bool takeAt, size_t count, Step&& step, Keep&& keep, int& last);

// Reopens an ancestor of the open directory `from` through "..": `count` steps up, each opened
// with OpenSame against `idOf(i)` (called for i = 0, 1, ... in turn), the identity of the
// directory i + 1 levels above `from`, so that a step that leads elsewhere (the tree moved)
// fails. `from` stays the caller's; at most two descriptors of this call's are open at once.
// Returns the ancestor's descriptor (`from` itself when `count` is 0), or -1.
template <class IdOf>
int OpenUp(int from, size_t count, IdOf&& idOf);

// A directory on a virtual kernel file system is not entered. Only a change of device can lead
// onto another file system, so the mount table is consulted only then.
bool IsSkippedMount(MountTable& mounts, dev_t dev);

// Reads an open directory in parts: a part lists the next few thousand entries (getdents64),
// then looks at each (fstatat without following links), so that a huge directory is never held
// whole. An entry gone before it was looked at (ENOENT) is left out; any other failure is the
// part's first error, its entry counting 0 bytes (a failure of the listing itself comes first
// and ends the listing). The directory's first error is that of the first part that has one.
class EntryReader {
  public:
    // The entries a part lists before it looks at them (the last part: what is left).
    static constexpr size_t kPartEntries = 8192;
    // Lists longer than this are given back after their part (ReleaseLong): about 50 KiB a
    // reader, and room enough for most directories.
    static constexpr size_t kKeepEntries = 512;

    // Starts on `fd`. With `stop`, a part gives up between entries once it is set, and the
    // listing ends: Stopped() tells. With `helpers`, a long part's entries are looked at by
    // them too, in pieces; the result is the same.
    void Begin(int fd, const std::atomic<bool>* stop = nullptr, Helpers* helpers = nullptr);
    // Reads the next part into the vectors (cleared first; entries point into `names`, each
    // name NUL-terminated; ids, and `details` when given, run parallel to entries). Returns the
    // part's first failure.
    int ReadPart(std::vector<char>& names, std::vector<DirCursor::Entry>& entries,
                 std::vector<FileId>& ids, std::vector<DirCursor::Details>* details = nullptr);
    // Whether the listing may go on (false once it ended, failed or was stopped).
    bool More() const { return more_; }
    bool Stopped() const { return stopped_; }

    // Begin, then every part appended: the whole directory. Returns its first failure.
    int ReadAll(int fd, std::vector<char>& names, std::vector<DirCursor::Entry>& entries,
                std::vector<FileId>& ids, const std::atomic<bool>* stop = nullptr,
                Helpers* helpers = nullptr, std::vector<DirCursor::Details>* details = nullptr);
    size_t MemoryBytes() const;
    // Gives back the lists a long part grew, once that part is done with: a reader that met one
    // huge directory would otherwise hold a full part's worth for the rest of the walk.
    void ReleaseLong();

    struct Pending {
        size_t nameOffset;
        size_t nameLength;
        unsigned char type;
    };

  private:
    // Lists into pending_ and `names` up to a part's worth; returns the listing's failure.
    int List(std::vector<char>& names);
    int LookShared(std::vector<char>& names, std::vector<DirCursor::Entry>& entries,
                   std::vector<FileId>& ids, std::vector<DirCursor::Details>* details);

    int fd_ = -1;
    const std::atomic<bool>* stop_ = nullptr;
    Helpers* helpers_ = nullptr;
    bool more_ = false;
    bool stopped_ = false;
    std::vector<Pending> pending_;
    std::vector<int> outcomes_;  // per entry of a shared look: 0, its error, or not looked at
    // Not zeroed: the kernel fills what it returns, and a small directory touches a page or two.
    std::unique_ptr<char[]> buffer_;
    size_t bufferPos_ = 0;  // the next entry of the listing in buffer_
    size_t bufferEnd_ = 0;
    // ReadAll's part, before it is appended.
    std::vector<char> partNames_;
    std::vector<DirCursor::Entry> partEntries_;
    std::vector<FileId> partIds_;
    std::vector<DirCursor::Details> partDetails_;
};

template <class Step, class Keep>
int OpenDown(int at, bool takeAt, size_t count, Step&& step, Keep&& keep, int& last) {
    int cur = at;
    bool owned = takeAt;  // `cur` is this call's to close
    last = -1;
    for (size_t i = 0; i < count; ++i) {
        const auto [name, id] = step(i);
        int error = 0;
        const int next = OpenSame(cur, name, id, error);
        if (owned) CloseFd(cur);
        if (next < 0) return error;
        cur = next;
        owned = i + 1 == count || !keep(i, next);
    }
    last = cur;
    return 0;
}

template <class IdOf>
int OpenUp(int from, size_t count, IdOf&& idOf) {
    int cur = from;
    for (size_t i = 0; i < count; ++i) {
        int error = 0;
        const int next = OpenSame(cur, "..", idOf(i), error);
        if (cur != from) CloseFd(cur);
        if (next < 0) return -1;
        cur = next;
    }
    return cur;
}

}  // namespace talvek::platform::posix
