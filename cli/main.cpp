// talvek-cli: the scan run and one list refresh, as START does, with rows on standard output and
// the protocol on standard error.

#include "cli/browse_command.h"
#include "cli/cluster_commands.h"
#include "cli/directory.h"
#include "cli/file_listings.h"
#include "cli/option_boxes.h"
#include "cli/options.h"
#include "cli/row_writer.h"
#include "cli/store_commands.h"
#include "cli/trash_command.h"
#include "platform/platform.h"
#include "results/refresh.h"
#include "scan/scan_run.h"
#include "scan/walk.h"

#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#ifndef TALVEK_VERSION
#define TALVEK_VERSION "0"
#endif

namespace talvek::cli {

namespace {

// The first failed write on each stream. The status ticker writes from its own thread.
struct WriteFailures {
    std::atomic<int> out{0};
    std::atomic<int> err{0};

    static void Note(std::atomic<int>& first, int code) {
        int none = 0;
        if (code != 0) first.compare_exchange_strong(none, code);
    }
    bool Any() const { return out != 0 || err != 0; }
    // One line on standard error, which may still work when standard output does not.
    void Report() const {
        const int code = out != 0 ? out.load() : err.load();
        if (code == 0) return;
        platform::WriteErr(WriteErrorLine(out != 0 ? "standard output" : "standard error", code));
    }
};

// Shows the status text on a terminal once a second, on its own thread, until stopped.
class StatusTicker {
  public:
    StatusTicker(const StatusText& status, WriteFailures& failures)
        : status_(status), failures_(failures) {
        thread_ = std::thread([this] { Run(); });
    }
    ~StatusTicker() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
        Clear();
    }
    // Protocol lines go between ticks, over a cleared status line.
    void Write(std::string_view line) {
        std::lock_guard lock(mutex_);
        Err(std::string(shown_ ? "\r\033[K" : "") + std::string(line) + "\n");
        shown_ = false;
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
            Err("\r\033[K" + status_.Get().substr(0, 200));
            shown_ = true;
        }
    }
    void Clear() {
        if (shown_) Err("\r\033[K");
    }
    void Err(std::string_view bytes) { failures_.Note(failures_.err, platform::WriteErr(bytes)); }
    const StatusText& status_;
    WriteFailures& failures_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool shown_ = false;
    std::thread thread_;
};

class CliHost final : public RunHost, public OptionBoxes, public Protocol::Listener {
  public:
    CliHost(ScanState& state, const Options& o, bool rowsShown)
        : OptionBoxes(o), state_(state), options_(o), rowsShown_(rowsShown) {}

    void StartTicker() { ticker_.emplace(state_.Status, failures_); }
    void StopTicker() { ticker_.reset(); }
    bool SawError() const { return sawError_; }
    const WriteFailures& Failures() const { return failures_; }
    // After an interrupt no further row byte goes out; after a failed write no further row is
    // made, as after STOP.
    void Flush() {
        if (rowsShown_) rows_.Flush();
        rows_.Clear();
        NoteRowFailure();
    }

    // RunHost
    std::string DirectoryText() override { return ScanDirectory(options_.directory); }
    void SetDirectoryEnabled(bool) override {}
    void SetExitEnabled(bool) override {}
    void ShowNoDrive() override { LineAdded("ERROR: No Drive"); }
    void ClearRows() override { rows_.Clear(); }
    // The scan clears StopRequested when it starts; a signal that came before still stops it.
    void Yield() override {
        if (platform::InterruptSignal() != 0) state_.StopRequested = true;
    }
    void Refresh() override { RefreshList(state_, *this); }

    // RefreshHost (the boxes are OptionBoxes)
    // Lines of a listing, written as rows are.
    void Add(std::string_view lines) {
        if (!rowsShown_) return;
        for (size_t end; (end = lines.find('\n')) != std::string_view::npos;) {
            rows_.Add(lines.substr(0, end));
            lines.remove_prefix(end + 1);
        }
        NoteRowFailure();
    }
    void AddRows(std::vector<std::string>& rows) override {
        if (!rowsShown_) return;
        for (const std::string& r : rows) rows_.Add(r);
        NoteRowFailure();
    }

    // Protocol::Listener
    void LineAdded(const std::string& line) override {
        if (line.starts_with("Error: ")) sawError_ = true;
        if (ticker_) {
            ticker_->Write(line);
        } else {
            WriteFailures::Note(failures_.err, platform::WriteErr(line + "\n"));
        }
    }
    void Cleared() override {}

  private:
    void NoteRowFailure() {
        WriteFailures::Note(failures_.out, rows_.Failure());
        if (rows_.Failure() != 0) state_.StopRequested = true;
    }

    ScanState& state_;
    const Options& options_;
    std::optional<StatusTicker> ticker_;
    RowWriter rows_;
    bool rowsShown_;
    WriteFailures failures_;
    bool sawError_ = false;
};

int Run(const Options& o) {
    ScanState state;
    RunOptions run;
    run.threads = o.threads == 0 ? DefaultWalkThreads() : o.threads;
    run.walk = o.walk;
    // Before any output file exists, so that a signal never leaves a temporary file behind.
    platform::StopOnInterrupt(&state.StopRequested);
    if (o.Listing() || !o.save.empty()) state.Files = std::make_unique<FileTally>();
    ScanWriters writers(state, o, run.threads);
    if (const int refused = writers.Open(); refused != 0) return refused;
    const Options boxes = o.Listing() ? NoRowsShown(o) : o;
    CliHost host(state, boxes, writers.RowsShown());
    state.Log.SetListener(&host);
    if (platform::StderrIsTerminal()) host.StartTicker();
    const RunOutcome outcome = ScanRun(state, host, run);
    host.StopTicker();
    if (outcome == RunOutcome::NoDrive) return 2;
    if (o.Listing() && !state.StopRequested) host.Add(ListingText(o, *state.Files));
    host.Flush();
    host.Failures().Report();
    if (const int sig = platform::InterruptSignal(); sig != 0) return 128 + sig;
    const int written = writers.Finish();
    if (const int sig = platform::InterruptSignal(); sig != 0) return 128 + sig;
    if (written != 0) return written;
    return host.SawError() || host.Failures().Any() ? 1 : 0;
}

// --help and --version: a failed write is an error, as for rows.
int WriteText(std::string_view text) {
    WriteFailures failures;
    WriteFailures::Note(failures.out, platform::WriteOut(text));
    failures.Report();
    return failures.Any() ? 1 : 0;
}

}  // namespace

}  // namespace talvek::cli

int main(int argc, char** argv) {
    using namespace talvek;
    platform::InitLocale();
    // Big blocks go back to the system once freed: the C library would keep the long listings a
    // walk's readers free in each worker's heap, touched, to the walk's end (a peak of memory).
    platform::ReturnFreedHeap();
    const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
    if (!args.empty() && args.front() == "--trash")
        return cli::RunTrash(std::vector<std::string>(args.begin() + 1, args.end()));
    const cli::Parsed p = cli::ParseOptions(args);
    if (!p.error.empty()) {
        platform::WriteErr("talvek-cli: " + p.error + "\n" + cli::Usage());
        return 2;
    }
    if (p.options.help) return cli::WriteText(cli::Usage());
    if (p.options.version) return cli::WriteText("talvek-cli " TALVEK_VERSION "\n");
    if (p.options.cluster.split != 0) return cli::RunSplit(p.options);
    if (!p.options.cluster.mergeOut.empty()) return cli::RunMerge(p.options);
    if (p.options.browse) return cli::RunBrowse(p.options);
    if (!p.options.open.empty()) return cli::RunOpen(p.options);
    if (!p.options.diffOld.empty()) return cli::RunDiff(p.options);
    return cli::Run(p.options);
}
