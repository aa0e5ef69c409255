/*
 * Lists one directory's files again under the rules of a finished scan. DirScopeOf copies what is
 * needed out of the scan state, and the listing then works from that copy alone: it opens the
 * directory, passes over subdirectories, excluded names and links counted elsewhere, and stores
 * the rest as records whose names lie in one shared string. The records are sorted last, also
 * after a stop.
 */
#include "scan/dir_files.h"

#include "scan/exclusions.h"
#include "scan/look_helpers.h"
#include "scan/walk.h"

#include <algorithm>
#include <unordered_set>

namespace talvek {

namespace {

std::string RootOf(const ScanState& state, const std::string& path) {
    return state.ScanRoot.empty() ? path : state.ScanRoot;
}

// The identities of this listing's files of several links, so that a second name of one file
// in the same directory is left out as the walk leaves it out.
struct IdentityHash {
    size_t operator()(const platform::DirCursor::Identity& k) const noexcept {
        return std::hash<uint64_t>()(k.inode * 1000003u ^ k.device);
    }
};

// Whether the walk counts the file of several links `id` in this directory.
bool CountedHere(const DirScope& scope, const platform::DirCursor::Identity& id,
                 std::unordered_set<platform::DirCursor::Identity, IdentityHash>& met) {
    // The scope's ledger no longer holds this directory's own links, so a hit means the file was
    // counted somewhere else.
    if (scope.links.Contains(id)) return false;
    return met.insert(id).second;
}

void Add(DirFiles& list, const platform::DirCursor::Entry& e, bool diskUsage) {
    const EntrySizes sizes = SizesOf(e, diskUsage);
    DirFile& f = list.files.emplace_back();
    f.size = sizes.counted;
    f.other = sizes.other;
    f.mtime = e.mtime;
    // The offset is taken before the name is appended; being an offset and not a pointer, it stays
    // good when the string grows and moves.
    f.nameAt = static_cast<uint32_t>(list.names.size());
    f.nameSize = static_cast<uint32_t>(e.name.size());
    list.names.append(e.name);
    std::array<char, kMostKindBytes> buffer;
    const std::string_view kind = KindOf(e.name, buffer);
    std::copy(kind.begin(), kind.end(), f.kindBytes.begin());
    f.kindSize = static_cast<uint8_t>(kind.size());
}

}  // namespace

DirScope DirScopeOf(const ScanState& state, DirList::PathId dir) {
    DirScope scope;
    if (dir < state.Dirs.PathCount()) state.Dirs.AppendPath(dir, scope.path);
    scope.scanRoot = RootOf(state, scope.path);
    scope.options = state.Options;
    if (state.Options.linksOnce) {
        scope.links = state.Links;
        // Without this the directory's own linked files would be found in the ledger and left out
        // as counted elsewhere.
        scope.links.Forget([dir](DirList::PathId where) { return where == dir; });
    }
    return scope;
}

bool BeforeInList(const DirFiles& list, const DirFile& a, const DirFile& b) {
    if (a.size != b.size) return a.size > b.size;
    return list.Name(a) < list.Name(b);
}

FileCount DirFiles::Total() const {
    FileCount c;
    for (const DirFile& f : files) c.Add(f.size, f.other);
    return c;
}

size_t DirFiles::MemoryBytes() const {
    return files.capacity() * sizeof(DirFile) + names.capacity();
}

DirFiles ListDirFiles(const DirScope& scope, const std::atomic<bool>& stop) {
    return ListDirFilesShared(scope, stop, 1);
}

DirFiles ListDirFilesShared(const DirScope& scope, const std::atomic<bool>& stop,
                            unsigned threads) {
    DirFiles list;
    platform::ReadOptions read = ReadOptionsFor(scope.options);
    read.scanRoot = scope.scanRoot;
    // Declared before the cursor, which is given its address, so that it is destroyed after it.
    LookHelpers helpers(threads);
    if (threads > 1) read.helpers = &helpers;
    platform::DirCursor cursor(read);
    const auto r = cursor.EnterRoot(scope.path);
    list.skipped = r.status == platform::DirCursor::Status::Skipped;
    list.error = r.error;
    if (r.error != 0) list.errorLine = ErrorLine(r.error, scope.path);
    // An error with status Read goes on, so the entries got before the failure are still listed.
    if (r.status != platform::DirCursor::Status::Read) return list;

    const std::span<const platform::DirCursor::Entry> entries = cursor.Entries();
    // Path exclusions match relative to the scan root, as the walk matched them.
    const size_t from = scope.path.starts_with(scope.scanRoot) ? scope.scanRoot.size() : 0;
    // With root /data/ and path /data/a/b/ this is a/b/; for the root itself it is empty.
    const std::string_view relative = std::string_view(scope.path).substr(from);
    Exclusions exclusions(scope.options.excludes);
    std::unordered_set<platform::DirCursor::Identity, IdentityHash> met;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (stop.load(std::memory_order_relaxed)) {
            list.stopped = true;
            break;
        }
        const auto& e = entries[i];
        if (e.isDir) continue;
        // Tested before the links: an excluded name does not put its file in met, so another name
        // of that file in this directory can still be listed.
        if (!exclusions.empty() && exclusions.Excluded(relative, e.name)) {
            ++list.excluded;
            continue;
        }
        if (scope.options.linksOnce && e.multiLink &&
            !CountedHere(scope, cursor.IdentityOf(i), met)) {
            ++list.elsewhere;
            continue;
        }
        Add(list, e, scope.options.diskUsage);
    }
    std::sort(list.files.begin(), list.files.end(),
              [&list](const DirFile& a, const DirFile& b) { return BeforeInList(list, a, b); });
    return list;
}

}  // namespace talvek
