/*
 * Trims each pattern and files it under names or paths, then tests an entry's name first and its
 * joined path only if no name pattern matched. Literal patterns and the tested text both go
 * through GlobKey, so the set lookup compares like with like.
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
        p.erase(0, lead);
        if (p.empty()) continue;
        bool path = false;
        // Decided after trimming, so "/build/" counts as a name and "a/b" as a path.
        for (char c : p) path |= IsSeparator(c);
        (path ? paths_ : names_).Add(std::move(p));
    }
}

void Exclusions::Patterns::Add(std::string pattern) {
    if (!platform::GlobIsLiteral(pattern)) {
        globs.push_back(std::move(pattern));
        return;
    }
    std::string scratch;
    literals.insert(platform::GlobKey(pattern, scratch));
}

bool Exclusions::Patterns::Match(const std::string& text, std::string& key) const {
    if (!literals.empty() && literals.contains(platform::GlobKey(text, key))) return true;
    for (const std::string& p : globs)
        if (platform::MatchGlob(p, text)) return true;
    return false;
}

bool Exclusions::Excluded(std::string_view dir, std::string_view name) {
    if (empty()) return false;
    scratch_.assign(name);
    if (names_.Match(scratch_, key_)) return true;
    if (paths_.empty()) return false;
    // With dir "src/" and name "a.o" this gives "src/a.o", relying on dir's trailing separator.
    scratch_.assign(dir).append(name);
    return paths_.Match(scratch_, key_);
}

}  // namespace talvek
