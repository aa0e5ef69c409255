/*
 * Turns the argument list into an Options record, or into one message for a usage error, and
 * builds the help text. ParseOptions offers each argument to a chain of takers, the last of which
 * treats it as the directory. A taker with values moves the shared index on and reports through
 * the shared error string, which ends the loop once it is set. Combinations are judged only after
 * the loop, so the order of the options does not matter to those checks.
 */
#include "cli/options.h"

#include "scan/file_tally.h"
#include "scan/walk_arguments.h"

#include <charconv>
#include <optional>
#include <utility>

namespace talvek::cli {

namespace {

// The numbers in this text are literal copies: the defaults 1000 and 1 of --gr and --less also
// stand in Options, and the range of --files in TakeValueOption's message. A change to one has to
// be made in the other places too.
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
    // Once this has passed, a set mergeOut means a merge alone, so the checks below need only
    // `merge` to tell the cases apart.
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

// Testing diffOld is enough for --diff, because TakeValueOption sets diffOld and diffNew together
// or neither.
bool Saved(const Options& o) { return !o.open.empty() || !o.diffOld.empty(); }

// Why the scan's source (a walk of DIR, --open or --diff) does not go with the other options;
// empty when it does.
std::string SourceConflicts(const Options& o, bool haveDirectory) {
    const bool saved = Saved(o);
    if (!o.cluster.listFormat.empty() && !saved) return "--list-format goes with --open or --diff";
    if (!o.cluster.splitExcludes.empty()) return "--split-excludes goes with --split";
    // A saved scan replaces the walk, so there is no place for a directory or for the files
    // written beside a walk. With both --open and --diff and a directory, this message comes
    // before the one about the two options.
    if (saved && (haveDirectory || !o.save.empty() || !o.exportNcdu.empty()))
        return "--open and --diff take no directory, --save or --export-ncdu";
    if (saved && o.walk.Any())
        return "--open and --diff take no walk options (--disk-usage and the like)";
    if (!o.open.empty() && !o.diffOld.empty()) return "--open and --diff exclude each other";
    return {};
}

// Why the outputs asked for (rows, files, browser, listings) do not go together; empty when
// they do.
std::string OutputConflicts(const Options& o, bool haveDirectory) {
    // Compares the names as typed, which also catches "-" given to both. Two spellings of one file
    // pass here; ScanWriters::Open compares the outputs themselves.
    if (!o.save.empty() && o.save == o.exportNcdu)
        return "--save and --export-ncdu need two different files";
    if (o.browse && (!o.save.empty() || !o.exportNcdu.empty()))
        return "--browse takes no --save or --export-ncdu";
    if (o.browse && (o.open == "-" || o.diffOld == "-" || o.diffNew == "-"))
        return "--browse reads its keys from standard input: it takes no scan from there";
    if (o.si && !o.browse) return "--si is for --browse";
    // Each term counts as 0 or 1: --files 10 with --ages gives 2 and is refused, while --files 10
    // alone gives 1. --groups is left out of the sum because it only modifies --kinds.
    if ((o.files > 0) + o.kinds + o.ages > 1)
        return "--files, --kinds and --ages exclude each other";
    if (o.groups && !o.kinds) return "--groups goes with --kinds";
    if (o.Listing() && o.save == "-")
        return "--save - writes the scan to standard output: no listing beside it";
    if (o.Listing() && !o.diffOld.empty() && o.ages) return "--diff compares --files and --kinds";
    if (o.browse && o.Listing()) return "--browse takes no --files, --kinds or --ages";
    // Comes last, so a more specific conflict is reported first. --help and --version need nothing
    // to scan, and a saved scan stands in for the directory.
    if (!o.help && !o.version && !haveDirectory && !Saved(o)) return "no directory given";
    return {};
}

// When `a` is an option without a value, sets it and returns true.
bool TakeSwitch(const std::string& a, Options& o) {
    // Pairs each spelling with the Options member it sets; two spellings may share a member, as
    // --help and -h do. A new switch needs only a row here and its line in the usage text.
    static const std::pair<const char*, bool Options::*> kSwitches[] = {
        {"--tree", &Options::byTree},     {"--all", &Options::all},
        {"--browse", &Options::browse},   {"--si", &Options::si},
        {"--help", &Options::help},       {"-h", &Options::help},
        {"--version", &Options::version}, {"--kinds", &Options::kinds},
        {"--groups", &Options::groups},   {"--ages", &Options::ages},
    };
    for (const auto& [name, member] : kSwitches) {
        if (a == name) {
            o.*member = true;
            return true;
        }
    }
    return false;
}

// `v` as a whole number from 1 to `most`, or nothing.
std::optional<size_t> WholeNumber(const std::string& v, size_t most) {
    size_t n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    // The end pointer must reach the end of the text, or "12x" would pass as 12. Empty text, a
    // sign and an overflowing number fail in from_chars, and 0 is refused here because threads and
    // files use it for "not given".
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n == 0 || n > most)
        return std::nullopt;
    return n;
}

// The member that holds the value of a plain text option, or null for any other argument. The text
// is stored unchecked, thresholds included.
std::string Options::*TextOption(const std::string& a) {
    if (a == "--gr") return &Options::greater;
    if (a == "--less") return &Options::less;
    if (a == "--save") return &Options::save;
    if (a == "--open") return &Options::open;
    if (a == "--export-ncdu") return &Options::exportNcdu;
    return nullptr;
}

// When args[i] is an option with values (--gr KB, --threads N, --save FILE, --diff OLD NEW, ...),
// takes it, moves `i` to its last value and returns true; a usage error sets `error` as well.
bool TakeValueOption(const std::vector<std::string>& args, size_t& i, Options& o,
                     std::string& error) {
    const std::string& a = args[i];
    if (a == "--diff") {
        // Both names must exist: with --diff at index 0 and two arguments in all, 0 + 2 >= 2 is an
        // error; with three, the names are at 1 and 2.
        if (i + 2 >= args.size()) {
            error = "--diff needs two files";
        } else {
            o.diffOld = args[++i];
            o.diffNew = args[++i];
        }
        return true;
    }
    std::string Options::*const text = TextOption(a);
    if (!text && a != "--threads" && a != "--files") return false;
    // Returns true although nothing was taken: the option is known, and false would send it on to
    // TakeDirectory, which would call it unknown.
    if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return true;
    }
    // The value is taken whatever it begins with, which is how "-" reaches --save and --open.
    const std::string& v = args[++i];
    if (text) {
        o.*text = v;
    } else if (a == "--threads") {
        const std::optional<size_t> n = WholeNumber(v, 1024);
        if (n)
            o.threads = static_cast<unsigned>(*n);
        else
            error = "--threads takes a whole number from 1 to 1024";
    } else {
        const std::optional<size_t> n = WholeNumber(v, kMostKeptFiles);
        if (n)
            o.files = *n;
        else
            error = "--files takes a whole number from 1 to 1000";
    }
    return true;
}

// Takes args[i] as the directory (the one after "--" too); an unknown option or a second
// directory sets `error`.
void TakeDirectory(const std::vector<std::string>& args, size_t& i, Options& o, bool& haveDirectory,
                   std::string& error) {
    const std::string& a = args[i];
    if (a == "--") {
        // A closing "--" is no error by itself; a directory still missing is reported by the
        // conflict checks.
        if (i + 1 >= args.size()) return;
        // Steps past "--" so that the next argument is taken even if it begins with '-'. Below,
        // args[i] is that argument, while `a` still refers to "--".
        ++i;
    } else if (a.size() > 1 && a[0] == '-') {
        error = "unknown option " + a;
        return;
    }
    if (haveDirectory) {
        error = "only one directory may be given";
        return;
    }
    o.directory = args[i];
    haveDirectory = true;
}

}  // namespace

const std::string& Usage() {
    // Built on the first call and kept, so the returned reference stays valid. kUsageEnd goes last
    // to keep --help and --version below the shared option lists.
    static const std::string text =
        std::string(kUsageStart) + kWalkOptionsHelp + kClusterOptionsHelp + kUsageEnd;
    return text;
}

Parsed ParseOptions(const std::vector<std::string>& args) {
    Parsed p;
    Options& o = p.options;
    bool haveDirectory = false;
    for (size_t i = 0; i < args.size() && p.error.empty(); ++i) {
        // The first taker to return true ends the chain, also when it set an error. TakeDirectory
        // must stay last, since it rejects everything that begins with '-' and has more
        // characters, except "--".
        if (TakeSwitch(args[i], o) || TakeWalkOption(args, i, o.walk, p.error) ||
            TakeClusterOption(args, i, o.cluster, p.error) || TakeValueOption(args, i, o, p.error))
            continue;
        TakeDirectory(args, i, o, haveDirectory, p.error);
    }
    if (!p.error.empty()) return p;
    // Cluster runs have their own rules and return here, so the source and output checks below
    // never see them.
    if (o.cluster.Any()) {
        p.error = ClusterConflicts(o, haveDirectory);
        return p;
    }
    p.error = SourceConflicts(o, haveDirectory);
    if (p.error.empty()) p.error = OutputConflicts(o, haveDirectory);
    return p;
}

}  // namespace talvek::cli
