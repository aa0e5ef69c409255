// The rows of the map's details tabs: the scan's largest files, its kinds and age classes, and
// the directories it could not read. Each row carries its texts, ready to show, and the values
// a view sorts by; the view formats nothing.
//
// Sizes are in human units (HumanSize) in the measure the scan counted; a share is the bytes'
// share of all the tally's bytes, "12.5 %", with its tenths of a percent for a bar. Kinds come
// largest first, ages youngest first (every class), files in the tally's order.
//
// Error lines are the protocol's "Error: CODE (TEXT) PATH" (scan/walk.h); an opened ncdu export
// writes "Error: (read error) PATH", which has no code. Other lines are not errors.
#pragma once

#include "scan/file_tally.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvek {

struct ShareRow {
    std::string label;  // the kind, or the age class
    std::string files;  // the count, in digits
    std::string size;   // human units
    std::string share;  // "12.5 %"
    int64_t fileCount = 0;
    int64_t bytes = 0;
    int64_t tenths = 0;  // the share in tenths of a percent, 0..1000
};
std::vector<ShareRow> KindRows(const FileTally& tally);
std::vector<ShareRow> AgeRows(const FileTally& tally);

// What the Kinds and Ages tabs say above a subtree's figures. While `dir` is walked again:
// "Walking DIR again: 1,234 directories, 5,678 files, 1.20 GB so far…". Once walked: empty, or
// that `unread` directories could not be read (its figures are then lower bounds).
std::string SubtreeWalkingNote(std::string_view dir, uint64_t dirs, uint64_t files, int64_t bytes);
std::string SubtreeNote(std::string_view dir, size_t unread);
// Above the whole scan's figures shown for a directory of a save, which holds no others; and
// above them once the save's scan was rescanned here, when they are as of the scan.
std::string SavedSubtreeNote();
std::string RescannedSaveNote();

struct FileRow {
    std::string size;      // human units
    std::string modified;  // `date` of the mtime
    std::string path;
    std::string dir;  // the directory that holds it (DirOfFile)
    int64_t bytes = 0;
    int64_t mtime = 0;
};
// The tally's kept files; `date` writes the date of an mtime; `separator` is the paths'.
std::vector<FileRow> FileRows(const FileTally& tally,
                              const std::function<std::string(int64_t)>& date, char separator);

// The directory of a file's full path as the records write it: up to and with its last
// `separator` ("/a/b" gives "/a/", "/b" gives "/"); empty when there is none.
std::string DirOfFile(std::string_view path, char separator);

struct ErrorRow {
    std::string code;     // the digits, empty when the line has none
    int64_t number = -1;  // the code's value (-1: none; the largest int64 beyond it)
    std::string text;     // what is between the parentheses
    std::string path;
    std::string line;  // the protocol's line as written
};
// The error lines among `protocol`, in their order.
std::vector<ErrorRow> ErrorRows(const std::vector<std::string>& protocol);

}  // namespace talvek
