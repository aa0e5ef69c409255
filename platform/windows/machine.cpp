/*
 * Fills a Machine with the DNS host name and the registry's MachineGuid, both as UTF-8; a query
 * that fails leaves its field as Machine initialises it.
 */
#include "platform/machine.h"
#include "platform/windows/text.h"

#include <windows.h>

namespace talvek::platform {

Machine ThisMachine() {
    Machine m;
    wchar_t name[256];
    DWORD size = 256;
    if (GetComputerNameExW(ComputerNameDnsHostname, name, &size)) m.host = windows::ToUtf8(name);
    wchar_t guid[64];
    DWORD bytes = sizeof guid;
    // The 64-bit view is named so that a 32-bit build reads the same value.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, guid, &bytes) == ERROR_SUCCESS)
        m.id = windows::ToUtf8(guid);
    return m;
}

}  // namespace talvek::platform
