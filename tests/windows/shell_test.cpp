// Explore and Console on Windows, with a stand-in program in place of the file manager and the
// command interpreter: it reports the working directory and command line it was started with.

#include "platform/shell.h"
#include "platform/windows/long_path.h"
#include "platform/windows/text.h"
#include "win_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#ifndef TALVEK_STAND_IN
#error "TALVEK_STAND_IN names the stand-in program"
#endif

namespace talvek::platform {
namespace {

using test::WinTree;
using windows::ExtendedPath;
using windows::ToUtf8;
using windows::ToWide;

std::wstring StandIn() {
    std::string p = TALVEK_STAND_IN;
    if (p.starts_with("/")) p = "Z:" + p;  // the build's Unix path, as Wine's drive Z: shows it
    for (char& c : p)
        if (c == '/') c = '\\';
    return ToWide(p);
}

std::string WithoutTrailingSeparators(std::string p) {
    while (!p.empty() && p.back() == '\\') p.pop_back();
    return p;
}

std::string LastArgument(const std::string& commandLine) {
    int n = 0;
    wchar_t** arguments = CommandLineToArgvW(ToWide(commandLine).c_str(), &n);
    const std::string last = arguments && n > 0 ? ToUtf8(arguments[n - 1]) : "";
    LocalFree(arguments);
    return last;
}

// The bytes of a file, empty when there is none.
std::string Contents(const std::string& path) {
    const HANDLE h =
        CreateFileW(ExtendedPath(ToWide(path)).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string bytes(64 * 1024, '\0');
    DWORD n = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) n = 0;
    CloseHandle(h);
    bytes.resize(n);
    return bytes;
}

// What the stand-in reported: its working directory and its command line.
struct Report {
    std::string cwd;
    std::string commandLine;
};

// Sets the variables the child inherits for one test, and restores them.
class ScopedVariable {
  public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(name, old, 32768);
        if (n > 0 && n < 32768) old_ = std::wstring(old, n);
        SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

// The stand-in holds its working directory and its program file until it ends: the tree can go
// only after that.
void AwaitExit(unsigned long pid) {
    const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (h == nullptr) return;  // already gone
    WaitForSingleObject(h, 10000);
    CloseHandle(h);
}

// Removes a file or an empty directory once nothing holds it any more (the console a stand-in
// was given may outlive it for a moment, in its working directory), waiting up to 10 s.
void RemoveWhenFree(const std::string& path) {
    const std::wstring p = ExtendedPath(ToWide(path));
    for (int i = 0; i < 500; ++i) {
        if (DeleteFileW(p.c_str()) || RemoveDirectoryW(p.c_str())) return;
        if (GetFileAttributesW(p.c_str()) == INVALID_FILE_ATTRIBUTES) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class StandInRun {
  public:
    explicit StandInRun(const WinTree& t)
        : out_(t / "stand-in-report.txt"), variable_(L"TALVEK_STAND_IN_OUT", ToWide(out_)) {}

    // The report, once the started program wrote it (it runs detached).
    std::optional<Report> Wait() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            std::istringstream in(Contents(out_));
            Report r;
            std::string pid;
            if (std::getline(in, r.cwd) && std::getline(in, r.commandLine) &&
                std::getline(in, pid)) {
                AwaitExit(std::stoul(pid));
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

  private:
    std::string out_;
    ScopedVariable variable_;
};

const std::string kAwkwardName = "\xD0\xBA\xD0\xB0\xD1\x82 it's %PATH% & (x) ^ \xE2\x82\xAC";

TEST(WindowsConsole, StartsTheInterpreterFromComspecInTheDirectory) {
    WinTree t;
    t.Dir(kAwkwardName);
    const ScopedVariable comspec(L"ComSpec", StandIn());
    const StandInRun run(t);
    ASSERT_EQ(StartTerminalIn(t / (kAwkwardName + "\\")), 0);
    const std::optional<Report> r = run.Wait();
    ASSERT_TRUE(r) << "the interpreter never ran";
    EXPECT_EQ(WithoutTrailingSeparators(r->cwd), t / kAwkwardName);
    EXPECT_EQ(r->commandLine, "\"" + ToUtf8(StandIn()) + "\"");  // no parameters
    RemoveWhenFree(t / kAwkwardName);
}

TEST(WindowsConsole, WithoutComspecTheSystemsCmd) {
    const ScopedVariable comspec(L"ComSpec", L"");
    const std::string program = TerminalProgram();
    ASSERT_GE(program.size(), 8u);
    EXPECT_EQ(CompareStringOrdinal(ToWide(program.substr(program.size() - 8)).c_str(), -1,
                                   L"\\cmd.exe", -1, TRUE),
              CSTR_EQUAL)
        << program;
}

TEST(WindowsConsole, ReportsAMissingInterpreterOrDirectory) {
    WinTree t;
    t.File("file", 1);
    t.Dir("d");
    {
        const ScopedVariable comspec(L"ComSpec", ToWide(t / "no-such-interpreter.exe"));
        EXPECT_EQ(StartTerminalIn(t / "d\\"), ERROR_FILE_NOT_FOUND);
    }
    const ScopedVariable comspec(L"ComSpec", StandIn());
    EXPECT_EQ(StartTerminalIn(t / "gone\\"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(StartTerminalIn(t / "gone\\below\\"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(StartTerminalIn(t / "file"), ERROR_DIRECTORY);
}

TEST(WindowsExplore, ReportsTheShellsResultForAMissingDirectory) {
    WinTree t;
    const int code = OpenInFileManager(t / "gone\\");
    EXPECT_GT(code, 0);
    EXPECT_LE(code, 32);
    EXPECT_EQ(code, SE_ERR_FNF) << code;
}

// Wine's shell explores a folder with the first "explorer.exe" on the search path, which the
// current directory leads: a copy of the stand-in there takes the file manager's place while
// this lives.
class ExplorerStandIn {
  public:
    explicit ExplorerStandIn(const WinTree& t) : bin_(t / "bin") {
        t.Dir("bin");
        const std::wstring bin = ToWide(bin_);
        wchar_t old[32768];
        const DWORD n = GetCurrentDirectoryW(32768, old);
        old_.assign(old, n);
        ok_ = CopyFileW(StandIn().c_str(), (bin + L"\\explorer.exe").c_str(), FALSE) &&
              SetCurrentDirectoryW(bin.c_str());
    }
    ~ExplorerStandIn() {
        SetCurrentDirectoryW(old_.c_str());
        RemoveWhenFree(bin_ + "\\explorer.exe");
        RemoveWhenFree(bin_);
    }
    ExplorerStandIn(const ExplorerStandIn&) = delete;
    ExplorerStandIn& operator=(const ExplorerStandIn&) = delete;
    bool ok() const { return ok_; }

  private:
    std::string bin_;
    std::wstring old_;
    bool ok_ = false;
};

TEST(WindowsExplore, AsksTheShellToExploreTheDirectory) {
    WinTree t;
    // Wine expands "%name%" even in the path of an item list; Windows takes the item as it is.
    const std::string name = "\xD0\xBA\xD0\xB0\xD1\x82 it's & (x) ^ \xE2\x82\xAC";
    t.Dir(name);
    const ExplorerStandIn explorer(t);
    ASSERT_TRUE(explorer.ok());
    const StandInRun run(t);
    const std::string dir = t / (name + "\\");
    ASSERT_EQ(OpenInFileManager(dir), 0);
    const std::optional<Report> r = run.Wait();
    ASSERT_TRUE(r) << "the file manager never ran";
    // The shell names the folder by its item, which has no trailing separator.
    EXPECT_EQ(LastArgument(r->commandLine), WithoutTrailingSeparators(dir)) << r->commandLine;
}

}  // namespace
}  // namespace talvek::platform
