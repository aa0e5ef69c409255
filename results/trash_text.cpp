/*
 * Builds the question asked before a move to the trash and the refusals of a move or of its
 * undoing, from the arguments alone. Each amount of bytes in the question goes through Figure,
 * which writes one number twice, by HumanSize and by GroupedDigits, so the two can't disagree.
 */
#include "results/trash_text.h"

#include "results/treemap_text.h"

namespace talvek {

std::string GroupedDigits(int64_t n) {
    const bool negative = n < 0;
    // The magnitude as unsigned, so that the smallest int64_t has one too.
    const uint64_t magnitude = negative ? ~static_cast<uint64_t>(n) + 1 : static_cast<uint64_t>(n);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: 1572864 gets one at i = 1 (6 left) and at i = 4 (3 left). Without i > 0, 123456
        // would start with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

namespace {

std::string Figure(int64_t bytes) {
    return HumanSize(bytes) + " (" + GroupedDigits(bytes) + " bytes)";
}

}  // namespace

std::string TrashQuestion(std::string_view item, const TrashFrees& frees) {
    std::string text = "Do you want to move to the trash:\n";
    text.append(item);
    text += "\n\nFrees now: nothing (it stays on its file system, in the trash).\n";
    // A failed measurement ends the text here, so that none of the other figures is shown as if it
    // were known.
    if (frees.error != 0) {
        text += "Frees once the trash is emptied: unknown (it could not be measured).";
        return text;
    }
    text += "Frees once the trash is emptied: " + Figure(frees.onceEmptied) + ".";
    // A directory ends with its separator; a file is the item alone.
    const bool file = !item.empty() && item.back() != '/' && item.back() != '\\';
    // An empty item gets the directory's wording, as `file` is false for it.
    if (frees.linkedOutside > 0)
        text +=
            "\nNot freed: " + Figure(frees.linkedOutside) +
            (file ? ": the file has other hard links." : " in files with hard links outside it.");
    if (frees.shared > 0)
        text += "\nNot freed: " + Figure(frees.shared) + " in extents shared with other files.";
    if (frees.unreadable > 0)
        text += "\n" + GroupedDigits(frees.unreadable) +
                (frees.unreadable == 1 ? " directory" : " directories") +
                " could not be read: it frees at least this much.";
    return text;
}

std::string TrashRefused(std::string_view item, std::string_view reason) {
    std::string text = "Can't move to the trash:\n";
    text.append(item);
    text += "\n";
    text.append(reason);
    return text;
}

std::string UndoRefused(std::string_view item, std::string_view reason) {
    std::string text = "Can't put back from the trash:\n";
    text.append(item);
    text += "\n";
    text.append(reason);
    return text;
}

}  // namespace talvek
