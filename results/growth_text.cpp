/*
 * Words the change between an old and a new size, for one directory or for the total, with the
 * signed difference in brackets.
 */
#include "results/growth_text.h"

#include "results/treemap_text.h"

namespace talvek {

namespace {

const char kArrow[] = " \u2192 ";

}  // namespace

std::string SignedSize(int64_t bytes) {
    if (bytes > 0) return "+" + HumanSize(bytes);
    // The sign is written here, so HumanSize gets the amount as a positive number.
    if (bytes < 0) return "-" + HumanSize(-bytes);
    return HumanSize(0);
}

std::string GrowthHoverText(std::string_view path, int64_t oldTree, int64_t newTree, bool isNew) {
    std::string text(path);
    text += '\n';
    // `oldTree` is not looked at for a new directory.
    if (isNew) return text + "new: " + HumanSize(newTree);
    return text + HumanSize(oldTree) + kArrow + HumanSize(newTree) + " (" +
           SignedSize(newTree - oldTree) + ")";
}

std::string GrowthTotalText(int64_t oldTotal, int64_t newTotal) {
    return "Total: " + HumanSize(oldTotal) + kArrow + HumanSize(newTotal) + " (" +
           SignedSize(newTotal - oldTotal) + ")";
}

}  // namespace talvek
