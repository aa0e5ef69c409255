// Groups of kinds (image, video, audio, text and documents, source code, archive, package,
// executable and library, other) from the system's shared MIME database
// (freedesktop.org shared-mime-info), not from a table of our own.
//
// A kind ".ext" has the MIME type of the "*.ext" glob with the highest weight in the database's
// globs2 (matched in lower case; case-sensitive globs only when written in lower case). The type
// gives the group, by the first rule that holds:
//   image, video, audio: the type's media type ("image/png"), or that generic icon;
//   source code: its description ("Rust source code", "Python 3 script") names source code or a
//     script, or its generic icon is text-x-script;
//   package: its description or its name says package ("Debian package", "Snap package");
//   archive: its description says archive, or its generic icon is package-x-generic;
//   executable and library: its description says executable, library or object code, or its
//     generic icon is application-x-executable;
//   text and documents: a text/ type, an office or text generic icon, or a description that
//     says document;
//   else, and for a kind with no type, other.
// The description is the type's English comment in the database's TYPE.xml, read only for the
// types a listing needs, each once. globs2 and generic-icons are read once, when the groups are
// first asked for.
#pragma once

#include "scan/file_tally.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvek {

enum class KindGroup : uint8_t {
    Image,
    Video,
    Audio,
    Text,
    Source,
    Archive,
    Package,
    Executable,
    Other
};
std::string_view GroupLabel(KindGroup g);

class MimeGroups {
  public:
    // Reads a file of the database by its name below the database's folder ("globs2",
    // "text/rust.xml"); empty when it cannot be read.
    using Reader = std::function<std::string(const std::string& name)>;
    // The database in `folder` (ending with its separator; empty: none, every kind is other).
    explicit MimeGroups(const std::string& folder);
    explicit MimeGroups(Reader read);

    // The MIME type of a kind (".ext", lower case), empty when the database has none.
    std::string_view TypeOf(std::string_view kind);
    KindGroup GroupOf(std::string_view kind);

  private:
    void Load();
    KindGroup GroupOfType(const std::string& type);
    Reader read_;
    bool loaded_ = false;
    std::unordered_map<std::string, std::string> types_;  // by extension with its dot
    std::unordered_map<std::string, std::string> icons_;  // by type
    std::unordered_map<std::string, KindGroup> groups_;   // by type, as decided
};

// The kinds summed by group, in the listing's order: larger bytes first, then the group's order.
std::vector<KindCount> GroupKinds(const std::vector<KindCount>& kinds, MimeGroups& groups);

}  // namespace talvek
