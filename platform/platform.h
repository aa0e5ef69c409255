// The operating system, as the engine sees it.
//
// The contract between the engine (scan/, results/, store/, the front ends) and the operating
// system is this header and the few beside it, one part each: thread.h (threads of a chosen
// stack), read_help.h (idle threads helping with a huge directory's read), stat_walk.h (every
// entry with its details, for exports), shell.h (the row actions), trash.h (Move to Trash),
// output.h (outputs replaced whole), line_piece.h (writes cut at whole lines), machine.h (which
// machine this is) and drive.h (the drive check as a pure function). Nothing else of platform/
// is the engine's to include. One implementation per OS lives beside them (platform/posix/ and
// platform/windows/); CMake compiles exactly one of them. Nothing outside platform/ includes a
// system header or tests for an OS.
//
// Threads: every function here may be called from any thread. A DirCursor belongs to one thread
// at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvek::platform {

class Helpers;  // read_help.h

// The separator that ends every directory path in records and in the scan root.
extern const char kSeparator;

// ---------------------------------------------------------------------------------------------
// Directory enumeration

// What a reader is asked for beyond the entries themselves.
struct ReadOptions {
    bool oneFileSystem = false;  // stay on the scan root's file system
    // Allocated size and link count are needed (on POSIX they come with every entry anyway;
    // elsewhere they may cost a look at each file).
    bool fileDetails = false;
    // DirCursor: each entry's link count and kind, and a directory's own sizes, as well
    // (DirCursor::DetailsOf), for writing a tree out in other programs' formats. POSIX only.
    bool entryDetails = false;
    // DirReader and DirCursor on POSIX: threads that may share the look at a huge directory's
    // entries.
    Helpers* helpers = nullptr;
    // A walk of one directory of an earlier scan (a rescan): that scan's root, ending with
    // kSeparator, which the walk's root lies below. The walk's root is then opened below it
    // following no link on the way, as Clear resolves a row's directory (shell.h), and "the
    // root's file system" is the scan root's. Empty, or the walk's root itself: the root is
    // opened by its path. POSIX only for now; elsewhere the root is opened by its path.
    std::string scanRoot;
};

// A DirCursor walks down and up a tree one level at a time. Entering a level opens that
// directory relative to its parent, reads every entry (name, kind, size as the file system
// reports it without following links), and finishes the enumeration before returning, so the
// caller may descend at once. Depth is limited neither by path length nor by open descriptors:
// the cursor keeps only a bounded number of directories open and reopens an ancestor by its
// names when it needs one again.
//
// With ReadOptions::oneFileSystem, a directory on another file system than the root's is not
// entered either (Skipped, as a virtual kernel file system).
//
// Call order: EnterRoot once, then any sequence of EnterChild/Leave that keeps the levels nested;
// Entries() refers to the innermost entered level and stays valid until the next Enter or Leave.
class DirCursor {
  public:
    struct Entry {
        std::string_view name;  // without separator
        bool isDir;             // a real directory, never a link to one
        bool multiLink;         // a non-directory with more than one hard link
        int64_t size;           // apparent bytes; 0 for directories
        int64_t disk;           // bytes allocated on disk; 0 for directories
        int64_t mtime = 0;      // last modification, whole seconds since 1970 UTC (floored)
    };

    // What entering a directory gave.
    enum class Status {
        Read,     // entries read; `error` may still hold a failure seen part-way
        Skipped,  // not entered on purpose (a virtual kernel file system): no entries, no error
        Failed,   // not entered: `error` says why (ELOOP for a directory already on the path)
    };
    struct Result {
        Status status;
        int error;  // 0, or the first failure seen while opening or reading this directory
    };

    explicit DirCursor(const ReadOptions& options = {});
    ~DirCursor();
    DirCursor(const DirCursor&) = delete;
    DirCursor& operator=(const DirCursor&) = delete;

    // `path` is the scan root as the user gave it, ending with kSeparator.
    Result EnterRoot(const std::string& path);
    // `index` names a directory entry of the current level.
    Result EnterChild(size_t index);
    // Leaves the current level (also one whose Enter failed or was skipped).
    void Leave();

    std::span<const Entry> Entries() const;
    size_t Depth() const;  // levels entered, the root counting 1

    // The identity the listing gave Entries()[index] (device and inode; on Windows volume and
    // file index, for non-directories only, and only with ReadOptions::fileDetails); (0, 0)
    // where the platform gives none.
    struct Identity {
        uint64_t device;
        uint64_t inode;
        bool operator==(const Identity&) const = default;
    };
    Identity IdentityOf(size_t index) const;

    // What ReadOptions::entryDetails adds to Entries()[index]; all zero without it, and for an
    // entry that could not be looked at (`looked` false).
    struct Details {
        uint64_t links = 0;
        int64_t size = 0;  // apparent bytes, a directory's own too
        int64_t disk = 0;  // allocated bytes, a directory's own too
        bool regular = false;
        bool looked = false;
    };
    Details DetailsOf(size_t index) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------------------------
// Parallel enumeration
//
// For a walk on several threads. A DirNode is one directory of the tree as the platform needs
// it; the walk allocates the nodes and keeps them, and the name bytes they point to, in place
// until it has called CloseDirNode on every node it read. Each worker thread owns a DirReader
// and reads one whole directory at a time with it, in any order, provided a directory's parent
// was read before it; any number of readers may read one tree at once.
//
// The rules are DirCursor's: the root may be reached through a link, nothing below it is; a
// directory whose identity is already on its path from the root is not entered (Failed, ELOOP);
// a virtual kernel file system is Skipped; an entry gone before it was looked at is left out;
// the first other failure is the directory's error. A read directory stays open while its
// subdirectories still need it (within a process-wide budget of descriptors), so that each is
// opened relative to its parent; otherwise the parent is reopened from an open ancestor.
//
// A DirNode: a walk keeps one per directory, so the name is a pointer and a length (packed
// beside `users`) rather than a string_view: 48 bytes.
struct DirNode {
    DirNode* parent = nullptr;  // none for the root
    // The root: its whole path; otherwise the name in the parent.
    std::string_view name() const { return {nameBytes, nameSize}; }
    void SetName(std::string_view n) {
        nameBytes = n.data();
        nameSize = static_cast<uint32_t>(n.size());
    }
    const char* nameBytes = nullptr;
    uint32_t nameSize = 0;
    // The reader's: users of the open directory (its subdirectories yet to be read), and it.
    std::atomic<int32_t> users{0};
    uint64_t device = 0;  // identity, from the parent's listing (the root's: when read)
    uint64_t inode = 0;
    intptr_t handle = -1;
};

class DirReader {
  public:
    // `stop`, when set, ends a read between two entries.
    explicit DirReader(const std::atomic<bool>* stop, const ReadOptions& options = {});
    ~DirReader();
    DirReader(const DirReader&) = delete;
    DirReader& operator=(const DirReader&) = delete;

    // Opens `dir` and reads the first part of its entries. A huge directory comes in several
    // parts, so that it is never held whole: while More(), NextPart() reads the next part in
    // place of the last. Every subdirectory listed must later be read once, or left to
    // CloseDirNode, but none before the last part is read (its parent's uses are counted then).
    DirCursor::Result Read(DirNode& dir);
    bool More() const;
    // Returns the part's first failure (the directory's error, if the parts before had none).
    int NextPart();
    // The last part's entries; valid until the next part or Read.
    std::span<const DirCursor::Entry> Entries() const;
    // The last read ended early because `stop` was set (known once More() is false).
    bool Stopped() const;
    // Gives `child`, made for the directory Entries()[index], its identity.
    void Identify(size_t index, DirNode& child) const;
    // The identity of Entries()[index], as DirCursor::IdentityOf gives it.
    DirCursor::Identity IdentityOf(size_t index) const;
    // Bytes this reader holds in buffers.
    size_t MemoryBytes() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How many DirReaders can read at once in this process now, at least 1: on POSIX, what the
// descriptor limit leaves room for. A walk gains nothing from more; they would wait their turn.
unsigned DirReadersAtOnce();

// Releases what a read left open for subdirectories that were never read. Call it for every
// read node once no reader runs any more.
void CloseDirNode(DirNode& node);

// Whether `text` matches the shell pattern `pattern` (*, ?, [...]; "*" also matches the
// separator). POSIX: fnmatch(3), case-sensitive; Windows: ASCII letters in either case, both
// separators alike, no escapes.
bool MatchGlob(const std::string& pattern, const std::string& text);

// Patterns without wildcards, looked up instead of matched (thousands of names to leave out):
// GlobIsLiteral(p) says MatchGlob(p, t) holds exactly when GlobKey(p) equals GlobKey(t). POSIX:
// no "*", "?", "[" or "\\" (an escape), and the key is the text itself; Windows: no "*", "?" or
// "[", and the key has ASCII letters in lower case and "/" as "\\". GlobKey returns `text` itself
// or `scratch`, filled.
bool GlobIsLiteral(std::string_view pattern);
const std::string& GlobKey(const std::string& text, std::string& scratch);

// The system's message text for an error code, without trailing full stops, blanks and line
// breaks; empty when the system has none.
std::string ErrorText(int code);

// ---------------------------------------------------------------------------------------------
// Volumes

// The scan root passes the drive check: on POSIX an absolute path, on Windows a drive letter and
// a colon. Both rules are also available as pure functions (drive.h) for tests.
bool HasDrive(std::string_view root);

// The label of the volume that holds `root` (empty when it has none or the query fails).
std::string VolumeLabel(const std::string& root);

// Total bytes and bytes available to the calling user of the volume that holds `root`, or -1
// when the query fails. A root that does not exist is answered for its nearest existing ancestor.
struct DiskSpace {
    int64_t size = -1;
    int64_t free = -1;
};
DiskSpace QueryDiskSpace(const std::string& root);

// ---------------------------------------------------------------------------------------------
// Date and time texts in the user's locale (LC_TIME as the process has it).

using TimePoint = std::chrono::system_clock::time_point;

// Short date, then, unless the local time of day is 00:00:00, a blank and the long time.
std::string DateTimeText(TimePoint t);

// The local date of `unixSeconds` (seconds since 1970 UTC) as YYYY-MM-DD, whatever the locale
// ("0000-00-00" where the system cannot convert it).
std::string IsoDateText(int64_t unixSeconds);

// The time-of-day part of a duration (whole days dropped): hours 0-23, two-digit minutes and
// seconds, joined by the locale's time separator, with no AM/PM marker.
std::string ElapsedText(std::chrono::seconds d);

// Seconds since local midnight of `t`: the elapsed time measured from the zero date-time value.
std::chrono::seconds LocalTimeOfDay(TimePoint t);

// Sets the process locale from the environment; falls back to "C" when the locale named there is
// not available. Returns false on that fallback.
bool InitLocale();

// ---------------------------------------------------------------------------------------------
// The machine

// The folder of the shared MIME database (freedesktop.org shared-mime-info), ending with the
// separator; empty where the system has none.
std::string SharedMimeFolder();

// Cores this process may run on (its affinity mask where the system has one), at least 1.
unsigned AvailableCores();

// ---------------------------------------------------------------------------------------------
// Memory straight from the system, in whole pages: freeing it gives it back at once, where a
// heap may keep a freed block in the middle for later. For big blocks that a walk frees one by
// one while it makes other memory of the same size.

// `bytes` of zeroed memory, page-aligned; nullptr when the system has none.
void* AllocatePages(size_t bytes);
// Gives back what AllocatePages(bytes) returned.
void FreePages(void* pages, size_t bytes);
// Makes a block from AllocatePages(bytes) `larger` bytes long (larger > bytes), its content kept
// and the rest zeroed; it may move. Returns its address, or nullptr (the block unchanged) when
// the system has no room. POSIX moves the pages themselves; Windows copies them.
void* GrowPages(void* pages, size_t bytes, size_t larger);
// Gives back the whole pages inside [from, from + bytes), part of a block from AllocatePages that
// is never touched there again; FreePages still frees the block.
void DiscardPages(void* from, size_t bytes);
// Gives the heap's freed memory back to the system, every thread's part of it, and from now on
// big blocks as soon as they are freed: once a program has freed big blocks the C library keeps
// such blocks for later (a walk does want them again), which a front end that freed much (a
// walk's, a large listing's) and goes on holding little never needs.
void ReturnFreedHeap();
// Gives the heap's freed memory back to the system, every thread's part of it, once; how the
// C library keeps big blocks from then on stays as it was.
void TrimFreedHeap();

// ---------------------------------------------------------------------------------------------
// Console, for the command-line front end.

// Standard error is a terminal (the status line is shown there then).
bool StderrIsTerminal();
// Standard output is a terminal (the terminal browser needs one).
bool StdoutIsTerminal();

// From now on an interrupt (Ctrl-C), a termination request or a hang-up sets *flag instead of
// ending the process: SIGINT, SIGTERM and SIGHUP on POSIX; on Windows Ctrl-C and Ctrl-Break (as
// SIGINT), closing the console (as SIGHUP), logoff and shutdown (as SIGTERM). InterruptSignal()
// is the POSIX number of the first that came, 0 while none has; 128 + it is the exit status.
void StopOnInterrupt(std::atomic<bool>* flag);
int InterruptSignal();

// Writes bytes to standard output or standard error, unbuffered by the C++ streams. Returns 0
// when every byte was written, else the system's error code of the failed write (the rest is not
// written).
int WriteOut(std::string_view bytes);
int WriteErr(std::string_view bytes);
// As WriteOut for bytes that are whole lines, but no system write begins once InterruptSignal()
// is set: the rest is dropped and the result is 0. Each system write (at most 64 KiB, into a
// pipe or terminal at most PIPE_BUF and only once it takes them) ends at a line end, so output
// cut by a signal holds whole lines only, unless one line is longer than a write. A wait on a
// pipe that is not read ends when the signal comes.
int WriteOutUntilInterrupt(std::string_view bytes);

// The command line's arguments after the program name, as UTF-8. `argc` and `argv` are main()'s;
// where those are not UTF-8 (Windows hands main() the ANSI code page, which loses characters),
// the arguments are read again from the system.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace talvek::platform
