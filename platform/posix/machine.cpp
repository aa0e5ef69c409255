#include "platform/machine.h"

#include <unistd.h>

#include <climits>
#include <fstream>

namespace talvek::platform {

namespace {

// The first line of a small text file, without blanks around it.
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return {};
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
}

}  // namespace

Machine ThisMachine() {
    Machine m;
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) m.host = host;
    m.id = FirstLine("/etc/machine-id");
    if (m.id.empty()) m.id = FirstLine("/var/lib/dbus/machine-id");
    return m;
}

}  // namespace talvek::platform
