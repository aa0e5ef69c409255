// Figures of scans in pieces and of other tools' file lists (bench/cluster.py drives it).
//
//   cluster_bench list FILE DIRS FILES [gzip]   a SIZE<TAB>PATH list: DIRS directories ten to a
//                                               parent, FILES files in each (gzip: level 1)
//   cluster_bench pieces DIR PIECES DIRS        DIR/base.tvk with PIECES top directories left
//                                               out, and DIR/piece-N.tvk of DIRS directories each
//   cluster_bench merge OUT BASE PIECE...       seconds to open every save, to merge, to write,
//                                               and the peak resident memory

#include "platform/output.h"
#include "store/merge.h"
#include "store/open_scan.h"
#include "store/tree_builder.h"

#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace talvek;

namespace {

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The path of directory `i` below the top: its ancestors' names, ten children a directory.
std::string DirPath(uint64_t i) {
    std::string path;
    for (; i > 0; i = (i - 1) / 10) path.insert(0, "/dir-" + std::to_string((i - 1) % 10));
    return path;
}

int List(const char* file, uint64_t dirs, uint64_t files, bool gzip) {
    std::FILE* plain = gzip ? nullptr : std::fopen(file, "wb");
    gzFile packed = gzip ? gzopen(file, "wb1") : nullptr;
    if (!plain && !packed) return std::perror(file), 1;
    std::string buf;
    for (uint64_t d = 0; d < dirs; ++d) {
        const std::string dir = "/data/tree" + DirPath(d) + "/";
        for (uint64_t f = 0; f < files; ++f) {
            buf += std::to_string((d * 7919 + f * 104729) % 1000000) + '\t' + dir + "file-" +
                   std::to_string(f) + ".dat\n";
        }
        if (buf.size() > (1 << 20) || d + 1 == dirs) {
            if (plain) std::fwrite(buf.data(), 1, buf.size(), plain);
            if (packed) gzwrite(packed, buf.data(), static_cast<unsigned>(buf.size()));
            buf.clear();
        }
    }
    if (plain) std::fclose(plain);
    if (packed) gzclose(packed);
    return 0;
}

bool Write(const std::string& path, const store::SaveHeader& h, const DirList& dirs) {
    int error = 0;
    const std::unique_ptr<platform::Output> out = platform::OpenOutput(path, error);
    return out && store::WriteSave(h, dirs, *out).empty() && out->Commit() == 0;
}

// A tree of `dirs` directories below `root`, ten to a parent, 4096 bytes of files in each.
bool Save(const std::string& path, const std::string& root, uint64_t dirs) {
    store::TreeBuilder b(root);
    std::vector<store::TreeBuilder::Id> ids{b.Root()};
    for (uint64_t i = 1; i < dirs; ++i)
        ids.push_back(b.Child(ids[(i - 1) / 10], "dir-" + std::to_string((i - 1) % 10)));
    for (store::TreeBuilder::Id id : ids) b.AddOwn(id, 4096, 4096);
    store::SaveHeader h;
    DirList list;
    store::TreeBuilder::Totals totals;
    if (!b.Finish(list, totals, h.root).empty()) return false;
    h.totalBytes = totals.counted;
    h.totalOtherBytes = totals.other;
    h.sizeKinds = store::kApparentSizes | store::kDiskSizes;
    h.lines = {"bench", h.root, "stamp", "Total"};
    return Write(path, h, list);
}

int Pieces(const std::string& dir, uint64_t pieces, uint64_t dirs) {
    // The base: a root whose first `pieces` top directories are the pieces (names "p-N").
    store::TreeBuilder base("/data/");
    for (uint64_t i = 0; i < pieces + 10; ++i) {
        const auto id =
            base.Child(base.Root(), (i < pieces ? "other-" : "keep-") + std::to_string(i));
        base.AddOwn(id, 100, 100);
    }
    store::SaveHeader h;
    DirList list;
    store::TreeBuilder::Totals totals;
    if (!base.Finish(list, totals, h.root).empty()) return 1;
    h.totalBytes = totals.counted;
    h.totalOtherBytes = totals.other;
    h.sizeKinds = store::kApparentSizes | store::kDiskSizes;
    h.lines = {"bench", h.root, "stamp", "Total"};
    if (!Write(dir + "/base.tvk", h, list)) return 1;
    for (uint64_t p = 0; p < pieces; ++p)
        if (!Save(dir + "/piece-" + std::to_string(p) + ".tvk",
                  "/data/p-" + std::to_string(p) + "/", dirs))
            return 1;
    return 0;
}

int Merge(int argc, char** argv) {
    auto t = std::chrono::steady_clock::now();
    std::vector<store::ScanPart> parts(argc - 3);
    uint64_t records = 0;
    for (int i = 3; i < argc; ++i) {
        store::ScanPart& part = parts[i - 3];
        part.file = argv[i];
        const std::string error = store::OpenScan(part.file, part.header, part.dirs);
        if (!error.empty()) return std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str()), 1;
        records += part.dirs.size();
    }
    const double open = Since(t);
    t = std::chrono::steady_clock::now();
    store::ScanPart base = std::move(parts.front());
    parts.erase(parts.begin());
    store::SaveHeader h;
    DirList dirs;
    const std::string error = store::MergeScans(base, parts, h, dirs);
    if (!error.empty()) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    const double merge = Since(t);
    t = std::chrono::steady_clock::now();
    if (!Write(argv[2], h, dirs)) return 1;
    const double write = Since(t);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("records %llu open %.3f s merge %.3f s write %.3f s peak %ld KiB\n",
                static_cast<unsigned long long>(records), open, merge, write, ru.ru_maxrss);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "list" && argc >= 5)
        return List(argv[2], std::strtoull(argv[3], nullptr, 10),
                    std::strtoull(argv[4], nullptr, 10), argc > 5);
    if (mode == "pieces" && argc == 5)
        return Pieces(argv[2], std::strtoull(argv[3], nullptr, 10),
                      std::strtoull(argv[4], nullptr, 10));
    if (mode == "merge" && argc >= 5) return Merge(argc, argv);
    std::fprintf(stderr, "usage: see the top of bench/cluster_bench.cpp\n");
    return 2;
}
