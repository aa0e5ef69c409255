#include "tui/browser.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace talvek::tui {

bool ComesBefore(const Entry& a, const Entry& b, SortKey key, bool reversed) {
    const Entry& x = reversed ? b : a;
    const Entry& y = reversed ? a : b;
    switch (key) {
        case SortKey::Tree:
            if (x.tree != y.tree) return x.tree > y.tree;
            break;
        case SortKey::Root:
            if (x.root != y.root) return x.root > y.root;
            break;
        case SortKey::Growth:
            if (x.Growth() != y.Growth()) return x.Growth() > y.Growth();
            if (x.tree != y.tree) return x.tree > y.tree;
            break;
        case SortKey::Name:
            break;
    }
    // Equal keys by name, then by node, so that the order never depends on the listing's.
    if (x.name != y.name) return x.name < y.name;
    if (x.handle.now != y.handle.now) return x.handle.now < y.handle.now;
    if (x.handle.old != y.handle.old) return x.handle.old < y.handle.old;
    return x.file < y.file;
}

void SortFiles(FileLines& files, SortKey key, bool reversed) {
    const auto before = [&](const Entry& a, const Entry& b) {
        // Files of one listing differ by name: their places decide nothing.
        return ComesBefore(a, b, key, reversed);
    };
    auto& e = files.entries;
    if (!std::is_sorted(e.begin(), e.end(), before)) std::sort(e.begin(), e.end(), before);
    for (size_t i = 0; i < e.size(); ++i) e[i].file = static_cast<uint32_t>(i);
    files.sorted = true;
    files.sortedBy = key;
    files.sortedReversed = reversed;
}

Browser::Browser(const Source& source)
    : source_(&source), key_(source.Comparing() ? SortKey::Growth : SortKey::Tree) {
    path_.push_back(source.Describe(source.Root()));
    Load();
}

void Browser::Load() {
    std::vector<Handle> children;
    source_->ChildHandles(Current().handle, children);
    // A fresh vector, so that a wide directory left gives its lines back.
    std::vector<LineKey> lines;
    lines.reserve(children.size());
    for (const Handle h : children) lines.push_back(KeyOf(source_->Describe(h), kNotFile));
    lines_.swap(lines);
    files_ = std::vector<Entry>();  // not "= {}", which keeps the capacity
    ++generation_;
    chosen_ = false;
    fileNames_.reset();
    filesNote_.clear();
    filesShown_ = false;
    wanted_.clear();
    SortLines(true);
    selected_ = 0;
    top_ = 0;
}

Entry Browser::Line(size_t i) const {
    if (i >= sorted_) Complete();
    const LineKey& k = lines_[i];
    return k.file != kNotFile ? files_[k.file] : source_->Describe(k.handle);
}

namespace {

// A line's sort key in integers, so that a directory of 100,000 lines sorts without touching
// its names but where two names share their first eight bytes: the sizes, then the name's first
// bytes in big-endian order (zero-padded: a shorter name sorts first, as a byte comparison
// has it).
uint64_t Prefix(std::string_view name) {
    uint64_t p = 0;
    for (size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return p;
}

}  // namespace

// A file's place in files_ is its place in its listing (ShowFiles).
bool Browser::LineKey::Same(const Entry& e) const { return handle == e.handle && file == e.file; }

// Equal keys by name, then by node, as ComesBefore has it.
bool Browser::Earlier(const LineKey& a, const LineKey& b) const {
    const LineKey& x = reversed_ ? b : a;
    const LineKey& y = reversed_ ? a : b;
    if (x.first != y.first) return x.first > y.first;
    if (x.second != y.second) return x.second > y.second;
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    if (x.Name() != y.Name()) return x.Name() < y.Name();
    if (x.handle.now != y.handle.now) return x.handle.now < y.handle.now;
    if (x.handle.old != y.handle.old) return x.handle.old < y.handle.old;
    return x.file < y.file;
}

Browser::LineKey Browser::KeyOf(const Entry& e, uint32_t file) const {
    LineKey k;
    switch (key_) {
        case SortKey::Tree:
            k.first = e.tree;
            break;
        case SortKey::Root:
            k.first = e.root;
            break;
        case SortKey::Growth:
            k.first = e.Growth();
            k.second = e.tree;
            break;
        case SortKey::Name:
            break;
    }
    k.prefix = Prefix(e.name);
    k.name = e.name.data();
    k.nameSize = static_cast<uint32_t>(e.name.size());
    k.handle = e.handle;
    k.file = file;
    return k;
}

void Browser::Rekey() {
    for (LineKey& k : lines_)
        k = k.file != kNotFile ? KeyOf(files_[k.file], k.file)
                               : KeyOf(source_->Describe(k.handle), kNotFile);
}

void Browser::SortLines(bool shown) {
    const auto earlier = [this](const LineKey& a, const LineKey& b) { return Earlier(a, b); };
    // The rows shown and a few more sorted now: a partial sort of 100,000 lines costs a tenth
    // of the whole.
    const size_t now = shown ? std::min(lines_.size(), rows_ + 8) : lines_.size();
    std::partial_sort(lines_.begin(), lines_.begin() + static_cast<long>(now), lines_.end(),
                      earlier);
    sorted_ = now;
}

void Browser::Complete() const {
    if (sorted_ >= lines_.size()) return;
    // Every key after the sorted part is no earlier than those in it.
    std::sort(lines_.begin() + static_cast<long>(sorted_), lines_.end(),
              [this](const LineKey& a, const LineKey& b) { return Earlier(a, b); });
    sorted_ = lines_.size();
}

// The lines from `from` on are new and the ones before sorted: the new ones are sorted alone
// (unless `sorted` says they are already) and merged in, linear in the lines.
void Browser::MergeFrom(size_t from, bool sorted) {
    const auto earlier = [this](const LineKey& a, const LineKey& b) { return Earlier(a, b); };
    const auto mid = lines_.begin() + static_cast<long>(from);
    if (!sorted && !std::is_sorted(mid, lines_.end(), earlier))
        std::sort(mid, lines_.end(), earlier);
    std::inplace_merge(lines_.begin(), mid, lines_.end(), earlier);
    sorted_ = lines_.size();
}

void Browser::SetRows(size_t rows) {
    rows_ = std::max<size_t>(rows, 1);
    KeepInView();
}

void Browser::KeepInView() {
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + rows_) top_ = selected_ + 1 - rows_;
    // No empty rows below the last line while lines above are hidden.
    if (lines_.size() >= rows_ && top_ > lines_.size() - rows_) top_ = lines_.size() - rows_;
    if (lines_.size() < rows_) top_ = 0;
}

void Browser::Move(long delta) {
    if (lines_.empty()) return;
    const long last = static_cast<long>(lines_.size()) - 1;
    selected_ = static_cast<size_t>(std::clamp(static_cast<long>(selected_) + delta, 0L, last));
    chosen_ = true;
    KeepInView();
}

void Browser::Home() { Move(-static_cast<long>(lines_.size())); }
void Browser::End() { Move(static_cast<long>(lines_.size())); }

bool Browser::Enter() {
    const std::optional<Entry> e = Selected();
    if (!e || e->IsFile()) return false;
    path_.push_back(*e);
    Load();
    return true;
}

bool Browser::Up() {
    if (path_.size() < 2) return false;
    const Entry left = path_.back();
    path_.pop_back();
    Load();
    SelectLine(left);
    return true;
}

void Browser::Sort(SortKey key) {
    if (key == key_) {
        reversed_ = !reversed_;
    } else {
        key_ = key;
        reversed_ = false;
    }
    const Entry keep = Selected().value_or(Entry{});
    Rekey();
    SortLines();
    SelectLine(keep);
}

void Browser::SelectLine(const Entry& e) {
    Complete();
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].Same(e)) selected_ = i;
    chosen_ = true;
    KeepInView();
}

bool Browser::ShowFiles(FileLines files) {
    if (!(files.dir == Current().handle)) return false;
    // The selection by its entry, or a file's by its name (the old listing's names go).
    const std::optional<Entry> e = Selected();
    const std::optional<Entry> keepDir = e && !e->IsFile() ? e : std::nullopt;
    const std::string keepFile = e && e->IsFile() ? std::string(e->name) : std::string();
    // The directories keep their order; the files are merged in by theirs.
    Complete();
    std::erase_if(lines_, [](const LineKey& k) { return k.file != kNotFile; });
    const size_t from = lines_.size();
    files_ = std::move(files.entries);
    files_.shrink_to_fit();  // the feeds reserve exactly: nothing moves then
    lines_.reserve(from + files_.size());
    for (size_t i = 0; i < files_.size(); ++i) {
        files_[i].file = static_cast<uint32_t>(i);
        lines_.push_back(KeyOf(files_[i], static_cast<uint32_t>(i)));
    }
    fileNames_ = std::move(files.names);
    filesNote_ = std::move(files.note);
    filesShown_ = true;
    if (from != lines_.size())
        MergeFrom(from,
                  files.sorted && files.sortedBy == key_ && files.sortedReversed == reversed_);
    // The first line stays selected until a line is chosen.
    selected_ = chosen_ ? std::min(selected_, lines_.empty() ? 0 : lines_.size() - 1) : 0;
    if (keepDir && chosen_) SelectLine(*keepDir);
    if (!keepFile.empty()) SelectName(keepFile);
    KeepInView();
    if (!wanted_.empty()) SelectName(std::exchange(wanted_, std::string()));
    return true;
}

void Browser::SelectName(std::string_view name) {
    Complete();
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].Name() == name) selected_ = i;
    chosen_ = true;
    KeepInView();
}

Browser::Place Browser::Where() const {
    Place p;
    for (size_t i = 1; i < path_.size(); ++i) p.names.emplace_back(path_[i].name);
    if (Selected()) p.selected = Selected()->name;
    return p;
}

void Browser::Reload(const Source& source, const Place& place) {
    source_ = &source;
    path_.assign(1, source.Describe(source.Root()));
    std::vector<Handle> children;
    for (const std::string& name : place.names) {
        source.ChildHandles(Current().handle, children);
        const auto it = std::find_if(children.begin(), children.end(),
                                     [&](Handle h) { return source.Describe(h).name == name; });
        if (it == children.end()) break;
        path_.push_back(source.Describe(*it));
    }
    Load();
    SelectName(place.selected);
    // The name may be a file's, listed later.
    if (!Selected() || Selected()->name != place.selected) wanted_ = place.selected;
}

}  // namespace talvek::tui
