// Clear on Windows against the command interpreter's own deletion: times DeleteFilesIn and
// `cmd /c del /q *.*` on a directory of N empty files (default 10000), alternating, and prints
// the medians and their ratio. Run under Wine or on Windows: clear_windows.exe [N] [runs].

#include "platform/shell.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void MakeFiles(const std::wstring& dir, int count) {
    CreateDirectoryW(dir.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
        const std::wstring path = dir + L"\\file-" + std::to_wstring(i);
        CloseHandle(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ClearInProcess(const std::string& root, const std::string& dir) {
    const auto start = Clock::now();
    if (const int error = talvek::platform::DeleteFilesIn(root, dir)) std::exit(error);
    return Ms(Clock::now() - start);
}

double ClearByCmd(const std::wstring& dir) {
    wchar_t command[] = L"cmd.exe /c del /q *.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const auto start = Clock::now();
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                        &startup, &started))
        std::exit(static_cast<int>(GetLastError()));
    WaitForSingleObject(started.hProcess, INFINITE);
    const double ms = Ms(Clock::now() - start);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring root(temp, n);
    const std::wstring dir = root + L"talvek-clear-bench";
    // The temporary directory's path is ASCII here, so the narrow form is the same bytes.
    const std::string narrowRoot(root.begin(), root.end());
    const std::string narrowDir = narrowRoot + "talvek-clear-bench\\";
    std::vector<double> ours, cmd;
    for (int i = 0; i < runs; ++i) {
        MakeFiles(dir, count);
        ours.push_back(ClearInProcess(narrowRoot, narrowDir));
        MakeFiles(dir, count);
        cmd.push_back(ClearByCmd(dir));
    }
    RemoveDirectoryW(dir.c_str());
    const double a = Median(ours), b = Median(cmd);
    std::printf("%d files, median of %d: DeleteFilesIn %.0f ms, cmd /c del %.0f ms, ratio %.2f\n",
                count, runs, a, b, a / b);
}
