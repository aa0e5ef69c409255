/*
 * Reads a file or standard input in fixed chunks and hands out the decoded bytes. The constructor
 * loads the first chunk and picks the decoder from its magic bytes. Fill then decodes into out_,
 * from which Next, Peek, Skip and Take serve the caller by moving pos_. Once error_ or end_ is set
 * Fill decodes nothing more, though bytes already in out_ can still be read.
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
    // Zeroed so that zlib finds null allocator hooks and uses its own.
    z_stream gzip{};
    bool gzipOpen = false;
    // Tells a proper end from a cut file, and that further input starts a new member.
    bool gzipMemberDone = false;

    ~Decoder() {
        if (zstd) ZSTD_freeDStream(zstd);
        if (gzipOpen) inflateEnd(&gzip);
    }
};

ByteSource::ByteSource(const std::string& path)
    : path_(path), decoder_(std::make_unique<Decoder>()) {
    if (path == "-") {
        file_ = stdin;
    } else {
        file_ = std::fopen(path.c_str(), "rb");
        // Stays false for stdin, which the destructor must leave open.
        ownsFile_ = file_ != nullptr;
        if (!file_) {
            error_ = std::strerror(errno);
            return;
        }
    }
    Decoder& d = *decoder_;
    d.in.resize(kChunk);
    d.in.resize(std::fread(d.in.data(), 1, kChunk, file_));
    if (std::ferror(file_)) error_ = "read error";
    // fread falls short only at the end or on an error. A file of exactly 131072 bytes therefore
    // needs a second read, which returns 0, before the end is known.
    d.inEnd = d.in.size() < kChunk;
    auto startsWith = [&d](const unsigned char* magic, size_t n) {
        return d.in.size() >= n && std::memcmp(d.in.data(), magic, n) == 0;
    };
    if (startsWith(kZstdMagic, sizeof kZstdMagic)) {
        d.kind = Decoder::Kind::Zstd;
        d.zstd = ZSTD_createDStream();
        ZSTD_initDStream(d.zstd);
    } else if (startsWith(kGzipMagic, sizeof kGzipMagic)) {
        d.kind = Decoder::Kind::Gzip;
        // 15 is zlib's largest window; the added 16 makes it expect a gzip header and trailer.
        d.gzipOpen = inflateInit2(&d.gzip, 15 + 16) == Z_OK;
        if (!d.gzipOpen) error_ = "cannot start the gzip decoder";
    }
}

ByteSource::~ByteSource() {
    if (ownsFile_) std::fclose(file_);
}

// Drops the consumed bytes, which invalidates views handed out before, then decodes until at least
// one byte has been added.
bool ByteSource::Fill() {
    Decoder& d = *decoder_;
    if (pos_ > 0) {
        out_.erase(0, pos_);
        pos_ = 0;
    }
    const size_t start = out_.size();
    while (error_.empty() && !end_) {
        if (d.inPos == d.in.size() && !d.inEnd) {
            d.in.resize(kChunk);
            d.in.resize(std::fread(d.in.data(), 1, kChunk, file_));
            d.inPos = 0;
            if (std::ferror(file_)) {
                error_ = "read error";
                break;
            }
            d.inEnd = d.in.size() < kChunk;
        }
        const size_t before = out_.size();
        const char* src = d.in.data() + d.inPos;
        const size_t avail = d.in.size() - d.inPos;
        if (d.kind == Decoder::Kind::Plain) {
            out_.append(src, avail);
            d.inPos = d.in.size();
        } else if (d.kind == Decoder::Kind::Zstd) {
            // With no input left, only a frame still flushing has more to give.
            if (avail == 0 && d.zstdPending == 0) {
                // The refill above leaves no input only at the end of the file, and no frame is
                // open, so this is a proper end.
                end_ = d.inEnd;
                continue;
            }
            out_.resize(before + kChunk);
            ZSTD_inBuffer zin{src, avail, 0};
            ZSTD_outBuffer zout{out_.data() + before, kChunk, 0};
            const size_t r = ZSTD_decompressStream(d.zstd, &zout, &zin);
            out_.resize(before + zout.pos);
            // zstd may stop before avail, at a full output buffer or the end of a frame. The rest
            // is decoded in the next round, so frames in a row read as one stream.
            d.inPos += zin.pos;
            if (ZSTD_isError(r)) {
                error_ = std::string("zstd: ") + ZSTD_getErrorName(r);
                break;
            }
            // r is 0 once a frame is decoded and flushed. A call that moved nothing must not
            // change what is known about the frame.
            if (zin.pos > 0 || zout.pos > 0) d.zstdPending = r;
        } else {
            if (d.gzipMemberDone && avail > 0) {  // another gzip member follows
                inflateReset(&d.gzip);
                d.gzipMemberDone = false;
            }
            out_.resize(before + kChunk);
            d.gzip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src));
            d.gzip.avail_in = static_cast<uInt>(avail);
            d.gzip.next_out = reinterpret_cast<Bytef*>(out_.data() + before);
            d.gzip.avail_out = static_cast<uInt>(kChunk);
            const int r =
                avail == 0 && !d.gzipMemberDone ? Z_BUF_ERROR : inflate(&d.gzip, Z_NO_FLUSH);
            out_.resize(before + kChunk - d.gzip.avail_out);
            d.inPos += avail - d.gzip.avail_in;
            if (r == Z_STREAM_END) {
                d.gzipMemberDone = true;
            } else if (r != Z_OK && !(r == Z_BUF_ERROR && avail == 0)) {
                error_ = std::string("gzip: ") + (d.gzip.msg ? d.gzip.msg : "corrupt data");
                break;
            }
        }
        const bool inputDone = d.inEnd && d.inPos == d.in.size();
        // The end counts only in a round that adds nothing, since a decoder may still hold output
        // after taking the last input.
        if (inputDone && out_.size() == before) {
            const bool cut = (d.kind == Decoder::Kind::Zstd && d.zstdPending != 0) ||
                             (d.kind == Decoder::Kind::Gzip && !d.gzipMemberDone);
            if (cut) error_ = "the compressed data ends too early";
            end_ = true;
        }
        if (out_.size() > start) return true;
    }
    // Can be true with nothing added, when unread bytes were left from before.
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
    while (out_.size() - pos_ < n && error_.empty() && !end_) {
        // A length, not a position, because Fill moves pos_ back to 0. If it does not grow, there
        // is nothing more to come.
        const size_t have = out_.size() - pos_;
        if (!Fill() || out_.size() - pos_ == have) break;
    }
    return std::string_view(out_.data() + pos_, std::min(n, out_.size() - pos_));
}

void ByteSource::Skip(size_t n) {
    // Never reads ahead: an n beyond the buffered bytes is cut to them.
    n = std::min(n, out_.size() - pos_);
    pos_ += n;
    offset_ += n;
}

std::string ByteSource::Take(size_t n) {
    std::string s;
    while (s.size() < n) {
        if (pos_ == out_.size() && !Fill()) break;
        // With 4 bytes buffered, Take(10) copies those 4, fills again and copies up to 6 more.
        const size_t k = std::min(n - s.size(), out_.size() - pos_);
        s.append(out_, pos_, k);
        pos_ += k;
        offset_ += k;
    }
    return s;
}

}  // namespace talvek::store
