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
#include "scan/scan_state.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talvek {

// A file with several hard links, met in a directory's listing when links count once: whether
// it counts there is decided in the sequential walk's order, by BuildRecords.
struct LinkedFile {
    platform::DirCursor::Identity id;
    int64_t counted;  // its bytes in the counted measure, and in the other one
    int64_t other;
    uint32_t before;  // subdirectories listed before it
};

struct ParallelNode {
    enum class State : uint8_t { Waiting, Read, Skipped, Failed };

    platform::DirNode dir;
    ParallelNode* children = nullptr;  // childCount nodes, in the order they were listed
    uint32_t childCount = 0;
    int32_t error = 0;
    int64_t own = 0;       // bytes of the files directly in it (but those in `linked`)
    int64_t ownOther = 0;  // the same in the measure not counted
    const LinkedFile* linked = nullptr;  // linkedCount files, in listing order
    uint32_t linkedCount = 0;
    State state = State::Waiting;
    bool stopped = false;  // its read ended early on a stop
};

// Nodes and name bytes for one worker; nothing moves until the arena goes.
class NodeArena {
  public:
    ParallelNode* Allocate(size_t count);  // count > 0 contiguous fresh nodes
    std::string_view CopyName(std::string_view name);
    size_t MemoryBytes() const { return bytes_; }

  private:
    std::vector<std::unique_ptr<ParallelNode[]>> nodeBlocks_;
    size_t nodesLeft_ = 0;
    size_t nextBlock_ = 0;  // grows, so that a worker that reads little holds little
    ParallelNode* nextNode_ = nullptr;
    std::vector<std::unique_ptr<char[]>> nameBlocks_;
    size_t charsLeft_ = 0;
    char* nextChar_ = nullptr;
    size_t bytes_ = 0;
};

// Pushes one record per directory that was read, failed or skipped (and always one for the
// root), children before their parent, the later-listed first; adds the error lines in the
// sequential walk's order and the bytes counted to TotalBytes. A directory whose read or whose
// subdirectories a stop cut short gets its record with the sizes reached but no error line.
// A directory read before, in this order, under another name gets a zero record and nothing
// below it, as in the sequential walk. Files in `linked` count where the sequential walk would
// have met them first. `yield` runs at least every 10 ms, so that a front end
// stays served on a huge tree.
//
// Should memory run out, the records stop at the directories reached by then, with sizes that add
// up, and the result is true (std::bad_alloc only when not even the root's record fits).
bool BuildRecords(ScanState& state, const ParallelNode& root, const std::string& rootPath,
                  const std::function<void()>& yield);

// Closes what the reads left open for subdirectories a stop kept from being read. Needs no memory.
void CloseNodes(ParallelNode& root);

// The path of a node as records show it (the root's path, then each name and a separator).
std::string NodePath(const platform::DirNode& node);

}  // namespace talvek
