/*
 * Shows or compares saved scans, and writes a live scan to files. A save opened for display is
 * loaded into a ScanState and goes through the same RefreshList as a live scan, with PrintHost
 * taking the rows; a comparison works on two loaded scans without that state. ScanWriters must be
 * built before a run, since it hooks the clock and starts the export thread, and finished after
 * it, since the save is made from the state the run leaves.
 */
#include "cli/store_commands.h"

#include "cli/directory.h"
#include "cli/option_boxes.h"

#include "platform/platform.h"
#include "results/refresh.h"
#include "store/diff.h"
#include "store/ncdu_export.h"
#include "store/open_scan.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace talvek::cli {

namespace {

int Fail(const std::string& file, const std::string& why) {
    platform::WriteErr("talvek-cli: " + file + ": " + why + "\n");
    return 2;
}

// Rows of one refresh to standard output, protocol lines to standard error. After a failed
// write to standard output no further row is made, as after STOP.
class PrintHost final : public OptionBoxes, public Protocol::Listener {
  public:
    PrintHost(const Options& o, ScanState& state) : OptionBoxes(o), state_(state) {}
    bool SawError() const { return sawError_; }
    // Writes what is left; 0, or 1 after a message when standard output failed.
    int Finish() {
        Write();
        if (outError_ == 0) return 0;
        platform::WriteErr(
            "talvek-cli: write error on standard output: " + platform::ErrorText(outError_) + "\n");
        return 1;
    }

    void SetExitEnabled(bool) override {}
    void ClearRows() override { out_.clear(); }
    void AddRows(std::vector<std::string>& rows) override {
        for (const std::string& r : rows) (out_ += r) += '\n';
        // Rows gather until they pass 1 MiB, which keeps the writes few; Finish writes the rest.
        if (out_.size() > (1 << 20)) Write();
    }
    void Yield() override {}

    void LineAdded(const std::string& line) override {
        // The match is exact, capitals included. Lines replayed from a save count too, so a save
        // that holds an error line gives exit status 1.
        if (line.starts_with("Error: ")) sawError_ = true;
        platform::WriteErr(line + "\n");
    }
    void Cleared() override {}

  private:
    void Write() {
        // Only the first failure is kept. After it nothing more is written, but the buffer is
        // still emptied so that it cannot grow.
        if (outError_ == 0) outError_ = platform::WriteOut(out_);
        if (outError_ != 0) state_.StopRequested = true;
        out_.clear();
    }
    ScanState& state_;
    std::string out_;
    int outError_ = 0;
    bool sawError_ = false;
};

// Opens "-" or a file for writing; closes it unless it is standard output.
class OutFile {
  public:
    explicit OutFile(const std::string& path)
        : file_(path == "-" ? stdout : std::fopen(path.c_str(), "wb")), owned_(path != "-") {}
    ~OutFile() {
        if (owned_ && file_) std::fclose(file_);
    }
    std::FILE* get() const { return file_; }
    // Closes the file; false when what was written did not reach it.
    bool Close() {
        // Buffered bytes may fail to reach the file only now, so the result of fclose or fflush
        // decides. Clearing file_ below keeps the destructor from closing it a second time.
        const bool ok = file_ && (owned_ ? std::fclose(file_) == 0 : std::fflush(file_) == 0);
        file_ = nullptr;
        return ok;
    }

  private:
    std::FILE* file_;
    bool owned_;
};

}  // namespace

int RunOpen(const Options& o) {
    store::SaveHeader header;
    DirList dirs;
    const std::string error = store::OpenScan(o.open, header, dirs);
    if (!error.empty()) return Fail(o.open, error);
    ScanState state;
    store::AdoptScan(state, header, std::move(dirs));
    PrintHost host(o, state);
    // Attached before the saved lines are added, so that they are printed as well.
    state.Log.SetListener(&host);
    for (const std::string& line : header.lines) state.Log.Add(line);
    const platform::TimePoint sorted = header.sorted;
    // The refresh gets the saved sort time as its clock, not the present time.
    state.Now = [sorted] { return sorted; };
    RefreshList(state, host);
    // host is destroyed before state, so the log must not keep a pointer to it.
    state.Log.SetListener(nullptr);
    const int written = host.Finish();
    return host.SawError() ? 1 : written;
}

int RunDiff(const Options& o) {
    store::SaveHeader oldHeader, newHeader;
    DirList oldDirs, newDirs;
    // Both scans are loaded and compared before anything is written, so an unreadable file leaves
    // standard output empty.
    std::string error = store::OpenScan(o.diffOld, oldHeader, oldDirs);
    if (!error.empty()) return Fail(o.diffOld, error);
    error = store::OpenScan(o.diffNew, newHeader, newDirs);
    if (!error.empty()) return Fail(o.diffNew, error);
    const store::DiffResult d = store::DiffScans(oldHeader, oldDirs, newHeader, newDirs, o.all);
    if (!d.error.empty()) return Fail(o.diffOld, d.error);
    std::string out;
    for (const std::string& row : d.rows) (out += row) += '\n';
    const int failed = platform::WriteOut(out);
    std::string protocol;
    for (const std::string& line : d.protocol) (protocol += line) += '\n';
    if (failed != 0)
        protocol +=
            "talvek-cli: write error on standard output: " + platform::ErrorText(failed) + "\n";
    platform::WriteErr(protocol);
    return failed != 0 ? 1 : 0;
}

struct ScanWriters::Impl {
    Impl(ScanState& s, const Options& o, unsigned t) : state(s), options(o), threads(t) {}
    ScanState& state;
    const Options& options;
    unsigned threads;
    platform::TimePoint lastNow{};
    // The export walks the tree on its own thread while the scan runs.
    std::unique_ptr<OutFile> exportFile;
    // The export thread sets this while it runs; read it only after the join.
    std::string exportError;
    std::thread exporter;
};

ScanWriters::ScanWriters(ScanState& state, const Options& o, unsigned threads)
    : impl_(std::make_unique<Impl>(state, o, threads)) {
    // The lambdas below keep this raw pointer. Impl stays at one heap address, but state.Now must
    // not be called once this object is gone.
    Impl* impl = impl_.get();
    // The refresh's end line takes the last time asked for; the save keeps it for its opening.
    if (!o.save.empty())
        state.Now = [impl] { return impl->lastNow = std::chrono::system_clock::now(); };
    // The scan itself refuses a root without a drive; the export then has nothing to walk.
    const std::string root = ScanDirectory(o.directory);
    if (!o.exportNcdu.empty() && platform::HasDrive(root)) {
        impl->exportFile = std::make_unique<OutFile>(o.exportNcdu);
        if (!impl->exportFile->get()) {
            // Kept for Finish to report, so the scan still runs and the message comes after it.
            impl->exportError = std::string("cannot be written: ") + std::strerror(errno);
            return;
        }
        impl->exporter = std::thread([impl, &state, root] {
            impl->exportError = store::WriteNcduExport(root, impl->exportFile->get(),
                                                       impl->options.walk, &state.StopRequested);
        });
    }
}

ScanWriters::~ScanWriters() {
    // Still joinable when Finish was not reached, as after an interrupt. Destroying a joinable
    // thread would end the process, and the flag is set before the join so that the export can
    // stop early.
    if (impl_->exporter.joinable()) {
        impl_->state.StopRequested = true;
        impl_->exporter.join();
    }
}

bool ScanWriters::RowsShown() const {
    return impl_->options.save != "-" && impl_->options.exportNcdu != "-";
}

int ScanWriters::Finish() {
    const Options& o = impl_->options;
    // The join comes first, because the thread may use the file and exportError until it ends.
    if (impl_->exporter.joinable()) impl_->exporter.join();
    if (!impl_->exportError.empty()) return Fail(o.exportNcdu, impl_->exportError);
    if (impl_->exportFile && !impl_->exportFile->Close()) return Fail(o.exportNcdu, "write error");
    if (!o.save.empty()) {
        // Opened only now, so an interrupted run, which does not get here, leaves an earlier save
        // as it was.
        OutFile out(o.save);
        if (!out.get())
            return Fail(o.save, std::string("cannot be written: ") + std::strerror(errno));
        const store::SaveHeader h =
            store::HeaderOfRun(impl_->state, impl_->lastNow, impl_->threads);
        const std::string error = store::WriteSave(h, impl_->state.Dirs, out.get());
        if (!error.empty()) return Fail(o.save, error);
        if (!out.Close()) return Fail(o.save, "write error");
    }
    return 0;
}

}  // namespace talvek::cli
