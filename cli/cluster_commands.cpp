#include "cli/cluster_commands.h"

#include "cli/directory.h"
#include "platform/platform.h"
#include "scan/split.h"
#include "store/file_list.h"
#include "store/merge.h"
#include "store/open_scan.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace talvek::cli {

namespace {

int Fail(const std::string& file, const std::string& why) {
    platform::WriteErr("talvek-cli: " + file + ": " + why + "\n");
    return 2;
}

// Writes `text` to `path` ("-": standard output); an error text, empty when it was written.
std::string WriteText(const std::string& path, const std::string& text) {
    if (path == "-") {
        const int code = platform::WriteOut(text);
        return code == 0 ? std::string() : platform::ErrorText(code);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::string("cannot be written: ") + std::strerror(errno);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool closed = std::fclose(f) == 0;
    return ok && closed ? std::string() : std::string("write error");
}

}  // namespace

std::string ListFormatOf(const Options& o, std::optional<store::ListFormat>& format) {
    format = std::nullopt;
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
    if (plan.pieces.size() < o.cluster.split)
        platform::WriteErr("talvek-cli: " + root + ": " + std::to_string(plan.pieces.size()) +
                           " pieces, not " + std::to_string(o.cluster.split) +
                           ": the top levels hold no more directories worth one\n");
    if (!o.cluster.splitExcludes.empty()) {
        const std::string error = WriteText(o.cluster.splitExcludes, excludes);
        if (!error.empty()) return Fail(o.cluster.splitExcludes, error);
        excludes.clear();
    } else {
        pieces += '\n';
    }
    const std::string error = WriteText("-", pieces + excludes);
    return error.empty() ? 0 : Fail("standard output", error);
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
    store::ScanPart base = std::move(parts.front());
    parts.erase(parts.begin());
    store::SaveHeader header;
    DirList dirs;
    std::string error = store::MergeScans(base, parts, header, dirs, &ListingOrder);
    if (!error.empty()) return Fail("--merge", error);
    for (const std::string& line : header.lines) platform::WriteErr(line + "\n");
    std::FILE* out =
        o.cluster.mergeOut == "-" ? stdout : std::fopen(o.cluster.mergeOut.c_str(), "wb");
    if (!out)
        return Fail(o.cluster.mergeOut, std::string("cannot be written: ") + std::strerror(errno));
    error = store::WriteSave(header, dirs, out);
    const bool closed = out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (error.empty() && !closed) error = "write error";
    return error.empty() ? 0 : Fail(o.cluster.mergeOut, error);
}

}  // namespace talvek::cli
