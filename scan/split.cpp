#include "scan/split.h"

#include "platform/platform.h"
#include "scan/exclusions.h"

#include <algorithm>
#include <queue>

namespace talvek {

namespace {

// A walk this wide stops going deeper: the weights are estimates either way.
constexpr size_t kMaxNodes = 200000;

struct Node {
    uint32_t parent;
    uint32_t depth;       // 0: the root
    std::string rel;      // below the root, without a separator at the end
    uint64_t weight = 0;  // entries seen in its subtree (its own included)
    std::vector<uint32_t> kids;
    uint64_t own = 0;  // entries directly in it
};

// The shallow walk: each directory's entries, kSplitDepth levels down.
std::string CountEntries(const std::string& root, const WalkOptions& options,
                         std::vector<Node>& nodes) {
    platform::DirCursor cursor(ReadOptionsFor(options));
    Exclusions excluded(options.excludes);
    const platform::DirCursor::Result r = cursor.EnterRoot(root);
    if (r.status != platform::DirCursor::Status::Read)
        return r.status == platform::DirCursor::Status::Skipped ? "a virtual file system"
                                                                : platform::ErrorText(r.error);
    nodes.push_back({UINT32_MAX, 0, {}, 0, {}, 0});
    struct Frame {
        uint32_t node;
        size_t next = 0;
    };
    std::vector<Frame> frames{{0}};
    std::string dirRel;
    while (!frames.empty()) {
        Frame& f = frames.back();
        const auto entries = cursor.Entries();
        if (f.next == 0) {
            nodes[f.node].weight += entries.size();
            nodes[f.node].own = entries.size();
        }
        const uint32_t depth = nodes[f.node].depth;
        dirRel =
            nodes[f.node].rel.empty() ? std::string() : nodes[f.node].rel + platform::kSeparator;
        // `f` is not read once a child's frame is pushed: the push may move the frames.
        bool entered = false;
        while (!entered && f.next < entries.size()) {
            const size_t i = f.next++;
            if (!entries[i].isDir || depth >= kSplitDepth || nodes.size() >= kMaxNodes) continue;
            if (excluded.Excluded(dirRel, entries[i].name)) continue;
            const auto child = static_cast<uint32_t>(nodes.size());
            nodes.push_back({f.node, depth + 1, dirRel + std::string(entries[i].name), 0, {}, 0});
            nodes[f.node].kids.push_back(child);
            if (cursor.EnterChild(i).status == platform::DirCursor::Status::Read) {
                frames.push_back({child});
                entered = true;
            } else {
                cursor.Leave();
            }
        }
        if (entered) continue;
        const uint32_t done = frames.back().node;
        frames.pop_back();
        if (!frames.empty()) {
            cursor.Leave();
            nodes[nodes[done].parent].weight += nodes[done].weight;
        }
    }
    return {};
}

}  // namespace

std::vector<std::string> ListingOrder(const std::string& dir) {
    platform::DirCursor cursor;
    std::vector<std::string> names;
    if (cursor.EnterRoot(dir).status != platform::DirCursor::Status::Read) return names;
    for (const platform::DirCursor::Entry& e : cursor.Entries())
        if (e.isDir) names.emplace_back(e.name);
    return names;
}

std::string ExactPattern(const std::string& relative) {
    std::string out;
    const bool top = relative.find(platform::kSeparator) == std::string::npos;
    for (size_t i = 0; i < relative.size(); ++i) {
        const char c = relative[i];
        if (top && i == 0) {
            // A bracket holding the separator: a path pattern that matches only `c` here.
            out += c == ']' ? std::string("[]/]") : std::string("[/") + c + "]";
            continue;
        }
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

SplitPlan PlanSplit(const std::string& root, unsigned pieces, const WalkOptions& options) {
    SplitPlan plan;
    std::vector<Node> nodes;
    plan.error = CountEntries(root, options, nodes);
    if (!plan.error.empty() || pieces == 0) return plan;
    const uint64_t share = nodes[0].weight / pieces;
    auto lighter = [&nodes](uint32_t a, uint32_t b) {
        return nodes[a].weight != nodes[b].weight ? nodes[a].weight < nodes[b].weight
                                                  : nodes[a].rel > nodes[b].rel;
    };
    std::priority_queue<uint32_t, std::vector<uint32_t>, decltype(lighter)> open(lighter);
    for (uint32_t k : nodes[0].kids) open.push(k);
    std::vector<uint32_t> chosen;
    // The heaviest is split while it is over a share and every candidate can still be a piece,
    // so that the base keeps only the files above the pieces. A directory stays whole when its
    // subdirectories hold less than half of it (its own entries would go to the base), or when
    // the walk did not see below it.
    while (!open.empty()) {
        const uint32_t top = open.top();
        const Node& n = nodes[top];
        if (n.weight <= share || n.kids.empty() || 2 * (n.weight - n.own) < n.weight ||
            open.size() - 1 + n.kids.size() > pieces)
            break;
        open.pop();
        for (uint32_t k : n.kids) open.push(k);
    }
    while (!open.empty() && chosen.size() < pieces) {
        chosen.push_back(open.top());
        open.pop();
    }
    std::sort(chosen.begin(), chosen.end(),
              [&nodes](uint32_t a, uint32_t b) { return nodes[a].rel < nodes[b].rel; });
    for (uint32_t c : chosen) {
        plan.pieces.push_back(root + nodes[c].rel + platform::kSeparator);
        plan.excludes.push_back(ExactPattern(nodes[c].rel));
    }
    return plan;
}

}  // namespace talvek
