#include "cli/file_listings.h"

#include "platform/platform.h"
#include "results/file_lists.h"
#include "results/kind_groups.h"

namespace talvek::cli {

namespace {

std::vector<KindCount> KindsAsked(const Options& o, const FileTally& tally) {
    if (!o.groups) return tally.Kinds();
    MimeGroups groups(platform::SharedMimeFolder());
    return GroupKinds(tally.Kinds(), groups);
}

}  // namespace

std::string ListingText(const Options& o, const FileTally& tally) {
    if (o.files > 0) return FilesListing(tally.largest().Sorted(), o.files, platform::IsoDateText);
    if (o.kinds) return KindsListing(KindsAsked(o, tally), tally.Total().bytes);
    if (o.ages) return AgesListing(tally.ages());
    return {};
}

std::string GrowthText(const Options& o, const FileTally& before, const FileTally& now) {
    if (o.files > 0)
        return FilesGrowth(before.largest().Sorted(), now.largest().Sorted(), o.files,
                           platform::IsoDateText);
    if (o.kinds) return KindsGrowth(KindsAsked(o, before), KindsAsked(o, now));
    return {};
}

}  // namespace talvek::cli
