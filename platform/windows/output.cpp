// Outputs on Windows: standard output, and files replaced through a temporary file beside them
// (MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH once it is flushed).

#include "platform/output.h"
#include "platform/platform.h"
#include "platform/windows/long_path.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <atomic>

namespace talvek::platform {

namespace {

// The most that one WriteFile is given (1 MiB): the length then fits a DWORD, and an interrupt is
// noticed between pieces.
constexpr DWORD kPiece = 1 << 20;

// Never 0, which callers take as success: a WriteFile that succeeds but writes nothing may leave
// no error code behind.
int LastError() {
    const DWORD e = GetLastError();
    return static_cast<int>(e != 0 ? e : ERROR_WRITE_FAULT);
}

// The first failure sticks: later writes are skipped and return the same code. Commit has nothing
// to rename and only repeats it.
class StandardOutput final : public Output {
  public:
    int Write(std::string_view bytes) override {
        if (failure_ == 0 && InterruptSignal() != 0) failure_ = kInterrupted;
        if (failure_ == 0) failure_ = WriteOutUntilInterrupt(bytes);
        // Asked again because an interrupt may have come during the write, even one that returned
        // 0.
        if (failure_ == 0 && InterruptSignal() != 0) failure_ = kInterrupted;
        return failure_;
    }
    int Failure() const override { return failure_; }
    int Commit() override { return failure_; }

  private:
    int failure_ = 0;
};

// A handle written in pieces, none after a stop; `temporary` (when not empty) is renamed over
// `target` by Commit, or deleted.
class HandleOutput final : public Output {
  public:
    HandleOutput(HANDLE h, std::wstring temporary, std::wstring target)
        : h_(h), temporary_(std::move(temporary)), target_(std::move(target)) {}
    // The handle is closed first: the temporary was opened without sharing, so it could not be
    // deleted while open. After a successful Commit both members are already cleared and nothing
    // is left to do.
    ~HandleOutput() override {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
    }
    int Write(std::string_view bytes) override {
        while (failure_ == 0 && !bytes.empty()) {
            if (InterruptSignal() != 0) {
                failure_ = kInterrupted;
                break;
            }
            DWORD n = 0;
            const DWORD piece = static_cast<DWORD>(bytes.size() < kPiece ? bytes.size() : kPiece);
            if (!WriteFile(h_, bytes.data(), piece, &n, nullptr) || n == 0) failure_ = LastError();
            // A short write leaves the rest for the next turn; 2.5 MiB normally goes out as 1, 1
            // and 0.5 MiB.
            bytes.remove_prefix(n);
        }
        return failure_;
    }
    int Failure() const override { return failure_; }
    int Commit() override {
        // After a failed write the target stays untouched and the temporary is left to the
        // destructor. A device or pipe has no temporary, so nothing is flushed or renamed.
        if (failure_ != 0 || temporary_.empty()) return failure_;
        if (!FlushFileBuffers(h_)) failure_ = LastError();
        // Closed before the rename, which the unshared handle would block, and marked invalid so
        // that the destructor does not close it twice.
        CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        if (failure_ == 0 && !MoveFileExW(temporary_.c_str(), target_.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            failure_ = LastError();
        if (failure_ == 0) temporary_.clear();  // it is the file now
        return failure_;
    }

  private:
    HANDLE h_;
    std::wstring temporary_, target_;
    int failure_ = 0;
};

// "NAME" beside `full` as ".NAME.RANDOM.tmp".
std::wstring TemporaryBeside(const std::wstring& full, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    // Without a separator, npos + 1 wraps to 0: the directory is empty and the name is the whole
    // string.
    const size_t slash = full.find_last_of(L"\\/");
    const std::wstring dir = full.substr(0, slash + 1), name = full.substr(slash + 1);
    unsigned long long r =
        GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    // The counter gives each call in this process a different step, and the odd factor spreads it
    // over the digits used below.
    r += (counter.fetch_add(1) + attempt) * 0x9E3779B97F4A7C15ull;
    std::wstring tail = L".";
    for (int i = 0; i < 12; ++i, r >>= 4) tail += L"0123456789abcdef"[r & 15];
    // Cutting the name to 200 units bounds the result at 1 + 200 + 1 + 12 + 4 = 218, under the
    // usual limit of 255 for one name.
    return dir + L"." + name.substr(0, 200) + tail + L".tmp";
}

// What `path` names, opened for asking only; INVALID_HANDLE_VALUE when it names nothing.
HANDLE Look(const std::string& path) {
    // This handle belongs to the process, so SameOutput must not close it.
    if (path == "-") return GetStdHandle(STD_OUTPUT_HANDLE);
    // No access is requested and all sharing is allowed, so files in use can be asked about; the
    // backup flag lets directories open too.
    return CreateFileW(windows::ToWide(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::unique_ptr<Output> OpenOutput(const std::string& path, int& error) {
    error = 0;
    if (path == "-") return std::make_unique<StandardOutput>();
    const std::wstring wide = windows::ToWide(path);
    // A device or a pipe (NUL, CON, \\.\pipe\x) is written where it is.
    const HANDLE existing =
        CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // OPEN_EXISTING does not truncate, so this probe leaves a disk file's contents alone.
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK)
            return std::make_unique<HandleOutput>(existing, L"", L"");
        CloseHandle(existing);
    } else if (GetLastError() == ERROR_ACCESS_DENIED) {
        // A directory opened without the backup flag is answered with "access denied"; it is told
        // apart here, while other denied paths go on to the temporary.
        const DWORD attributes = GetFileAttributesW(windows::ExtendedPath(wide).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = ERROR_DIRECTORY;
            return nullptr;
        }
    }
    const std::wstring target = windows::ExtendedPath(wide);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temporary = TemporaryBeside(target, attempt);
        const HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return std::make_unique<HandleOutput>(h, temporary, target);
        // Only a name collision is worth another attempt; a missing directory or lacking rights
        // would fail under any name.
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    error = LastError();
    return nullptr;
}

// Two existing files are compared by volume and file index, so hard links and different spellings
// match, as does "-" redirected to a file named by the other path. If only one exists, they
// differ.
bool SameOutput(const std::string& a, const std::string& b) {
    if (a == "-" && b == "-") return true;
    const HANDLE ha = Look(a), hb = Look(b);
    // GetStdHandle gives null when the process has no standard output.
    const bool hasA = ha != INVALID_HANDLE_VALUE && ha != nullptr;
    const bool hasB = hb != INVALID_HANDLE_VALUE && hb != nullptr;
    bool same = false;
    if (hasA && hasB) {
        BY_HANDLE_FILE_INFORMATION ia, ib;
        same = GetFileType(ha) == FILE_TYPE_DISK && GetFileInformationByHandle(ha, &ia) &&
               GetFileInformationByHandle(hb, &ib) &&
               ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
               ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
    } else if (!hasA && !hasB && a != "-" && b != "-") {
        // Neither exists yet, so the resolved paths are compared without regard to case:
        // "C:\Out.csv" equals "c:\out.csv". An unresolvable path equals nothing.
        const std::wstring fa = windows::FullPath(windows::ToWide(a));
        const std::wstring fb = windows::FullPath(windows::ToWide(b));
        same =
            !fa.empty() && CompareStringOrdinal(fa.c_str(), static_cast<int>(fa.size()), fb.c_str(),
                                                static_cast<int>(fb.size()), TRUE) == CSTR_EQUAL;
    }
    if (hasA && a != "-") CloseHandle(ha);
    if (hasB && b != "-") CloseHandle(hb);
    return same;
}

}  // namespace talvek::platform
