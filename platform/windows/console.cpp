// The console and Ctrl-C, for talvek-cli.
//
// Text written to a console goes through WriteConsoleW, converted from UTF-8, so that it shows
// whatever the console's code page; a pipe or a file gets the UTF-8 bytes through WriteFile.

#include "platform/platform.h"
#include "platform/windows/text.h"

#include <windows.h>

namespace talvek::platform {

namespace {

std::atomic<bool>* g_stopFlag = nullptr;
std::atomic<bool> g_interrupted{false};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleCtrl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    g_interrupted = true;
    if (g_stopFlag) g_stopFlag->store(true);
    return TRUE;
}

bool IsConsole(HANDLE h) {
    DWORD mode;
    return GetConsoleMode(h, &mode) != 0;
}

void WriteAll(DWORD which, std::string_view bytes) {
    const HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    if (IsConsole(h)) {
        const std::wstring wide = windows::ToWide(bytes);
        std::wstring_view rest(wide);
        while (!rest.empty()) {
            DWORD n = 0;
            const DWORD chunk = static_cast<DWORD>(rest.size() < 16384 ? rest.size() : 16384);
            if (!WriteConsoleW(h, rest.data(), chunk, &n, nullptr) || n == 0) return;
            rest.remove_prefix(n);
        }
        return;
    }
    while (!bytes.empty()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : 1u << 30);
        if (!WriteFile(h, bytes.data(), chunk, &n, nullptr) || n == 0) return;
        bytes.remove_prefix(n);
    }
}

}  // namespace

// The status line redraws itself with "\r" and the erase-line sequence, which a console only
// understands with virtual terminal processing on; a console that refuses it gets no status.
bool StderrIsTerminal() {
    const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode;
    if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void StopOnInterrupt(std::atomic<bool>* flag) {
    g_stopFlag = flag;
    SetConsoleCtrlHandler(OnConsoleCtrl, TRUE);
}

bool Interrupted() { return g_interrupted; }

void WriteOut(std::string_view bytes) { WriteAll(STD_OUTPUT_HANDLE, bytes); }
void WriteErr(std::string_view bytes) { WriteAll(STD_ERROR_HANDLE, bytes); }

}  // namespace talvek::platform
