#include "scan/parallel_tree.h"

#include "scan/walk.h"

#include <algorithm>
#include <chrono>
#include <cstring>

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

void CloseNodes(ParallelNode& root) {
    std::vector<ParallelNode*> pending{&root};
    while (!pending.empty()) {
        ParallelNode* n = pending.back();
        pending.pop_back();
        platform::CloseDirNode(n->dir);
        for (uint32_t i = 0; i < n->childCount; ++i) pending.push_back(&n->children[i]);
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

void BuildRecords(ScanState& state, const ParallelNode& root, const std::string& rootPath,
                  const std::function<void()>& yield) {
    struct Frame {
        const ParallelNode* node;
        DirList::PathId path;
        uint32_t next;
        int64_t tree;
        bool complete;  // every subdirectory was reached
    };
    std::vector<Frame> frames;
    std::string segment, path;
    frames.push_back({&root, state.Dirs.AddPath(DirList::kNoPath, rootPath), 0, root.own, true});
    int64_t total = 0;
    auto slice = std::chrono::steady_clock::now() + kYieldEvery;
    for (uint32_t step = 1; !frames.empty(); ++step) {
        if (step % 1024 == 0 && std::chrono::steady_clock::now() >= slice) {
            yield();
            slice = std::chrono::steady_clock::now() + kYieldEvery;
        }
        Frame& f = frames.back();
        if (f.next < f.node->childCount) {
            const ParallelNode& c = f.node->children[f.next++];
            if (c.state == ParallelNode::State::Waiting) {
                f.complete = false;
                continue;
            }
            segment.assign(c.dir.name).push_back(platform::kSeparator);
            const DirList::PathId id = state.Dirs.AddPath(f.path, segment);
            frames.push_back({&c, id, 0, c.own, true});  // `f` is not used after this
            continue;
        }
        const ParallelNode& n = *f.node;
        if (n.error != 0 && f.complete && !n.stopped) {
            path.clear();
            state.Dirs.AppendPath(f.path, path);
            state.Log.Add(ErrorLine(n.error, path));
        }
        state.Dirs.PushDir(f.path, n.own, f.tree);
        total = f.tree;
        frames.pop_back();
        if (!frames.empty()) frames.back().tree += total;
    }
    state.TotalBytes += total;
}

}  // namespace talvek
