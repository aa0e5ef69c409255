/*
 * Plans how a tree divides into pieces, and joins a base scan with the scans of its pieces into
 * one save. Both commands stop at the first failure and return the status the failing helper
 * gives. A merge opens OUT only after every input has been read and merged, so a bad input ends
 * the run before OUT is opened.
 */
#include "cli/cluster_commands.h"

#include "cli/directory.h"
#include "cli/store_commands.h"
#include "platform/platform.h"
#include "scan/split.h"
#include "store/file_list.h"
#include "store/merge.h"
#include "store/open_scan.h"

#include <memory>

namespace talvek::cli {

namespace {

// Writes `text` to `path` ("-": standard output), replaced whole; 0, or 1 or 2 after a message.
int WriteText(const std::string& path, const std::string& text) {
    int error = 0;
    const std::unique_ptr<platform::Output> out = platform::OpenOutput(path, error);
    if (!out) return Fail(path, "cannot be written: " + platform::ErrorText(error));
    out->Write(text);
    return CompleteOutput(path, out.get(), {});
}

}  // namespace

std::string ListFormatOf(const Options& o, std::optional<store::ListFormat>& format) {
    format = std::nullopt;
    // No name and an unknown name both leave `format` empty; only the returned text tells them
    // apart.
    if (o.cluster.listFormat.empty()) return {};
    format = store::ListFormatNamed(o.cluster.listFormat);
    return format ? std::string() : "takes lines, nul or csv, not " + o.cluster.listFormat;
}

int RunSplit(const Options& o) {
    std::string root = ScanDirectory(o.directory);
    if (root.empty() || root.back() != platform::kSeparator) root.push_back(platform::kSeparator);
    const SplitPlan plan = PlanSplit(root, o.cluster.split, o.walk);
    if (!plan.error.empty()) return Fail(root, plan.error);
    std::string pieces, excludes;
    for (const std::string& p : plan.pieces) (pieces += p) += '\n';
    for (const std::string& e : plan.excludes) (excludes += e) += '\n';
    // Fewer pieces than asked for is a notice, not a failure: the shorter plan is still written.
    if (plan.pieces.size() < o.cluster.split)
        platform::WriteErr("talvek-cli: " + root + ": " + std::to_string(plan.pieces.size()) +
                           " pieces, not " + std::to_string(o.cluster.split) +
                           ": the top levels hold no more directories worth one\n");
    if (!o.cluster.splitExcludes.empty()) {
        // The patterns go to their file first, so a failure there returns before any piece is
        // printed.
        if (const int status = WriteText(o.cluster.splitExcludes, excludes); status != 0)
            return status;
        excludes.clear();
    } else {
        // The blank line divides the two lists: pieces a and b with pattern c print as "a", "b",
        // "", "c".
        pieces += '\n';
    }
    return WriteText("-", pieces + excludes);
}

int RunMerge(const Options& o) {
    std::optional<store::ListFormat> list;
    if (const std::string error = ListFormatOf(o, list); !error.empty())
        return Fail("--list-format", error);
    std::vector<store::ScanPart> parts(o.cluster.mergeFrom.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i].file = o.cluster.mergeFrom[i];
        const std::string error =
            store::OpenScan(parts[i].file, parts[i].header, parts[i].dirs, list);
        if (!error.empty()) return Fail(parts[i].file, error);
    }
    // The first file is the base. `parts` is not empty here, because the option parser demands
    // BASE and at least one piece.
    store::ScanPart base = std::move(parts.front());
    parts.erase(parts.begin());
    store::SaveHeader header;
    DirList dirs;
    std::string error = store::MergeScans(base, parts, header, dirs, &ListingOrder);
    if (!error.empty()) return Fail("--merge", error);
    for (const std::string& line : header.lines) platform::WriteErr(line + "\n");
    int code = 0;
    const std::unique_ptr<platform::Output> out = platform::OpenOutput(o.cluster.mergeOut, code);
    if (!out) return Fail(o.cluster.mergeOut, "cannot be written: " + platform::ErrorText(code));
    error = store::WriteSave(header, dirs, *out);
    // A failed WriteSave does not return early: its text goes to CompleteOutput together with the
    // open output.
    return CompleteOutput(o.cluster.mergeOut, out.get(), error);
}

}  // namespace talvek::cli
