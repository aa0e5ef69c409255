#include "scan/parallel_tree.h"

#include "scan/entered_set.h"
#include "scan/node_arena.h"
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
constexpr uint32_t kReleaseEvery = 1024;  // children of a wide directory
constexpr auto kYieldEvery = std::chrono::milliseconds(10);
}  // namespace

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
        if (inputs_.mains) builder_.FilesOfKind(inputs_.mains->Of(&n), n.own);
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
