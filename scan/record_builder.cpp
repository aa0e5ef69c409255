#include "scan/record_builder.h"

#include "scan/walk.h"

#include <new>

namespace talvek {

RecordBuilder::RecordBuilder(ScanState& state, const RepeatFilter* repeats)
    : state_(state), repeats_(repeats), links_(state.Links) {
    frames_.reserve(64);  // a tree's usual depth: the root's frame needs no growth
    if (state.Files && state.DirMains) kinds_.emplace(*state.DirMains);
}

void RecordBuilder::Open(DirList::PathId path, const Identity& id) {
    Frame& f = frames_.emplace_back();
    f.path = path;
    f.id = id;
    f.kindsFrom = kinds_ ? kinds_->Mark() : 0;
}

// The main is kept when memory allows; without room the directory just has none.
void RecordBuilder::KeepMain(Frame& f) {
    if (!kinds_) return;
    if (!f.mained) {
        f.main = kinds_->MainSince(f.kindsFrom);
        f.mained = true;
    }
    try {
        state_.DirMains->Set(f.path, f.main);
    } catch (const std::bad_alloc&) {
    }
}

void RecordBuilder::Reserve() { state_.Dirs.Reserve(frames_.size() + 1, 0); }

bool RecordBuilder::MayRepeat(const Identity& id) const {
    return !repeats_ || repeats_->MayRepeat(id.device, id.inode);
}

// The path goes in before the room is made, so that the list grows at the points it always did
// (its memory per record at the end depends on them).
void RecordBuilder::EnterRoot(const std::string& rootPath) {
    const DirList::PathId path = state_.Dirs.AddPath(DirList::kNoPath, rootPath);
    Reserve();
    Open(path, {0, 0});
}

bool RecordBuilder::Enter(std::string_view name, const Identity& id) {
    segment_.assign(name).push_back(platform::kSeparator);
    const DirList::PathId path = state_.Dirs.AddPath(frames_.back().path, segment_);
    Reserve();
    if (MayRepeat(id) && entered_.Contains(id.device, id.inode)) {
        state_.Dirs.PushDir(path, 0, 0);  // counted under the name it was entered by
        return false;
    }
    Open(path, id);
    return true;
}

void RecordBuilder::Files(int64_t own, int64_t ownOther) {
    Frame& f = frames_.back();
    f.own += own;
    f.tree += own;
    f.ownOther += ownOther;
    f.treeOther += ownOther;
    state_.TotalBytes += own;
    state_.TotalOtherBytes += ownOther;
}

bool RecordBuilder::Linked(const LinkedFile& file) {
    const DirList::PathId where = frames_.back().path;
    if (cut_ || !links_.FirstSight(file.id, where)) return false;
    Files(file.counted, file.other);
    if (state_.Files)
        state_.Files->Add(file.name, file.counted, file.other, file.mtime, [&](std::string& out) {
            state_.Dirs.AppendPath(where, out);
            out.append(file.name);
        });
    if (kinds_ && state_.Files)
        kinds_->File(file.name, file.counted, AgeOf(file.mtime, state_.Files->start()));
    return true;
}

void RecordBuilder::Leave(const Outcome& outcome) {
    Frame& f = frames_.back();
    if (outcome.read && !cut_ && !f.noted && MayRepeat(f.id))
        entered_.Insert(f.id.device, f.id.inode);
    f.noted = true;
    if (outcome.error != 0 && outcome.complete && !f.logged) {
        f.logged = true;
        path_.clear();
        state_.Dirs.AppendPath(f.path, path_);
        state_.Log.Add(ErrorLine(outcome.error, path_));
    }
    KeepMain(f);
    state_.Dirs.PushDir(f.path, f.own, f.tree, f.ownOther, f.treeOther);  // room was made
    const int64_t tree = f.tree, treeOther = f.treeOther;
    frames_.pop_back();
    if (frames_.empty()) return;
    frames_.back().tree += tree;
    frames_.back().treeOther += treeOther;
}

size_t RecordBuilder::MemoryBytes() const {
    return entered_.MemoryBytes() + frames_.capacity() * sizeof(Frame);
}

}  // namespace talvek
