// Every directory's main kind and main age class: the kind (file_tally.h, KindOf) that holds
// most of the counted bytes of the files directly in it, and the age class that does, kept in
// 3 bytes a directory, so that the map can colour tiles by kind or age.
//
// Filled by the walk only when it tallies files and the front end asked for them (ScanState::Files
// and ScanState::DirMains set before a run: the window does, the command line and the terminal
// browser do not, since the parallel walk's notes of them cost tens of bytes a directory while
// it runs). Indexed by path id, not by record: sorting moves records, and path ids stay.
// A rescan's walk fills the directories it makes (scan/rescan.h); a save of the window's scan
// keeps them all (store/save_mains.h). A directory with no files of its own, or one no walk
// filled (a save without them), has neither (kNoKindNumber, kNoAge).
//
// How it is filled: a KindGather takes the files of the directories a walker has open, one entry
// per run of files of one kind and age, in the order they are met; when a directory is done, the
// entries since its mark are summed by kind and by age and the largest of each is its main one
// (equal bytes: the kind first in byte order, the younger age). The sequential walk has one
// gather in its record builder; each parallel worker one of its own, whose result for each node
// the record builder takes (NodeMains) with the node's linked files, if any, added after it. A
// directory of the parallel walk with linked files therefore weighs its other files as one entry
// of its main kind: the main may differ from the sequential walk's when the linked files' bytes
// are close to the main kind's.
//
// Kinds are numbered in a table shared by the walkers (Number: a lock, taken once for each kind
// a walker meets for the first time); numbers may differ between runs, names do not.
//
// Threads: DirKinds::Number from any thread; the rest on one thread once the walkers are done.
// A KindGather and a NodeMains belong to one thread.
#pragma once

#include "scan/dirlist.h"
#include "scan/file_tally.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvek {

inline constexpr uint16_t kNoKindNumber = UINT16_MAX;
inline constexpr uint8_t kNoAge = UINT8_MAX;
// Kinds beyond this many distinct ones are all numbered kOtherKinds.
inline constexpr uint16_t kMostKindNumbers = UINT16_MAX - 1;
inline constexpr uint16_t kOtherKinds = UINT16_MAX - 1;
inline constexpr std::string_view kOtherKindsName = "(other)";

// A directory's main kind and age.
struct OwnMain {
    uint16_t kind = kNoKindNumber;
    uint8_t age = kNoAge;
    bool operator==(const OwnMain&) const = default;
};

class DirKinds {
  public:
    // The number of a kind, made when it is new. Any thread.
    uint16_t Number(std::string_view kind);
    // The kind of a number (kOtherKindsName for kOtherKinds, empty for kNoKindNumber).
    std::string_view Name(uint16_t number) const;
    size_t KindCount() const { return names_.size(); }

    void Set(DirList::PathId path, OwnMain main);
    // Makes entries, none set, for the path ids below `paths` (a list read back whole), so
    // that Set below them grows nothing.
    void Resize(size_t paths);
    OwnMain Of(DirList::PathId path) const {
        if (path >= kinds_.size()) return {};
        return {kinds_[path], ages_[path]};
    }
    // Path ids with an entry (those beyond have none).
    size_t size() const { return kinds_.size(); }
    // The bytes a directory costs here, and all held.
    static constexpr size_t kBytesPerDirectory = sizeof(uint16_t) + sizeof(uint8_t);
    size_t MemoryBytes() const;

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>()(s);
        }
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, uint16_t, Hash, std::equal_to<>> numbers_;
    std::vector<std::unique_ptr<std::string>> names_;  // by number; each stays where it is
    std::vector<uint16_t> kinds_;                      // by path id
    std::vector<uint8_t> ages_;
};

// The files of a walker's open directories, for their main kind and age (see above).
class KindGather {
  public:
    explicit KindGather(DirKinds& table) : table_(table) {}

    // A file counted in the innermost directory: its name, counted bytes and age class.
    void File(std::string_view name, int64_t bytes, AgeClass age);
    // Bytes of a kind already numbered.
    void Add(uint16_t kind, uint8_t age, int64_t bytes);
    // Where the next directory's files begin: no entry before it takes more bytes.
    size_t Mark() {
        floor_ = entries_.size();
        return floor_;
    }
    // The main kind and age of the entries since `mark`, which go.
    OwnMain MainSince(size_t mark);
    DirKinds& Table() const { return table_; }
    size_t MemoryBytes() const;

  private:
    struct Entry {
        int64_t bytes;
        uint16_t kind;
        uint8_t age;
    };
    uint16_t NumberOf(std::string_view kind);
    bool Before(uint16_t a, uint16_t b) const;  // by name in byte order

    DirKinds& table_;
    std::vector<Entry> entries_;
    size_t floor_ = 0;  // entries before this belong to other directories than the innermost
    // This walker's numbers, so that the shared table is asked once per kind.
    std::unordered_map<std::string, uint16_t, std::hash<std::string>> local_;
    std::vector<const std::string*> localNames_;  // by number, into local_'s keys
    std::string key_;
    // Scratch for MainSince: bytes by kind number, and the numbers touched.
    std::vector<int64_t> byKind_;
    std::vector<uint16_t> touched_;
};

// The parallel walk's main per node, by the node's address: each worker notes the nodes it read
// that have one, and the record builder finds them once the workers are done.
//
// Memory: a note is 16 bytes, kept in blocks that grow to a fixed size (no doubling while the
// walk runs); Index moves every worker's notes into one array sorted by address, freeing each
// block once it is copied, with a bucket table of about half a byte a note: 16 bytes a directory
// with files while the records are built, 32 for the moment of the copy.
class NodeMains {
  public:
    // May throw bad_alloc.
    void Note(const void* node, OwnMain main) {
        if (main == OwnMain{}) return;  // no files: Of says so without a note
        if (blocks_.empty() || used_ == blocks_.back().size) NewBlock();
        blocks_.back().notes[used_++] = {reinterpret_cast<uintptr_t>(node), main};
    }
    // Makes the lookup from every worker's notes (they are moved in). May throw bad_alloc.
    void Index(std::vector<NodeMains*> workers);
    OwnMain Of(const void* node) const;
    size_t MemoryBytes() const;

  private:
    struct Noted {
        uintptr_t node;
        OwnMain main;
    };
    struct Block {
        std::unique_ptr<Noted[]> notes;
        size_t size;
    };
    void NewBlock();
    size_t Count() const;

    std::vector<Block> blocks_;  // each full but the last, which holds used_
    size_t used_ = 0;
    std::vector<Noted> sorted_;     // by address
    std::vector<uint32_t> bucket_;  // the first of sorted_ at or above each bucket's address
    uintptr_t low_ = 0;             // the lowest address; bucket b from low_ + (b << shift_)
    unsigned shift_ = 0;
};

}  // namespace talvek
