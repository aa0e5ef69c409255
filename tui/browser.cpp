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
    source_->Children(Current().handle, lines_);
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

bool Browser::Earlier(const Order& a, const Order& b) const {
    const Order& x = reversed_ ? b : a;
    const Order& y = reversed_ ? a : b;
    if (x.first != y.first) return x.first > y.first;
    if (x.second != y.second) return x.second > y.second;
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    return ComesBefore(lines_[a.line], lines_[b.line], key_, reversed_);
}

Browser::Order Browser::KeyOf(uint32_t line) const {
    const Entry& e = lines_[line];
    switch (key_) {
        case SortKey::Tree:
            return {e.tree, 0, Prefix(e.name), line};
        case SortKey::Root:
            return {e.root, 0, Prefix(e.name), line};
        case SortKey::Growth:
            return {e.Growth(), e.tree, Prefix(e.name), line};
        case SortKey::Name:
            break;
    }
    return {0, 0, Prefix(e.name), line};
}

void Browser::SortLines(bool shown) {
    keys_.resize(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) keys_[i] = KeyOf(static_cast<uint32_t>(i));
    const auto earlier = [this](const Order& a, const Order& b) { return Earlier(a, b); };
    // The rows shown and a few more sorted now: a partial sort of 100,000 lines costs a tenth
    // of the whole.
    const size_t now = shown ? std::min(keys_.size(), rows_ + 8) : keys_.size();
    std::partial_sort(keys_.begin(), keys_.begin() + static_cast<long>(now), keys_.end(), earlier);
    order_.resize(keys_.size());
    for (size_t i = 0; i < keys_.size(); ++i) order_[i] = keys_[i].line;
    sorted_ = now;
    if (sorted_ == keys_.size()) keys_ = {};
}

void Browser::Complete() const {
    if (sorted_ >= order_.size()) return;
    // Every key after the sorted part is no earlier than those in it.
    std::sort(keys_.begin() + static_cast<long>(sorted_), keys_.end(),
              [this](const Order& a, const Order& b) { return Earlier(a, b); });
    for (size_t i = sorted_; i < keys_.size(); ++i) order_[i] = keys_[i].line;
    sorted_ = order_.size();
    keys_ = {};
}

// The lines from `from` on are new and the ones before sorted: the new ones are sorted alone
// (unless `sorted` says they are already) and merged in, linear in the lines.
void Browser::MergeFrom(size_t from, bool sorted) {
    Complete();
    if (from == 0 && sorted) {
        order_.resize(lines_.size());
        for (size_t i = 0; i < lines_.size(); ++i) order_[i] = static_cast<uint32_t>(i);
        sorted_ = order_.size();
        return;
    }
    const auto earlier = [this](const Order& a, const Order& b) { return Earlier(a, b); };
    std::vector<Order> old(from), fresh(lines_.size() - from), all(lines_.size());
    for (size_t i = 0; i < from; ++i) old[i] = KeyOf(order_[i]);
    for (size_t i = from; i < lines_.size(); ++i) fresh[i - from] = KeyOf(static_cast<uint32_t>(i));
    if (!sorted && !std::is_sorted(fresh.begin(), fresh.end(), earlier))
        std::sort(fresh.begin(), fresh.end(), earlier);
    std::merge(old.begin(), old.end(), fresh.begin(), fresh.end(), all.begin(), earlier);
    order_.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i) order_[i] = all[i].line;
    sorted_ = order_.size();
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
    const Entry* e = Selected();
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
    const Entry* e = Selected();
    const Entry keep = e ? *e : Entry{};
    SortLines();
    SelectLine(keep);
}

void Browser::SelectLine(const Entry& e) {
    Complete();
    for (size_t i = 0; i < order_.size(); ++i)
        if (lines_[order_[i]].Same(e)) selected_ = i;
    chosen_ = true;
    KeepInView();
}

bool Browser::ShowFiles(FileLines files) {
    if (!(files.dir == Current().handle)) return false;
    // The selection by its entry, or a file's by its name (the old listing's names go).
    const Entry* e = Selected();
    const std::optional<Entry> keepDir =
        e && !e->IsFile() ? std::optional<Entry>(*e) : std::nullopt;
    const std::string keepFile = e && e->IsFile() ? std::string(e->name) : std::string();
    const size_t before = lines_.size();
    std::erase_if(lines_, [](const Entry& line) { return line.IsFile(); });
    const bool replaced = lines_.size() != before;
    const size_t from = lines_.size();
    if (lines_.empty()) {
        lines_.swap(files.entries);  // a directory of files alone: nothing moved
    } else {
        lines_.insert(lines_.end(), std::make_move_iterator(files.entries.begin()),
                      std::make_move_iterator(files.entries.end()));
    }
    fileNames_ = std::move(files.names);
    filesNote_ = std::move(files.note);
    filesShown_ = true;
    if (replaced) {
        SortLines();
    } else if (from != lines_.size()) {
        MergeFrom(from,
                  files.sorted && files.sortedBy == key_ && files.sortedReversed == reversed_);
    }
    // The first line stays selected until a line is chosen.
    selected_ = chosen_ ? std::min(selected_, order_.empty() ? 0 : order_.size() - 1) : 0;
    if (keepDir && chosen_) SelectLine(*keepDir);
    if (!keepFile.empty()) SelectName(keepFile);
    KeepInView();
    if (!wanted_.empty()) SelectName(std::exchange(wanted_, std::string()));
    return true;
}

void Browser::SelectName(std::string_view name) {
    Complete();
    for (size_t i = 0; i < order_.size(); ++i)
        if (lines_[order_[i]].name == name) selected_ = i;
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
    for (const std::string& name : place.names) {
        source.Children(Current().handle, lines_);
        const auto it = std::find_if(lines_.begin(), lines_.end(),
                                     [&](const Entry& e) { return e.name == name; });
        if (it == lines_.end()) break;
        path_.push_back(*it);
    }
    Load();
    SelectName(place.selected);
    // The name may be a file's, listed later.
    if (!Selected() || Selected()->name != place.selected) wanted_ = place.selected;
}

}  // namespace talvek::tui
