#include "scan/node_arena.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>

namespace talvek {

namespace {
constexpr size_t kPage = 4096;
// Small, so that a block holds the children of few directories: one is given back once all of
// those are records, and a walk of many workers mixes the directories a block holds.
constexpr size_t kBlockBytes = 16 * 1024;
// 256 blocks: their pages are touched only as blocks are used, so an unused rest costs address
// space, not memory.
constexpr size_t kChunkBytes = 256 * kBlockBytes;
constexpr size_t kWideBytes = kBlockBytes / 2;                  // more gets a block of its own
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

}  // namespace talvek
