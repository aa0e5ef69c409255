#include "cli/options.h"

#include "scan/file_tally.h"
#include "scan/walk_arguments.h"

#include <charconv>

namespace talvek::cli {

namespace {

const char kUsageStart[] =
    "usage: talvek-cli [--gr KB] [--less KB] [--threads N] [--save FILE] [--export-ncdu FILE]\n"
    "                  [--tree] [--all] [--disk-usage] [--links-once] [-x] [--exclude PATTERN]...\n"
    "                  DIR\n"
    "       talvek-cli [--tree] [--all] [--gr KB] [--less KB] --open FILE\n"
    "       talvek-cli [--all] --diff OLD NEW\n"
    "       talvek-cli --trash PATH...\n"
    "       talvek-cli --split N [--split-excludes FILE] DIR | --merge OUT BASE PIECE...\n"
    "       talvek-cli --browse [--si] [walk options] DIR | --open FILE | --diff OLD NEW\n"
    "       talvek-cli (--files N | --kinds [--groups] | --ages) [walk options] DIR\n"
    "                  (or with --open FILE, or --diff OLD NEW, instead of DIR)\n"
    "Walks DIR and writes one row per directory, largest first: its own files' KB, its tree's KB\n"
    "and its path. The protocol goes to standard error.\n"
    "  --tree       sort by tree size (default: by the size of the files directly in it)\n"
    "  --all        list every directory (default: only over --gr KB or under --less KB)\n"
    "  --gr KB      lower threshold of the filter, default 1000\n"
    "  --less KB    upper threshold of the filter, default 1\n"
    "  --threads N  walker threads; 1 walks sequentially\n"
    "  --save FILE  also write the scan to FILE (-: to standard output, instead of the rows)\n"
    "  --open FILE  show a saved scan: a TALVEK save or an ncdu JSON export, plain, gzip or\n"
    "               zstd (-: standard input)\n"
    "  --export-ncdu FILE  also write the tree as an ncdu JSON export (ncdu -f, gdu -f read it)\n"
    "  --diff OLD NEW  the directories whose sizes changed between two saved scans\n"
    "  --trash PATH...  move each to the trash of its file system (never copied)\n"
    "  --browse     a full-screen terminal browser of the walk, saved scan or comparison\n"
    "  --si         the browser's sizes in powers of 1,000 (kB, MB) instead of 1,024\n"
    "  --files N    the N (1 to 1000) largest files instead of the rows: KB, date, path\n"
    "  --kinds      files and bytes per kind (extension) instead of the rows\n"
    "  --groups     with --kinds: per group of kinds (image, video, source code, ...)\n"
    "  --ages       files and bytes per age of the last change instead of the rows\n";

const char kUsageEnd[] = "  --help, --version\n";

// Why --split or --merge cannot run with the other options given; empty when they can.
std::string ClusterConflicts(const Options& o, bool haveDirectory) {
    const bool merge = !o.cluster.mergeOut.empty();
    if (merge && o.cluster.split != 0) return "--split and --merge exclude each other";
    if (!o.open.empty() || !o.diffOld.empty() || !o.save.empty() || !o.exportNcdu.empty())
        return "--split and --merge take no --open, --diff, --save or --export-ncdu";
    if (o.browse || o.Listing()) return "--split and --merge print no browser or listing";
    if (!merge && !o.cluster.listFormat.empty())
        return "--list-format goes with --open, --diff or --merge";
    if (merge && (haveDirectory || o.walk.Any()))
        return "--merge takes no directory and no walk options";
    if (merge && !o.cluster.splitExcludes.empty()) return "--split-excludes goes with --split";
    if (!merge && !haveDirectory) return "no directory given";
    return {};
}

}  // namespace

const std::string& Usage() {
    static const std::string text =
        std::string(kUsageStart) + kWalkOptionsHelp + kClusterOptionsHelp + kUsageEnd;
    return text;
}

Parsed ParseOptions(const std::vector<std::string>& args) {
    Parsed p;
    Options& o = p.options;
    bool haveDirectory = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                p.error = std::string(name) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--tree") {
            o.byTree = true;
        } else if (a == "--all") {
            o.all = true;
        } else if (TakeWalkOption(args, i, o.walk, p.error) ||
                   TakeClusterOption(args, i, o.cluster, p.error)) {
            if (!p.error.empty()) return p;
        } else if (a == "--browse" || a == "--si") {
            (a == "--browse" ? o.browse : o.si) = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--gr" || a == "--less") {
            const std::string* v = value(a.c_str());
            if (!v) return p;
            (a == "--gr" ? o.greater : o.less) = *v;
        } else if (a == "--threads") {
            const std::string* v = value("--threads");
            if (!v) return p;
            unsigned n = 0;
            const auto r = std::from_chars(v->data(), v->data() + v->size(), n);
            if (r.ec != std::errc() || r.ptr != v->data() + v->size() || n == 0 || n > 1024) {
                p.error = "--threads takes a whole number from 1 to 1024";
                return p;
            }
            o.threads = n;
        } else if (a == "--save" || a == "--open" || a == "--export-ncdu") {
            const std::string* v = value(a.c_str());
            if (!v) return p;
            (a == "--save" ? o.save : a == "--open" ? o.open : o.exportNcdu) = *v;
        } else if (a == "--files") {
            const std::string* v = value("--files");
            if (!v) return p;
            size_t n = 0;
            const auto r = std::from_chars(v->data(), v->data() + v->size(), n);
            if (r.ec != std::errc() || r.ptr != v->data() + v->size() || n == 0 ||
                n > kMostKeptFiles) {
                p.error = "--files takes a whole number from 1 to 1000";
                return p;
            }
            o.files = n;
        } else if (a == "--kinds" || a == "--groups" || a == "--ages") {
            (a == "--kinds" ? o.kinds : a == "--groups" ? o.groups : o.ages) = true;
        } else if (a == "--diff") {
            if (i + 2 >= args.size()) {
                p.error = "--diff needs two files";
                return p;
            }
            o.diffOld = args[++i];
            o.diffNew = args[++i];
        } else if (a == "--") {
            if (i + 1 < args.size()) {
                o.directory = args[++i];
                haveDirectory = true;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            p.error = "unknown option " + a;
            return p;
        } else if (!haveDirectory) {
            o.directory = a;
            haveDirectory = true;
        } else {
            p.error = "only one directory may be given";
            return p;
        }
    }
    const bool saved = !o.open.empty() || !o.diffOld.empty();
    if (!o.cluster.mergeOut.empty() || o.cluster.split != 0) {
        if (const std::string why = ClusterConflicts(o, haveDirectory); !why.empty()) p.error = why;
        return p;
    }
    if (!o.cluster.listFormat.empty() && !saved) {
        p.error = "--list-format goes with --open or --diff";
        return p;
    }
    if (!o.cluster.splitExcludes.empty()) {
        p.error = "--split-excludes goes with --split";
        return p;
    }
    if (saved && (haveDirectory || !o.save.empty() || !o.exportNcdu.empty())) {
        p.error = "--open and --diff take no directory, --save or --export-ncdu";
    } else if (saved && o.walk.Any()) {
        p.error = "--open and --diff take no walk options (--disk-usage and the like)";
    } else if (!o.open.empty() && !o.diffOld.empty()) {
        p.error = "--open and --diff exclude each other";
    } else if (!o.save.empty() && o.save == o.exportNcdu) {
        p.error = "--save and --export-ncdu need two different files";
    } else if (o.browse && (!o.save.empty() || !o.exportNcdu.empty())) {
        p.error = "--browse takes no --save or --export-ncdu";
    } else if (o.browse && (o.open == "-" || o.diffOld == "-" || o.diffNew == "-")) {
        p.error = "--browse reads its keys from standard input: it takes no scan from there";
    } else if (o.si && !o.browse) {
        p.error = "--si is for --browse";
    } else if ((o.files > 0) + o.kinds + o.ages > 1) {
        p.error = "--files, --kinds and --ages exclude each other";
    } else if (o.groups && !o.kinds) {
        p.error = "--groups goes with --kinds";
    } else if (o.Listing() && o.save == "-") {
        p.error = "--save - writes the scan to standard output: no listing beside it";
    } else if (o.Listing() && !o.diffOld.empty() && o.ages) {
        p.error = "--diff compares --files and --kinds";
    } else if (o.browse && o.Listing()) {
        p.error = "--browse takes no --files, --kinds or --ages";
    } else if (!o.help && !o.version && !haveDirectory && !saved) {
        p.error = "no directory given";
    }
    return p;
}

}  // namespace talvek::cli
