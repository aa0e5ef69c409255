// talvek-cli: the scan run and one list refresh, as START does, with rows on standard output and
// the protocol on standard error.

#include "cli/options.h"
#include "cli/store_commands.h"
#include "platform/platform.h"
#include "results/refresh.h"
#include "scan/scan_run.h"
#include "scan/walk.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef TALVEK_VERSION
#define TALVEK_VERSION "0"
#endif

namespace talvek::cli {

namespace {

// Shows the status text on a terminal once a second, on its own thread, until stopped.
class StatusTicker {
  public:
    explicit StatusTicker(const StatusText& status) : status_(status) {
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
        platform::WriteErr(std::string(shown_ ? "\r\033[K" : "") + std::string(line) + "\n");
        shown_ = false;
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
            platform::WriteErr("\r\033[K" + status_.Get().substr(0, 200));
            shown_ = true;
        }
    }
    void Clear() {
        if (shown_) platform::WriteErr("\r\033[K");
    }
    const StatusText& status_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool shown_ = false;
    std::thread thread_;
};

class CliHost final : public RunHost, public RefreshHost, public Protocol::Listener {
  public:
    CliHost(ScanState& state, const Options& o, bool rowsShown)
        : state_(state), options_(o), rowsShown_(rowsShown) {}

    void StartTicker() { ticker_.emplace(state_.Status); }
    void StopTicker() { ticker_.reset(); }
    bool SawError() const { return sawError_; }
    void Flush() {
        if (rowsShown_) platform::WriteOut(out_);
        out_.clear();
    }

    // RunHost
    std::string DirectoryText() override { return options_.directory; }
    void SetDirectoryEnabled(bool) override {}
    void SetExitEnabled(bool) override {}
    void ShowNoDrive() override { LineAdded("ERROR: No Drive"); }
    void ClearRows() override { out_.clear(); }
    void Yield() override {}
    void Refresh() override { RefreshList(state_, *this); }

    // RefreshHost
    bool SortByTree() override { return options_.byTree; }
    bool FilterOn() override { return !options_.all; }
    std::string GreaterText() override { return options_.greater; }
    std::string LessText() override { return options_.less; }
    void SetThresholdTexts(const std::string&, const std::string&) override {}
    void SetThresholdsEnabled(bool) override {}
    void AddRows(std::vector<std::string>& rows) override {
        for (const std::string& r : rows) (out_ += r) += '\n';
        if (out_.size() > (1 << 20)) Flush();
    }

    // Protocol::Listener
    void LineAdded(const std::string& line) override {
        if (line.starts_with("Error: ")) sawError_ = true;
        if (ticker_) {
            ticker_->Write(line);
        } else {
            platform::WriteErr(line + "\n");
        }
    }
    void Cleared() override {}

  private:
    ScanState& state_;
    const Options& options_;
    std::optional<StatusTicker> ticker_;
    std::string out_;
    bool rowsShown_;
    bool sawError_ = false;
};

int Run(const Options& o) {
    ScanState state;
    RunOptions run;
    run.threads = o.threads == 0 ? DefaultWalkThreads() : o.threads;
    ScanWriters writers(state, o, run.threads);
    CliHost host(state, o, writers.RowsShown());
    state.Log.SetListener(&host);
    platform::StopOnInterrupt(&state.StopRequested);
    if (platform::StderrIsTerminal()) host.StartTicker();
    const RunOutcome outcome = ScanRun(state, host, run);
    host.StopTicker();
    if (outcome == RunOutcome::NoDrive) return 2;
    host.Flush();
    if (platform::Interrupted()) return 130;
    if (const int status = writers.Finish(); status != 0) return status;
    return host.SawError() ? 1 : 0;
}

}  // namespace

}  // namespace talvek::cli

int main(int argc, char** argv) {
    using namespace talvek;
    platform::InitLocale();
    const cli::Parsed p = cli::ParseOptions(platform::CommandLineArguments(argc, argv));
    if (!p.error.empty()) {
        platform::WriteErr("talvek-cli: " + p.error + "\n" + cli::kUsage);
        return 2;
    }
    if (p.options.help) {
        platform::WriteOut(cli::kUsage);
        return 0;
    }
    if (p.options.version) {
        platform::WriteOut("talvek-cli " TALVEK_VERSION "\n");
        return 0;
    }
    if (!p.options.open.empty()) return cli::RunOpen(p.options);
    if (!p.options.diffOld.empty()) return cli::RunDiff(p.options);
    return cli::Run(p.options);
}
