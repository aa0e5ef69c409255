#include "scan/parallel_tree.h"

#include "scan/entered_set.h"
#include "scan/hard_links.h"
#include "scan/walk.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace talvek {

namespace {
constexpr size_t kFirstNodeBlock = 64;
constexpr size_t kNodeBlock = 4096;
constexpr size_t kNameBlock = 16 * 1024;
constexpr auto kYieldEvery = std::chrono::milliseconds(10);
}  // namespace

ParallelNode* NodeArena::Allocate(size_t count) {
    if (count > nodesLeft_) {
        // A wide directory gets a block of its own; the rest of the current block stays in use.
        const size_t block = nodeBlocks_.empty() ? kFirstNodeBlock : nextBlock_;
        nextBlock_ = std::min(block * 2, kNodeBlock);
        const size_t size = std::max(count, block);
        nodeBlocks_.emplace_back(new ParallelNode[size]);
        bytes_ += size * sizeof(ParallelNode);
        if (size > block) return nodeBlocks_.back().get();
        nextNode_ = nodeBlocks_.back().get();
        nodesLeft_ = size;
    }
    ParallelNode* p = nextNode_;
    nextNode_ += count;
    nodesLeft_ -= count;
    return p;
}

std::string_view NodeArena::CopyName(std::string_view name) {
    if (name.size() > charsLeft_) {
        const size_t size = std::max(name.size(), kNameBlock);
        nameBlocks_.emplace_back(new char[size]);
        bytes_ += size;
        if (size > kNameBlock) {
            std::memcpy(nameBlocks_.back().get(), name.data(), name.size());
            return {nameBlocks_.back().get(), name.size()};
        }
        nextChar_ = nameBlocks_.back().get();
        charsLeft_ = size;
    }
    std::memcpy(nextChar_, name.data(), name.size());
    const std::string_view copy(nextChar_, name.size());
    nextChar_ += name.size();
    charsLeft_ -= name.size();
    return copy;
}

namespace {

// The node a child's parent link points into: `dir` is a node's first member.
static_assert(std::is_standard_layout_v<ParallelNode> && offsetof(ParallelNode, dir) == 0);
ParallelNode* Owner(platform::DirNode* dir) { return reinterpret_cast<ParallelNode*>(dir); }

}  // namespace

void CloseNodes(ParallelNode& root) {
    // Depth first along the parent links, with no memory of its own: it runs after a walk that
    // may have used up all there was. Down to the first child; else on to the next sibling, or up.
    ParallelNode* n = &root;
    for (;;) {
        platform::CloseDirNode(n->dir);
        if (n->childCount > 0) {
            n = n->children;
            continue;
        }
        for (;;) {
            if (n == &root) return;
            ParallelNode* parent = Owner(n->dir.parent);
            if (++n < parent->children + parent->childCount) break;
            n = parent;
        }
    }
}

std::string NodePath(const platform::DirNode& node) {
    std::vector<const platform::DirNode*> chain;
    for (const platform::DirNode* n = &node; n; n = n->parent) chain.push_back(n);
    std::string path(chain.back()->name);
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        path.append((*it)->name).push_back(platform::kSeparator);
    return path;
}

bool BuildRecords(ScanState& state, const ParallelNode& root, const std::string& rootPath,
                  const std::function<void()>& yield) {
    struct Frame {
        const ParallelNode* node;
        DirList::PathId path;
        uint32_t next = 0;
        int64_t own, ownOther;
        int64_t tree, treeOther;
        uint32_t nextLinked = 0;
        bool complete = true;  // every subdirectory was reached
        bool logged = false;

        Frame(const ParallelNode* n, DirList::PathId p)
            : node(n),
              path(p),
              own(n->own),
              ownOther(n->ownOther),
              tree(own),
              treeOther(ownOther) {}
    };
    LinkLedger links;
    // Counts the linked files listed before subdirectory `child` that no earlier directory did.
    auto countLinked = [&links](Frame& f, uint32_t child) {
        const ParallelNode& n = *f.node;
        for (; f.nextLinked < n.linkedCount && n.linked[f.nextLinked].before <= child;
             ++f.nextLinked) {
            const LinkedFile& l = n.linked[f.nextLinked];
            if (!links.FirstSight(l.id)) continue;
            f.own += l.counted;
            f.tree += l.counted;
            f.ownOther += l.other;
            f.treeOther += l.other;
        }
    };
    EnteredSet entered;
    std::vector<Frame> frames;
    std::string segment, path;
    state.Dirs.Reserve(1, 0);
    frames.emplace_back(&root, state.Dirs.AddPath(DirList::kNoPath, rootPath));
    int64_t total = 0, totalOther = 0;
    bool cut = false;  // memory ran out: no more subdirectories, the records reached so far
    auto slice = std::chrono::steady_clock::now() + kYieldEvery;
    // One step: the next subdirectory of the innermost directory, or its record.
    auto step = [&] {
        Frame& f = frames.back();
        if (f.nextLinked < f.node->linkedCount && !cut) countLinked(f, f.next);
        if (f.next < f.node->childCount) {
            const ParallelNode& c = f.node->children[f.next++];
            if (c.state == ParallelNode::State::Waiting || cut) {
                f.complete = false;
                return;
            }
            // Room for this record and those of the directories still open, first: a walk cut
            // short by memory can always close them.
            state.Dirs.Reserve(frames.size() + 1, 0);
            segment.assign(c.dir.name).push_back(platform::kSeparator);
            const DirList::PathId id = state.Dirs.AddPath(f.path, segment);
            if (entered.Contains(c.dir.device, c.dir.inode)) {
                state.Dirs.PushDir(id, 0, 0);  // counted under the name it was entered by
                return;
            }
            frames.emplace_back(&c, id);  // `f` is not used after this
            return;
        }
        const ParallelNode& n = *f.node;
        if (n.state == ParallelNode::State::Read && !cut) entered.Insert(n.dir.device, n.dir.inode);
        if (n.error != 0 && f.complete && !n.stopped && !std::exchange(f.logged, true)) {
            path.clear();
            state.Dirs.AppendPath(f.path, path);
            state.Log.Add(ErrorLine(n.error, path));
        }
        state.Dirs.PushDir(f.path, f.own, f.tree, f.ownOther, f.treeOther);
        total = f.tree;
        totalOther = f.treeOther;
        frames.pop_back();
        if (!frames.empty()) {
            frames.back().tree += total;
            frames.back().treeOther += totalOther;
        }
    };
    for (uint32_t turn = 1; !frames.empty(); ++turn) {
        try {
            if (turn % 1024 == 0 && std::chrono::steady_clock::now() >= slice) {
                yield();
                slice = std::chrono::steady_clock::now() + kYieldEvery;
            }
            step();
        } catch (const std::bad_alloc&) {
            cut = true;
        }
    }
    state.TotalBytes += total;
    state.TotalOtherBytes += totalOther;
    return cut;
}

}  // namespace talvek
