// The console, its control events and the standard handles, for talvek-cli.
//
// Text written to a console goes through WriteConsoleW, converted from UTF-8, so that it shows
// whatever the console's code page; a pipe or a file gets the UTF-8 bytes through WriteFile.

#include "platform/line_piece.h"
#include "platform/platform.h"
#include "platform/windows/text.h"

#include <windows.h>

namespace talvek::platform {

namespace {

std::atomic<bool>* g_stopFlag = nullptr;
std::atomic<int> g_signal{0};

constexpr size_t kUntilInterruptPiece = size_t{64} << 10;

// The POSIX signal an event stands for, 0 for none handled here.
int SignalFor(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return 2;  // SIGINT
        case CTRL_CLOSE_EVENT:
            return 1;  // SIGHUP
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return 15;  // SIGTERM
        default:
            return 0;
    }
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleCtrl(DWORD event) {
    const int sig = SignalFor(event);
    if (sig == 0) return FALSE;
    int none = 0;
    g_signal.compare_exchange_strong(none, sig);
    if (g_stopFlag) g_stopFlag->store(true);
    // After these events the system ends the process as soon as the handler returns; waiting
    // here leaves the run its time (the system's grace period) to unwind and exit by itself.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

bool IsConsole(HANDLE h) {
    DWORD mode;
    return GetConsoleMode(h, &mode) != 0;
}

int LastErrorOr(DWORD fallback) {
    const DWORD e = GetLastError();
    return static_cast<int>(e != 0 ? e : fallback);
}

int WriteAll(DWORD which, std::string_view bytes, bool stopOnSignal) {
    const HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
    auto stopped = [&] { return stopOnSignal && g_signal.load() != 0; };
    if (IsConsole(h)) {
        const std::wstring wide = windows::ToWide(bytes);
        std::wstring_view rest(wide);
        while (!rest.empty()) {
            if (stopped()) return 0;
            DWORD n = 0;
            const DWORD chunk = static_cast<DWORD>(rest.size() < 16384 ? rest.size() : 16384);
            if (!WriteConsoleW(h, rest.data(), chunk, &n, nullptr))
                return LastErrorOr(ERROR_WRITE_FAULT);
            if (n == 0) return ERROR_WRITE_FAULT;
            rest.remove_prefix(n);
        }
        return 0;
    }
    const size_t most = stopOnSignal ? kUntilInterruptPiece : size_t{1} << 30;
    while (!bytes.empty()) {
        if (stopped()) return 0;
        DWORD n = 0;
        // Rows cut short by a stop end at a row's end (a console shows what it gets anyway).
        const DWORD chunk = static_cast<DWORD>(
            stopOnSignal ? LinePiece(bytes, most) : (bytes.size() < most ? bytes.size() : most));
        if (!WriteFile(h, bytes.data(), chunk, &n, nullptr)) return LastErrorOr(ERROR_WRITE_FAULT);
        if (n == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(n);
    }
    return 0;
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

bool StdoutIsTerminal() {
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

void StopOnInterrupt(std::atomic<bool>* flag) {
    g_stopFlag = flag;
    SetConsoleCtrlHandler(OnConsoleCtrl, TRUE);
}

int InterruptSignal() { return g_signal.load(); }

int WriteOut(std::string_view bytes) { return WriteAll(STD_OUTPUT_HANDLE, bytes, false); }
int WriteErr(std::string_view bytes) { return WriteAll(STD_ERROR_HANDLE, bytes, false); }
int WriteOutUntilInterrupt(std::string_view bytes) {
    return WriteAll(STD_OUTPUT_HANDLE, bytes, true);
}

}  // namespace talvek::platform
