// Which machine this is, so that a saved scan can say where it was made.
#pragma once

#include <string>

namespace talvek::platform {

struct Machine {
    std::string host;  // the host name; empty when the system gives none
    // The machine's lasting identity (POSIX: /etc/machine-id, else /var/lib/dbus/machine-id;
    // Windows: the installation's MachineGuid); empty when none can be read.
    std::string id;
};

Machine ThisMachine();

}  // namespace talvek::platform
