// talvek-cli's saved scans: --open and --diff run instead of a walk; --save and --export-ncdu
// ride along with one.
#pragma once

#include "cli/options.h"
#include "platform/output.h"
#include "scan/scan_state.h"

#include <memory>
#include <string>

namespace talvek::cli {

// Exit status of --open or --diff: 0, 1 when the protocol holds an error line, 2 for a file
// that cannot be read as a whole.
int RunOpen(const Options& o);
int RunDiff(const Options& o);

// A usage of FILE that failed: "talvek-cli: FILE: WHY" on standard error; returns 2.
int Fail(const std::string& file, const std::string& why);

// The end of an output file that `error` (empty when none) says was or was not written whole:
// committed when it was. 0; 1 after a message when a write failed (as for the rows); 2 after a
// message for another failure.
int CompleteOutput(const std::string& file, platform::Output* out, const std::string& error);

// Set up before the scan run, finished after it: --save and --export-ncdu.
class ScanWriters {
  public:
    ScanWriters(ScanState& state, const Options& o, unsigned threads);
    ~ScanWriters();
    // The rows go to standard output (not when the save or the export does).
    bool RowsShown() const;
    // Before the scan: refuses two outputs into one file and opens the outputs (each file is
    // written beside itself and replaced whole by Finish; the export starts walking). 0, or 2
    // after a message.
    int Open();
    // Writes the files of a completed run and puts them in place; after a stop signal none
    // (0; the caller exits by the signal). 0; 1 after a message when a write failed, as for the
    // rows; 2 after a message when a file could not be made for another reason.
    int Finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvek::cli
