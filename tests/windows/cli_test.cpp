// talvek-cli.exe as a user starts it: arguments through the Windows command line, rows and
// protocol through its standard handles, the outcome in its exit code.

#include "platform/windows/text.h"
#include "win_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef TALVEK_CLI
#error "TALVEK_CLI names the program under test"
#endif

namespace talvek {
namespace {

using platform::windows::ToUtf8;
using platform::windows::ToWide;
using test::WinTree;

// The program's path as this process sees it (a POSIX build path is Wine's drive Z:).
std::wstring CliPath() {
    // For example, /build/talvek becomes Z:\build\talvek; a path that already has a drive letter
    // just gets its slashes turned.
    std::string p = TALVEK_CLI;
    if (p.starts_with("/")) p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    return ToWide(p);
}

// One argument quoted the way CommandLineToArgvW splits it again.
std::wstring Quote(const std::wstring& arg) {
    // Backslashes are special to the splitter only in front of a quote, so a run of them is
    // counted and written out once the next character is known. The outer quotes keep blanks and
    // empty arguments together.
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // In front of a quote the run is doubled and one more escapes the quote: one backslash and
        // a quote become three backslashes and a quote. In front of other characters the run stays
        // as it is.
        out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        out.push_back(c);
    }
    out.append(2 * slashes, L'\\');
    return out + L"\"";
}

struct Outcome {
    DWORD exitCode = 0;
    std::string out, err;
};

std::string ReadAll(const std::wstring& path) {
    // Binary mode keeps the line ends as the program wrote them, so a "\r\n" would fail the
    // comparisons with "\n".
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `cwd`, when given, is the program's working directory; `stdOut`, when given, an inheritable
// handle that takes the place of the file for standard output.
Outcome RunCli(const WinTree& scratch, const std::vector<std::string>& args,
               const std::string& cwd = {}, HANDLE stdOut = nullptr) {
    std::wstring command = Quote(CliPath());
    for (const std::string& a : args) command += L" " + Quote(ToWide(a));
    const std::wstring outPath = ToWide(scratch / "stdout.txt");
    const std::wstring errPath = ToWide(scratch / "stderr.txt");
    // The child can use these handles only if they are inheritable and CreateProcessW is told to
    // pass them on.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    auto create = [&](const std::wstring& p) {
        return CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    // Files take any amount of output, so the child cannot stall on a full pipe while this process
    // waits for it to end.
    const HANDLE out = create(outPath), err = create(errPath);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = stdOut ? stdOut : out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    Outcome o;
    const std::wstring dir = ToWide(cwd);
    // CreateProcessW may write into the command line, hence data() on a string of our own. With no
    // application name given, the quoted first word names the program.
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        cwd.empty() ? nullptr : dir.c_str(), &si, &pi);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        ADD_FAILURE() << "cannot start " << ToUtf8(command) << ": " << GetLastError();
        return o;
    }
    // The wait comes first because the exit code and the files are final only once the program has
    // ended.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &o.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    o.out = ReadAll(outPath);
    o.err = ReadAll(errPath);
    return o;
}

TEST(WindowsCli, NonAsciiDirectoryFromTheCommandLineIsScannedAndShown) {
    WinTree scratch, t;
    const std::string dir = t / "\xd0\x96\xd1\x83\xd0\xba \xc3\x84";  // "Жук Ä"
    t.File("\xd0\x96\xd1\x83\xd0\xba \xc3\x84\\f", 3000);
    const Outcome o = RunCli(scratch, {"--all", dir});
    EXPECT_EQ(o.exitCode, 0u) << o.err;
    // 3000 / 1024 is 2.9 and shows as 2 KB, so sizes are cut and not rounded. The row also gains
    // the separator that the argument lacked.
    EXPECT_EQ(o.out, "2 KB  2 KB " + dir + "\\\n");
    EXPECT_NE(o.err.find("\n" + dir + "\\\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Total bytes:3000  (0 MB )\n"), std::string::npos) << o.err;
}

TEST(WindowsCli, OutcomesAsExitCodes) {
    WinTree scratch;
    const Outcome share = RunCli(scratch, {"\\\\server\\share"});
    EXPECT_EQ(share.exitCode, 2u);
    EXPECT_NE(share.err.find("ERROR: No Drive\n"), std::string::npos) << share.err;
    EXPECT_EQ(share.out, "");

    const std::string missing = scratch / "missing";
    const Outcome gone = RunCli(scratch, {missing});
    EXPECT_EQ(gone.exitCode, 1u);
    // The system's text in the parentheses depends on its language, so the code before it and the
    // path after it are looked for separately.
    EXPECT_NE(gone.err.find("\nError: " + std::to_string(ERROR_PATH_NOT_FOUND) + " ("),
              std::string::npos)
        << gone.err;
    EXPECT_NE(gone.err.find(") " + missing + "\\\n"), std::string::npos) << gone.err;
}

TEST(WindowsCli, RelativeDirectoryIsTakenAgainstTheWorkingDirectory) {
    WinTree scratch, t;
    t.File("sub\\f", 3000);
    const Outcome relative = RunCli(scratch, {"--all", "sub"}, t.root());
    EXPECT_EQ(relative.exitCode, 0u) << relative.err;
    // The / binds tighter than the +, so the line break is part of the joined path. The row shows
    // the full path though the argument was relative.
    EXPECT_EQ(relative.out, "2 KB  2 KB " + t / "sub\\\n");
}

TEST(WindowsCli, FailedWriteIsReported) {
    WinTree scratch, t;
    t.File("a\\f", 3000);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr, writer = nullptr;
    ASSERT_TRUE(CreatePipe(&reader, &writer, &inherit, 0));
    // With no reader left, writes to the pipe fail. The handle is inheritable, so it must be
    // closed before the start; a copy in the child would keep the pipe alive.
    CloseHandle(reader);
    const Outcome o = RunCli(scratch, {"--all", t.root()}, {}, writer);
    CloseHandle(writer);
    EXPECT_EQ(o.exitCode, 1u) << o.err;
    // The message follows the last protocol line: the scan and the sort went through, and writing
    // the rows is what failed.
    EXPECT_NE(o.err.find(") Sorting done.\ntalvek-cli: write error on standard output: "),
              std::string::npos)
        << o.err;
}

}  // namespace
}  // namespace talvek
