#include "store/ncdu_reader.h"

#include "store/import_protocol.h"

#include "platform/platform.h"
#include "scan/scan_run.h"
#include "store/read_limits.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <chrono>

namespace talvek::store {

namespace {

// RapidJSON gathers a whole string before it hands it over, so a string's length is bounded
// here, in the stream: past kMaxLine bytes since the handler last heard of a value, the stream
// ends (and says why). No name, escaped or not, comes near it.
constexpr size_t kMaxToken = kMaxLine;

// RapidJSON's input stream over the decoded bytes; reads chunk by chunk, never the whole file.
class SourceStream {
  public:
    using Ch = char;
    explicit SourceStream(ByteSource& s) : s_(s) {}
    Ch Peek() {
        if (count_ - mark_ > kMaxToken) {
            overlong_ = true;
            return '\0';
        }
        if (pos_ == buf_.size()) Refill();
        return pos_ < buf_.size() ? buf_[pos_] : '\0';
    }
    Ch Take() {
        const Ch c = Peek();
        if (!overlong_ && pos_ < buf_.size()) {
            ++pos_;
            ++count_;
        }
        return c;
    }
    size_t Tell() const { return count_; }
    // A value was handed over: the next one is bounded from here.
    void Mark() { mark_ = count_; }
    bool overlong() const { return overlong_; }
    // Writing is for in-place parsing, which is not used.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

  private:
    void Refill() {
        buf_ = s_.Next();
        pos_ = 0;
    }
    ByteSource& s_;
    std::string_view buf_;
    size_t pos_ = 0;
    size_t count_ = 0;
    size_t mark_ = 0;
    bool overlong_ = false;
};

// The export's shape: [major, minor, {metadata}, [ {dir info}, entries... ]], where an entry is
// an object (a file, or a directory that was not entered) or an array (a directory).
class ExportHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ExportHandler> {
  public:
    ExportHandler(SaveHeader& header, DirList& dirs, SourceStream& stream, bool files)
        : header_(header), dirs_(dirs), stream_(stream), files_(files) {}

    // ncdu takes a size only as an integer from 0 to INT64_MAX, and refuses the export otherwise.
    bool Null() { return stream_.Mark(), SizeKey() ? NotASize() : Scalar(); }
    bool Bool(bool b) {
        stream_.Mark();
        if (SizeKey()) return NotASize();
        if (InEntry()) {
            if (key_ == "read_error") entry_.readError = b;
            return true;
        }
        return Scalar();
    }
    // Numbers come as their text (RapidJSON has checked the JSON grammar), so that a size is
    // judged as ncdu judges it: "-0" and "1e3" are no sizes either.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        stream_.Mark();
        const std::string_view text(s, n);
        const bool whole = text.find_first_of(".eE") == std::string_view::npos;
        uint64_t magnitude = 0;
        const bool negative = text.front() == '-';
        const auto [end, ec] = std::from_chars(s + negative, s + n, magnitude);
        const bool fits = whole && ec == std::errc() && end == s + n && magnitude <= INT64_MAX;
        if (SizeKey()) {
            if (negative) return Fail("a size that is negative");
            if (!whole) return Fail("a size that is not a whole number");
            if (!fits) return Fail("a size above 9223372036854775807");
            return Number(static_cast<int64_t>(magnitude));
        }
        if (!whole) return InEntry() ? true : Scalar();
        return Number(!fits || negative ? -1 : static_cast<int64_t>(magnitude));
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        stream_.Mark();
        if (SizeKey()) return NotASize();
        if (!InEntry()) return Scalar();
        if (key_ == "name") {
            entry_.name.assign(s, n);
            entry_.named = true;
        } else if (key_ == "excluded") {
            entry_.excluded.assign(s, n);
        }
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        stream_.Mark();
        key_.assign(s, n);
        return true;
    }
    bool StartObject() {
        stream_.Mark();
        if (skip_ > 0 || InEntry()) return ++skip_, true;
        if (ctx_.empty()) return Fail("the export is not a JSON array");
        if (ctx_.back() == Ctx::Outer) {
            if (outerIndex_++ != 2) return Fail("the export's header is not as ncdu writes it");
            ctx_.push_back(Ctx::Meta);
            return true;
        }
        if (ctx_.back() != Ctx::Dir) return Fail("unexpected object");
        entry_ = {};
        ctx_.push_back(Ctx::Entry);
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        stream_.Mark();
        if (skip_ > 0) return --skip_, true;
        const Ctx c = ctx_.back();
        ctx_.pop_back();
        if (c == Ctx::Meta) return true;
        return EndEntry();
    }
    bool StartArray() {
        stream_.Mark();
        if (skip_ > 0 || InEntry()) return ++skip_, true;
        if (ctx_.empty()) {
            ctx_.push_back(Ctx::Outer);
            return true;
        }
        if (ctx_.back() == Ctx::Outer) {
            if (outerIndex_++ != 3) return Fail("the export's header is not as ncdu writes it");
            if (major_ != 1) return Fail("ncdu export major version " + std::to_string(major_));
        } else if (ctx_.back() != Ctx::Dir || !dirHasInfo_.back()) {
            return Fail("a directory without its own entry first");
        }
        ctx_.push_back(Ctx::Dir);
        dirHasInfo_.push_back(false);
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        stream_.Mark();
        if (skip_ > 0) return --skip_, true;
        const Ctx c = ctx_.back();
        ctx_.pop_back();
        if (c == Ctx::Outer) {
            if (!sawRoot_) return Fail("the export holds no directory");
            return true;
        }
        const bool hadInfo = dirHasInfo_.back();
        dirHasInfo_.pop_back();
        if (!hadInfo) return Fail("a directory without its own entry first");
        LeaveDir();
        return true;
    }

    const std::string& error() const { return error_; }
    std::vector<std::string>& errorLines() { return errorLines_; }
    int64_t timestamp() const { return timestamp_; }
    // Some sum of sizes passed INT64_MAX and was held there.
    bool capped() const { return capped_; }

  private:
    enum class Ctx { Outer, Meta, Dir, Entry };
    struct Entry {
        std::string name;
        bool named = false;
        int64_t asize = 0;
        int64_t dsize = 0;
        int64_t mtime = 0;
        bool timed = false;  // it had an "mtime" (ncdu -e writes one)
        bool readError = false;
        std::string excluded;
    };
    // Running sums of an open directory: rootsize for the entries directly in it, childSum for the
    // whole trees of its closed subdirectories. readError is copied from the info entry because
    // entry_ is reused for the entries that follow.
    struct Frame {
        DirList::PathId id;
        int64_t rootsize = 0;
        int64_t childSum = 0;
        bool readError = false;
        int64_t rootOther = 0;  // the same on disk
        int64_t childOtherSum = 0;
    };

    int64_t Plus(int64_t a, int64_t b) { return AddSizes(a, b, capped_); }
    bool SizeKey() const { return InEntry() && (key_ == "asize" || key_ == "dsize"); }
    bool NotASize() { return Fail("a size that is not a number"); }
    bool InEntry() const { return skip_ == 0 && !ctx_.empty() && ctx_.back() == Ctx::Entry; }
    bool InMeta() const { return skip_ == 0 && !ctx_.empty() && ctx_.back() == Ctx::Meta; }
    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }
    bool Scalar() {
        if (skip_ > 0 || InMeta()) return true;
        if (!ctx_.empty() && ctx_.back() == Ctx::Outer && outerIndex_ < 2)
            return Fail("the export's version is not a number");
        return Fail("unexpected value");
    }
    bool Number(int64_t v) {
        stream_.Mark();
        if (InEntry()) {
            if (key_ == "asize") entry_.asize = v;
            if (key_ == "dsize") entry_.dsize = v;
            if (key_ == "mtime") {
                entry_.mtime = v;
                entry_.timed = true;
            }
            return true;
        }
        if (InMeta()) {
            if (key_ == "timestamp") timestamp_ = v;
            return true;
        }
        if (skip_ == 0 && !ctx_.empty() && ctx_.back() == Ctx::Outer && outerIndex_ < 2) {
            if (outerIndex_++ == 0) major_ = v;
            return true;
        }
        return Scalar();
    }

    bool EndEntry() {
        if (!entry_.named) return Fail("an entry without a name");
        const bool isInfo = !dirHasInfo_.back();
        const bool root = frames_.empty();
        if (!root) {
            if (const char* bad = BadName(entry_.name, platform::kSeparator)) return Fail(bad);
        } else if (entry_.name.find('\0') != std::string::npos) {
            return Fail("a name holding a NUL byte");
        } else if (entry_.name.size() > kMaxRoot) {
            return Fail("a root path longer than a file system allows");
        }
        if (isInfo) {
            dirHasInfo_.back() = true;
            if (root && sawRoot_) return Fail("more than one root directory");
            sawRoot_ = true;
            std::string segment = entry_.name;
            if (segment.empty() || segment.back() != platform::kSeparator)
                segment.push_back(platform::kSeparator);
            if (root) {
                header_.root = segment;
                // Every file is listed: the largest files, kinds and ages as a walk keeps them.
                if (files_) header_.files = std::make_shared<FileTally>(timestamp_);
            }
            const DirList::PathId id =
                dirs_.AddPath(root ? DirList::kNoPath : frames_.back().id, segment);
            if (id == DirList::kNoPath) return Fail("too many directories");
            frames_.push_back({id, 0, 0, entry_.readError, 0, 0});
            return true;
        }
        // ncdu writes directories it did not enter (other file systems, kernel file systems)
        // as objects: they become directories with no content, as the walk records them.
        if (entry_.excluded == "otherfs" || entry_.excluded == "kernfs") {
            const DirList::PathId id =
                dirs_.AddPath(frames_.back().id, entry_.name + platform::kSeparator);
            dirs_.PushDir(id, 0, 0);
            return true;
        }
        if (entry_.excluded.empty() && header_.files) CountFile();
        frames_.back().rootsize = Plus(frames_.back().rootsize, entry_.asize);
        frames_.back().rootOther = Plus(frames_.back().rootOther, entry_.dsize);
        return true;
    }

    void CountFile() {
        FileTally& files = *header_.files;
        if (!entry_.timed) files.SetTimesKnown(false);
        const DirList::PathId dir = frames_.back().id;
        files.Add(entry_.name, std::max<int64_t>(entry_.asize, 0),
                  std::max<int64_t>(entry_.dsize, 0), entry_.mtime, DirOf(dirs_, dir),
                  [&](std::string& out) { dirs_.AppendPath(dir, out); });
    }

    void LeaveDir() {
        const Frame f = frames_.back();
        frames_.pop_back();
        const int64_t dirsize = Plus(f.rootsize, f.childSum);
        const int64_t dirOther = Plus(f.rootOther, f.childOtherSum);
        dirs_.PushDir(f.id, f.rootsize, dirsize, f.rootOther, dirOther);
        header_.totalBytes = Plus(header_.totalBytes, f.rootsize);
        header_.totalOtherBytes = Plus(header_.totalOtherBytes, f.rootOther);
        if (!frames_.empty()) {
            frames_.back().childSum = Plus(frames_.back().childSum, dirsize);
            frames_.back().childOtherSum = Plus(frames_.back().childOtherSum, dirOther);
        }
        if (f.readError) {
            // The export keeps no error code; the line has the walk's form without one.
            std::string line = "Error: (read error) ";
            dirs_.AppendPath(f.id, line);
            errorLines_.push_back(std::move(line));
        }
    }

    SaveHeader& header_;
    DirList& dirs_;
    SourceStream& stream_;
    bool files_;  // the largest files, kinds and ages kept
    std::vector<Ctx> ctx_;
    std::vector<bool> dirHasInfo_;
    std::vector<Frame> frames_;
    int skip_ = 0;
    int outerIndex_ = 0;
    int64_t major_ = 0;
    int64_t timestamp_ = 0;
    bool sawRoot_ = false;
    bool capped_ = false;
    std::string key_;
    Entry entry_;
    std::string error_;
    std::vector<std::string> errorLines_;
};

}  // namespace

bool LooksLikeNcduExport(ByteSource& in) {
    // Looks without consuming, so the reader can still start at the first byte; a bracket after
    // 256 or more blanks is not found.
    const std::string_view head = in.Peek(256);
    const size_t first = head.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && head[first] == '[';
}

std::string ReadNcduExport(ByteSource& in, SaveHeader& header, DirList& dirs, bool files) {
    dirs.Clear();
    header = SaveHeader{};
    // Every entry's "dsize" is its on-disk size: the records' second measure.
    header.sizeKinds = kApparentSizes | kDiskSizes;
    SourceStream stream(in);
    ExportHandler handler(header, dirs, stream, files);
    rapidjson::Reader reader;
    const rapidjson::ParseResult ok =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(
            stream, handler);
    std::string error;
    if (!in.error().empty()) {
        error = in.error();
    } else if (!handler.error().empty()) {
        error = handler.error() + " (at byte " + std::to_string(ok.Offset()) + ")";
    } else if (stream.overlong()) {
        error = "a string longer than " + std::to_string(kMaxToken) + " bytes (at byte " +
                std::to_string(ok.Offset()) + ")";
    } else if (!ok) {
        error = std::string("invalid JSON at byte ") + std::to_string(ok.Offset()) + ": " +
                rapidjson::GetParseError_En(ok.Code());
    }
    if (!error.empty()) {
        dirs.Clear();
        return error;
    }
    // The protocol a scan of this tree would have written, from what the export knows: its
    // time for the start (and so no elapsed time), no volume label, no disk figures.
    const platform::TimePoint t{std::chrono::seconds(handler.timestamp())};
    std::vector<std::string> notes;
    if (handler.capped()) notes.emplace_back(kCappedLine);
    ImportProtocol(header, t, std::move(handler.errorLines()), notes);
    return {};
}

}  // namespace talvek::store
