#include "tui/browser.h"

#include <algorithm>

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
    return x.handle.old < y.handle.old;
}

Browser::Browser(const Source& source)
    : source_(&source), key_(source.Comparing() ? SortKey::Growth : SortKey::Tree) {
    path_.push_back(source.Describe(source.Root()));
    Load();
}

void Browser::Load() {
    source_->Children(Current().handle, lines_);
    SortLines();
    selected_ = 0;
    top_ = 0;
}

namespace {

// One line's sort key in integers, so that a directory of 100,000 lines sorts without touching
// its names but where two names share their first eight bytes: the sizes, then the name's first
// bytes in big-endian order (zero-padded: a shorter name sorts first, as a byte comparison
// has it).
struct Order {
    int64_t first, second;
    uint64_t prefix;
    uint32_t line;
};

uint64_t Prefix(std::string_view name) {
    uint64_t p = 0;
    for (size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return p;
}

Order OrderOf(const Entry& e, SortKey key, uint32_t line) {
    switch (key) {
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

}  // namespace

void Browser::SortLines() {
    std::vector<Order> order(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i)
        order[i] = OrderOf(lines_[i], key_, static_cast<uint32_t>(i));
    const bool reversed = reversed_;
    const SortKey key = key_;
    const std::vector<Entry>& lines = lines_;
    std::sort(order.begin(), order.end(), [&](const Order& a, const Order& b) {
        const Order& x = reversed ? b : a;
        const Order& y = reversed ? a : b;
        if (x.first != y.first) return x.first > y.first;
        if (x.second != y.second) return x.second > y.second;
        if (x.prefix != y.prefix) return x.prefix < y.prefix;
        return ComesBefore(lines[a.line], lines[b.line], key, reversed);
    });
    order_.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) order_[i] = order[i].line;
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
    KeepInView();
}

void Browser::Home() { Move(-static_cast<long>(lines_.size())); }
void Browser::End() { Move(static_cast<long>(lines_.size())); }

bool Browser::Enter() {
    const Entry* e = Selected();
    if (!e) return false;
    path_.push_back(*e);
    Load();
    return true;
}

bool Browser::Up() {
    if (path_.size() < 2) return false;
    const Entry left = path_.back();
    path_.pop_back();
    Load();
    for (size_t i = 0; i < order_.size(); ++i)
        if (lines_[order_[i]].handle == left.handle) selected_ = i;
    KeepInView();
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
    const Handle keep = e ? e->handle : Handle{};
    SortLines();
    for (size_t i = 0; i < order_.size(); ++i)
        if (lines_[order_[i]].handle == keep) selected_ = i;
    KeepInView();
}

void Browser::SelectName(std::string_view name) {
    for (size_t i = 0; i < order_.size(); ++i)
        if (lines_[order_[i]].name == name) selected_ = i;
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
}

}  // namespace talvek::tui
