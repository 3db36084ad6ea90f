#!/usr/bin/env python3
"""Makes the folders the whole-process benchmarks run on.

  make_tree.py listing FOLDER [COUNT]  COUNT entries (default 65,535): 535 folders
                                       and files of the old form in several
                                       extensions, a third of them with content
  make_tree.py long FOLDER [COUNT]     COUNT files whose long names all need aliases
  make_tree.py tree FOLDER             100,000 files in 1,111 folders: FOLDER, ten
                                       by ten by ten below it, 100 files each,
                                       every eighth holding a few bytes
  make_tree.py file PATH MIB           one file of MIB mebibytes of data (no holes),
                                       each mebibyte different
"""
import os
import sys


def listing(folder, count):
    os.makedirs(folder)
    extensions = ["", ".TXT", ".C", ".H", ".EXE", ".DOC", ".BAT", ".DAT"]
    directories = count * 535 // 65535
    for i in range(count):
        n = (i * 40507) % 65535
        if i < directories:
            os.mkdir(os.path.join(folder, f"D{n:06d}"))
        else:
            with open(os.path.join(folder, f"F{n:06d}{extensions[n % 8]}"), "w") as f:
                if n % 3 == 0:
                    f.write("content!")


def long_names(folder, count):
    os.makedirs(folder)
    for i in range(count):
        n = (i * 40507) % 65535
        name = f"Quarterly report number {n:05d} of the archive.markdown"
        with open(os.path.join(folder, name), "w") as f:
            if n % 3 == 0:
                f.write("content!")


def tree(folder):
    for a in range(10):
        for b in range(10):
            for c in range(10):
                leaf = os.path.join(folder, f"D{a}", f"S{b}", f"T{c}")
                os.makedirs(leaf)
                for n in range(100):
                    with open(os.path.join(leaf, f"F0{n:02d}.TXT"), "w") as f:
                        if n % 8 == 0:
                            f.write(f"content {n}")


def big_file(path, mebibytes):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    block = bytearray(os.urandom(1 << 20))
    with open(path, "wb") as f:
        for n in range(mebibytes):
            block[:8] = n.to_bytes(8, "little")
            f.write(block)


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 65535
    {"listing": lambda: listing(folder, count), "long": lambda: long_names(folder, count),
     "tree": lambda: tree(folder), "file": lambda: big_file(folder, count)}[kind]()
    os.sync()


if __name__ == "__main__":
    main()
