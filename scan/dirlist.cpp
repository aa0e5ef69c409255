/*
 * Records are pushed and popped at the end of slots_, and a slot names its path by an index into
 * paths_. A path node holds its parent's index and a range of arena_, so AppendPath rebuilds the
 * text by walking up the parents. A node must therefore exist before a slot uses it, and taking
 * the last slot empties all three buffers.
 */
#include "scan/dirlist.h"

#include <algorithm>
#include <cstring>

namespace talvek {

DirList::PathId DirList::AddPath(PathId parent, std::string_view segment) {
    auto id = static_cast<PathId>(paths_.size());
    // The offset is read before the append, so it marks where the segment will start: with 3 bytes
    // held, adding "b/" gives offset 3, length 2.
    paths_.push_back({parent, static_cast<uint32_t>(segment.size()), arena_.size()});
    arena_.append(segment.data(), segment.size());
    return id;
}

void DirList::MakeTop(PathId id, std::string_view whole) {
    // Nodes that name `id` as parent keep that index, so their paths now build on `whole`. The old
    // segment's bytes stay in the arena until Clear.
    paths_[id] = {kNoPath, static_cast<uint32_t>(whole.size()), arena_.size()};
    arena_.append(whole.data(), whole.size());
}

void DirList::PushDir(const dirlist& r) {
    PushDir(AddPath(kNoPath, r.path), r.rootsize, r.dirsize, r.rootOther, r.dirOther);
}

void DirList::PushDir(PathId path, int64_t rootsize, int64_t dirsize, int64_t rootOther,
                      int64_t dirOther) {
    slots_.push_back({rootsize, dirsize, rootOther, dirOther, path});
}

void DirList::PopDir(dirlist& r) {
    r.path.clear();
    r.rootsize = 0;
    r.dirsize = 0;
    r.rootOther = 0;
    r.dirOther = 0;
    if (slots_.empty()) return;
    const Slot s = slots_.back();
    slots_.pop_back();
    AppendPath(s.path, r.path);
    r.rootsize = s.rootsize;
    r.dirsize = s.dirsize;
    r.rootOther = s.rootOther;
    r.dirOther = s.dirOther;
    // Paths may be shared by other records, so they are released only with the last record.
    if (slots_.empty()) Clear();
}

void DirList::Clear() {
    slots_.clear();
    paths_.clear();
    arena_.clear();
}

void DirList::Reserve(size_t records, size_t pathBytes) {
    auto room = [](auto& v, size_t more) {
        const size_t need = v.size() + more;
        // With 90 of 100 used and 20 more asked for, need is 110 and 200 is reserved.
        if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
    };
    room(slots_, records);
    room(paths_, records);
    room(arena_, pathBytes);
}

std::string DirList::path(size_t pos) const {
    std::string out;
    AppendPath(at(pos).path, out);
    return out;
}

void DirList::AppendPath(PathId id, std::string& out) const {
    // Two passes from the leaf up, so that deep chains need neither recursion nor a scratch list.
    size_t total = 0;
    for (PathId p = id; p != kNoPath; p = paths_[p].parent) total += paths_[p].length;
    const size_t start = out.size();
    out.resize(start + total);
    size_t end = start + total;
    for (PathId p = id; p != kNoPath; p = paths_[p].parent) {
        const PathNode& n = paths_[p];
        // For "/a/" then "b/", end starts at 5: "b/" lands at 3, then "/a/" at 0.
        end -= n.length;
        std::memcpy(out.data() + end, arena_.data() + n.offset, n.length);
    }
}

size_t DirList::MemoryBytes() const {
    return slots_.capacity() * sizeof(Slot) + paths_.capacity() * sizeof(PathNode) +
           arena_.capacity();
}

size_t DirList::UsedBytes() const {
    return slots_.size() * sizeof(Slot) + paths_.size() * sizeof(PathNode) + arena_.size();
}

}  // namespace talvek
