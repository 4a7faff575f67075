#!/usr/bin/python3
"""Rebuilds the tree of a Norvane document from its raw streams, using olefile alone.

Prints one line for the PROJECTS stream, then one line per node in tree order:

    projects <p> <caption-hex> ...
    <level> <caption-hex> -                      a node without a page
    <level> <caption-hex> [<hex>,<hex>,...]      a node with its page strings

Texts are printed as the hex of their raw bytes (enciphered texts stay enciphered); an empty
text prints as "".  Exit status 2 when the file does not follow the layout.
"""
import struct
import sys

import olefile


class Layout(Exception):
    pass


class Cursor:
    def __init__(self, data, where):
        self.data = data
        self.pos = 0
        self.where = where

    def integer(self):
        if self.pos + 4 > len(self.data):
            raise Layout(f"{self.where}: integer past the end at {self.pos}")
        (value,) = struct.unpack_from("<i", self.data, self.pos)
        self.pos += 4
        return value

    def text(self):
        n = self.integer()
        if n < 0 or self.pos + n > len(self.data):
            raise Layout(f"{self.where}: text of {n} bytes at {self.pos - 4} does not fit")
        value = self.data[self.pos:self.pos + n]
        self.pos += n
        return value

    def done(self):
        if self.pos != len(self.data):
            raise Layout(f"{self.where}: {len(self.data) - self.pos} bytes left over")


def hexof(b):
    return '"' + b.hex().upper() + '"'


def read_data(ole, path):
    where = "/".join(path + ["DATA"])
    if not ole.exists(where):
        raise Layout(f"{where} missing")
    return Cursor(ole.openstream(path + ["DATA"]).read(), where)


def walk_children(ole, path, count, level, out):
    for j in range(count):
        child = path + [f"NODE{j}"]
        if ole.get_type("/".join(child)) != olefile.STGTY_STORAGE:
            raise Layout(f"{'/'.join(child)} missing")
        data = read_data(ole, child)
        caption = data.text()
        children = data.integer()
        k = data.integer()
        pages = [data.text() for _ in range(max(k, 0))]
        data.done()
        shown = "-" if k <= 0 else "[" + ",".join(hexof(s) for s in pages) + "]"
        out.append(f"{level} {hexof(caption)} {shown}")
        walk_children(ole, child, children, level + 1, out)


def walk(path):
    ole = olefile.OleFileIO(path)
    out = []
    if not ole.exists("PROJECTS"):
        return out
    projects = Cursor(ole.openstream("PROJECTS").read(), "PROJECTS")
    p = projects.integer()
    captions = [projects.text() for _ in range(p)]
    projects.done()
    out.append(" ".join(["projects", str(p)] + [hexof(c) for c in captions]))
    for i in range(p):
        name = f"PROJECT{i}"
        if ole.get_type(name) != olefile.STGTY_STORAGE:
            raise Layout(f"{name} missing")
        data = read_data(ole, [name])
        caption = data.text()
        children = data.integer()
        data.done()
        out.append(f"0 {hexof(caption)} -")
        walk_children(ole, [name], children, 1, out)
    ole.close()
    return out


def main():
    sys.setrecursionlimit(10000)
    try:
        lines = walk(sys.argv[1])
    except Layout as e:
        print(f"layout: {e}", file=sys.stderr)
        return 2
    for line in lines:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
