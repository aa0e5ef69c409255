// Where a parallel walk keeps its nodes: one arena per worker, and the release that gives them
// back while the records are made.
#pragma once

#include "scan/parallel_tree.h"

#include <cstddef>
#include <vector>

namespace talvek {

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

}  // namespace talvek
