#include "scan/parallel_worker.h"

#include "scan/node_path.h"

#include <algorithm>
#include <memory>
#include <new>

namespace talvek {

namespace {

// A worker hands work over at most once in this time of its own reading.
constexpr auto kGiveGap = std::chrono::microseconds(1000);

}  // namespace

void Worker::Run() {
    for (;;) {
        ParallelNode* n = nullptr;
        if (!local_.empty()) {
            n = local_.Pop();
        } else if (!(n = queue_.Take())) {
            break;
        }
        if (stop_.load(std::memory_order_relaxed)) {
            queue_.Wake();  // the others need not wait for the calling thread to notice
            break;
        }
        slot_.current.store(&n->dir, std::memory_order_release);
        Read(*n);
        Tally(*n);
        // Right after a read its last part is still held beside the nodes made from it.
        peakBytes_ = std::max(peakBytes_, arena_.MemoryBytes() + BufferBytes());
        // Handing work over wakes threads, and what is handed over may be tiny (the leaves
        // of a comb): at most once per gap, so the wake-ups stay a small share of the work.
        if (local_.size() > 1 && queue_.Hungry()) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastGive_ >= kGiveGap) {
                queue_.Give(local_);
                lastGive_ = now;
            }
        }
    }
    slot_.current.store(nullptr, std::memory_order_release);
}

void Worker::Tally(const ParallelNode& n) {
    WalkProgress::Add(slot_.dirs, 1);
    WalkProgress::Add(slot_.files, partFiles_);
    slot_.bytes.store(slot_.bytes.load(std::memory_order_relaxed) + n.own,
                      std::memory_order_relaxed);
    partFiles_ = 0;
}

void Worker::Read(ParallelNode& n) {
    ++reached_;
    nameBytes_ += n.dir.nameSize + 1;
    platform::DirReader& reader = *reader_;
    const platform::DirCursor::Result r = reader.Read(n.dir);
    n.error = r.error;
    using S = platform::DirCursor::Status;
    n.state = r.status == S::Read      ? ParallelNode::State::Read
              : r.status == S::Skipped ? ParallelNode::State::Skipped
                                       : ParallelNode::State::Failed;
    dirFiles_.linked.clear();
    linkedNames_.clear();
    uint32_t dirs = 0;
    ParallelNode* children = nullptr;
    // A huge directory comes in parts: its children are made part by part, so that its
    // listing is never held beside all of them.
    bool wide = false;
    for (bool first = true;; first = false) {
        const uint32_t made = ReadPart(n, first, dirs);
        if (made > 0) {
            if (!wide && first && !reader.More()) {
                children = MakeChildren(n, arena_.Allocate(made, partNames_));
            } else {
                if (!wide) arena_.BeginWide();
                wide = true;
                MakeChildren(n, arena_.AddWide(made, partNames_));
            }
        }
        if (!reader.More()) break;
        const int error = reader.NextPart();
        if (n.error == 0) n.error = error;
    }
    n.stopped = reader.Stopped();
    if (kinds_) mains_.Note(&n, kinds_->MainSince(0));
    if (!dirFiles_.linked.empty()) KeepLinked(n);
    if (wide) children = arena_.EndWide();
    if (dirs == 0) return;
    n.children = children;
    n.childCount = dirs;
    // The first listed on top: each worker goes down its part of the tree in listing order.
    local_.Push(children, dirs);
}

// Counts the files of the reader's part into `n` and its subdirectories into `dirs`;
// returns how many subdirectories it has (their name bytes in partNames_).
uint32_t Worker::ReadPart(ParallelNode& n, bool first, uint32_t& dirs) {
    const auto entries = reader_->Entries();
    if (!exclusions_.empty()) Exclude(n, entries, first);
    const uint32_t before = dirs;
    partNames_ = 0;
    dirFiles_.own = dirFiles_.ownOther = 0;
    const size_t linkedBefore = dirFiles_.linked.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (!excluded_.empty() && excluded_[i]) continue;
        if (e.isDir) {
            if (dirs == ParallelNode::kMostChildren) throw std::bad_alloc();
            ++dirs;
            partNames_ += e.name.size();
            continue;
        }
        ++partFiles_;
        step_.File(
            e, [&] { return reader_->IdentityOf(i); }, dirs, dirFiles_, TallyDirOf(n.dir),
            [&](std::string& out) { AppendNodePath(n.dir, out); });
    }
    KeepLinkedNames(linkedBefore);
    n.own += dirFiles_.own;
    n.ownOther += dirFiles_.ownOther;
    return dirs - before;
}

// Fills `space` with the subdirectories of `n` in the reader's part.
ParallelNode* Worker::MakeChildren(ParallelNode& n, NodeArena::Space space) {
    const auto entries = reader_->Entries();
    ParallelNode* child = space.nodes;
    char* name = space.names;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].isDir || (!excluded_.empty() && excluded_[i])) continue;
        const std::string_view from = entries[i].name;
        std::copy(from.begin(), from.end(), name);
        child->dir.parent = &n.dir;
        child->dir.SetName(std::string_view(name, from.size()));
        name += from.size();
        reader_->Identify(i, child->dir);
        ++child;
    }
    return space.nodes;
}

// Marks the entries of `n` that the exclusions leave out (`first`: of its first part).
void Worker::Exclude(const ParallelNode& n, std::span<const platform::DirCursor::Entry> entries,
                     bool first) {
    excluded_.assign(entries.size(), 0);
    if (first && exclusions_.ByPath())
        relative_ = NodePath(n.dir).substr(counting_.scope.relativeFrom);
    for (size_t i = 0; i < entries.size(); ++i)
        excluded_[i] = exclusions_.Excluded(relative_, entries[i].name);
}

void Worker::KeepLinkedNames(size_t from) {
    for (size_t i = from; i < dirFiles_.linked.size(); ++i) {
        std::string_view& name = dirFiles_.linked[i].name;
        if (tally_) linkedNames_.append(name);
        name = std::string_view(nullptr, tally_ ? name.size() : 0);  // KeepLinked points it
    }
}

void Worker::KeepLinked(ParallelNode& n) {
    const std::vector<LinkedFile>& linked = dirFiles_.linked;
    linkedFiles_.reserve(linkedFiles_.size() + 1);
    std::unique_ptr<LinkedFile[]> files(new LinkedFile[linked.size()]);
    std::copy(linked.begin(), linked.end(), files.get());
    std::unique_ptr<char[]> names;
    if (tally_) {
        names.reset(new char[std::max<size_t>(linkedNames_.size(), 1)]);
        std::copy(linkedNames_.begin(), linkedNames_.end(), names.get());
        const char* at = names.get();
        for (size_t i = 0; i < linked.size(); ++i) {
            files[i].name = std::string_view(at, linked[i].name.size());
            at += linked[i].name.size();
        }
    }
    linkedFiles_.push_back(
        {&n, std::move(files), static_cast<uint32_t>(linked.size()), std::move(names)});
    n.linked = true;
}

}  // namespace talvek
