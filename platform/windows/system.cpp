// Error texts, the drive check and the volume queries on Windows.

#include "platform/drive.h"
#include "platform/platform.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <cstring>

namespace talvek::platform {

const char kSeparator = '\\';

std::string ErrorText(int code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n == 0 ? std::string() : windows::ToUtf8(std::wstring_view(buffer, n));
    LocalFree(buffer);
    while (!text.empty() && std::strchr(". \r\n", text.back()) != nullptr) text.pop_back();
    return text;
}

bool HasDrive(std::string_view root) { return HasWindowsDrive(root); }

namespace {

// The root of the drive whose letter `root` starts with, as typed ("c" gives "c:\"); empty when
// `root` names no drive letter.
std::wstring DriveRoot(const std::string& root) {
    if (root.empty() || static_cast<unsigned char>(root[0]) >= 0x80) return {};
    return std::wstring(1, static_cast<wchar_t>(root[0])) + L":\\";
}

}  // namespace

std::string VolumeLabel(const std::string& root) {
    const std::wstring drive = DriveRoot(root);
    if (drive.empty()) return {};
    // Room for the longest label any file system has (NTFS: 32 characters); the serial number,
    // the name length, the flags and the file system's name are not needed.
    wchar_t label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(drive.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                               nullptr, 0))
        return {};
    return windows::ToUtf8(label);
}

DiskSpace QueryDiskSpace(const std::string& root) {
    const std::wstring drive = DriveRoot(root);
    ULARGE_INTEGER freeToCaller, total;
    if (drive.empty() || !GetDiskFreeSpaceExW(drive.c_str(), &freeToCaller, &total, nullptr))
        return {};
    return {static_cast<int64_t>(total.QuadPart), static_cast<int64_t>(freeToCaller.QuadPart)};
}

}  // namespace talvek::platform
