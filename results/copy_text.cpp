#include "results/copy_text.h"

namespace talvek {

std::string CopyAllText(const std::vector<std::string>& rows) {
    size_t size = 0;
    for (const std::string& row : rows) size += row.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& row : rows) {
        text += row;
        text += "\r\n";
    }
    return text;
}

}  // namespace talvek
