/*
 * Collects a shell command's standard output through a pipe, NUL bytes included; if popen fails
 * the result is empty.
 */
#include "tests/support/command.h"

#include <cstdio>

namespace talvek::test {

std::string CommandOutput(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace talvek::test
