#!/usr/bin/env python3
"""Makes the folders the whole-process benchmarks run on.

  make_tree.py listing FOLDER [COUNT]  COUNT entries (default 65,535): 535 folders
                                       and files of the old form in several
                                       extensions, a third of them with content
  make_tree.py long FOLDER [COUNT]     COUNT files whose long names all need aliases
  make_tree.py tree FOLDER             100,000 files in 1,111 folders: FOLDER, ten
                                       by ten by ten below it, 100 files each,
                                       every eighth holding a few bytes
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


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 65535
    {"listing": lambda: listing(folder, count), "long": lambda: long_names(folder, count),
     "tree": lambda: tree(folder)}[kind]()
    os.sync()


if __name__ == "__main__":
    main()
