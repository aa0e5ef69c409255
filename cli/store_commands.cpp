#include "cli/store_commands.h"

#include "cli/cluster_commands.h"
#include "cli/directory.h"
#include "cli/file_listings.h"
#include "cli/option_boxes.h"
#include "cli/row_writer.h"

#include "platform/output.h"
#include "platform/platform.h"
#include "results/refresh.h"
#include "results/tally_rows.h"
#include "store/diff.h"
#include "store/ncdu_export.h"
#include "store/open_scan.h"

#include <thread>

namespace talvek::cli {

int Fail(const std::string& file, const std::string& why) {
    platform::WriteErr("talvek-cli: " + file + ": " + why + "\n");
    return 2;
}

std::string OutputName(const std::string& file) { return file == "-" ? "standard output" : file; }

int CompleteOutput(const std::string& file, platform::Output* out, const std::string& error) {
    if (!out) return 0;
    int code = out->Failure();
    if (code == 0 && error.empty()) code = out->Commit();
    if (code != 0 && code != platform::kInterrupted) {
        platform::WriteErr(WriteErrorLine(OutputName(file), code));
        return 1;
    }
    return error.empty() ? 0 : Fail(file, error);
}

namespace {

// Rows of one refresh to standard output, protocol lines to standard error. After a failed
// write to standard output no further row is made, as after STOP.
class PrintHost final : public OptionBoxes, public Protocol::Listener {
  public:
    PrintHost(const Options& o, ScanState& state) : OptionBoxes(o), state_(state) {}
    bool SawError() const { return sawError_; }
    // Writes what is left; 0, or 1 after a message when standard output failed.
    int Finish() {
        rows_.Flush();
        if (rows_.Failure() == 0) return 0;
        platform::WriteErr(WriteErrorLine("standard output", rows_.Failure()));
        return 1;
    }

    void SetExitEnabled(bool) override {}
    void ClearRows() override { rows_.Clear(); }
    void AddRows(std::vector<std::string>& rows) override {
        for (const std::string& r : rows) rows_.Add(r);
        if (rows_.Failure() != 0) state_.StopRequested = true;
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
    ScanState& state_;
    RowWriter rows_;
    bool sawError_ = false;
};

}  // namespace

int RunOpen(const Options& o) {
    store::SaveHeader header;
    DirList dirs;
    std::optional<store::ListFormat> list;
    if (const std::string why = ListFormatOf(o, list); !why.empty())
        return Fail("--list-format", why);
    // The rows alone need no tally of an export's files (a deep chain of equal files makes
    // that tally cost more than the rest of the reading).
    const std::string error = store::OpenScan(o.open, header, dirs, list, o.Listing());
    if (!error.empty()) return Fail(o.open, error);
    ScanState state;
    // Once the file is read (a signal while reading ends the program as before): from here on
    // a signal ends the rows at a row's end.
    platform::StopOnInterrupt(&state.StopRequested);
    store::AdoptScan(state, header, std::move(dirs));
    if (o.Listing())
        if (const std::string why = ListingRefused(o, state.Files.get()); !why.empty())
            return Fail(o.open, why);
    const Options boxes = o.Listing() ? NoRowsShown(o) : o;
    PrintHost host(boxes, state);
    state.Log.SetListener(&host);
    for (const std::string& line : header.lines) state.Log.Add(line);
    const platform::TimePoint sorted = header.sorted;
    state.Now = [sorted] { return sorted; };
    RefreshList(state, host);
    if (o.Listing() && !state.StopRequested) {
        std::vector<std::string> lines = SplitLines(ListingText(o, *state.Files));
        host.AddRows(lines);
        // As the window says it: a rescan left the kinds and ages of the walk.
        if ((o.kinds || o.ages) && !state.Files->KindsAndAgesCurrent())
            platform::WriteErr("talvek-cli: " + o.open + ": " + RescannedSaveNote() + "\n");
    }
    state.Log.SetListener(nullptr);
    const int written = host.Finish();
    if (const int sig = platform::InterruptSignal(); sig != 0) return 128 + sig;
    return host.SawError() ? 1 : written;
}

int RunDiff(const Options& o) {
    store::SaveHeader oldHeader, newHeader;
    DirList oldDirs, newDirs;
    std::optional<store::ListFormat> list;
    if (const std::string why = ListFormatOf(o, list); !why.empty())
        return Fail("--list-format", why);
    std::string error = store::OpenScan(o.diffOld, oldHeader, oldDirs, list, o.Listing());
    if (!error.empty()) return Fail(o.diffOld, error);
    error = store::OpenScan(o.diffNew, newHeader, newDirs, list, o.Listing());
    if (!error.empty()) return Fail(o.diffNew, error);
    if (o.Listing()) {
        if (std::string why = ListingRefused(o, oldHeader.files.get()); !why.empty())
            return Fail(o.diffOld, why);
        if (std::string why = ListingRefused(o, newHeader.files.get()); !why.empty())
            return Fail(o.diffNew, why);
        RowWriter rows;
        for (const std::string& line :
             SplitLines(GrowthText(o, *oldHeader.files, *newHeader.files)))
            rows.Add(line);
        rows.Flush();
        if (rows.Failure() != 0)
            platform::WriteErr(WriteErrorLine("standard output", rows.Failure()));
        if (const int sig = platform::InterruptSignal(); sig != 0) return 128 + sig;
        return rows.Failure() != 0 ? 1 : 0;
    }
    const store::DiffResult d = store::DiffScans(oldHeader, oldDirs, newHeader, newDirs, o.all);
    if (!d.error.empty()) return Fail(o.diffOld, d.error);
    std::atomic<bool> stop{false};
    platform::StopOnInterrupt(&stop);
    RowWriter rows;
    for (size_t i = 0; i < d.rows.size(); ++i) rows.Add(d.rows.Text(i));
    rows.Flush();
    std::string protocol;
    for (const std::string& line : d.protocol) (protocol += line) += '\n';
    if (rows.Failure() != 0) protocol += WriteErrorLine("standard output", rows.Failure());
    platform::WriteErr(protocol);
    if (const int sig = platform::InterruptSignal(); sig != 0) return 128 + sig;
    return rows.Failure() != 0 ? 1 : 0;
}

struct ScanWriters::Impl {
    Impl(ScanState& s, const Options& o, unsigned t) : state(s), options(o), threads(t) {}
    ScanState& state;
    const Options& options;
    unsigned threads;
    platform::TimePoint lastNow{};
    std::unique_ptr<platform::Output> save;
    // The export walks the tree on its own thread while the scan runs.
    std::unique_ptr<platform::Output> exportFile;
    std::string exportError;
    std::thread exporter;
};

ScanWriters::ScanWriters(ScanState& state, const Options& o, unsigned threads)
    : impl_(std::make_unique<Impl>(state, o, threads)) {
    Impl* impl = impl_.get();
    // The refresh's end line takes the last time asked for; the save keeps it for its opening.
    if (!o.save.empty())
        state.Now = [impl] { return impl->lastNow = std::chrono::system_clock::now(); };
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

int ScanWriters::Open() {
    Impl* impl = impl_.get();
    const Options& o = impl->options;
    // Two outputs into one file: one of them would be lost.
    if (!o.save.empty() && !o.exportNcdu.empty() && platform::SameOutput(o.save, o.exportNcdu))
        return Fail(o.exportNcdu, "the same file as --save " + o.save + ": one would be lost");
    for (const std::string* file : {&o.save, &o.exportNcdu})
        if (!file->empty() && RowsShown() && platform::SameOutput(*file, "-"))
            return Fail(*file, "standard output, where the rows go (\"-\" writes it instead)");
    int error = 0;
    if (!o.save.empty() && !(impl->save = platform::OpenOutput(o.save, error)))
        return Fail(o.save, "cannot be written: " + platform::ErrorText(error));
    // The scan itself refuses a root without a drive; the export then has nothing to walk.
    const std::string root = ScanDirectory(o.directory);
    if (o.exportNcdu.empty() || !platform::HasDrive(root)) return 0;
    if (!(impl->exportFile = platform::OpenOutput(o.exportNcdu, error)))
        return Fail(o.exportNcdu, "cannot be written: " + platform::ErrorText(error));
    ScanState& state = impl->state;
    impl->exporter = std::thread([impl, &state, root] {
        impl->exportError = store::WriteNcduExport(root, *impl->exportFile, impl->options.walk,
                                                   &state.StopRequested);
    });
    return 0;
}

int ScanWriters::Finish() {
    Impl* impl = impl_.get();
    const Options& o = impl->options;
    if (impl->exporter.joinable()) impl->exporter.join();
    // After a stop signal nothing is committed: the caller exits by the signal, and the
    // temporary files go with the outputs.
    if (platform::InterruptSignal() != 0) return 0;
    const int exported = CompleteOutput(o.exportNcdu, impl->exportFile.get(), impl->exportError);
    if (!impl->save) return exported;
    const store::SaveHeader h = store::HeaderOfRun(impl->state, impl->lastNow, impl->threads);
    const std::string error = store::WriteSave(h, impl->state.Dirs, *impl->save);
    if (platform::InterruptSignal() != 0) return 0;
    return std::max(exported, CompleteOutput(o.save, impl->save.get(), error));
}

}  // namespace talvek::cli
