// Opening a directory in the file manager and starting a terminal in it, on a freedesktop
// desktop.

#include "platform/shell.h"
#include "platform/posix/beneath.h"
#include "platform/posix/launch.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace talvek::platform {

namespace {

using posix::FindProgram;
using posix::Launch;
using posix::LaunchWait;

// file:// and the path with every byte outside the unreserved set and '/' percent-encoded, so the
// URI holds no quote, blank or backslash (it is quoted once more as a D-Bus text argument).
std::string FileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                           (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~' ||
                           b == '/';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 15];
        }
    }
    return uri;
}

// org.freedesktop.FileManager1.ShowFolders(as uris, s startupId) through gdbus, which also
// starts an activatable file manager. Non-zero when there is no session bus, no such service,
// or it answered with an error.
int ShowFoldersOverDBus(const std::string& dir, const std::function<void()>& idle) {
    if (FindProgram("gdbus").empty()) return ENOENT;
    return Launch(
        {{"gdbus", "call", "--session", "--timeout", "10", "--dest", "org.freedesktop.FileManager1",
          "--object-path", "/org/freedesktop/FileManager1", "--method",
          "org.freedesktop.FileManager1.ShowFolders", "['" + FileUri(dir) + "']", "''"},
         {},
         /*quiet=*/true},  // its only output is the empty reply "()"
        LaunchWait::Exit, std::chrono::seconds(15), idle);
}

// Tried in this order after $TERMINAL and x-terminal-emulator (Debian's alternative).
constexpr std::array kCommonTerminals = {
    "gnome-terminal", "konsole",   "xfce4-terminal", "mate-terminal", "lxterminal", "qterminal",
    "terminator",     "alacritty", "kitty",          "foot",          "xterm",
};

}  // namespace

int OpenInFileManager(const std::string& dir, const std::function<void()>& idle) {
    if (posix::HoldsNul(dir)) return EINVAL;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (ShowFoldersOverDBus(dir, idle) == 0) return 0;
    // The path always starts with '/' (it comes from an absolute scan root), so xdg-open cannot
    // take it for an option.
    return Launch({{"xdg-open", dir}, {}}, LaunchWait::Exit, std::chrono::seconds(20), idle);
}

std::string TerminalProgram() {
    if (const char* chosen = std::getenv("TERMINAL"); chosen != nullptr && *chosen != '\0')
        return FindProgram(chosen);
    if (std::string p = FindProgram("x-terminal-emulator"); !p.empty()) return p;
    for (const char* name : kCommonTerminals)
        if (std::string p = FindProgram(name); !p.empty()) return p;
    return {};
}

int StartTerminalIn(const std::string& dir) {
    if (posix::HoldsNul(dir)) return EINVAL;
    const std::string program = TerminalProgram();
    if (program.empty()) return ENOENT;
    return Launch({{program}, dir}, LaunchWait::Start);
}

}  // namespace talvek::platform
