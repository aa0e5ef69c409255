// Rows to standard output, for every listing talvek-cli prints.
//
// Rows are collected and written in pieces of about 64 KiB; every system write ends at the end
// of a row, and none begins once a stop signal came (the rest is dropped), so output that a
// signal cuts short holds whole rows only. The first failed write is kept and no row is written
// after it.
#pragma once

#include <string>
#include <string_view>

namespace talvek::cli {

class RowWriter {
  public:
    // One row, without its line end; written once the rows held reach a piece.
    void Add(std::string_view row);
    // Writes the rows held.
    void Flush();
    // Drops the rows held.
    void Clear() { held_.clear(); }
    // The first failed write's error code, 0 while none failed.
    int Failure() const { return failure_; }

  private:
    std::string held_;
    int failure_ = 0;
};

// The line on standard error for a failed write to `output` ("standard output", a file name):
// "talvek-cli: write error on OUTPUT: TEXT", the same for rows, protocol, saves and exports.
std::string WriteErrorLine(std::string_view output, int code);

}  // namespace talvek::cli
