// Explore and Console on Windows: the shell's "explore" operation, and the command interpreter
// started in a new console window.

#include "platform/shell.h"

#include "platform/windows/long_path.h"
#include "platform/windows/text.h"

#include <windows.h>

// after windows.h, which they need
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace talvek::platform {

namespace {

using windows::ExtendedPath;
using windows::FullPath;
using windows::ToUtf8;
using windows::ToWide;

std::wstring Environment(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD n =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n < value.size()) {
            value.resize(n);  // 0: not set (or empty)
            return value;
        }
        value.resize(n);  // n counts the terminating NUL when the buffer was too small
    }
}

std::wstring SearchProgram(const wchar_t* name) {
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = SearchPathW(nullptr, name, nullptr, static_cast<DWORD>(found.size()),
                                    found.data(), nullptr);
        if (n < found.size()) {
            found.resize(n);
            return found;
        }
        found.resize(n);
    }
}

// 0 for an existing directory, else the code its absence gives.
int DirectoryCheck(const std::string& dir) {
    const DWORD attributes = GetFileAttributesW(ExtendedPath(ToWide(dir)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
}

// COM for the shell on this thread, for the duration of one request (the window's thread
// usually has it already; then this only counts up and down).
class ComScope {
  public:
    ComScope()
        : ok_(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComScope() {
        if (ok_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool ok_;
};

}  // namespace

// The directory goes to the shell as an item list, not as a string, so that nothing in its name
// is taken for something else (the shell may expand "%name%" in a file string). The shell
// returns once the file manager has been started, so there is nothing to wait for and `idle` is
// not needed.
int OpenInFileManager(const std::string& dir, const std::function<void()>& /*idle*/) {
    if (dir.find('\0') != std::string::npos) return ERROR_INVALID_NAME;
    const ComScope com;
    const std::wstring path = ToWide(dir);
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str());
    if (item == nullptr) return SE_ERR_FNF;  // no such place
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_IDLIST | SEE_MASK_FLAG_NO_UI;
    request.lpVerb = L"explore";
    request.lpIDList = item;
    request.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&request);
    ILFree(item);
    const auto result = reinterpret_cast<INT_PTR>(request.hInstApp);
    if (result > 32) return 0;
    // 0 means out of memory or resources; the caller's 0 means success.
    return result == 0 ? ERROR_NOT_ENOUGH_MEMORY : static_cast<int>(result);
}

std::string TerminalProgram() {
    const std::wstring comspec = Environment(L"ComSpec");
    return ToUtf8(comspec.empty() ? SearchProgram(L"cmd.exe") : comspec);
}

int StartTerminalIn(const std::string& dir) {
    if (dir.find('\0') != std::string::npos) return ERROR_INVALID_NAME;
    const std::wstring program = ToWide(TerminalProgram());
    if (program.empty()) return ERROR_FILE_NOT_FOUND;
    if (const int error = DirectoryCheck(dir)) return error;
    // The program alone, quoted (no Windows name holds '"'); CreateProcessW finds a bare name
    // as the shell would.
    std::wstring commandLine = L"\"" + program + L"\"";
    const std::wstring wide = ToWide(dir);
    const std::wstring full = FullPath(wide);  // the shell and cmd.exe take no "\\?\" form
    const std::wstring& workingDirectory = full.empty() ? wide : full;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, workingDirectory.c_str(), &startup, &started))
        return static_cast<int>(GetLastError());
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

}  // namespace talvek::platform
