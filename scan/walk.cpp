/*
 * Picks the walk to run and holds what both kinds share: the scope, the status text and the error
 * lines. BeginWalk tells a scan from a rescan by comparing the root paths, and clears the known
 * links only for a scan.
 */
#include "scan/walk.h"

#include "scan/parallel_walk.h"
#include "scan/scan_dir.h"

#include <algorithm>

namespace talvek {

std::string WalkStatusText(std::string_view path, int dots) {
    size_t chars = 0, end = 0;
    for (; end < path.size(); ++end) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // before the 81st lead byte: 81 two-byte characters keep 160 bytes.
        const bool continuation = (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80;
        if (!continuation && ++chars > 80) break;
    }
    std::string text(path.substr(0, end));
    text.append(static_cast<size_t>(dots), '.');
    return text;
}

void ShowWalkStatus(ScanState& state, std::string_view path) {
    state.Status.Set(WalkStatusText(path, static_cast<int>(state.DotGenerator() % 10)));
}

std::string ErrorLine(int code, const std::string& path) {
    return std::string(kErrorLinePrefix) + std::to_string(code) + " (" + platform::ErrorText(code) +
           ") " + path;
}

WalkScope BeginWalk(ScanState& state, const std::string& root) {
    WalkScope scope{ReadOptionsFor(state.Options), root.size()};
    const std::string& scanRoot = state.ScanRoot;
    if (scanRoot.empty() || root.size() <= scanRoot.size() || !root.starts_with(scanRoot)) {
        state.Links.Clear();
        return scope;
    }
    scope.read.scanRoot = scanRoot;
    // With scan root "/a/" and root "/a/b/" this is 3, where a scan of "/a/b/" has 5.
    scope.relativeFrom = scanRoot.size();
    return scope;
}

WalkEnd Walk(ScanState& state, const std::string& root, unsigned threads,
             const std::function<void()>& yield) {
    state.Progress.Reset();
    if (threads > 1) return ParallelWalk(state, root, threads, yield);
    return ScanDir(state, root, yield);
}

unsigned DefaultWalkThreads() {
    // The most the parallel walk's crew grows to. It starts at the core count; while reads wait
    // on the disk, a cold tree keeps gaining from several threads per core.
    const unsigned cores = platform::AvailableCores();
    // One core gives 4, raised to 8; 6 give 24; 32 give 128, cut to 64.
    return std::clamp(cores * 4, 8u, 64u);
}

}  // namespace talvek
