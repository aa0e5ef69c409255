// The cores this process may run on.

#include "platform/platform.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace talvek::platform {

unsigned AvailableCores() {
    // The process's affinity mask (within its processor group), else every logical processor.
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace talvek::platform
