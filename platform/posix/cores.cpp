// The cores this process may run on.

#include "platform/platform.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace talvek::platform {

unsigned AvailableCores() {
    // The affinity mask, not the machine: taskset, cgroups' cpusets and containers narrow it.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace talvek::platform
