#!/usr/bin/env python3
"""Times Copy of a tree in the real program beside "cp -a" of the same tree.

The tree has extended attributes on every file and folder, a sparse file of
2 GiB holding three small data extents, groups of hard links and symbolic
links. Each run is a fresh process: the program is started in a pseudo
terminal of 80 x 25, driven with keys (the right panel into DST, the left
panel's bar onto SRC, F5), and timed from the F5 key until its screen shows
the copy done (the first output after which the whole target is there); it is
ended with SIGTERM after each run. The start (a banner of 2.5 s by design) is
not timed. "cp -a SRC DST/SRC" is timed as a whole process, fork and exec
included. Before each run the target is removed and everything synced; the
runs of the two alternate, so that both see the same load and the same warm
caches. Prints each one's median and spread (lowest, highest, interquartile
range) and the ratio of the medians, and checks that both copies agree in
kind, size, permissions, times, attributes, holes and hard links.

Usage: bench/copy_vs_cp.py [path/to/korvanel] [runs]   (default: build/korvanel, 15)
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

FOLDERS = 40
FILES_PER_FOLDER = 100
FILE_SIZE = 16 * 1024
LINK_GROUPS = 100  # each a file with three names in three folders
SPARSE_SIZE = 2 << 30

KEY_TAB = b"\t"
KEY_ENTER = b"\r"
KEY_DOWN = b"\x1b[B"
KEY_F5 = b"\x1b[15~"


def make_tree(src):
    """The source tree; returns the number of entries below src."""
    os.makedirs(src)
    attributes_work = True
    data = os.urandom(FILE_SIZE)
    for d in range(FOLDERS):
        folder = os.path.join(src, "D%02d" % d)
        os.mkdir(folder)
        for f in range(FILES_PER_FOLDER):
            path = os.path.join(folder, "F%03d.DAT" % f)
            with open(path, "wb") as out:
                out.write(data[f:] + data[:f])
            try:
                os.setxattr(path, "user.origin", b"bench %d/%d" % (d, f))
            except OSError:
                attributes_work = False
        try:
            os.setxattr(folder, "user.folder", b"D%02d" % d)
        except OSError:
            attributes_work = False
    links = os.path.join(src, "LINKS")
    for part in ("A", "B", "C"):
        os.makedirs(os.path.join(links, part))
    for g in range(LINK_GROUPS):
        first = os.path.join(links, "A", "L%03d.DAT" % g)
        with open(first, "wb") as out:
            out.write(data[:4096])
        os.link(first, os.path.join(links, "B", "L%03d.DAT" % g))
        os.link(first, os.path.join(links, "C", "L%03d.DAT" % g))
    sparse = os.path.join(src, "DISK.IMG")
    with open(sparse, "wb") as out:
        for at in (0, SPARSE_SIZE // 2, SPARSE_SIZE - 65536):
            out.seek(at)
            out.write(data[:65536] * 4 if at == 0 else data[:65536])
        out.truncate(SPARSE_SIZE)
    os.symlink("D00/F000.DAT", os.path.join(src, "FIRST.LNK"))
    os.symlink("/nowhere/at/all", os.path.join(src, "BROKEN.LNK"))
    if not attributes_work:
        print("note: this file system keeps no user attributes; the tree has none")
    return sum(len(dirs) + len(files) for _, dirs, files in os.walk(src))


def count_entries(top):
    if not os.path.isdir(top):
        return -1
    total = 0
    for _, dirs, files in os.walk(top):
        total += len(dirs) + len(files)
        if any(name.startswith(".korvanel-copy-") for name in files):
            return -1
    return total


class Program:
    """The real program in a pseudo terminal."""

    def __init__(self, binary, work):
        env = dict(os.environ, KORVANEL_DRIVES="C=" + os.path.join(work, "c"),
                   HOME=os.path.join(work, "home"), TERM="xterm-256color")
        size = struct.pack("HHHH", 25, 80, 0, 0)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(os.path.join(work, "c"))
                fcntl.ioctl(0, termios.TIOCSWINSZ, size)
                os.execve(binary, [binary], env)
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, size)
        self.output = b""

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return None
        try:
            chunk = os.read(self.fd, 1 << 16)
        except OSError:
            return None
        self.output += chunk
        return chunk

    def settle(self, quiet=0.3, limit=10.0):
        """Reads until the screen has been still for quiet seconds."""
        end = time.time() + limit
        while time.time() < end and self.read(quiet) is not None:
            pass

    def wait_for(self, text, limit=10.0):
        end = time.time() + limit
        while text not in self.output:
            if time.time() > end:
                raise RuntimeError("the program never showed %r" % text)
            self.read(0.05)

    def key(self, key):
        os.write(self.fd, key)

    def end(self):
        os.kill(self.pid, signal.SIGTERM)
        while self.read(0.05) is not None:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def time_program(binary, work, entries):
    program = Program(binary, work)
    try:
        program.wait_for(b"[C:\\]")
        program.settle()
        program.key(KEY_TAB)
        program.settle()
        program.key(KEY_ENTER)  # the right panel into DST
        program.settle()
        program.key(KEY_TAB)
        program.settle()
        program.key(KEY_DOWN)  # the left panel's bar from DST onto SRC
        program.settle()
        target = os.path.join(work, "c", "dst", "src")
        start = time.perf_counter()
        program.key(KEY_F5)
        while True:
            chunk = program.read(60.0)
            at = time.perf_counter()
            if chunk is None:
                raise RuntimeError("the program showed nothing more after F5")
            if count_entries(target) == entries:
                return at - start
    finally:
        program.end()


def time_cp(work):
    start = time.perf_counter()
    subprocess.run(["cp", "-a", os.path.join(work, "c", "src"), os.path.join(work, "c", "dst", "src")],
                   check=True)
    return time.perf_counter() - start


def describe(top):
    """Every entry's kind, size, permissions, time, attributes, allocation
    and hard-link group, relative to top."""
    entries = {}
    groups = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            relative = os.path.relpath(path, top)
            try:
                names = sorted(os.listxattr(path, follow_symlinks=False))
                attributes = tuple((n, os.getxattr(path, n, follow_symlinks=False)) for n in names)
            except OSError:
                attributes = ()
            kind = status.st_mode & 0o170000
            group = None
            if status.st_nlink > 1 and kind != 0o040000:
                group = groups.setdefault(status.st_ino, relative)
            entries[relative] = (kind, status.st_size if kind != 0o040000 else 0, status.st_mode & 0o7777,
                                 status.st_mtime_ns, attributes, status.st_blocks * 512 < status.st_size // 2,
                                 group)
    return entries


def spread(values):
    ordered = sorted(values)
    q = statistics.quantiles(ordered, n=4) if len(ordered) >= 4 else [ordered[0], 0, ordered[-1]]
    return "median %7.1f ms  lowest %7.1f  highest %7.1f  interquartile %5.1f" % (
        statistics.median(ordered) * 1000, ordered[0] * 1000, ordered[-1] * 1000, (q[2] - q[0]) * 1000)


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(os.path.dirname(__file__), "..", "build", "korvanel"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    if not os.access(binary, os.X_OK):
        sys.exit("no program at %s (build it first)" % binary)
    work = tempfile.mkdtemp(prefix="korvanel-copy-bench-")
    try:
        os.makedirs(os.path.join(work, "home"))
        os.makedirs(os.path.join(work, "c", "dst"))
        entries = make_tree(os.path.join(work, "c", "src"))
        print("tree: %d entries (%d files with attributes in %d folders, %d hard links in %d groups, "
              "a sparse file of %d MiB, two links)" % (entries, FOLDERS * FILES_PER_FOLDER, FOLDERS,
                                                        3 * LINK_GROUPS, LINK_GROUPS, SPARSE_SIZE >> 20))
        target = os.path.join(work, "c", "dst", "src")
        timings = {"korvanel": [], "cp -a": []}
        checked = {}
        for run in range(runs + 1):  # the first pair warms the caches and is not counted
            order = ["korvanel", "cp -a"] if run % 2 == 0 else ["cp -a", "korvanel"]
            for who in order:
                shutil.rmtree(target, ignore_errors=True)
                os.sync()
                took = time_program(binary, work, entries) if who == "korvanel" else time_cp(work)
                if run > 0:
                    timings[who].append(took)
                if who not in checked:
                    checked[who] = describe(target)
        shutil.rmtree(target, ignore_errors=True)
        for who, values in timings.items():
            print("%-9s %s" % (who, spread(values)))
        ratio = statistics.median(timings["korvanel"]) / statistics.median(timings["cp -a"])
        print("ratio of the medians (korvanel / cp -a): %.2fx over %d runs each" % (ratio, runs))
        ours, theirs = checked["korvanel"], checked["cp -a"]
        differing = [name for name in sorted(set(ours) | set(theirs)) if ours.get(name) != theirs.get(name)]
        # Hard-link groups are named by their first name found, the same in both walks.
        if differing:
            print("copies differ in %d entries, first: %s" % (len(differing), differing[:5]))
            for name in differing[:3]:
                print("  %s\n    korvanel %s\n    cp -a    %s" % (name, ours.get(name), theirs.get(name)))
        else:
            print("copies agree: kind, size, permissions, times, attributes, holes, hard links")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
