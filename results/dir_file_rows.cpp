/*
 * Fills, sorts and words the list of one directory's files. Entries have a fixed size and point
 * into one shared string of names by offset and length, so AddFile is where both grow together,
 * and sorting moves the entries without touching the names. KeptFilesIn builds such a list from a
 * save's kept files through AddFile, while the two notes tell the reader why a list may be short.
 */
#include "results/dir_file_rows.h"

#include "platform/platform.h"
#include "results/treemap_text.h"

#include <algorithm>
#include <array>

namespace talvek {

std::string FileCell(const DirFiles& list, const DirFile& file, FileColumn column,
                     const std::function<std::string(int64_t)>& date) {
    switch (column) {
        case FileColumn::Name:
            return std::string(list.Name(file));
        case FileColumn::Size:
            return HumanSize(file.size);
        case FileColumn::Modified:
            return date(file.mtime);
        case FileColumn::Kind:
            return std::string(DirFiles::Kind(file));
    }
    // Reached only with a value outside the enum; such a cell is empty.
    return {};
}

namespace {

// `order(a, b)` is the column's three-way comparison; ties go by name, then size.
template <class Order>
void SortBy(DirFiles& list, bool descending, Order&& order) {
    // A later key is compared only when the earlier ones are equal, so two files with the same
    // date still come in a fixed order.
    const auto less = [&list, &order](const DirFile& a, const DirFile& b) {
        if (const auto c = order(a, b); c != 0) return c < 0;
        if (const auto c = list.Name(a) <=> list.Name(b); c != 0) return c < 0;
        return a.size < b.size;
    };
    // Descending swaps the arguments instead of negating the result: a negated `less` would be
    // true for equal files, which std::sort does not allow. The ties turn round too, so equal
    // values then run by name backwards.
    if (descending) {
        std::sort(list.files.begin(), list.files.end(),
                  [&less](const DirFile& a, const DirFile& b) { return less(b, a); });
    } else {
        std::sort(list.files.begin(), list.files.end(), less);
    }
}

}  // namespace

void SortFiles(DirFiles& list, FileColumn column, bool descending) {
    switch (column) {
        case FileColumn::Name:
            return SortBy(list, descending, [&list](const DirFile& a, const DirFile& b) {
                return list.Name(a) <=> list.Name(b);
            });
        case FileColumn::Size: {
            // Size does not go through SortBy, because BeforeInList already puts the larger file
            // first. Here it is the ascending order that swaps the arguments.
            const auto before = [&list](const DirFile& a, const DirFile& b) {
                return BeforeInList(list, a, b);
            };
            if (descending) {
                std::sort(list.files.begin(), list.files.end(), before);
            } else {
                std::sort(list.files.begin(), list.files.end(),
                          [&before](const DirFile& a, const DirFile& b) { return before(b, a); });
            }
            return;
        }
        case FileColumn::Modified:
            return SortBy(list, descending,
                          [](const DirFile& a, const DirFile& b) { return a.mtime <=> b.mtime; });
        case FileColumn::Kind:
            return SortBy(list, descending, [](const DirFile& a, const DirFile& b) {
                return DirFiles::Kind(a) <=> DirFiles::Kind(b);
            });
    }
}

void AddFile(DirFiles& list, std::string_view name, int64_t size, int64_t other, int64_t mtime) {
    DirFile& file = list.files.emplace_back();
    file.size = size;
    file.other = other;
    file.mtime = mtime;
    // Taken before the append below, while the length of `names` is still the place where this
    // name will start: with "a.txt" held, the next name gets 5.
    file.nameAt = static_cast<uint32_t>(list.names.size());
    file.nameSize = static_cast<uint32_t>(name.size());
    list.names.append(name);
    // The kind may lie in this local buffer, so its bytes are copied into the entry, which
    // outlives the call.
    std::array<char, kMostKindBytes> buffer;
    const std::string_view kind = KindOf(name, buffer);
    std::copy(kind.begin(), kind.end(), file.kindBytes.begin());
    file.kindSize = static_cast<uint8_t>(kind.size());
}

DirFiles KeptFilesIn(const FileTally& tally, std::string_view dir, char separator) {
    DirFiles list;
    for (const KeptFile& f : tally.largest().Sorted()) {
        const std::string_view path = f.path;
        // As `dir` ends with the separator, "/a/b/" does not match a file of "/a/bc/". A path
        // equal to `dir` would leave an empty name and is passed over.
        if (!path.starts_with(dir) || path.size() == dir.size()) continue;
        const std::string_view name = path.substr(dir.size());
        if (name.find(separator) != std::string_view::npos) continue;  // in a subdirectory
        AddFile(list, name, f.size, f.other, f.mtime);
    }
    // The tally's order breaks ties by path, which in one directory is the order by name.
    return list;
}

std::string KeptFilesNote(size_t kept, size_t here) {
    const std::string note =
        "This save holds only the scan's largest files (" + std::to_string(kept) + " in all): ";
    if (here == 0) return note + "none of them lies in this directory.";
    if (here == 1) return note + "one of them lies in this directory.";
    return note + std::to_string(here) + " of them lie in this directory.";
}

std::string ListingNote(const DirFiles& list, std::string_view dir) {
    // This note stands alone: a directory that was not read has no counts worth adding.
    if (list.skipped)
        return std::string(dir) +
               " is on another file system than the scan's root: the scan did not read it.";
    std::string note;
    if (list.error != 0)
        note = std::string(dir) + " could not be read: " + platform::ErrorText(list.error) +
               (list.files.empty() ? "." : "; the files read before are shown.");
    // Adds one sentence, with a space only if something stands before it; a count of zero adds
    // nothing. With no error, 1 excluded and 3 elsewhere give "1 file is left out ... 3 files are
    // counted ...".
    const auto add = [&note](size_t count, const char* one, const char* many) {
        if (count == 0) return;
        if (!note.empty()) note += ' ';
        note += std::to_string(count) + (count == 1 ? one : many);
    };
    add(list.excluded, " file is left out by the exclusions, as the scan left it out.",
        " files are left out by the exclusions, as the scan left them out.");
    add(list.elsewhere, " file is counted in another directory (hard links once).",
        " files are counted in another directory (hard links once).");
    return note;
}

}  // namespace talvek
