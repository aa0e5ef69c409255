/*
 * Recognises walk options one argument at a time: the caller passes its index, and a match either
 * changes the options record or sets an error.
 */
#include "scan/walk_arguments.h"

namespace talvek {

const char kWalkOptionsHelp[] =
    "  --disk-usage          count the bytes allocated on disk, not the apparent sizes\n"
    "  --links-once          count a file with several hard links once, where met first\n"
    "  -x, --one-file-system do not enter directories on other file systems than DIR's\n"
    "  --exclude PATTERN     leave out entries whose name matches the shell pattern, or with\n"
    "                        a \"/\" in it, whose path below DIR does (\"*\" also matches \"/\");\n"
    "                        repeatable: --exclude node_modules --exclude '*.iso'\n"
    "                        --exclude .git/objects\n";

bool TakeWalkOption(const std::vector<std::string>& args, size_t& i, WalkOptions& options,
                    std::string& error) {
    const std::string& a = args[i];
    if (a == "--disk-usage") {
        options.diskUsage = true;
    } else if (a == "--links-once") {
        options.linksOnce = true;
    } else if (a == "--one-file-system" || a == "-x") {
        options.oneFileSystem = true;
    } else if (a == "--exclude") {
        // The next argument is the value whatever it looks like: "--exclude -x" excludes the name
        // "-x". The bound is checked before i moves on to it.
        if (i + 1 >= args.size()) {
            // A usage error still returns true, because the option was recognised, so the caller
            // has to look at error too.
            error = "--exclude needs a value";
        } else if (args[++i].find_first_not_of("/" + std::string(1, platform::kSeparator)) ==
                   std::string::npos) {
            error = "--exclude needs a pattern";  // empty, or separators alone
        } else {
            options.excludes.push_back(args[i]);
        }
    } else {
        // Nothing has been changed here, so the caller can try the same argument as something
        // else.
        return false;
    }
    return true;
}

}  // namespace talvek
