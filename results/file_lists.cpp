/*
 * Writes lists of files, kinds and ages as aligned text, and the growth between two scans. Each
 * listing first measures its widest numbers and then writes the lines, since a column's width is
 * known only after the last row. Kinds and ages share one layout, ShareListing, and take their
 * percentages from ShareTenths; the two growth listings match old and new through a hash map and
 * then sort, as the map has no order to rely on.
 */
#include "results/file_lists.h"

#include "results/rows.h"

#include <algorithm>
#include <unordered_map>

namespace talvek {

namespace {

// Text wider than `width` is written whole. The test also keeps the unsigned subtraction from
// wrapping to a huge count of spaces.
void AppendRight(std::string& out, const std::string& text, size_t width) {
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

// 57 tenths give "5.7", 5 give "0.5" and 1000 give "100.0".
std::string ShareText(int64_t tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Zero takes the plus sign: "+0".
std::string Signed(int64_t v) { return (v < 0 ? "-" : "+") + std::to_string(v < 0 ? -v : v); }

// `label` is a view, so the text behind it has to live until ShareListing has written it; for
// KindsListing that is the caller's `kinds`.
struct ShareLine {
    std::string kb, files, share;
    std::string_view label;
};

std::string ShareListing(const std::vector<ShareLine>& lines) {
    size_t w1 = 0, w2 = 0, w3 = 0;
    for (const ShareLine& l : lines) {
        w1 = std::max(w1, l.kb.size());
        w2 = std::max(w2, l.files.size());
        w3 = std::max(w3, l.share.size());
    }
    std::string out;
    for (const ShareLine& l : lines) {
        AppendRight(out, l.kb, w1);
        out += " KB  ";
        AppendRight(out, l.files, w2);
        out += "  ";
        AppendRight(out, l.share, w3);
        out += " %  ";
        out += l.label;
        out += '\n';
    }
    return out;
}

}  // namespace

int64_t ShareTenths(int64_t bytes, int64_t total) {
    if (total <= 0) return 0;
    // Adding half the divisor before dividing rounds half up, and doubling both sides keeps that
    // half whole. For 2 of 3 bytes: (4000 + 3) / 6 = 667, or 66.7 %. The product needs 128 bits
    // because bytes * 2000 leaves int64_t at about 4.6 * 10^15 bytes.
    const __int128 scaled = static_cast<__int128>(bytes) * 2000 + total;
    return static_cast<int64_t>(scaled / (static_cast<__int128>(total) * 2));
}

std::string FilesListing(const std::vector<KeptFile>& files, size_t count,
                         const std::function<std::string(int64_t)>& date) {
    count = std::min(count, files.size());
    int w = 0;
    for (size_t i = 0; i < count; ++i) w = std::max(w, DecimalWidth(files[i].size / 1024));
    // Room for every line at once: the paths may be long (deep trees), and the text is held once.
    size_t bytes = 0;
    // Only an estimate for the reservation; a longer date would make the string grow, not cut it.
    for (size_t i = 0; i < count; ++i)
        bytes += static_cast<size_t>(w) + files[i].path.size() + 32;  // the KB, date and spaces
    std::string out;
    out.reserve(bytes);
    for (size_t i = 0; i < count; ++i) {
        AppendRight(out, std::to_string(files[i].size / 1024), static_cast<size_t>(w));
        out += " KB  ";
        out += date(files[i].mtime);
        out += "  ";
        out += files[i].path;
        out += '\n';
    }
    return out;
}

std::string KindsListing(const std::vector<KindCount>& kinds, int64_t totalBytes) {
    std::vector<ShareLine> lines;
    lines.reserve(kinds.size());
    for (const KindCount& k : kinds)
        lines.push_back({std::to_string(k.count.bytes / 1024), std::to_string(k.count.files),
                         ShareText(ShareTenths(k.count.bytes, totalBytes)), k.kind});
    return ShareListing(lines);
}

std::string AgesListing(const std::array<FileCount, kAgeClasses>& ages) {
    // The classes add up to their own total here, whereas KindsListing is given one, so its shares
    // can be of more than the kinds it lists.
    int64_t total = 0;
    for (const FileCount& c : ages) total += c.bytes;
    std::vector<ShareLine> lines;
    for (size_t i = 0; i < kAgeClasses; ++i)
        lines.push_back({std::to_string(ages[i].bytes / 1024), std::to_string(ages[i].files),
                         ShareText(ShareTenths(ages[i].bytes, total)),
                         AgeLabel(static_cast<AgeClass>(i))});
    return ShareListing(lines);
}

std::string FilesGrowth(const std::vector<KeptFile>& before, const std::vector<KeptFile>& now,
                        size_t count, const std::function<std::string(int64_t)>& date) {
    // The keys are views into the paths of `before`, and `grown` below points into `now`, so both
    // vectors must stay unchanged until the text is written.
    std::unordered_map<std::string_view, int64_t> old;
    old.reserve(before.size());
    for (const KeptFile& f : before) old.emplace(f.path, f.size);
    struct Grown {
        const KeptFile* file;
        int64_t by;
        bool fresh;
    };
    std::vector<Grown> grown;
    for (size_t i = 0; i < std::min(count, now.size()); ++i) {
        const KeptFile& f = now[i];
        const auto it = old.find(f.path);
        if (it == old.end()) {
            // A new file counts with its whole size, so it is ranked among the grown ones. Files
            // that shrank or kept their size match neither branch and are left out.
            grown.push_back({&f, f.size, true});
        } else if (f.size > it->second) {
            grown.push_back({&f, f.size - it->second, false});
        }
    }
    // Sorted by bytes, not by the KB shown: two lines that both read "+2 KB" may differ by some
    // bytes. The path settles equal growth.
    std::sort(grown.begin(), grown.end(), [](const Grown& a, const Grown& b) {
        if (a.by != b.by) return a.by > b.by;
        return a.file->path < b.file->path;
    });
    size_t w = 0;
    for (const Grown& g : grown) w = std::max(w, Signed(g.by / 1024).size());
    std::string out;
    for (const Grown& g : grown) {
        AppendRight(out, Signed(g.by / 1024), w);
        out += " KB  ";
        // Both words fill five characters, which keeps the dates in one column.
        out += g.fresh ? "(new)" : "grew ";
        out += "  ";
        out += date(g.file->mtime);
        out += "  ";
        out += g.file->path;
        out += '\n';
    }
    return out;
}

std::string KindsGrowth(const std::vector<KindCount>& before, const std::vector<KindCount>& now) {
    std::unordered_map<std::string_view, FileCount> change;
    // A kind seen for the first time starts from zero, so one found only in `now` keeps its full
    // count, and one found only in `before` ends up negative.
    for (const KindCount& k : now) change[k.kind].Add(k.count);
    for (const KindCount& k : before) {
        FileCount& c = change[k.kind];
        // Counts are never negative: the differences are held, never wrap.
        c.files = FileCount::Held(c.files, -k.count.files);
        c.bytes = FileCount::Held(c.bytes, -k.count.bytes);
        c.other = FileCount::Held(c.other, -k.count.other);
    }
    std::vector<std::pair<std::string_view, FileCount>> rows;
    // A change in `other` alone makes no row, as the listing does not show it.
    for (const auto& [kind, c] : change)
        if (c.files != 0 || c.bytes != 0) rows.emplace_back(kind, c);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.second.bytes != b.second.bytes) return a.second.bytes > b.second.bytes;
        return a.first < b.first;
    });
    size_t w1 = 0, w2 = 0;
    for (const auto& r : rows) {
        w1 = std::max(w1, Signed(r.second.bytes / 1024).size());
        w2 = std::max(w2, Signed(r.second.files).size());
    }
    std::string out;
    for (const auto& [kind, c] : rows) {
        // The division drops the fraction toward zero: 2560 bytes more give "+2", 2560 fewer give
        // "-2".
        AppendRight(out, Signed(c.bytes / 1024), w1);
        out += " KB  ";
        AppendRight(out, Signed(c.files), w2);
        out += "  ";
        out += kind;
        out += '\n';
    }
    return out;
}

}  // namespace talvek
