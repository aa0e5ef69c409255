/*
 * Gives a test a private home trash by swapping a process-wide environment variable, which
 * commands started meanwhile inherit, and reads back what lands there. Overlapping instances must
 * end in reverse order, or the wrong value is restored. A missing file reads as empty text, so its
 * raw text, encoded path and date come out empty instead of raising an error.
 */
#include "tests/trash/trash_fixture.h"

#include "platform/posix/trash_info.h"

#include <dirent.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace talvek::test {

namespace {

std::string Value(const std::string& raw, const std::string& key) {
    // The leading newline keeps a key from matching inside a longer one; a key on the very first
    // line is not found.
    const size_t at = raw.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 2;
    // Without a final newline find gives npos, and the huge count makes substr stop at the end.
    return raw.substr(start, raw.find('\n', start) - start);
}

std::string Whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TrashInfo ReadInfo(const std::string& trash, const std::string& name) {
    TrashInfo info;
    info.raw = Whole(trash + "/info/" + name + ".trashinfo");
    info.encoded = Value(info.raw, "Path");
    info.path = platform::posix::PercentDecode(info.encoded);
    info.date = Value(info.raw, "DeletionDate");
    return info;
}

bool LooksLikeLocalTime(const std::string& date) {
    struct tm t {};
    const char* end = strptime(date.c_str(), "%Y-%m-%dT%H:%M:%S", &t);
    // strptime also takes unpadded fields such as 2024-1-2T3:4:5, hence the length check.
    if (end == nullptr || *end != '\0' || date.size() != 19) return false;
    // -1 lets mktime work out daylight saving; 0 could shift the result by an hour.
    t.tm_isdst = -1;
    const double off = difftime(time(nullptr), mktime(&t));
    return off >= -1 && off <= 60;
}

bool OnlyUriBytes(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') continue;
        if (c == '%' && i + 2 < text.size() && isxdigit(text[i + 1]) && isxdigit(text[i + 2])) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

HomeTrash::HomeTrash() {
    if (const char* old = getenv("XDG_DATA_HOME")) {
        // Kept apart from the value, so a variable set to empty is not unset later.
        hadData_ = true;
        oldData_ = old;
    }
    Dir("data");
    setenv("XDG_DATA_HOME", (*this / "data").c_str(), 1);
}

HomeTrash::~HomeTrash() {
    if (hadData_)
        setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

std::string HomeTrash::Read(const std::string& rel) const { return Whole(*this / rel); }

int HomeTrash::Listed(const std::string& rel) const {
    DIR* d = opendir((*this / rel).c_str());
    if (d == nullptr) return 0;
    int n = 0;
    while (const dirent* e = readdir(d))
        if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") ++n;
    closedir(d);
    return n;
}

}  // namespace talvek::test
