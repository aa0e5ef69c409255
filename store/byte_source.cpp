/*
 * Turns a file or standard input into decoded bytes held in one buffer, out_, which the readers
 * consume by moving pos_. The constructor reads the first raw chunk and picks the decoding from
 * its magic bytes; the same chunk is then decoded like the later ones. Next, Peek and Take call
 * Fill when they need more, and Fill alternates Read and Decode until out_ grows, the data ends or
 * an error is recorded. Once error_ or end_ is set nothing more is decoded, but bytes already in
 * out_ can still be read.
 */
#include "store/byte_source.h"

#include <zlib.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>

namespace talvek::store {

namespace {

constexpr size_t kChunk = 128 * 1024;
constexpr unsigned char kZstdMagic[] = {0x28, 0xB5, 0x2F, 0xFD};
constexpr unsigned char kGzipMagic[] = {0x1F, 0x8B};

}  // namespace

// Raw chunks of the file, decoded by one of three ways.
struct ByteSource::Decoder {
    enum class Kind { Plain, Zstd, Gzip };
    Kind kind = Kind::Plain;
    std::string in;  // raw bytes not yet decoded start at inPos
    size_t inPos = 0;
    bool inEnd = false;
    ZSTD_DStream* zstd = nullptr;
    size_t zstdPending = 0;  // non-zero: a frame is not complete yet
    z_stream gzip{};
    bool gzipOpen = false;
    bool gzipMemberDone = false;

    // gzipOpen is true only after inflateInit2 succeeded, so inflateEnd is not called on a stream
    // that was never set up.
    ~Decoder() {
        if (zstd) ZSTD_freeDStream(zstd);
        if (gzipOpen) inflateEnd(&gzip);
    }

    // The next raw chunk in place of the one decoded; false on a read error.
    bool Read(std::FILE* file) {
        in.resize(kChunk);
        // Trims the chunk to what arrived: a 300 KiB file comes as 128, 128 and 44 KiB.
        in.resize(std::fread(in.data(), 1, kChunk, file));
        inPos = 0;
        if (std::ferror(file)) return false;
        // fread returns less than asked only at the end or on an error, and an error has just been
        // ruled out. A file of exactly 128 KiB needs a second, empty read before inEnd is set.
        inEnd = in.size() < kChunk;
        return true;
    }
    bool InputDone() const { return inEnd && inPos == in.size(); }
    // At the input's end: a zstd frame or a gzip member is still open.
    bool Cut() const {
        return (kind == Kind::Zstd && zstdPending != 0) || (kind == Kind::Gzip && !gzipMemberDone);
    }

    // Decodes what it can of the raw bytes left onto `out`; a decoding error as a message.
    // `idle` is set when nothing is left to decode or flush from this chunk (zstd).
    std::string Decode(std::string& out, bool& idle) {
        if (kind == Kind::Zstd) return DecodeZstd(out, idle);
        if (kind == Kind::Gzip) return DecodeGzip(out);
        out.append(in, inPos);
        inPos = in.size();
        return {};
    }

    std::string DecodeZstd(std::string& out, bool& idle) {
        const size_t before = out.size();
        const size_t avail = in.size() - inPos;
        // With no input left, only a frame still flushing has more to give.
        if (avail == 0 && zstdPending == 0) {
            idle = true;
            return {};
        }
        out.resize(before + kChunk);
        ZSTD_inBuffer zin{in.data() + inPos, avail, 0};
        ZSTD_outBuffer zout{out.data() + before, kChunk, 0};
        const size_t r = ZSTD_decompressStream(zstd, &zout, &zin);
        out.resize(before + zout.pos);
        inPos += zin.pos;
        if (ZSTD_isError(r)) return std::string("zstd: ") + ZSTD_getErrorName(r);
        // Zero means a frame is complete and fully flushed. A call that moved no bytes tells
        // nothing new about the frame, so the earlier value stays for Cut.
        if (zin.pos > 0 || zout.pos > 0) zstdPending = r;
        return {};
    }

    std::string DecodeGzip(std::string& out) {
        const size_t before = out.size();
        const size_t avail = in.size() - inPos;
        if (gzipMemberDone && avail > 0) {  // another gzip member follows
            inflateReset(&gzip);
            gzipMemberDone = false;
        }
        out.resize(before + kChunk);
        gzip.next_in = reinterpret_cast<Bytef*>(in.data() + inPos);
        gzip.avail_in = static_cast<uInt>(avail);
        gzip.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        gzip.avail_out = static_cast<uInt>(kChunk);
        // With no input and an open member, inflate is skipped and the result means "needs more";
        // Fill then reads on or, at the end, reports the cut. After a finished member, inflate on
        // empty input just repeats Z_STREAM_END.
        const int r = avail == 0 && !gzipMemberDone ? Z_BUF_ERROR : inflate(&gzip, Z_NO_FLUSH);
        out.resize(before + kChunk - gzip.avail_out);
        inPos += avail - gzip.avail_in;
        if (r == Z_STREAM_END) {
            gzipMemberDone = true;
        } else if (r != Z_OK && !(r == Z_BUF_ERROR && avail == 0)) {
            return std::string("gzip: ") + (gzip.msg ? gzip.msg : "corrupt data");
        }
        return {};
    }
};

ByteSource::ByteSource(const std::string& path)
    : path_(path), decoder_(std::make_unique<Decoder>()) {
    if (path == "-") {
        file_ = stdin;
    } else {
        file_ = std::fopen(path.c_str(), "rb");
        ownsFile_ = file_ != nullptr;
        // With error_ set and out_ empty, later reads return nothing and never touch the null
        // file_.
        if (!file_) {
            error_ = std::strerror(errno);
            return;
        }
    }
    Decoder& d = *decoder_;
    if (!d.Read(file_)) error_ = "read error";
    auto startsWith = [&d](const unsigned char* magic, size_t n) {
        return d.in.size() >= n && std::memcmp(d.in.data(), magic, n) == 0;
    };
    if (startsWith(kZstdMagic, sizeof kZstdMagic)) {
        d.kind = Decoder::Kind::Zstd;
        d.zstd = ZSTD_createDStream();
        ZSTD_initDStream(d.zstd);
    } else if (startsWith(kGzipMagic, sizeof kGzipMagic)) {
        d.kind = Decoder::Kind::Gzip;
        // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer
        // instead of its own format.
        d.gzipOpen = inflateInit2(&d.gzip, 15 + 16) == Z_OK;
        if (!d.gzipOpen) error_ = "cannot start the gzip decoder";
    }
}

ByteSource::~ByteSource() {
    if (ownsFile_) std::fclose(file_);
}

// The result says whether unread bytes are held, not whether new ones came: with 10 bytes left
// over and the data at its end, it is still true.
bool ByteSource::Fill() {
    Decoder& d = *decoder_;
    if (pos_ > 0) {
        // Moves the unread bytes to the front, which invalidates views handed out earlier.
        out_.erase(0, pos_);
        pos_ = 0;
    }
    const size_t start = out_.size();
    while (error_.empty() && !end_) {
        if (d.inPos == d.in.size() && !d.inEnd && !d.Read(file_)) {
            error_ = "read error";
            break;
        }
        const size_t before = out_.size();
        bool idle = false;
        error_ = d.Decode(out_, idle);
        // Bytes decoded ahead of the error stay in out_ and are still delivered.
        if (!error_.empty()) break;
        if (idle) {
            end_ = d.inEnd;
            continue;
        }
        // Used-up input is not yet the end, since the decoder may hold more output. Only a pass
        // that has no input left and adds nothing ends the data.
        if (d.InputDone() && out_.size() == before) {
            if (d.Cut()) error_ = "the compressed data ends too early";
            end_ = true;
        }
        if (out_.size() > start) return true;
    }
    return out_.size() > pos_;
}

std::string_view ByteSource::Next() {
    if (pos_ == out_.size() && !Fill()) return {};
    std::string_view v(out_.data() + pos_, out_.size() - pos_);
    offset_ += v.size();
    pos_ = out_.size();
    return v;
}

std::string_view ByteSource::Peek(size_t n) {
    // Peek(4096) on a 100-byte file fills once for the 100 bytes, fills again to find the end, and
    // returns 100.
    while (out_.size() - pos_ < n && error_.empty() && !end_) {
        const size_t have = out_.size() - pos_;
        if (!Fill() || out_.size() - pos_ == have) break;
    }
    return std::string_view(out_.data() + pos_, std::min(n, out_.size() - pos_));
}

void ByteSource::Skip(size_t n) {
    // Never fills: skipping 50 bytes with 20 held moves by 20.
    n = std::min(n, out_.size() - pos_);
    pos_ += n;
    offset_ += n;
}

std::string ByteSource::Take(size_t n) {
    std::string s;
    while (s.size() < n) {
        if (pos_ == out_.size() && !Fill()) break;
        // Take(10) with 4 bytes held copies those 4, fills, then copies 6 of the new ones and
        // leaves the rest.
        const size_t k = std::min(n - s.size(), out_.size() - pos_);
        s.append(out_, pos_, k);
        pos_ += k;
        offset_ += k;
    }
    return s;
}

}  // namespace talvek::store
