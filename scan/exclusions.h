// The entries a walk leaves out: neither counted nor entered.
//
// A pattern without a separator is matched against each entry's name ("node_modules", "*.iso");
// one with a separator against the entry's path relative to the scan root, without a leading
// separator (".git/objects" is only the root's; "*/.git/objects" any depth's, as "*" matches
// separators too). Separators at either end of a pattern are dropped ("build/" is "build").
// Matching is platform::MatchGlob. The root itself is never left out.
//
// Cost: a pattern without wildcards (platform::GlobIsLiteral) is one key in a hash set, so
// thousands of names to leave out cost one lookup per entry; each other pattern is matched in
// turn.
//
// Threads: an instance keeps a scratch buffer; each walker thread uses its own copy.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace talvek {

class Exclusions {
  public:
    Exclusions() = default;
    explicit Exclusions(const std::vector<std::string>& patterns);

    bool empty() const { return names_.empty() && paths_.empty(); }
    // Some pattern needs the entry's relative path, not only its name.
    bool ByPath() const { return !paths_.empty(); }
    // Patterns matched one by one, the rest being looked up.
    size_t Matched() const { return names_.globs.size() + paths_.globs.size(); }

    // `dir` is the path of the entry's directory relative to the root, each name followed by
    // the separator (empty for the root); it is only looked at when ByPath().
    bool Excluded(std::string_view dir, std::string_view name);

  private:
    // The patterns of one kind: the literal ones by their keys, the others as they are.
    struct Patterns {
        std::unordered_set<std::string> literals;
        std::vector<std::string> globs;
        bool empty() const { return literals.empty() && globs.empty(); }
        void Add(std::string pattern);
        bool Match(const std::string& text, std::string& key) const;
    };
    Patterns names_;
    Patterns paths_;
    std::string scratch_, key_;
};

}  // namespace talvek
