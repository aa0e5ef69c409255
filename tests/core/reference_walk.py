#!/usr/bin/env python3
"""An independent count of a tree: for every directory (links not followed), the bytes of the
non-directory entries directly in it (lstat sizes) and of its whole subtree.
Writes one line per directory: rootsize TAB treesize TAB path, path bytes as they are."""
import os
import sys


def walk(path, out):
    own = 0
    tree = 0
    with os.scandir(path) as it:
        entries = list(it)
    for e in entries:
        st = os.lstat(e.path)
        if e.is_dir(follow_symlinks=False):
            tree += walk(e.path + b"/", out)
        else:
            own += st.st_size
    tree += own
    out.append(b"%d\t%d\t%s" % (own, tree, path))
    return tree


out = []
walk(os.fsencode(sys.argv[1]), out)
sys.stdout.buffer.write(b"\n".join(sorted(out)) + b"\n")
