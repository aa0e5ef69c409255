/*
 * Parses the options for split scans, merges and foreign file lists out of the argument vector,
 * one option a call. The index is shared with the caller and moves past the values taken. A usage
 * error still returns true, since the option was recognized; only the error text marks it as bad.
 */
#include "cli/cluster_options.h"

#include <charconv>

namespace talvek::cli {

const char kClusterOptionsHelp[] =
    "  --split N DIR  N piece roots of about equal size for DIR, one a line, then a blank line\n"
    "               and the --exclude patterns of the base scan of the rest\n"
    "  --split-excludes FILE  the base's patterns into FILE instead\n"
    "  --merge OUT BASE PIECE...  the base scan and the scans of its pieces as one save\n"
    "  --list-format lines|nul|csv  how --open and --diff read another tool's file list\n"
    "               (SIZE<TAB>PATH lines or NUL-ended records, or an object-store inventory\n"
    "               CSV); told by its first bytes without it\n";

bool TakeClusterOption(const std::vector<std::string>& args, size_t& i, ClusterOptions& o,
                       std::string& error) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--split") {
        unsigned n = 0;
        const std::string* v = hasValue ? &args[i + 1] : nullptr;
        const auto r = v ? std::from_chars(v->data(), v->data() + v->size(), n)
                         : std::from_chars_result{nullptr, std::errc::invalid_argument};
        // The whole text must be digits: "12x" stops from_chars before the end and is refused, as
        // are "0", "-3" and a missing value.
        if (!v || r.ec != std::errc() || r.ptr != v->data() + v->size() || n == 0 || n > 100000)
            error = "--split takes a whole number of pieces from 1 to 100000";
        o.split = n;
        ++i;
    } else if (a == "--split-excludes" || a == "--list-format") {
        if (!hasValue) {
            error = a + " needs a value";
            return true;
        }
        (a == "--split-excludes" ? o.splitExcludes : o.listFormat) = args[++i];
    } else if (a == "--merge") {
        // Files are taken up to the next option; a lone "-" counts as a file. "--merge out a b
        // --si" collects out, a, b, then moves out to mergeOut and leaves a, b.
        while (i + 1 < args.size() && !(args[i + 1].size() > 1 && args[i + 1][0] == '-'))
            o.mergeFrom.push_back(args[++i]);
        if (o.mergeFrom.size() < 3) {
            error = "--merge needs OUT, BASE and at least one PIECE";
        } else {
            o.mergeOut = o.mergeFrom.front();
            o.mergeFrom.erase(o.mergeFrom.begin());
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace talvek::cli
