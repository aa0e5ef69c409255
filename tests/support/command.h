// What a shell command writes to its standard output, for comparing with an independent tool.
#pragma once

#include <string>

namespace talvek::test {

std::string CommandOutput(const std::string& command);

}  // namespace talvek::test
