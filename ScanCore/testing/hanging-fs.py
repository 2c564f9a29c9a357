#!/usr/bin/python3
# A small FUSE file system that stops answering, for the tests of what a dead mount does.
# It holds: a.txt, ok/ with three files, and hang/, whose listing never returns.
# Once the file STOP exists, every request waits for ever, as on a mount whose server died.
# Usage: hanging-fs.py MOUNTPOINT STOP
import errno
import os
import stat
import sys
import threading
import time

import fusepy

mountpoint, stop = sys.argv[1], sys.argv[2]
forever = threading.Event()
now = time.time()


def entry(mode, size=0):
    return {"st_mode": mode, "st_nlink": 2 if stat.S_ISDIR(mode) else 1, "st_size": size,
            "st_blocks": (size + 511) // 512, "st_mtime": now, "st_atime": now, "st_ctime": now}


folders = {"/": ["a.txt", "ok", "hang"], "/ok": ["f1", "f2", "f3"], "/hang": []}
files = {"/a.txt": 5000, "/ok/f1": 1000, "/ok/f2": 2000, "/ok/f3": 3000}


class Hanging(fusepy.Operations):
    def wait_if_dead(self):
        if os.path.exists(stop):
            forever.wait()

    def getattr(self, path, fh=None):
        self.wait_if_dead()
        if path in folders:
            return entry(stat.S_IFDIR | 0o755)
        if path in files:
            return entry(stat.S_IFREG | 0o644, files[path])
        raise fusepy.FuseOSError(errno.ENOENT)

    def opendir(self, path):
        self.wait_if_dead()
        if path == "/hang":
            forever.wait()
        return 0

    def readdir(self, path, fh):
        self.wait_if_dead()
        return [".", ".."] + folders.get(path, [])

    def open(self, path, flags):
        self.wait_if_dead()
        return 0

    def read(self, path, size, offset, fh):
        self.wait_if_dead()
        return b"x" * max(0, min(size, files.get(path, 0) - offset))

    def statfs(self, path):
        self.wait_if_dead()
        return {"f_bsize": 4096, "f_frsize": 4096, "f_blocks": 1000, "f_bfree": 500, "f_bavail": 500}


fusepy.FUSE(Hanging(), mountpoint, foreground=True, nothreads=False, fsname="quill-hanging")
