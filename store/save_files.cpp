/*
 * Encodes a FileTally as a run of tagged fields and rebuilds one from them, a field per call.
 * PutFiles writes the general field (kFilesTag) first because TakeFilesField makes the tally from
 * it and refuses the other tags until it exists. Each field on the way in is read from its front
 * by a Reader, whose failures gather in one flag, so a branch reads its values in the order
 * PutFiles wrote them and asks once at the end. FilesFieldBound gives the caller a size to hold a
 * field to before its bytes are kept.
 */
#include "store/save_files.h"

#include "store/read_limits.h"
#include "store/varint.h"

namespace talvek::store {

namespace {

constexpr uint64_t kMaxPath = uint64_t{1} << 20;

void PutCount(std::string& out, const FileCount& c) {
    PutSigned(out, c.files);
    PutSigned(out, c.bytes);
    PutSigned(out, c.other);
}

void PutField(std::string& out, uint64_t tag, const std::string& bytes) {
    PutVarint(out, tag);
    PutBytes(out, bytes);
}

// Values from the front of a field; the first failure sticks.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    // A failed read gives 0 and clears ok_, so callers may read on and need only ask Done before
    // they use the values.
    int64_t Signed() {
        const auto v = TakeVarint(rest_);
        if (!v) ok_ = false;
        return v ? Unzigzag(*v) : 0;
    }
    FileCount Count() {
        FileCount c;
        c.files = Signed();
        c.bytes = Signed();
        c.other = Signed();
        if (c.files < 0 || c.bytes < 0 || c.other < 0) ok_ = false;
        return c;
    }
    std::string_view Bytes(uint64_t most) {
        const auto n = TakeVarint(rest_);
        // The length is compared with what is left before the view is cut: remove_prefix past the
        // end is undefined.
        if (!n || *n > most || *n > rest_.size()) {
            ok_ = false;
            return {};
        }
        const std::string_view b = rest_.substr(0, *n);
        rest_.remove_prefix(*n);
        return b;
    }
    // Bytes left over fail as well, so a field with more in it than its values is refused.
    bool Done() const { return ok_ && rest_.empty(); }

  private:
    std::string_view rest_;
    bool ok_ = true;
};

}  // namespace

void PutFiles(std::string& out, const FileTally& files) {
    std::string b;
    PutSigned(b, files.start());
    PutSigned(b, static_cast<int64_t>(files.largest().keep()));
    PutSigned(b, files.TimesKnown() ? 1 : 0);
    for (const FileCount& c : files.ages()) PutCount(b, c);
    PutField(out, kFilesTag, b);
    for (const KindCount& k : files.Kinds()) {
        b.clear();
        PutBytes(b, k.kind);
        PutCount(b, k.count);
        PutField(out, kKindTag, b);
    }
    for (const KeptFile& f : files.largest().Sorted()) {
        b.clear();
        PutSigned(b, f.size);
        PutSigned(b, f.other);
        PutSigned(b, f.mtime);
        PutBytes(b, f.path);
        PutField(out, kKeptTag, b);
    }
    // The path is the whole field and carries no length of its own; the field's length delimits
    // it.
    for (const std::string& dir : files.RescannedDirs()) PutField(out, kRescannedTag, dir);
}

uint64_t FilesFieldBound(uint64_t tag) {
    switch (tag) {
        case kFilesTag:
            return 1024;
        case kKindTag:
            return 128;
        case kKeptTag:
            // Three signed numbers of at most 10 bytes and a path length of 3 bytes make 33, so 64
            // leaves room beside the longest path.
            return kMaxPath + 64;
        case kRescannedTag:
            return kMaxPath;
        default:
            return 0;
    }
}

std::string TakeFilesField(uint64_t tag, std::string_view bytes,
                           std::shared_ptr<FileTally>& files) {
    Reader in(bytes);
    if (tag == kFilesTag) {
        if (files) return "the files' section comes twice";
        const int64_t start = in.Signed();
        const int64_t keep = in.Signed();
        const int64_t times = in.Signed();
        // Checked before the cast to size_t below, where a negative count would turn into a huge
        // one.
        if (keep < 0 || keep > static_cast<int64_t>(kMostKeptFiles) || times < 0 || times > 1)
            return "the files' section is corrupt";
        // Filled apart from `files`, which stays null when the ages turn out corrupt.
        auto made = std::make_shared<FileTally>(start, static_cast<size_t>(keep));
        made->SetTimesKnown(times == 1);
        for (size_t i = 0; i < kAgeClasses; ++i) made->SetAge(static_cast<AgeClass>(i), in.Count());
        if (!in.Done()) return "the files' section is corrupt";
        files = std::move(made);
        return {};
    }
    if (!files)
        return tag == kRescannedTag ? "a rescanned directory before the files' section"
                                    : "a kind or a kept file before the files' section";
    if (tag == kKindTag) {
        const std::string_view kind = in.Bytes(kMostKindBytes + 8);
        const FileCount c = in.Count();
        if (!in.Done() || kind.empty()) return "a kind in the files' section is corrupt";
        files->SetKind(kind, c);
        return {};
    }
    if (tag == kRescannedTag) {
        // The emptiness test must come first, as back() on an empty view is undefined.
        if (bytes.empty() || bytes.back() != platform::kSeparator ||
            bytes.find('\0') != std::string_view::npos)
            return "a rescanned directory in the files' section is corrupt";
        files->AddRescannedDir(bytes);
        return {};
    }
    KeptFile f;
    f.size = in.Signed();
    f.other = in.Signed();
    f.mtime = in.Signed();
    f.path = std::string(in.Bytes(kMaxPath));
    // The modification time may be negative, a time before 1970; sizes may not.
    if (!in.Done() || f.path.empty() || f.size < 0 || f.other < 0)
        return "a kept file in the files' section is corrupt";
    // Tested before Keep, so a count of 2 refuses the third file and a count of 0 the first.
    if (files->largest().size() >= files->largest().keep())
        return "more kept files than the files' section keeps";
    files->Keep(f);
    return {};
}

}  // namespace talvek::store
