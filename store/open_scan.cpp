#include "store/open_scan.h"

#include "scan/walk.h"
#include "store/merge_names.h"
#include "store/ncdu_reader.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace talvek::store {

namespace {

// The number in a "Disk size:N KB" line, or -1.
int64_t KilobytesAfter(const std::vector<std::string>& lines, std::string_view label) {
    // The first line with the label decides: "Disk size:2048 KB" gives 2048, and text that does
    // not start with a number leaves v at -1.
    for (const std::string& line : lines) {
        if (!line.starts_with(label)) continue;
        int64_t v = -1;
        std::from_chars(line.data() + label.size(), line.data() + line.size(), v);
        return v;
    }
    return -1;
}

// Says before the total line (or at the end) that `merged` directories were merged.
void NoteMerged(size_t merged, std::vector<std::string>& lines) {
    auto at = std::find_if(lines.rbegin(), lines.rend(),
                           [](const std::string& l) { return l.starts_with("Total bytes:"); });
    lines.insert(at == lines.rend() ? lines.end() : std::prev(at.base()),
                 "Merged " + std::to_string(merged) +
                     " directories named as another in the same directory (sizes added)");
}

std::string ReadAny(const std::string& path, ByteSource& in, SaveHeader& header, DirList& dirs,
                    std::optional<ListFormat> list, bool files) {
    const bool save = !list && LooksLikeSave(in);
    std::optional<ListFormat> format = list;
    if (save || (!list && LooksLikeNcduExport(in))) {
        const std::string error =
            save ? ReadSave(in, header, dirs) : ReadNcduExport(in, header, dirs, files);
        header.file = path;
        return error;
    }
    if (!format) format = SniffFileList(in);
    if (format) {
        const std::string error = ReadFileList(in, *format, header, dirs);
        header.file = path;
        return error;
    }
    dirs.Clear();
    if (!in.error().empty()) return in.error();
    return in.Peek(1).empty() ? "the file is empty"
                              : "neither a TALVEK save, an ncdu JSON export nor a file list";
}

// The mains of a list whose repeated names were merged, by the merged list's path ids (`into`):
// of merged paths, the first one's that has one.
std::shared_ptr<DirKinds> Remapped(const DirKinds& mains, const std::vector<DirList::PathId>& into,
                                   size_t paths) {
    auto out = std::make_shared<DirKinds>();
    for (size_t k = 0; k < mains.KindCount(); ++k)
        out->Number(mains.Name(static_cast<uint16_t>(k)));  // the same numbers
    out->Resize(paths);
    for (size_t id = 0; id < into.size(); ++id) {
        const OwnMain m = mains.Of(static_cast<DirList::PathId>(id));
        if (m != OwnMain{} && into[id] < paths && out->Of(into[id]) == OwnMain{})
            out->Set(into[id], m);
    }
    return out;
}

}  // namespace

std::string OpenScan(const std::string& path, SaveHeader& header, DirList& dirs,
                     std::optional<ListFormat> list, bool files) {
    ByteSource in(path);
    if (!in.error().empty()) return in.error();
    const std::string error = ReadAny(path, in, header, dirs, list, files);
    if (!error.empty()) return error;
    // A save made after a rescan lists the rescanned directory's old path beside its new one.
    std::vector<DirList::PathId> into;
    if (const size_t merged = MergeRepeatedNames(dirs, header.mains ? &into : nullptr)) {
        NoteMerged(merged, header.lines);
        if (header.mains) header.mains = Remapped(*header.mains, into, dirs.PathCount());
    }
    return error;
}

void AdoptScan(ScanState& state, const SaveHeader& header, DirList&& dirs) {
    state.ScanRoot = header.root;
    state.StartTime = header.start;
    state.TotalBytes = header.totalBytes;
    state.TotalOtherBytes = header.totalOtherBytes;
    state.Options = header.options;
    state.Files = header.files ? std::make_unique<FileTally>(*header.files) : nullptr;
    // By the path ids of the list read (none: the map says its colours need them).
    state.DirMains = header.mains;
    state.Dirs = std::move(dirs);
    // A save is made of a finished walk; its protocol keeps the walk's error lines.
    state.Gaps = {};
    for (const std::string& line : header.lines)
        if (line.starts_with(kErrorLinePrefix)) ++state.Gaps.unread;
}

SaveHeader HeaderOfRun(const ScanState& state, platform::TimePoint sorted, unsigned threads) {
    SaveHeader h;
    h.root = state.ScanRoot;
    h.start = state.StartTime;
    h.sorted = sorted;
    const auto& lines = state.Log.Lines();
    h.lines.assign(lines.begin(), lines.empty() ? lines.end() : lines.end() - 1);
    for (const std::string& line : h.lines)
        if (line.starts_with("Volume ID:")) {
            h.volumeLabel = line.substr(10);
            break;
        }
    h.diskSizeKB = KilobytesAfter(h.lines, "Disk size:");
    h.diskFreeKB = KilobytesAfter(h.lines, "Disk free:");
    h.totalBytes = state.TotalBytes;
    h.totalOtherBytes = state.TotalOtherBytes;
    h.options = state.Options;
    h.sizeKinds = SizeKindsFor(state.Options);
    h.threads = threads;
    h.machine = platform::ThisMachine();
    if (state.Files) h.files = std::make_shared<FileTally>(*state.Files);
    if (state.Files && state.DirMains) h.mains = state.DirMains;
    return h;
}

}  // namespace talvek::store
