/*
 * Sorts file kinds into a few broad groups with the help of the shared MIME database. A kind leads
 * to a type through the globs, and the type to a group through its name, its generic icon and its
 * English comment. The two index files are loaded on the first question and a type's XML only when
 * its group is first needed; the group is then remembered. GroupKinds uses this to add up counts
 * per group.
 */
#include "results/kind_groups.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace talvek {

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay as they
// are.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool Has(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// Calls `line` for every line of `text` that is not a comment.
template <class Line>
void Lines(std::string_view text, Line line) {
    while (!text.empty()) {
        // With no newline left, find gives npos and the minimum makes the line end with the text.
        // The minimum below likewise keeps remove_prefix within the view, past which it is
        // undefined.
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view l = text.substr(0, end);
        if (!l.empty() && l[0] != '#') line(l);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// The English comment of a type's XML description: the first <comment> without a language.
std::string EnglishComment(std::string_view xml) {
    // The tag is matched with its closing bracket, so a translation such as `<comment
    // xml:lang="de">` is not taken. The text comes back in lower case for the word tests of
    // GroupOfType.
    const std::string_view open = "<comment>";
    const size_t at = xml.find(open);
    if (at == std::string_view::npos) return {};
    const size_t from = at + open.size();
    const size_t to = xml.find('<', from);
    if (to == std::string_view::npos) return {};
    return Lower(xml.substr(from, to - from));
}

}  // namespace

std::string_view GroupLabel(KindGroup g) {
    switch (g) {
        case KindGroup::Image:
            return "image";
        case KindGroup::Video:
            return "video";
        case KindGroup::Audio:
            return "audio";
        case KindGroup::Text:
            return "text and documents";
        case KindGroup::Source:
            return "source code";
        case KindGroup::Archive:
            return "archive";
        case KindGroup::Package:
            return "package";
        case KindGroup::Executable:
            return "executable and library";
        case KindGroup::Other:
            return "other";
    }
    return "other";
}

MimeGroups::MimeGroups(const std::string& folder) {
    if (folder.empty()) {
        // With nothing to read no kind gets a type, so GroupOf answers Other for each.
        read_ = [](const std::string&) { return std::string(); };
        return;
    }
    // The folder is copied into the reader, which outlives the argument. Folder and name are
    // joined as they are, so the folder has to end with its separator. A file that does not open
    // reads as empty.
    read_ = [folder](const std::string& name) {
        std::ifstream in(folder + name, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        return text.str();
    };
}

MimeGroups::MimeGroups(Reader read) : read_(std::move(read)) {}

void MimeGroups::Load() {
    // Set before reading, so that a database that is absent or empty is not tried again on every
    // question.
    loaded_ = true;
    // "weight:type:glob[:flags[:...]]", highest weights first.
    Lines(read_("globs2"), [this](std::string_view l) {
        // "50:text/x-csrc:*.c" fills three fields and leaves the flags empty; whatever follows a
        // fourth field is dropped.
        std::array<std::string_view, 4> f{};
        size_t n = 0;
        while (n < f.size()) {
            const size_t colon = l.find(':');
            f[n++] = l.substr(0, colon);
            if (colon == std::string_view::npos) break;
            l.remove_prefix(colon + 1);
        }
        if (n < 3) return;
        const std::string_view glob = f[2];
        // Only plain suffixes can be looked up by kind: "*.tar.gz" is kept as ".tar.gz", while
        // "Makefile" and "*.[1-9]" are passed over. The search starts at 1 to step over the
        // leading star.
        if (glob.size() < 3 || !glob.starts_with("*.") ||
            glob.find_first_of("*?[", 1) != std::string_view::npos)
            return;
        std::string kind = Lower(glob.substr(1));
        if (Has(f[3], "cs") && kind != glob.substr(1)) return;  // "*.C" is not ".c"
        types_.emplace(std::move(kind), std::string(f[1]));     // the first is the heaviest
    });
    Lines(read_("generic-icons"), [this](std::string_view l) {
        const size_t colon = l.find(':');
        if (colon != std::string_view::npos)
            icons_.emplace(std::string(l.substr(0, colon)), std::string(l.substr(colon + 1)));
    });
}

// The view points into `types_`, not at a copy; it is empty for a kind that no glob names.
std::string_view MimeGroups::TypeOf(std::string_view kind) {
    if (!loaded_) Load();
    const auto it = types_.find(std::string(kind));
    return it == types_.end() ? std::string_view() : std::string_view(it->second);
}

KindGroup MimeGroups::GroupOf(std::string_view kind) {
    const std::string type(TypeOf(kind));
    if (type.empty()) return KindGroup::Other;
    // Remembered by type rather than by kind: ".jpg" and ".jpeg" share a type and so one decision,
    // and a type's XML is not read again.
    const auto known = groups_.find(type);
    if (known != groups_.end()) return known->second;
    const KindGroup g = GroupOfType(type);
    groups_.emplace(type, g);
    return g;
}

// The first test that fits decides, so the order matters. The three media tests come before the
// XML is read and spare that read. Source stands before Text because a script is often "text/..."
// too, and Package before Archive because packages may carry the archive's icon.
KindGroup MimeGroups::GroupOfType(const std::string& type) {
    const std::string_view media = std::string_view(type).substr(0, type.find('/'));
    const std::string_view subtype = type.find('/') == std::string::npos
                                         ? ""
                                         : std::string_view(type).substr(type.find('/') + 1);
    const auto iconAt = icons_.find(type);
    const std::string icon = iconAt == icons_.end() ? std::string() : iconAt->second;
    if (media == "image" || icon == "image-x-generic") return KindGroup::Image;
    if (media == "video" || icon == "video-x-generic") return KindGroup::Video;
    if (media == "audio" || icon == "audio-x-generic") return KindGroup::Audio;
    const std::string comment = EnglishComment(read_(type + ".xml"));
    // "script" as a word: "PostScript document" is a document.
    const bool script = Has(comment, " script") || comment.starts_with("script");
    if (Has(comment, "source code") || script || icon == "text-x-script") return KindGroup::Source;
    if (Has(comment, "package") || Has(subtype, "package")) return KindGroup::Package;
    if (Has(comment, "archive") || icon == "package-x-generic") return KindGroup::Archive;
    if (Has(comment, "executable") || Has(comment, "library") || Has(comment, "object code") ||
        icon == "application-x-executable")
        return KindGroup::Executable;
    if (media == "text" || icon.starts_with("x-office-") || icon.starts_with("text-") ||
        Has(comment, "document"))
        return KindGroup::Text;
    return KindGroup::Other;
}

std::vector<KindCount> GroupKinds(const std::vector<KindCount>& kinds, MimeGroups& groups) {
    // Other has to stay the last value of KindGroup: it sizes the array and bounds the loop below.
    constexpr size_t kGroups = static_cast<size_t>(KindGroup::Other) + 1;
    std::array<FileCount, kGroups> sums{};
    for (const KindCount& k : kinds)
        sums[static_cast<size_t>(k.kind == kNoKind ? KindGroup::Other : groups.GroupOf(k.kind))]
            .Add(k.count);
    std::vector<KindCount> out;
    for (size_t g = 0; g < kGroups; ++g)
        if (sums[g].files > 0)
            out.push_back({std::string(GroupLabel(static_cast<KindGroup>(g))), sums[g]});
    // Stable, so groups with equal bytes stay in the order of the enum.
    std::stable_sort(out.begin(), out.end(), [](const KindCount& a, const KindCount& b) {
        return a.count.bytes > b.count.bytes;
    });
    return out;
}

}  // namespace talvek
