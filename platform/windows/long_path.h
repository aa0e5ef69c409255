// The extended-length form ("\\?\C:\...") under which the Windows API takes paths of up to
// 32767 units instead of MAX_PATH. Only the calls into the API use it; the engine, the protocol
// and the rows keep the path as the user typed it.
#pragma once

#include <string>

namespace talvek::platform::windows {

// `path` made absolute and normalised as Win32 would resolve it, in the ordinary form ("C:\x\"),
// which programs take as a working directory; empty when it cannot be resolved.
std::wstring FullPath(const std::wstring& path);

// `path` made absolute and normalised as Win32 would resolve it ("/" to "\", "." and ".."
// resolved, relative to the current directory or drive), then prefixed: "\\?\C:\..." for a
// drive path, "\\?\UNC\server\share\..." for a UNC path. A path that already is in a device
// form ("\\?\", "\\.\") is returned as it is. A trailing separator is kept.
std::wstring ExtendedPath(const std::wstring& path);

}  // namespace talvek::platform::windows
