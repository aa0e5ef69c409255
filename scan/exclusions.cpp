/*
 * Sorts the patterns once into those for names and those for paths, so that Excluded can try the
 * bare name first and join the relative path only if path patterns exist.
 */
#include "scan/exclusions.h"

#include "platform/platform.h"

namespace talvek {

namespace {

bool IsSeparator(char c) { return c == '/' || c == platform::kSeparator; }

}  // namespace

Exclusions::Exclusions(const std::vector<std::string>& patterns) {
    for (std::string p : patterns) {
        while (!p.empty() && IsSeparator(p.back())) p.pop_back();
        size_t lead = 0;
        while (lead < p.size() && IsSeparator(p[lead])) ++lead;
        // Done before the separator test below: "/build" becomes "build" and so matches by name at
        // any depth.
        p.erase(0, lead);
        // A pattern of separators alone ends up empty and is dropped.
        if (p.empty()) continue;
        bool path = false;
        for (char c : p) path |= IsSeparator(c);
        (path ? paths_ : names_).push_back(std::move(p));
    }
}

bool Exclusions::Excluded(std::string_view dir, std::string_view name) {
    if (empty()) return false;
    scratch_.assign(name);
    for (const std::string& p : names_)
        if (platform::MatchGlob(p, scratch_)) return true;
    if (paths_.empty()) return false;
    scratch_.assign(dir).append(name);
    for (const std::string& p : paths_)
        if (platform::MatchGlob(p, scratch_)) return true;
    return false;
}

}  // namespace talvek
