// The lean tree a parallel walk builds, and the pass that turns it into DirList records.
//
// A ParallelNode is one directory: the platform's part (parent, name in the parent, identity,
// kept descriptor), what its read gave, and its subdirectories as one contiguous block in
// listing order. Nodes carry no paths and no records; BuildRecords makes both in one pass after
// the workers have ended, in exactly the order of the sequential walk.
//
// Threads: a node is written by the one worker that reads it, and its children are created by
// that worker before anyone else sees them. BuildRecords runs on one thread, after every worker
// has been joined.
#pragma once

#include "platform/platform.h"
#include "scan/entered_set.h"
#include "scan/record_builder.h"
#include "scan/scan_state.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvek {

struct ParallelNode {
    // 32 bits, as the fields it shares a word with: a bit-field packs only with others of its
    // size on every compiler.
    enum class State : uint32_t { Waiting, Read, Skipped, Failed };

    // A directory with more subdirectories than this is out of memory (its nodes alone would
    // take 20 GiB): the count and the flags share 32 bits.
    static constexpr uint32_t kMostChildren = (uint32_t{1} << 28) - 1;

    platform::DirNode dir;
    ParallelNode* children = nullptr;  // childCount nodes, in the order they were listed
    int64_t own = 0;                   // bytes of the files directly in it (but those in `linked`)
    int64_t ownOther = 0;              // the same in the measure not counted
    int32_t error = 0;
    uint32_t childCount : 28 = 0;
    State state : 2 = State::Waiting;
    uint32_t stopped : 1 = false;  // its read ended early on a stop
    uint32_t linked : 1 = false;   // it has LinkedFiles (kept aside: few directories have any)
};
// One per directory of a walk: 80 bytes on 64-bit systems.
static_assert(sizeof(void*) != 8 || sizeof(ParallelNode) == 80);

// The linked files of one directory, in listing order.
struct LinkedFiles {
    const ParallelNode* node;
    std::unique_ptr<LinkedFile[]> files;
    uint32_t count;
    std::unique_ptr<char[]> names;  // the files' names, when the walk tallies files
};

// Finds a directory's linked files in the workers' lists, once the workers have ended.
class LinkedIndex {
  public:
    // Sorts `one` in place; it must stay until the index goes. May throw std::bad_alloc.
    void Add(std::vector<LinkedFiles>& one);
    std::span<const LinkedFile> Of(const ParallelNode& n) const;

  private:
    std::vector<const std::vector<LinkedFiles>*> lists_;
};

// Nodes and name bytes for one worker, in blocks of pages (a wide directory's children get a
// block of their own); a directory's children and their names share a block. Nothing moves while
// the arena lives, and nothing is freed until NodeRelease frees whole blocks after the walk.
class NodeArena {
  public:
    struct Space {
        ParallelNode* nodes;  // fresh, in place
        char* names;          // the name bytes of those nodes, to be filled in
    };
    NodeArena() = default;
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // `count` > 0 nodes and `nameBytes` bytes for their names; throws std::bad_alloc.
    Space Allocate(size_t count, size_t nameBytes);

    // The children of a directory read in parts, which come part by part: they get a block of
    // their own that grows (and may move) until EndWide, and their names a second one. Fill the
    // nodes' names into `names` in node order and give them their sizes; EndWide points them
    // at their names. Throws std::bad_alloc (then EndWide must not be called; the nodes so far
    // stay with the arena).
    void BeginWide();
    Space AddWide(size_t count, size_t nameBytes);
    // The children, in place for good; nullptr when AddWide was never called.
    ParallelNode* EndWide();
    // The bytes it handed out, freed since or not (the rest of a block is not touched, so it
    // costs no memory).
    size_t MemoryBytes() const { return bytes_; }

  private:
    friend class NodeRelease;
    struct Block {
        char* begin;
        size_t bytes;
        size_t nodes;  // made in it and not given back
        size_t used;   // bytes handed out: the pages touched
        // A wide directory's own block: its children's first nodes and names given back so far.
        bool own;
        // When `own`: the pages given back so far end at these (nodes, then names).
        char* nodesFreed;
        char* namesFreed;
        size_t discarded;  // bytes of those pages
        // A wide directory read in parts keeps its names apart, in these pages.
        char* names = nullptr;
        size_t nameBytes = 0;
        // Cut from one of chunks_: given back page by page, the chunk unmapped with the arena.
        bool carved = false;
    };
    // Grows `pages` (of `bytes`, `used` of them in use) to hold `need` more bytes.
    static void Grow(char*& pages, size_t& bytes, size_t used, size_t need);
    // A fresh block of kBlockBytes, cut from the chunk being used up.
    char* CarveBlock();
    std::vector<Block> blocks_;  // begin is nullptr once freed
    // Blocks of kBlockBytes are cut from chunks of many, mapped one at a time: mapping takes the
    // process's memory-map lock for writing, which every thread's page faults may then wait for
    // (the window's thread among them), so a walk maps a few times rather than once per block.
    std::vector<char*> chunks_;
    char* chunkNext_ = nullptr;
    char* chunkEnd_ = nullptr;
    size_t current_ = 0;        // the block being filled, when nextNode_ is set
    char* nextNode_ = nullptr;  // nodes grow up from here, names down from `nameEnd_`
    char* nameEnd_ = nullptr;
    size_t bytes_ = 0;
    // The wide directory being read in parts: its block is blocks_.back().
    size_t wideNodes_ = 0;
    size_t wideNames_ = 0;  // name bytes handed out
};

// Frees the nodes of one walk's arenas while BuildRecords turns them into records, so that the
// tree shrinks as the records grow: a directory's children are given back once its record is
// made, and a block is freed once all its nodes are back. Made after the workers have ended;
// one thread.
class NodeRelease {
  public:
    // May throw std::bad_alloc (then nothing is freed early).
    explicit NodeRelease(const std::vector<NodeArena*>& arenas);
    void Release(const ParallelNode* nodes, size_t count);
    // The first `done` of `children` are no longer needed. A wide directory's children have a
    // block of their own, which so shrinks while they are made into records; other blocks wait.
    void ReleaseFront(const ParallelNode* children, size_t done);
    // Bytes handed out in blocks not freed yet.
    size_t LiveBytes() const { return live_; }

  private:
    struct Held {
        const char* begin;  // kept apart: the block's own is cleared when it is freed
        NodeArena::Block* block;
    };
    NodeArena::Block* Find(const ParallelNode* nodes) const;
    std::vector<Held> blocks_;  // by address
    size_t live_ = 0;
};

// Feeds the record builder (record_builder.h) the nodes in the sequential walk's order: one
// record per directory that was read, failed or skipped (and always one for the root), with the
// builder's rules. A directory counts as complete (its error line goes in) when its read and
// every subdirectory were reached; the linked files of a node go to the builder before the
// subdirectory listed after them. `yield` runs at least every 10 ms, so that a front end stays
// served on a huge tree.
//
// Should memory run out, the records stop at the directories reached by then, with sizes that add
// up, and the result is true (std::bad_alloc only when not even the root's record fits).
struct BuildInputs {
    size_t reached = 0;  // nodes read: the records to make room for
    // The identities read more than once (filled by CloseNodes); none: any may repeat.
    const RepeatFilter* repeats = nullptr;
    NodeRelease* release = nullptr;  // given: children are freed once their parent's record is made
    const LinkedIndex* linked = nullptr;  // where nodes marked `linked` find their files
    size_t* peakBytes = nullptr;  // gets the most that nodes, records and the build's sets held
};
bool BuildRecords(ScanState& state, const ParallelNode& root, const std::string& rootPath,
                  const std::function<void()>& yield, const BuildInputs& inputs = {});

// Closes what the reads left open for subdirectories a stop kept from being read and, given a
// filter, adds every node read to it and seals it: one pass over the tree for both. Needs no
// memory. Run it before BuildRecords, which frees the nodes. `yield` runs at least every 10 ms.
void CloseNodes(ParallelNode& root, const std::function<void()>& yield = {},
                RepeatFilter* repeats = nullptr);

// The path of a node as records show it (the root's path, then each name and a separator).
std::string NodePath(const platform::DirNode& node);

}  // namespace talvek
