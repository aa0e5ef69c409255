// A stand-in for the programs the row actions start (the command interpreter, the file manager):
// writes the working directory it was started in, its command line (UTF-8) and its process id,
// one a line, to the file named by TALVEK_STAND_IN_OUT, and exits. The file appears complete or not
// at all.

#include "platform/windows/text.h"

#include <windows.h>

#include <string>

int main() {
    using talvek::platform::windows::ToUtf8;
    wchar_t out[32768];
    const DWORD n = GetEnvironmentVariableW(L"TALVEK_STAND_IN_OUT", out, 32768);
    if (n == 0 || n >= 32768) return 2;
    wchar_t cwd[32768];
    const DWORD c = GetCurrentDirectoryW(32768, cwd);
    const std::string text = ToUtf8(std::wstring_view(cwd, c)) + "\n" + ToUtf8(GetCommandLineW()) +
                             "\n" + std::to_string(GetCurrentProcessId()) + "\n";
    const std::wstring partial = std::wstring(out, n) + L".partial";
    const HANDLE h =
        CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    if (!ok || !MoveFileExW(partial.c_str(), out, MOVEFILE_REPLACE_EXISTING)) return 4;
    return 0;
}
