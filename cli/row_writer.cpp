#include "cli/row_writer.h"

#include "platform/platform.h"

namespace talvek::cli {

namespace {

// Rows flow while the list is made, in pieces of this size.
constexpr size_t kPiece = size_t{64} << 10;

}  // namespace

void RowWriter::Add(std::string_view row) {
    (held_ += row) += '\n';
    if (held_.size() >= kPiece) Flush();
}

void RowWriter::Flush() {
    if (failure_ == 0) failure_ = platform::WriteOutUntilInterrupt(held_);
    held_.clear();
}

std::string WriteErrorLine(std::string_view output, int code) {
    return "talvek-cli: write error on " + std::string(output) + ": " + platform::ErrorText(code) +
           "\n";
}

}  // namespace talvek::cli
