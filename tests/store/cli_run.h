// Programs run as a user runs them, for the saved-scan tests: talvek-cli, ncdu, gdu.
#pragma once

#include <string>
#include <vector>

namespace talvek::test {
class TempTree;
}

namespace talvek::stest {

// A small tree with what the formats must carry: equal sizes in several places (so that the
// order of equal rows shows), a name that is not UTF-8 and one with a quote, a backslash and a
// line break, an empty directory, a link, a fifo, a hard link and a file in the root.
void MakeSample(const test::TempTree& t);

struct Result {
    int status = -1;
    std::string out, err;
};

// Runs `argv` (argv[0] a path) under LC_ALL=C with `input` on standard input, in `cwd` when
// one is given.
Result Run(const std::vector<std::string>& argv, const std::string& input = {},
           const std::string& cwd = {});
// talvek-cli with these arguments.
Result Cli(const std::vector<std::string>& args, const std::string& input = {});

// A save as written before the records kept their second measure and the options: a root
// "/r/" of 10 bytes with one subdirectory "a/" of 5, apparent sizes only, uncompressed.
std::string SaveWithOneMeasure();

std::string Slurp(const std::string& path);
void Spit(const std::string& path, const std::string& bytes);

}  // namespace talvek::stest
