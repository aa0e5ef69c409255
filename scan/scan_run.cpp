/*
 * Runs one scan from start to finish and writes its protocol. ScanRun clears the old log, asks the
 * host for the directory, logs the volume and disk lines, resets the state's results and then
 * hands the state to Walk. Totals are logged once the walk has returned, a stopped walk included,
 * so they may cover only part of the tree.
 */
#include "scan/scan_run.h"

#include "platform/thread.h"
#include "scan/walk.h"

namespace talvek {

std::string TotalLine(int64_t totalBytes) {
    // Both divisions drop the remainder: 3145727 bytes give 3071, then 2 MB.
    return "Total bytes:" + std::to_string(totalBytes) + "  (" +
           std::to_string(totalBytes / 1024 / 1024) + " MB )";
}

std::string DiskLine(const char* label, int64_t bytes) {
    return label + std::to_string(bytes / 1024) + " KB";
}

RunOutcome ScanRun(ScanState& state, RunHost& host, const RunOptions& options) {
    state.Log.Clear();
    state.Gaps = {};
    state.StartTime = state.Now();
    state.Log.Add(platform::DateTimeText(*state.StartTime));
    host.SetDirectoryEnabled(false);
    host.SetExitEnabled(false);
    state.ScanRoot = host.DirectoryText();
    if (!platform::HasDrive(state.ScanRoot)) {
        host.ShowNoDrive();
        return RunOutcome::NoDrive;
    }
    state.Log.Add("Volume ID:" + platform::VolumeLabel(state.ScanRoot));
    if (options.walk.Any()) state.Log.Add(SizesLine(options.walk));
    const platform::DiskSpace disk = platform::QueryDiskSpace(state.ScanRoot);
    // A negative figure gets no line, while zero does.
    if (disk.size >= 0) state.Log.Add(DiskLine("Disk size:", disk.size));
    if (disk.free >= 0) state.Log.Add(DiskLine("Disk free:", disk.free));
    // The walk appends entry names straight to this path, so it must end with the separator.
    if (state.ScanRoot.empty() || state.ScanRoot.back() != platform::kSeparator)
        state.ScanRoot.push_back(platform::kSeparator);
    host.ClearRows();
    state.Log.Add(state.ScanRoot);
    state.StopRequested = false;
    state.TotalBytes = 0;
    state.TotalOtherBytes = 0;
    state.Options = options.walk;
    state.Dirs.Clear();
    if (state.Files) {
        // The kept count is read from the old tally before the assignment destroys it.
        const auto start = std::chrono::floor<std::chrono::seconds>(*state.StartTime);
        state.Files = std::make_unique<FileTally>(start.time_since_epoch().count(),
                                                  state.Files->largest().keep());
    }
    // Kept only for a front end that asked (set before the run, as Files): the parallel walk's
    // notes of them cost tens of bytes a directory while it runs.
    state.DirMains = state.Files && state.DirMains ? std::make_unique<DirKinds>() : nullptr;
    // Taken after the header lines, so that only lines added from here on count as unread. An
    // out-of-memory line is among them.
    const size_t linesBefore = state.Log.Lines().size();
    const WalkEnd end = Walk(state, state.ScanRoot, options.threads, [&host] { host.Yield(); });
    if (end.outOfMemory)
        state.Log.Add(
            ErrorLine(platform::kOutOfMemory, end.path.empty() ? state.ScanRoot : end.path));
    // The walk writes error lines only.
    state.Gaps = {state.StopRequested.load(), state.Log.Lines().size() - linesBefore};
    state.Status.Set({});
    state.Log.Add(state.StampSinceStart());
    state.Log.Add(TotalLine(state.TotalBytes));
    host.Refresh();
    host.SetDirectoryEnabled(true);
    return RunOutcome::Completed;
}

}  // namespace talvek
