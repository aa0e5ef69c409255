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

void Browser::SortLines() {
    const SortKey key = key_;
    const bool reversed = reversed_;
    std::sort(lines_.begin(), lines_.end(), [key, reversed](const Entry& a, const Entry& b) {
        return ComesBefore(a, b, key, reversed);
    });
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
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].handle == left.handle) selected_ = i;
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
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].handle == keep) selected_ = i;
    KeepInView();
}

void Browser::SelectName(std::string_view name) {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].name == name) selected_ = i;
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
