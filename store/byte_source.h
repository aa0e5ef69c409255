// A file or standard input read as plain bytes, whatever compression it came in.
//
// The first bytes decide: the zstd frame magic, the gzip magic, or else the bytes as they are.
// Memory stays bounded: one input buffer and one output buffer, whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace talvek::store {

class ByteSource {
  public:
    // "-" is standard input. On failure error() says why and every read gives nothing.
    explicit ByteSource(const std::string& path);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // The next decoded bytes, at least one, or empty at the end or after an error. The view
    // stays valid until the next call.
    std::string_view Next();
    // The decoded bytes up to `n` ahead without consuming them (fewer at the end).
    std::string_view Peek(size_t n);
    // Consumes up to n bytes already peeked.
    void Skip(size_t n);
    // Takes exactly n bytes (fewer only at the end or after an error).
    std::string Take(size_t n);
    // Bytes consumed so far.
    uint64_t Offset() const { return offset_; }

    // Empty while all is well; a decoding or read failure, or a stream cut short, otherwise.
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

  private:
    struct Decoder;
    bool Fill();

    std::string path_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::unique_ptr<Decoder> decoder_;
    std::string out_;  // decoded bytes not yet consumed start at pos_
    size_t pos_ = 0;
    uint64_t offset_ = 0;
    bool end_ = false;
    std::string error_;
};

}  // namespace talvek::store
