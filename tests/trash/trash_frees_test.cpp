// What a move to the trash frees: files whose every hard link lies in the item count, a file with
// a link outside does not; a file as the item (its blocks only with one link); and, on a file
// system with reflinks (XFS in a loop image, in a mount namespace of the child's own), extents
// shared with a file outside count for nothing.

#include "scan/trash_frees.h"
#include "tests/trash/trash_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace talvek {
namespace {

using test::HomeTrash;

int64_t Disk(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

TEST(TrashFrees, HardLinksCountOnlyWhenAllAreInside) {
    HomeTrash h;
    h.File("d/own", std::string(20000, 'o'));
    h.File("d/sub/both", std::string(30000, 'b'));
    h.File("d/outside-linked", std::string(40000, 'l'));
    ASSERT_EQ(link((h / "d/sub/both").c_str(), (h / "d/both-again").c_str()), 0);
    ASSERT_EQ(link((h / "d/outside-linked").c_str(), (h / "elsewhere").c_str()), 0);
    h.Link("d/link", h / "elsewhere");

    const TrashFrees f = WhatTrashFrees(h / "d/");
    ASSERT_EQ(f.error, 0);
    EXPECT_EQ(f.onceEmptied, Disk(h / "d/own") + Disk(h / "d/sub/both") + Disk(h / "d/link"));
    EXPECT_EQ(f.linkedOutside, Disk(h / "d/outside-linked"));
    EXPECT_EQ(f.now, 0);
    EXPECT_EQ(f.files, 4);  // own, both (once), outside-linked, link
    EXPECT_EQ(f.unreadable, 0);
    EXPECT_GT(f.onceEmptied, 0);

    // The item may be one file: its blocks when it has one link, else nothing, wherever the
    // other link lies (beside it, or outside the directory).
    const struct {
        const char* file;
        bool frees;
    } files[] = {
        {"d/own", true}, {"d/sub/both", false}, {"d/outside-linked", false}, {"d/link", true}};
    for (const auto& c : files) {
        const TrashFrees one = WhatTrashFrees(h / c.file);
        EXPECT_EQ(one.error, 0) << c.file;
        EXPECT_EQ(one.files, 1) << c.file;
        EXPECT_EQ(one.onceEmptied, c.frees ? Disk(h / c.file) : 0) << c.file;
        EXPECT_EQ(one.linkedOutside, c.frees ? 0 : Disk(h / c.file)) << c.file;
    }
    EXPECT_NE(WhatTrashFrees(h / "missing").error, 0);

    // A link is the item itself, never what it points to: a link to a directory frees its own
    // blocks, and named as a directory it is none.
    h.Link("dir-link", h / "d/sub");
    const TrashFrees link = WhatTrashFrees(h / "dir-link");
    EXPECT_EQ(link.error, 0);
    EXPECT_EQ(link.files, 1);
    EXPECT_EQ(link.onceEmptied, Disk(h / "dir-link"));
    EXPECT_EQ(WhatTrashFrees(h / "dir-link/").error, ENOTDIR);
    EXPECT_EQ(WhatTrashFrees(h / "d/own/").error, ENOTDIR);
}

TEST(TrashFrees, ReflinkedExtentsFreeNothing) {
    HomeTrash h;
    const std::string image = h / "xfs.img";
    const std::string mnt = h / "mnt";
    h.Dir("mnt");
    const int status = test::RunInChild([&] {
        if (!test::PrivateMounts()) return test::kSkipped;
        if (system("command -v mkfs.xfs >/dev/null") != 0)
            return test::Skip("no mkfs.xfs (xfsprogs) for a file system with reflinks");
        const std::string make = "truncate -s 320M '" + image + "' && mkfs.xfs -q -f '" + image +
                                 "' && mount -o loop '" + image + "' '" + mnt + "'";
        if (system(make.c_str()) != 0) return test::Skip("no XFS loop mount here");
        const auto write = [](const std::string& path, size_t bytes, char c) {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const std::string data(bytes, c);
            const bool ok = fd >= 0 && ::write(fd, data.data(), data.size()) == ssize_t(bytes);
            if (fd >= 0) fsync(fd), close(fd);
            return ok;
        };
        const auto clone = [](const std::string& from, const std::string& to) {
            const int src = open(from.c_str(), O_RDONLY);
            const int dst = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const bool ok = src >= 0 && dst >= 0 && ioctl(dst, FICLONE, src) == 0;
            close(src), close(dst);
            return ok;
        };
        mkdir((mnt + "/d").c_str(), 0755);
        if (!write(mnt + "/d/own", 1 << 20, 'o') || !write(mnt + "/orig", 1 << 20, 'r') ||
            !clone(mnt + "/orig", mnt + "/d/clone") || !write(mnt + "/d/half", 1 << 20, 'h') ||
            !clone(mnt + "/d/half", mnt + "/half-copy"))
            return test::Skip("no reflinks on this XFS");
        // Half of "half" rewritten: that part is its own again.
        const int fd = open((mnt + "/d/half").c_str(), O_WRONLY);
        const std::string fresh(1 << 19, 'n');
        if (fd < 0 || pwrite(fd, fresh.data(), fresh.size(), 0) != ssize_t(fresh.size())) return 20;
        fsync(fd), close(fd);
        const TrashFrees f = WhatTrashFrees(mnt + "/d/");
        const int64_t own = Disk(mnt + "/d/own");
        const int64_t half = Disk(mnt + "/d/half");
        // Each file as the item: a clone frees nothing, the half-rewritten one its new half.
        const TrashFrees cloneOnly = WhatTrashFrees(mnt + "/d/clone");
        const TrashFrees halfOnly = WhatTrashFrees(mnt + "/d/half");
        int result = 0;
        if (own != 1 << 20 || half < 1 << 20)
            result = 21;
        else if (f.shared != (1 << 20) + (1 << 19))
            result = 22;
        else if (f.onceEmptied != own + half - (1 << 19))
            result = 23;
        else if (cloneOnly.onceEmptied != 0 || cloneOnly.shared != 1 << 20)
            result = 24;
        else if (halfOnly.onceEmptied != half - (1 << 19) || halfOnly.shared != 1 << 19)
            result = 25;
        else if (WhatTrashFrees(mnt + "/d/own").onceEmptied != own)
            result = 26;
        if (result != 0)
            test::Skip(
                "frees " + std::to_string(f.onceEmptied) + ", shared " + std::to_string(f.shared) +
                ", clone frees " + std::to_string(cloneOnly.onceEmptied) + ", half alone frees " +
                std::to_string(halfOnly.onceEmptied) + ", shared " +
                std::to_string(halfOnly.shared) + ", all shared " + std::to_string(f.shared) +
                ", own " + std::to_string(own) + ", half " + std::to_string(half));
        umount(mnt.c_str());
        return result;
    });
    unlink(image.c_str());
    if (status == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    EXPECT_EQ(status, 0) << test::SkipReason();
}

}  // namespace
}  // namespace talvek
