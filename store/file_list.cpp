#include "store/file_list.h"

#include "platform/platform.h"
#include "scan/scan_run.h"
#include "store/import_protocol.h"
#include "store/tree_builder.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <vector>

namespace talvek::store {

namespace {

constexpr size_t kMaxRecord = size_t{1} << 20;  // a line longer than this is refused
constexpr size_t kMaxName = 4096;               // a path component longer than this is refused

std::string AtLine(uint64_t line, std::string_view why) {
    return "line " + std::to_string(line) + ": " + std::string(why);
}

// A whole number of bytes: digits only, at most 2^63 - 1. By hand: it runs once a line.
std::optional<int64_t> Bytes(std::string_view s) {
    if (s.empty() || s.size() > 19) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');  // 19 digits cannot wrap
    }
    if (v > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(v);
}

// Errors of the lines' hot path are texts of their own; none is nullptr.
using Why = const char*;
bool Failed(Why e) { return e != nullptr; }
bool Failed(const std::string& e) { return !e.empty(); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// URL decoding of an inventory key: %XX and "+" for a blank.
bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] != '%') {
            out.push_back(s[i]);
        } else {
            const int hi = i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
            const int lo = hi >= 0 ? HexDigit(s[i + 2]) : -1;
            if (lo < 0) return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        }
    }
    return true;
}

// One CSV line's fields (RFC 4180 quoting, within the line). False when a quote is left open.
bool SplitCsv(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    fields.emplace_back();
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                fields.back().push_back(c);
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return !quoted;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

Why NameError(std::string_view name) {
    if (name == "..") return "a path with \"..\" in it";
    if (name.size() > kMaxName) return "a name longer than 4,096 bytes";
    return nullptr;
}

// Builds the tree from one path after another, reusing the last path's directories where the
// next shares them (lists come directory by directory, so most lines find theirs at once).
class ListTree {
  public:
    // Adds `bytes` to the directory of `path`'s last component, or makes `path` a directory when
    // it ends with a separator. Returns an error, empty when all is well.
    Why Add(std::string_view path, int64_t bytes) {
        const bool absolute = !path.empty() && path[0] == '/';
        if (!tree_) {
            tree_.emplace(absolute ? "/" : std::string(".") + platform::kSeparator);
            absolute_ = absolute;
        } else if (absolute != absolute_) {
            return "absolute and relative paths in one list";
        }
        const bool dirOnly = !path.empty() && path.back() == '/';
        const void* slash = path.empty() ? nullptr : memrchr(path.data(), '/', path.size());
        const size_t cut = dirOnly ? path.size()
                           : slash ? static_cast<const char*>(slash) - path.data() + 1
                                   : 0;
        const std::string_view dir = path.substr(0, cut);
        if (!dirOnly && path.substr(cut).empty()) return "an empty path";
        Why error = nullptr;
        const TreeBuilder::Id at = Resolve(dir, error);
        if (error) return error;
        const std::string_view name = path.substr(cut);
        if (dirOnly || name == ".") return nullptr;  // a directory itself, as find lists its root
        error = NameError(name);
        if (!error) tree_->AddOwn(at, bytes, 0);
        return error;
    }

    // A list made only of blank lines has no tree.
    TreeBuilder* tree() { return tree_ ? &*tree_ : nullptr; }

  private:
    // `dir` is empty or ends with "/".
    TreeBuilder::Id Resolve(std::string_view dir, Why& error) {
        if (dir == lastDir_) return chain_.empty() ? tree_->Root() : chain_.back();
        // The components shared with the last directory end before the first differing byte.
        const size_t same = static_cast<size_t>(
            std::mismatch(dir.begin(), dir.end(), lastDir_.begin(), lastDir_.end()).first -
            dir.begin());
        size_t keep = 0;
        while (keep < ends_.size() && ends_[keep] < same) ++keep;
        chain_.resize(keep);
        ends_.resize(keep);
        TreeBuilder::Id at = keep == 0 ? tree_->Root() : chain_.back();
        for (size_t start = keep == 0 ? 0 : ends_.back() + 1; start < dir.size();) {
            const size_t end = dir.find('/', start);
            const std::string_view name = dir.substr(start, end - start);
            if (!name.empty() && name != ".") {
                error = NameError(name);
                if (!error) at = tree_->Child(at, name);
                if (!error && at == TreeBuilder::kNone) error = "too many directories";
                if (error) return at;
            }
            chain_.push_back(at);
            ends_.push_back(end);
            start = end + 1;
        }
        lastDir_.assign(dir);
        return at;
    }

    std::optional<TreeBuilder> tree_;
    bool absolute_ = false;
    std::string lastDir_;
    std::vector<TreeBuilder::Id> chain_;  // the directory of each component of lastDir_
    std::vector<size_t> ends_;            // where each of those components ends in lastDir_
};

// Reads records ended by `end` from `in`, a call of `take(record, number)` each; a record split
// across the source's pieces is put together in a buffer of its own.
template <typename Take>
std::string EachRecord(ByteSource& in, char end, Take&& take) {
    std::string carry;
    uint64_t number = 0;
    for (std::string_view piece = in.Next(); !piece.empty(); piece = in.Next()) {
        while (!piece.empty()) {
            const void* hit = std::memchr(piece.data(), end, piece.size());
            if (!hit) {
                if (carry.size() + piece.size() > kMaxRecord)
                    return AtLine(number + 1, "longer than 1 MiB");
                carry.append(piece);
                break;
            }
            const size_t len = static_cast<const char*>(hit) - piece.data();
            ++number;
            if (carry.empty()) {
                const auto error = take(piece.substr(0, len), number);
                if (Failed(error)) return AtLine(number, error);
            } else {
                if (carry.size() + len > kMaxRecord) return AtLine(number, "longer than 1 MiB");
                carry.append(piece.substr(0, len));
                const auto error = take(std::string_view(carry), number);
                if (Failed(error)) return AtLine(number, error);
                carry.clear();
            }
            piece.remove_prefix(len + 1);
        }
    }
    if (!in.error().empty()) return in.error();
    if (!carry.empty()) {
        const auto error = take(std::string_view(carry), ++number);
        if (Failed(error)) return AtLine(number, error);
    }
    return {};
}

Why TakeSized(ListTree& tree, std::string_view record, bool lines) {
    if (lines && !record.empty() && record.back() == '\r') record.remove_suffix(1);
    if (record.empty()) return nullptr;
    const void* tabAt = std::memchr(record.data(), '\t', record.size());
    if (!tabAt) return "no TAB between the size and the path";
    const size_t tab = static_cast<const char*>(tabAt) - record.data();
    const std::string_view path = record.substr(tab + 1);
    if (lines && std::memchr(path.data(), '\0', path.size())) return "a path holding a NUL byte";
    const std::string_view size = record.substr(0, tab);
    const bool dir = !path.empty() && path.back() == '/';
    const std::optional<int64_t> bytes = Bytes(size);
    if (!bytes && !(dir && size == "-1")) return "the size is not a whole number of bytes";
    return tree.Add(path, dir ? 0 : *bytes);
}

// The inventory's columns: by its header line when it has one, else bucket, key, size.
struct Columns {
    size_t bucket = 0, key = 1, size = 2;
    bool header = false;
};

std::string TakeInventory(ListTree& tree, std::string_view line, uint64_t number, Columns& cols,
                          std::string& bucket, std::vector<std::string>& fields, std::string& key) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return {};
    if (!SplitCsv(line, fields)) return "a quoted field does not end";
    if (number == 1 && fields.size() >= 3 && Lower(fields[0]) == "bucket") {
        cols.header = true;
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string name = Lower(fields[i]);
            if (name == "key") cols.key = i;
            if (name == "size") cols.size = i;
        }
        return {};
    }
    if (fields.size() <= std::max({cols.bucket, cols.key, cols.size}))
        return "fewer columns than bucket, key and size";
    if (bucket.empty()) {
        if (fields[cols.bucket].empty()) return "no bucket";
        bucket = fields[cols.bucket];
    } else if (fields[cols.bucket] != bucket) {
        return "a second bucket (" + fields[cols.bucket] + ")";
    }
    if (!Unescape(fields[cols.key], key)) return "a key with a bad percent-encoding";
    if (key.empty()) return "an empty key";
    if (key.find('\0') != std::string::npos) return "a key holding a NUL byte";
    const bool dir = key.back() == '/';
    const std::optional<int64_t> bytes = Bytes(fields[cols.size]);
    if (!bytes) return "the size is not a whole number of bytes";
    const Why error = tree.Add(key, dir ? 0 : *bytes);
    return error ? error : std::string();
}

}  // namespace

std::optional<ListFormat> ListFormatNamed(std::string_view name) {
    if (name == "lines") return ListFormat::Lines;
    if (name == "nul" || name == "records") return ListFormat::Records;
    if (name == "csv" || name == "inventory") return ListFormat::Inventory;
    return std::nullopt;
}

std::optional<ListFormat> SniffFileList(ByteSource& in) {
    const std::string_view head = in.Peek(4096);
    const size_t nul = head.find('\0'), nl = head.find('\n');
    const std::string_view first = head.substr(0, std::min(nul, nl));
    const size_t tab = first.find('\t');
    // A size before a TAB (checked line by line later, with the line's number).
    if (tab != std::string_view::npos && tab <= 24 &&
        first.substr(0, tab).find_first_not_of("0123456789+-.eE") == std::string_view::npos)
        return nul < nl ? ListFormat::Records : ListFormat::Lines;
    if (tab == std::string_view::npos && std::count(first.begin(), first.end(), ',') >= 2)
        return ListFormat::Inventory;
    return std::nullopt;
}

std::string ReadFileList(ByteSource& in, ListFormat format, SaveHeader& header, DirList& dirs) {
    dirs.Clear();
    header = SaveHeader{};
    ListTree tree;
    std::string error;
    std::string bucket;
    if (format == ListFormat::Inventory) {
        Columns cols;
        std::vector<std::string> fields;
        std::string key;
        // The bucket becomes the top, so the tree starts at its first line.
        error = EachRecord(in, '\n', [&](std::string_view line, uint64_t number) {
            return TakeInventory(tree, line, number, cols, bucket, fields, key);
        });
    } else {
        const bool lines = format == ListFormat::Lines;
        error = EachRecord(in, lines ? '\n' : '\0', [&](std::string_view record, uint64_t) {
            return TakeSized(tree, record, lines);
        });
    }
    if (error.empty() && !tree.tree()) error = "the list names no file";
    TreeBuilder::Totals totals;
    std::string root;
    if (error.empty()) error = tree.tree()->Finish(dirs, totals, root, bucket.empty());
    if (!error.empty()) {
        dirs.Clear();
        return error;
    }
    if (!bucket.empty()) {
        // Keys are relative: the tree was made under "./", which the bucket's name replaces.
        root = "s3://" + bucket + "/" + root.substr(2);
        dirs.MakeTop(dirs.at(0).path, root);
    }
    header.root = root;
    header.totalBytes = totals.counted;
    // A list says nothing of when it was made: its opening is the scan's time.
    const platform::TimePoint t =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    ImportProtocol(header, t, {});
    return {};
}

}  // namespace talvek::store
