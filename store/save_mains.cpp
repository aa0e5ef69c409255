#include "store/save_mains.h"

#include "store/save_format.h"
#include "store/varint.h"

#include <algorithm>
#include <vector>

namespace talvek::store {

namespace {

constexpr uint64_t kAgeCodes = kAgeClasses + 1;  // none, then each class
constexpr uint64_t kMostNameBytes = 64;          // a kind is at most kMostKindBytes
constexpr char kCorrupt[] = "the directories' kinds and ages are corrupt";

// The kinds of `mains` as the field's table names them: each kind number named by a directory,
// the most named first (equal counts by number), and each number's place in it from 1.
struct KindTable {
    std::vector<uint32_t> slots;  // kind numbers; KindCount() for the kinds beyond them
    std::vector<uint32_t> rank;   // by slot; 0 for a kind no directory names

    KindTable(const DirKinds& mains, std::span<const uint32_t> order) {
        const size_t other = mains.KindCount();
        std::vector<uint64_t> named(other + 1, 0);
        for (const uint32_t id : order)
            if (const OwnMain m = mains.Of(id); m.kind != kNoKindNumber)
                ++named[Slot(m.kind, other)];
        for (size_t s = 0; s < named.size(); ++s)
            if (named[s] > 0) slots.push_back(static_cast<uint32_t>(s));
        std::stable_sort(slots.begin(), slots.end(),
                         [&named](uint32_t a, uint32_t b) { return named[a] > named[b]; });
        rank.assign(named.size(), 0);
        for (size_t r = 0; r < slots.size(); ++r) rank[slots[r]] = static_cast<uint32_t>(r + 1);
    }
    static size_t Slot(uint16_t kind, size_t other) { return kind < other ? kind : other; }
};

}  // namespace

void PutMains(std::string& out, const DirKinds& mains, std::span<const uint32_t> order) {
    const KindTable table(mains, order);
    const size_t other = mains.KindCount();
    std::string b;
    PutVarint(b, table.slots.size());
    for (const uint32_t s : table.slots)
        PutBytes(b, s == other ? kOtherKindsName : mains.Name(static_cast<uint16_t>(s)));
    PutVarint(b, order.size());
    const auto code = [&](uint32_t id) -> uint64_t {
        const OwnMain m = mains.Of(id);
        const uint64_t kind =
            m.kind == kNoKindNumber ? 0 : table.rank[KindTable::Slot(m.kind, other)];
        const uint64_t age = m.age < kAgeClasses ? m.age + 1u : 0u;
        return kind * kAgeCodes + age;
    };
    for (size_t i = 0; i < order.size();) {
        const uint64_t c = code(order[i]);
        size_t end = i + 1;
        while (end < order.size() && code(order[end]) == c) ++end;
        const size_t repeats = end - i;
        PutVarint(b, c << 1 | (repeats > 1 ? 1 : 0));
        if (repeats > 1) PutVarint(b, repeats - 2);
        i = end;
    }
    PutVarint(out, kTagMains);
    PutBytes(out, b);
}

uint64_t MainsFieldBound(uint64_t paths) {
    // The table, and at most two varints of a few bytes a path.
    return 16 + (uint64_t{kMostKindNumbers} + 1) * (kMostNameBytes + 1) + 8 * paths;
}

namespace {

// The table's kinds numbered in `mains`, by their place in it.
std::string TakeTable(std::string_view& bytes, DirKinds& mains, std::vector<uint16_t>& numbers) {
    const auto count = TakeVarint(bytes);
    if (!count || *count > uint64_t{kMostKindNumbers} + 1) return kCorrupt;
    numbers.reserve(*count);
    bool other = false;
    for (uint64_t i = 0; i < *count; ++i) {
        const auto n = TakeVarint(bytes);
        if (!n || *n == 0 || *n > kMostNameBytes || *n > bytes.size()) return kCorrupt;
        const std::string_view name = bytes.substr(0, *n);
        bytes.remove_prefix(*n);
        const size_t before = mains.KindCount();
        if (name == kOtherKindsName) {
            if (std::exchange(other, true)) return kCorrupt;
            numbers.push_back(kOtherKinds);
            continue;
        }
        const uint16_t number = mains.Number(name);
        // A name the table held already (a full table numbers every new one kOtherKinds).
        if (number != kOtherKinds && mains.KindCount() == before) return kCorrupt;
        numbers.push_back(number);
    }
    return {};
}

}  // namespace

std::string TakeMains(std::string_view bytes, size_t paths, std::shared_ptr<DirKinds>& mains) {
    mains.reset();
    auto made = std::make_shared<DirKinds>();
    std::vector<uint16_t> numbers;
    if (std::string e = TakeTable(bytes, *made, numbers); !e.empty()) return e;
    const auto count = TakeVarint(bytes);
    if (!count) return kCorrupt;
    if (*count != paths) return "the directories' kinds and ages are not those of its tree";
    made->Resize(paths);
    for (size_t at = 0; at < paths;) {
        const auto v = TakeVarint(bytes);
        if (!v) return kCorrupt;
        uint64_t repeats = 1;
        if (*v & 1) {
            const auto more = TakeVarint(bytes);
            if (!more || *more > paths) return kCorrupt;
            repeats = *more + 2;
        }
        const uint64_t kind = (*v >> 1) / kAgeCodes, age = (*v >> 1) % kAgeCodes;
        if (kind > numbers.size() || repeats > paths - at) return kCorrupt;
        const OwnMain m{kind == 0 ? kNoKindNumber : numbers[kind - 1],
                        age == 0 ? kNoAge : static_cast<uint8_t>(age - 1)};
        if (m != OwnMain{})
            for (size_t i = 0; i < repeats; ++i) made->Set(static_cast<DirList::PathId>(at + i), m);
        at += static_cast<size_t>(repeats);
    }
    if (!bytes.empty()) return kCorrupt;
    mains = std::move(made);
    return {};
}

}  // namespace talvek::store
