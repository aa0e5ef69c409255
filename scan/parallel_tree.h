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

class NodeRelease;  // node_arena.h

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

// What BuildRecords is given beside the tree.
struct BuildInputs {
    size_t reached = 0;  // nodes read: the records to make room for
    // The identities read more than once (filled by CloseNodes); none: any may repeat.
    const RepeatFilter* repeats = nullptr;
    NodeRelease* release = nullptr;  // given: children are freed once their parent's record is made
    const LinkedIndex* linked = nullptr;  // where nodes marked `linked` find their files
    size_t* peakBytes = nullptr;  // gets the most that nodes, records and the build's sets held
    const NodeMains* mains = nullptr;  // the workers' main kinds, when the walk keeps them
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
