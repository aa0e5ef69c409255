// The text Copy All puts on the clipboard.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace talvek {

// Every row's bytes followed by CR LF, the last row too; empty for no rows. Bytes that are not
// UTF-8 stay as they are.
std::string CopyAllText(const std::vector<std::string>& rows);

// The same text appended to `text` (a std::string, or any buffer with append(data, size)) for
// `count` rows that appendRow(i, out) writes one by one: a million rows then cost the text
// alone, not a string per row beside it.
template <typename Text, typename AppendRow>
void AppendCopyAllText(Text& text, size_t count, AppendRow&& appendRow) {
    std::string row;
    for (size_t i = 0; i < count; ++i) {
        row.clear();
        appendRow(i, row);
        row += "\r\n";
        text.append(row.data(), static_cast<decltype(text.size())>(row.size()));
    }
}

}  // namespace talvek
