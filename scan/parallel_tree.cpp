#include "scan/parallel_tree.h"

#include "scan/entered_set.h"
#include "scan/record_builder.h"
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
constexpr size_t kPage = 4096;
constexpr size_t kBlockBytes = 64 * 1024;
// 64 blocks: their pages are touched only as blocks are used, so an unused rest costs address
// space, not memory.
constexpr size_t kChunkBytes = 64 * kBlockBytes;
constexpr size_t kWideBytes = kBlockBytes / 4;  // more gets a block of its own
constexpr uint32_t kReleaseEvery = 1024;        // children of a wide directory
constexpr auto kYieldEvery = std::chrono::milliseconds(10);
static_assert(std::is_trivially_destructible_v<ParallelNode>);  // blocks are freed, not destroyed

char* PageStart(const void* p) {
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) / kPage * kPage);
}
}  // namespace

NodeArena::~NodeArena() {
    for (const Block& b : blocks_) {
        if (b.begin && !b.carved) platform::FreePages(b.begin, b.bytes);
        if (b.begin && b.names) platform::FreePages(b.names, b.nameBytes);
    }
    for (char* chunk : chunks_) platform::FreePages(chunk, kChunkBytes);
}

char* NodeArena::CarveBlock() {
    if (chunkNext_ == chunkEnd_) {
        if (chunks_.size() == chunks_.capacity())
            chunks_.reserve(std::max<size_t>(4, 2 * chunks_.capacity()));
        auto* chunk = static_cast<char*>(platform::AllocatePages(kChunkBytes));
        if (!chunk) throw std::bad_alloc();
        chunks_.push_back(chunk);
        chunkNext_ = chunk;
        chunkEnd_ = chunk + kChunkBytes;
    }
    char* block = chunkNext_;
    chunkNext_ += kBlockBytes;
    return block;
}

NodeArena::Space NodeArena::Allocate(size_t count, size_t nameBytes) {
    const size_t nodeBytes = count * sizeof(ParallelNode);
    const size_t need = nodeBytes + nameBytes;
    // A block of its own (mapped for it), or one of kBlockBytes cut from a chunk.
    auto newBlock = [this](size_t bytes, bool carved) -> Block& {
        if (blocks_.size() == blocks_.capacity())
            blocks_.reserve(std::max<size_t>(16, 2 * blocks_.capacity()));
        char* begin = carved ? CarveBlock() : static_cast<char*>(platform::AllocatePages(bytes));
        if (!begin) throw std::bad_alloc();
        Block& b = blocks_.emplace_back(Block{begin, bytes, 0, 0, false, nullptr, nullptr, 0});
        b.carved = carved;
        return b;
    };
    Space space;
    if (need > kWideBytes) {
        Block& b = newBlock((need + kPage - 1) / kPage * kPage, false);
        b.nodes = count;
        b.used = need;
        b.own = true;
        // The names' first page may hold the last nodes: it goes with the block.
        b.nodesFreed = b.begin;
        b.namesFreed = PageStart(b.begin + nodeBytes + kPage - 1);
        space = {reinterpret_cast<ParallelNode*>(b.begin), b.begin + nodeBytes};
    } else {
        if (!nextNode_ || static_cast<size_t>(nameEnd_ - nextNode_) < need) {
            Block& b = newBlock(kBlockBytes, true);
            nextNode_ = b.begin;
            nameEnd_ = b.begin + kBlockBytes;
            current_ = blocks_.size() - 1;
        }
        blocks_[current_].nodes += count;
        blocks_[current_].used += need;
        nameEnd_ -= nameBytes;
        space = {reinterpret_cast<ParallelNode*>(nextNode_), nameEnd_};
        nextNode_ += nodeBytes;
    }
    for (size_t i = 0; i < count; ++i) new (space.nodes + i) ParallelNode();
    bytes_ += need;
    return space;
}

void NodeArena::Grow(char*& pages, size_t& bytes, size_t used, size_t need) {
    if (used + need <= bytes) return;
    const size_t larger = std::max(2 * bytes, (used + need + kPage - 1) / kPage * kPage);
    void* p = pages ? platform::GrowPages(pages, bytes, larger) : platform::AllocatePages(larger);
    if (!p) throw std::bad_alloc();
    pages = static_cast<char*>(p);
    bytes = larger;
}

void NodeArena::BeginWide() {
    wideNodes_ = 0;
    wideNames_ = 0;
}

NodeArena::Space NodeArena::AddWide(size_t count, size_t nameBytes) {
    if (wideNodes_ == 0) {
        if (blocks_.size() == blocks_.capacity())
            blocks_.reserve(std::max<size_t>(16, 2 * blocks_.capacity()));
        blocks_.push_back(Block{nullptr, 0, 0, 0, true, nullptr, nullptr, 0});
    }
    Block& b = blocks_.back();
    const size_t nodeBytes = count * sizeof(ParallelNode);
    Grow(b.begin, b.bytes, wideNodes_ * sizeof(ParallelNode), nodeBytes);
    Grow(b.names, b.nameBytes, wideNames_, nameBytes);
    const Space space = {reinterpret_cast<ParallelNode*>(b.begin) + wideNodes_,
                         b.names + wideNames_};
    for (size_t i = 0; i < count; ++i) new (space.nodes + i) ParallelNode();
    wideNodes_ += count;
    wideNames_ += nameBytes;
    b.nodes += count;
    b.used += nodeBytes + nameBytes;
    bytes_ += nodeBytes + nameBytes;
    return space;
}

ParallelNode* NodeArena::EndWide() {
    if (wideNodes_ == 0) return nullptr;
    Block& b = blocks_.back();
    b.nodesFreed = b.begin;
    b.namesFreed = b.names;
    auto* nodes = reinterpret_cast<ParallelNode*>(b.begin);
    const char* name = b.names;
    for (size_t i = 0; i < wideNodes_; ++i) {
        nodes[i].dir.nameBytes = name;
        name += nodes[i].dir.nameSize;
    }
    return nodes;
}

NodeRelease::NodeRelease(const std::vector<NodeArena*>& arenas) {
    for (NodeArena* a : arenas)
        for (NodeArena::Block& b : a->blocks_) {
            if (!b.begin) continue;
            blocks_.push_back({b.begin, &b});
            live_ += b.used;
        }
    std::sort(blocks_.begin(), blocks_.end(),
              [](const Held& x, const Held& y) { return x.begin < y.begin; });
}

NodeArena::Block* NodeRelease::Find(const ParallelNode* nodes) const {
    const char* at = reinterpret_cast<const char*>(nodes);
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), at,
                               [](const char* p, const Held& h) { return p < h.begin; });
    if (it == blocks_.begin()) return nullptr;  // not from an arena
    NodeArena::Block* b = std::prev(it)->block;
    return b->begin && at < b->begin + b->bytes ? b : nullptr;
}

void NodeRelease::ReleaseFront(const ParallelNode* children, size_t done) {
    NodeArena::Block* b = Find(children);
    if (!b || !b->own || done == 0) return;
    // The whole pages before children[done] and before its name (the names are laid out in the
    // children's order); nothing there is read again, not even to find these. Each range ends at
    // a page boundary, where the next one starts.
    auto discard = [this, b](char*& freed, const void* before) {
        char* to = PageStart(before);
        if (to <= freed) return;
        const size_t more = static_cast<size_t>(to - freed);
        platform::DiscardPages(freed, more);
        freed = to;
        b->discarded += more;
        live_ -= std::min(live_, more);
    };
    discard(b->nodesFreed, children + done);
    discard(b->namesFreed, children[done].dir.nameBytes);
}

void NodeRelease::Release(const ParallelNode* nodes, size_t count) {
    NodeArena::Block* found = Find(nodes);
    if (!found || found->nodes < count) return;
    NodeArena::Block& b = *found;
    b.nodes -= count;
    if (b.nodes > 0) return;
    if (b.carved) {
        platform::DiscardPages(b.begin, b.bytes);
    } else {
        platform::FreePages(b.begin, b.bytes);
    }
    if (b.names) platform::FreePages(b.names, b.nameBytes);
    b.begin = nullptr;
    live_ -= std::min(live_, b.used - b.discarded);
}

namespace {

// The node a child's parent link points into: `dir` is a node's first member.
static_assert(std::is_standard_layout_v<ParallelNode> && offsetof(ParallelNode, dir) == 0);
ParallelNode* Owner(platform::DirNode* dir) { return reinterpret_cast<ParallelNode*>(dir); }

// Calls `visit` for every node of the tree below and with `root`, with no memory of its own: it
// runs after a walk that may have used up all there was. Depth first along the parent links:
// down to the first child; else on to the next sibling, or up.
template <class Node, class Visit>
void VisitNodes(Node& root, Visit visit) {
    Node* n = &root;
    for (;;) {
        visit(*n);
        if (n->childCount > 0) {
            n = n->children;
            continue;
        }
        for (;;) {
            if (n == &root) return;
            Node* parent = Owner(n->dir.parent);
            if (++n < parent->children + parent->childCount) break;
            n = parent;
        }
    }
}

// When a pass over very many nodes runs the front end's yield: every 1024 steps, once 10 ms have
// passed since the last yield ended, so that a front end stays served over a million nodes.
class YieldClock {
  public:
    bool Due() { return ++turn_ % 1024 == 0 && std::chrono::steady_clock::now() >= slice_; }
    void Restart() { slice_ = std::chrono::steady_clock::now() + kYieldEvery; }

  private:
    uint32_t turn_ = 0;
    std::chrono::steady_clock::time_point slice_ = std::chrono::steady_clock::now() + kYieldEvery;
};

}  // namespace

void CloseNodes(ParallelNode& root, const std::function<void()>& yield, RepeatFilter* repeats) {
    YieldClock clock;
    VisitNodes(root, [&](ParallelNode& n) {
        platform::CloseDirNode(n.dir);
        if (repeats && n.state != ParallelNode::State::Waiting)
            repeats->Add(n.dir.device, n.dir.inode);
        if (yield && clock.Due()) {
            try {
                yield();
            } catch (const std::bad_alloc&) {
                // The front end's failure: the descriptors are closed all the same.
            }
            clock.Restart();
        }
    });
    if (repeats) repeats->Seal();
}

std::string NodePath(const platform::DirNode& node) {
    std::vector<const platform::DirNode*> chain;
    for (const platform::DirNode* n = &node; n; n = n->parent) chain.push_back(n);
    std::string path(chain.back()->name());
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        path.append((*it)->name()).push_back(platform::kSeparator);
    return path;
}

void LinkedIndex::Add(std::vector<LinkedFiles>& one) {
    std::sort(one.begin(), one.end(),
              [](const LinkedFiles& a, const LinkedFiles& b) { return a.node < b.node; });
    lists_.push_back(&one);
}

std::span<const LinkedFile> LinkedIndex::Of(const ParallelNode& n) const {
    if (!n.linked) return {};
    for (const std::vector<LinkedFiles>* list : lists_) {
        auto it = std::lower_bound(
            list->begin(), list->end(), &n,
            [](const LinkedFiles& l, const ParallelNode* node) { return l.node < node; });
        if (it != list->end() && it->node == &n) return {it->files.get(), it->count};
    }
    return {};
}

namespace {

// The parallel walk's feed of the record builder: the nodes in the sequential walk's order,
// depth first, each node's linked files before the subdirectory listed after them.
class NodeFeed {
  public:
    NodeFeed(ScanState& state, const std::function<void()>& yield, const BuildInputs& inputs)
        : state_(state), yield_(yield), inputs_(inputs), builder_(state, inputs.repeats) {}

    bool Run(const ParallelNode& root, const std::string& rootPath) {
        builder_.EnterRoot(rootPath);  // not even this: std::bad_alloc
        frames_.reserve(64);
        Open(root);
        if (inputs_.peakBytes) Measure();
        for (uint32_t turn = 1; !frames_.empty(); ++turn) {
            try {
                if (inputs_.peakBytes && turn % 1024 == 0) Measure();
                if (clock_.Due()) {
                    yield_();
                    clock_.Restart();
                }
                Step();
            } catch (const std::bad_alloc&) {
                builder_.OutOfMemory();  // the one place this build decides the cut
            }
        }
        if (inputs_.peakBytes) {
            Measure();
            *inputs_.peakBytes = peak_;
        }
        return builder_.Cut();
    }

  private:
    struct Frame {
        const ParallelNode* node;
        std::span<const LinkedFile> linked;
        uint32_t next = 0;
        uint32_t nextLinked = 0;
        bool complete = true;  // every subdirectory was reached
    };

    void Open(const ParallelNode& n) {
        frames_.push_back(
            {&n, inputs_.linked ? inputs_.linked->Of(n) : std::span<const LinkedFile>()});
        builder_.Files(n.own, n.ownOther);
    }

    // The next subdirectory of the innermost directory, or its record.
    void Step() {
        Frame& f = frames_.back();
        // The linked files listed before this subdirectory.
        for (; f.nextLinked < f.linked.size() && f.linked[f.nextLinked].before <= f.next &&
               !builder_.Cut();
             ++f.nextLinked)
            builder_.Linked(f.linked[f.nextLinked]);
        if (f.next < f.node->childCount) return Child(f);
        const ParallelNode& n = *f.node;
        builder_.Leave({n.state == ParallelNode::State::Read, n.error, f.complete && !n.stopped});
        frames_.pop_back();
        // Nothing reads the children again (those of a directory counted under another name
        // stay until the arena goes).
        if (inputs_.release && n.childCount > 0) inputs_.release->Release(n.children, n.childCount);
    }

    void Child(Frame& f) {
        NodeRelease* const release = inputs_.release;
        // The children before this one are records now: a wide directory gives them back.
        if (release && f.next % kReleaseEvery == 0 && f.next > 0)
            release->ReleaseFront(f.node->children, f.next);
        const ParallelNode& c = f.node->children[f.next++];
        if (c.state == ParallelNode::State::Waiting || builder_.Cut()) {
            f.complete = false;
            return;
        }
        if (frames_.size() == frames_.capacity()) frames_.reserve(2 * frames_.size());
        if (builder_.Enter(c.dir.name(), {c.dir.device, c.dir.inode})) Open(c);  // `f` is stale
    }

    void Measure() {
        const RepeatFilter* repeats = inputs_.repeats;
        const size_t now = (inputs_.release ? inputs_.release->LiveBytes() : 0) +
                           state_.Dirs.UsedBytes() + builder_.MemoryBytes() +
                           (repeats ? repeats->MemoryBytes() : 0) +
                           frames_.capacity() * sizeof(Frame);
        peak_ = std::max(peak_, now);
    }

    ScanState& state_;
    const std::function<void()>& yield_;
    const BuildInputs& inputs_;
    RecordBuilder builder_;
    std::vector<Frame> frames_;
    YieldClock clock_;
    size_t peak_ = 0;
};

}  // namespace

bool BuildRecords(ScanState& state, const ParallelNode& root, const std::string& rootPath,
                  const std::function<void()>& yield, const BuildInputs& inputs) {
    return NodeFeed(state, yield, inputs).Run(root, rootPath);
}

}  // namespace talvek
