// A scratch tree whose data directory ($XDG_DATA_HOME) is its own "data" folder while it lives,
// so that the home trash is data/Trash, and readers of what a trash holds.
#pragma once

#include "platform/posix/trash.h"
#include "tests/actions/scratch.h"

#include <string>

namespace talvek::test {

struct TrashInfo {
    std::string raw;      // the whole file
    std::string encoded;  // Path= as written
    std::string path;     // Path= decoded
    std::string date;     // DeletionDate=
};

// The info file `name`.trashinfo in the trash directory `trash`.
TrashInfo ReadInfo(const std::string& trash, const std::string& name);

// YYYY-MM-DDThh:mm:ss within a minute of now, in local time.
bool LooksLikeLocalTime(const std::string& date);

// Only the bytes a percent-encoded path keeps as they are, and %XX.
bool OnlyUriBytes(const std::string& text);

// In a child (RunInChild): `code`, with `what` noted for the parent (SkipReason) to show.
inline int Note(const std::string& what, int code) {
    Skip(what);
    return code;
}

class HomeTrash : public Scratch {
  public:
    HomeTrash();
    ~HomeTrash();
    using Scratch::File;
    std::string Trash() const { return *this / "data/Trash"; }
    TrashInfo Info(const std::string& name) const { return ReadInfo(Trash(), name); }
    std::string Read(const std::string& rel) const;
    int Listed(const std::string& rel) const;  // entries in a directory (0 when it is missing)

  private:
    std::string oldData_;
    bool hadData_ = false;
};

}  // namespace talvek::test
