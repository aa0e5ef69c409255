// The questions and messages of Clear and Delete, the same in every front end.
#pragma once

#include <string>
#include <string_view>

namespace talvek {

// `dir` is the directory's path as its row or line spells it, in its own bytes.
inline std::string ClearQuestion(std::string_view dir) {
    return "Do you want to CLEAR folder:" + std::string(dir);
}
inline std::string DeleteQuestion(std::string_view dir) {
    return "Do you want to DELETE folder:" + std::string(dir);
}
// A Delete that the system refused (the directory is not empty, or not there).
inline std::string DeleteRefused(std::string_view dir) {
    return "Can't DELETE or Not EMPTY folder:" + std::string(dir);
}
// The box for a failed call: "Error:" and the code platform/shell.h returned.
inline std::string ErrorCodeText(int code) { return "Error:" + std::to_string(code); }

}  // namespace talvek
