/*
 * Takes a browse request to its exit status: a walk is run under a progress screen and its tree
 * then handed to a Session, while saved scans are loaded first and go straight to one. Both paths
 * work on a single ScanState owned by Browse, which outlives the screen and the session and holds
 * the stop flag that signals and keys set. In the walk, ScanRun calls back into WalkHost, which
 * reads keys and paints between the walk's steps. The screen is released before error text is
 * written, so that the text lands on the restored terminal.
 */
#include "tui/browse.h"

#include "platform/platform.h"
#include "store/open_scan.h"
#include "tui/diff_source.h"
#include "tui/disk_files.h"
#include "tui/scan_source.h"
#include "tui/session.h"

#include <chrono>

namespace talvek::tui {

namespace {

using Clock = std::chrono::steady_clock;

// The largest files the f box can show: each walker thread keeps its own list until they are
// merged, so the engine's 1,000 cost the browser 16 % over talvek-cli --all's peak on 1,000,000
// directories (116.7 against 100.4 MiB).
constexpr size_t kBrowserKeptFiles = 50;

// Returns the usage status so that a caller can report and leave in one statement.
int Fail(const std::string& what) {
    platform::WriteErr("talvek-cli: " + what + "\n");
    return 2;
}

// The walk's front end: the progress screen a few times a second, q and Ctrl-C as STOP.
class WalkHost final : public RunHost {
  public:
    // The state, screen and request are held by reference and must outlive the host; the style is
    // copied.
    WalkHost(ScanState& state, Screen& screen, const BrowseRequest& r, const LineStyle& style)
        : state_(state), screen_(screen), request_(r), style_(style), start_(Clock::now()) {}
    bool NoDrive() const { return noDrive_; }

    std::string DirectoryText() override { return request_.directory; }
    void SetDirectoryEnabled(bool) override {}
    void SetExitEnabled(bool) override {}
    // Only noted here, because the progress screen still holds the terminal; BrowseWalk reports it
    // after the run.
    void ShowNoDrive() override { noDrive_ = true; }
    void ClearRows() override {}
    void Refresh() override {}  // the browser sorts the one directory it shows
    // While first_ is set the count is ignored, so the first call paints at once; after that calls
    // 64, 128 and so on get through, and the 40 ms and 200 ms limits decide what they do.
    void Yield() override {
        // The sequential walk yields between entries: the clock is read every 64th time.
        if (++calls_ % 64 != 0 && !first_) return;
        const auto now = Clock::now();
        if (platform::InterruptSignal() != 0) state_.StopRequested = true;
        if (now - polled_ >= std::chrono::milliseconds(40)) {
            polled_ = now;
            const KeyPress k = screen_.Read(0);
            if (k.key == Key::Interrupt || (k.key == Key::Char && k.ch == 'q')) {
                state_.StopRequested = true;
                stopping_ = true;
            }
            // A zero time makes the 200 ms test below pass at once. As stopping_ stays set, each
            // later poll repaints too, about every 40 ms.
            if (k.key == Key::Resize || stopping_) painted_ = {};
        }
        if (first_ || now - painted_ >= std::chrono::milliseconds(200)) {
            first_ = false;
            painted_ = now;
            Paint(now);
        }
    }

  private:
    void Paint(Clock::time_point now) {
        ProgressFigures p;
        p.root = request_.directory;
        // Relaxed loads are enough for display: the three figures may come from slightly different
        // moments.
        p.dirs = state_.Progress.dirs.load(std::memory_order_relaxed);
        p.files = state_.Progress.files.load(std::memory_order_relaxed);
        p.bytes = state_.Progress.bytes.load(std::memory_order_relaxed);
        p.reading = state_.Status.Get();
        p.seconds = std::chrono::duration<double>(now - start_).count();
        p.stopping = stopping_;
        screen_.Paint(ProgressFrame(p, style_, screen_.Rows(), screen_.Cols()));
    }

    ScanState& state_;
    Screen& screen_;
    const BrowseRequest& request_;
    LineStyle style_;
    Clock::time_point start_, polled_{}, painted_{};
    unsigned calls_ = 0;
    bool first_ = true;
    bool noDrive_ = false;
    bool stopping_ = false;
};

// The protocol's error lines, once the terminal is back.
int ReportErrors(const ScanState& state) {
    std::string errors;
    for (const std::string& line : state.Log.Lines())
        if (line.starts_with("Error: ")) (errors += line) += '\n';
    platform::WriteErr(errors);
    return errors.empty() ? 0 : 1;
}

// Null means the reason has already been written; the callers only return 2.
std::unique_ptr<Screen> OpenScreen() {
    std::string error;
    std::unique_ptr<Screen> screen = Screen::Open(error);
    if (!screen) Fail(error);
    return screen;
}

int BrowseWalk(const BrowseRequest& r, ScanState& state) {
    platform::StopOnInterrupt(&state.StopRequested);
    std::unique_ptr<Screen> screen = OpenScreen();
    if (!screen) return 2;
    BrowseLook look;
    look.style = {r.si, screen->Utf8(), false};
    WalkHost host(state, *screen, r, look.style);
    // The largest files, kinds and ages of the whole walk, for the f box (the start is set by
    // the run).
    state.Files = std::make_unique<FileTally>(0, kBrowserKeptFiles);
    const RunOutcome outcome = ScanRun(state, host, r.run);
    if (outcome == RunOutcome::NoDrive || host.NoDrive()) {
        screen.reset();
        return Fail("ERROR: No Drive: " + r.directory);
    }
    // Kept before the flag is cleared. A walk stopped by q is still browsed, as a partial one, and
    // its stop request must not stand when the session starts.
    look.partial = state.StopRequested.load();
    state.StopRequested = false;
    look.total = state.TotalBytes;
    // A signal, unlike q, skips the browser altogether.
    if (platform::InterruptSignal() == 0) {
        Session session(*screen, state, std::make_unique<ScanSource>(state.Dirs),
                        DiskFileFeed(state), look, true, r.run.threads);
        session.Run();
    }
    screen.reset();
    // Written before the signal is looked at, so the error lines appear even when the status
    // becomes 128 plus the signal, as 130 for SIGINT (2).
    const int errors = ReportErrors(state);
    if (const int sig = platform::InterruptSignal(); sig != 0) return 128 + sig;
    return errors;
}

int BrowseSaved(const BrowseRequest& r, ScanState& state) {
    using namespace store;
    std::unique_ptr<Source> source;
    SaveHeader header, oldHeader;
    DirList dirs, oldDirs;
    const std::string& file = r.kind == BrowseRequest::Kind::Open ? r.open : r.diffNew;
    // Saves are read before the screen is opened, so a failure here is a plain message with no
    // terminal to restore. An empty string means success.
    if (const std::string e = OpenScan(file, header, dirs); !e.empty())
        return Fail(file + ": " + e);
    bool oldOther = false;
    if (r.kind == BrowseRequest::Kind::Diff) {
        if (const std::string e = OpenScan(r.diffOld, oldHeader, oldDirs); !e.empty())
            return Fail(r.diffOld + ": " + e);
        // True when just one of the two scans counted sizes on disk: bit set in the old and clear
        // in the new gives true, set in both gives false. The old scan must then carry kDiskSizes
        // as well.
        oldOther = (oldHeader.sizeKinds & kCountedOnDisk) != (header.sizeKinds & kCountedOnDisk);
        if (oldOther && !(oldHeader.sizeKinds & kDiskSizes))
            return Fail(r.diffOld +
                        ": its sizes are in the other measure only: the two cannot be "
                        "compared");
    }
    // The new scan becomes the state's own; dirs is moved from, so the sources below read
    // state.Dirs.
    AdoptScan(state, header, std::move(dirs));
    if (r.kind == BrowseRequest::Kind::Diff) {
        source = std::make_unique<DiffSource>(oldDirs, state.Dirs, oldOther);
    } else {
        source = std::make_unique<ScanSource>(state.Dirs);
    }
    platform::StopOnInterrupt(&state.StopRequested);
    std::unique_ptr<Screen> screen = OpenScreen();
    if (!screen) return 2;
    BrowseLook look;
    look.style = {r.si, screen->Utf8(), r.kind == BrowseRequest::Kind::Diff};
    look.total = state.TotalBytes;
    // A comparison lists directories only; a save, the files it kept.
    std::unique_ptr<FileFeed> files;
    // For a comparison the feed stays null.
    if (r.kind == BrowseRequest::Kind::Open) files = KeptFileFeed(state.Files.get());
    Session session(*screen, state, std::move(source), std::move(files), look, false, 1);
    session.Run();
    screen.reset();
    if (const int sig = platform::InterruptSignal(); sig != 0) return 128 + sig;
    return 0;
}

}  // namespace

// The state is declared outside the try block, so it still exists while an exception unwinds the
// screen and session that refer to it.
int Browse(const BrowseRequest& r) {
    if (!platform::StdoutIsTerminal())
        return Fail("--browse needs a terminal: standard output is not one");
    ScanState state;
    try {
        return r.kind == BrowseRequest::Kind::Walk ? BrowseWalk(r, state) : BrowseSaved(r, state);
    } catch (const std::exception& e) {
        // The screen was restored on the way out.
        platform::WriteErr(std::string("talvek-cli: ") + e.what() + "\n");
        return 1;
    }
}

}  // namespace talvek::tui
