/*
 * Picks the text for a listing of files, kinds or ages from a scan's tally, or for the growth
 * between two tallies. The first option set wins, in that order, and none set gives an empty text.
 * ListingRefused takes a pointer because a scan may have no tally, while the listing functions
 * need one, so it has to be asked first.
 */
#include "cli/file_listings.h"

#include "platform/platform.h"
#include "results/file_lists.h"
#include "results/kind_groups.h"

#include <functional>
#include <limits>

namespace talvek::cli {

namespace {

std::vector<KindCount> KindsAsked(const Options& o, const FileTally& tally) {
    if (!o.groups) return tally.Kinds();
    MimeGroups groups(platform::SharedMimeFolder());
    return GroupKinds(tally.Kinds(), groups);
}

}  // namespace

// The date of an mtime, or dashes where the scan has no times.
std::function<std::string(int64_t)> DateOf(const FileTally& tally) {
    if (!tally.TimesKnown()) return [](int64_t) { return std::string("----------"); };
    return platform::IsoDateText;
}

std::string ListingText(const Options& o, const FileTally& tally) {
    if (o.files > 0) return FilesListing(tally.largest().Sorted(), o.files, DateOf(tally));
    if (o.kinds) return KindsListing(KindsAsked(o, tally), tally.Total().bytes);
    if (o.ages) return AgesListing(tally.ages());
    return {};
}

std::string GrowthText(const Options& o, const FileTally& before, const FileTally& now) {
    if (o.files > 0)
        return FilesGrowth(before.largest().Sorted(), now.largest().Sorted(), o.files, DateOf(now));
    // Both sides are grouped alike, so the same kinds are compared. Ages have no growth listing.
    if (o.kinds) return KindsGrowth(KindsAsked(o, before), KindsAsked(o, now));
    return {};
}

std::string ListingRefused(const Options& o, const FileTally* tally) {
    if (!tally)
        return "holds no largest files, kinds or ages (saved before they were kept): scan again "
               "with --save";
    if (o.ages && !tally->TimesKnown())
        return "holds no modification times for the ages (ncdu -e writes them)";
    return {};
}

Options NoRowsShown(Options o) {
    // The bounds become the two ends of int64_t, in the copy only; the caller's options stay as
    // they were.
    o.all = false;
    o.greater = std::to_string(std::numeric_limits<int64_t>::max());
    o.less = std::to_string(std::numeric_limits<int64_t>::min());
    return o;
}

// Only text closed by a line break counts: "a\n\nb" gives "a" and "", without the tail "b".
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (size_t end; (end = text.find('\n')) != std::string_view::npos;) {
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace talvek::cli
