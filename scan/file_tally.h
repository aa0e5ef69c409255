// What a walk learns about files, beyond the directories' sizes: the largest files, the bytes
// per kind (extension) and per age class.
//
// A FileTally is fed one file at a time by a walk (Add), in the measure the walk counts, and
// holds memory bounded by the kept count and the number of kinds, never by the files: the
// largest files are at most `keep` entries, whose path is made only when a file enters them;
// kinds are one small entry each; ages are eight counters. Add allocates nothing but for a kind
// not seen before or a file that enters the kept set.
//
// A file as large as the smallest kept one is decided by its path without that path being made:
// the walker names the file's directory (TallyDir, tally_dirs.h), whose path the tally makes from
// its parent's, and compares that and the name with the smallest kept path; when the directory's
// path alone sorts after it, every file of that size below the directory is turned away at once
// (the smallest kept only comes earlier). So a deep chain of equal files costs each directory
// its own segment, not its whole path, and a file entering the set is placed by comparisons that
// start from the bytes it shares with its neighbours.
//
// Order: the largest files by counted size, larger first, equal sizes by path in byte order.
// That order is total, so tallies of parts of one walk merged together (Merge, in any order)
// keep exactly what one tally of the whole walk keeps: the parallel walk's workers each keep
// one and the results are those of the sequential walk.
//
// After a rescan of one directory (Rescanned, called by scan/rescan.cpp) the largest files stay
// exact: the kept files below the directory go, the rescan's own largest come in, and the list
// is cut after the smallest file kept before, beyond which files outside the directory were
// never kept. The list then holds the N largest files of the scan as it is now, every one of
// them, with N = size() at most the kept count (fewer only after such a cut). Kinds and ages
// cannot be made exact that way (the old subtree's part of them is not known any more): they
// stay as of the scan, and RescannedDirs() names the directories rescanned since, so that a
// front end says so, or tallies the root again (TallySubtree, subtree_tally.h). A rescan of the
// scan root replaces the whole tally, current again.
//
// Threads: one instance per thread; Merge after the threads are done. The parallel walk's
// workers share one kept set (SharedLargest): each worker's tally counts its kinds and ages and
// offers its files to the shared set, so a walk keeps one set of paths whatever its thread count.
#pragma once

#include "scan/tally_dirs.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvek {

inline constexpr size_t kMostKeptFiles = 1000;

// Files and bytes (both measures) of a set of files. Sums are held at the largest value rather
// than wrapping (an opened export may hold sizes no disk has).
struct FileCount {
    int64_t files = 0;
    int64_t bytes = 0;  // counted measure
    int64_t other = 0;  // the other measure
    static int64_t Held(int64_t a, int64_t b) {
        int64_t sum;
        if (!__builtin_add_overflow(a, b, &sum)) return sum;
        return b < 0 ? INT64_MIN : INT64_MAX;
    }
    void Add(int64_t counted, int64_t otherBytes) {
        ++files;
        bytes = Held(bytes, counted);
        other = Held(other, otherBytes);
    }
    void Add(const FileCount& c) {
        files = Held(files, c.files);
        bytes = Held(bytes, c.bytes);
        other = Held(other, c.other);
    }
    bool operator==(const FileCount&) const = default;
};

// A file's kind: "." and the text after the last "." of its name, ASCII letters lowercased, when
// that "." is not the name's first character and the text is 1 to 16 bytes long; else kNoKind.
// ".bashrc", "notes.", "README" have none; "a.tar.gz" is ".gz".
inline constexpr std::string_view kNoKind = "(none)";
inline constexpr size_t kMostKindBytes = 17;  // "." and 16
// Writes the kind into `buffer` and returns it (kNoKind itself when there is none).
std::string_view KindOf(std::string_view name, std::array<char, kMostKindBytes>& buffer);

// Age of a modification time against the scan's start, youngest first. A month is 30 days, a
// year 365; "future" is a time after the start.
enum class AgeClass : uint8_t { Day, Week, Month, Year, TwoYears, FiveYears, Older, Future };
inline constexpr size_t kAgeClasses = 8;
AgeClass AgeOf(int64_t mtime, int64_t start);
// "< 1 day", "< 1 week", "< 1 month", "< 1 year", "< 2 years", "< 5 years", "> 5 years",
// "future".
std::string_view AgeLabel(AgeClass age);

struct KeptFile {
    int64_t size = 0;   // counted measure
    int64_t other = 0;  // the other measure
    int64_t mtime = 0;  // seconds since 1970 UTC
    std::string path;
    bool operator==(const KeptFile&) const = default;
};

// Larger first; equal sizes by path, byte order.
inline bool Before(const KeptFile& a, const KeptFile& b) {
    if (a.size != b.size) return a.size > b.size;
    return std::string_view(a.path) < std::string_view(b.path);
}

// What became of a file offered to the largest files: kept, or turned away; DirAfter when its
// directory's path alone sorts after the smallest kept file's, and so every path below it does.
enum class Offered : uint8_t { Kept, After, DirAfter };

// How the path `dir` followed by `name` sorts against `path`, in byte order: Kept when before it.
Offered ComparePath(std::string_view dir, std::string_view name, std::string_view path);

class LargestFiles {
  public:
    explicit LargestFiles(size_t keep = kMostKeptFiles) : keep_(keep) {
        files_.reserve(keep);
        order_.reserve(keep);
    }

    // Offers a file; `makePath(std::string&)` appends its full path to the string it is given
    // and is called only when the file may enter (for a tie with the smallest kept, to decide).
    template <class MakePath>
    void Offer(int64_t size, int64_t other, int64_t mtime, MakePath&& makePath) {
        if (TurnsAway(size)) return;
        scratch_.clear();
        makePath(scratch_);
        Offer(size, other, mtime, scratch_, {});
    }
    // Offers a file whose path is `dir` followed by `name`, neither made into one unless kept.
    Offered Offer(int64_t size, int64_t other, int64_t mtime, std::string_view dir,
                  std::string_view name);
    // Turns a file of `size` away when it cannot enter, whatever its path.
    bool TurnsAway(int64_t size) {
        if (order_.size() < keep_) return false;
        turnedAway_ = true;
        return keep_ == 0 || size < Smallest().size;
    }
    void Offer(const KeptFile& f);
    void Merge(const LargestFiles& other);
    // The directory `dir` (its path, ending with the separator) was walked again and `fresh`
    // kept its files' largest: see the contract above.
    void Rescanned(std::string_view dir, const LargestFiles& fresh);
    // It holds every file it was offered (fewer than the kept count, none turned away).
    bool Whole() const { return !turnedAway_ && order_.size() < keep_; }
    // The last kept in order (when any is kept).
    const KeptFile& Smallest() const { return files_[order_.back()]; }
    // Every kept file, in order.
    std::vector<KeptFile> Sorted() const;
    size_t size() const { return order_.size(); }
    size_t keep() const { return keep_; }
    size_t MemoryBytes() const;

  private:
    // Where a file goes in order_: before the first kept file it sorts before.
    size_t Position(int64_t size, std::string_view path) const;
    size_t keep_;
    // The kept files, in slots that stay, and their order, first first: a new file is placed by
    // a binary search that compares each path from the bytes it is known to share with both
    // ends of the range, so that paths deep below one directory are not compared from the top
    // again and again.
    std::vector<KeptFile> files_;
    std::vector<uint32_t> order_;
    std::string scratch_;
    bool turnedAway_ = false;  // a file was offered to a full set
};

// The largest files of one walk's workers together. A file smaller than the smallest kept one
// (once the set is full) is turned away without the lock, from a floor that only rises and is
// read relaxed (a stale one only takes the lock in vain); any other is offered under the lock,
// with its path made before. The set is so what one LargestFiles fed every file would keep.
class SharedLargest {
  public:
    explicit SharedLargest(size_t keep) : largest_(keep) {}
    bool Below(int64_t size) const { return size < floor_.load(std::memory_order_relaxed); }
    // The file's path is `dir` followed by `name`.
    Offered Offer(int64_t size, int64_t other, int64_t mtime, std::string_view dir,
                  std::string_view name);
    // Once the workers are done.
    const LargestFiles& largest() const { return largest_; }

  private:
    std::mutex mutex_;
    LargestFiles largest_;
    std::atomic<int64_t> floor_{INT64_MIN};
};

struct KindCount {
    std::string kind;
    FileCount count;
    bool operator==(const KindCount&) const = default;
};

class FileTally {
  public:
    // `start`: the scan's start, seconds since 1970 UTC, for the age classes.
    explicit FileTally(int64_t start = 0, size_t keep = kMostKeptFiles)
        : start_(start), largest_(keep) {}

    // One file the walk counted, with its name in its directory; `makePath(out)` appends its
    // full path, asked for only when the file may enter the largest files.
    template <class MakePath>
    void Add(std::string_view name, int64_t size, int64_t other, int64_t mtime,
             MakePath&& makePath) {
        Count(name, size, other, mtime, TallyDir{0, 0, {}, 0}, makePath, {});
    }
    // The same, with the file's directory named (tally_dirs.h): `dirPath(out)` appends the
    // directory's path (ending with its separator), asked for only when it cannot be made from
    // its parent's. A tie with the smallest kept file is decided without the file's path, and
    // at most once for a directory whose own path already decides it.
    template <class DirPath>
    void Add(std::string_view name, int64_t size, int64_t other, int64_t mtime, const TallyDir& dir,
             DirPath&& dirPath) {
        Count(name, size, other, mtime, dir, dirPath, name);
    }
    // Offers the files to `shared` instead of keeping them (a parallel walk's worker).
    void ShareLargest(SharedLargest* shared) { shared_ = shared; }

    // Adds another tally's files (the same start and keep).
    void Merge(const FileTally& other);
    void Merge(const SharedLargest& shared) { largest_.Merge(shared.largest()); }
    // The directory `dir` of the scan (its path, ending with the separator) was walked again
    // and `fresh` tallied that walk: the largest files follow, kinds and ages stay as of the
    // scan (see the contract above).
    void Rescanned(std::string_view dir, const FileTally& fresh);
    // Whether kinds and ages are those of the scan as it is now: no directory was rescanned
    // since the walk (the largest files always are).
    bool KindsAndAgesCurrent() const { return rescanned_.empty(); }
    // The directories rescanned since the walk, none below another.
    const std::vector<std::string>& RescannedDirs() const { return rescanned_; }

    int64_t start() const { return start_; }
    const LargestFiles& largest() const { return largest_; }
    const std::array<FileCount, kAgeClasses>& ages() const { return ages_; }
    // Kinds by counted bytes, larger first; equal bytes by kind in byte order.
    std::vector<KindCount> Kinds() const;
    FileCount Total() const;
    // What the tally holds now: the kept files with their paths, the kinds' table.
    size_t MemoryBytes() const;

    // For a tally read back from a save.
    void SetAge(AgeClass age, const FileCount& c) { ages_[static_cast<size_t>(age)] = c; }
    void SetKind(std::string_view kind, const FileCount& c);
    void Keep(const KeptFile& f) { largest_.Offer(f); }
    void AddRescannedDir(std::string_view dir) { rescanned_.emplace_back(dir); }
    // Whether the files' modification times are known (an export may have none).
    bool TimesKnown() const { return timesKnown_; }
    void SetTimesKnown(bool known) { timesKnown_ = known; }

  private:
    // The file's path is `dir`'s (made by `dirPath` when it must be) followed by `last`.
    template <class DirPath>
    void Count(std::string_view name, int64_t size, int64_t other, int64_t mtime,
               const TallyDir& dir, DirPath& dirPath, std::string_view last) {
        ages_[static_cast<size_t>(AgeOf(mtime, start_))].Add(size, other);
        CountKind(name, size, other);
        if (shared_ ? shared_->Below(size) : largest_.TurnsAway(size)) return;
        TallyDirPaths::Entry& d = dirs_.Find(dir, dirPath);
        if (d.after == size) return;
        const Offered o = shared_ ? shared_->Offer(size, other, mtime, dirs_.path(), last)
                                  : largest_.Offer(size, other, mtime, dirs_.path(), last);
        // The smallest kept only comes earlier from now on: so do those of this size below d.
        if (o == Offered::DirAfter) d.after = size;
    }
    void CountKind(std::string_view name, int64_t size, int64_t other);
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>()(s);
        }
    };
    int64_t start_;
    std::array<FileCount, kAgeClasses> ages_{};
    std::unordered_map<std::string, FileCount, Hash, std::equal_to<>> kinds_;
    LargestFiles largest_;
    bool timesKnown_ = true;
    std::vector<std::string> rescanned_;
    SharedLargest* shared_ = nullptr;
    TallyDirPaths dirs_;  // the paths of the directories last met
};

}  // namespace talvek
