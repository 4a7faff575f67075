"""Compares our compound-file engine with independent peers (olefile, gsf).

usage: interop.py TOOL WORKDIR olefile-reads-ours | olefile-reads-modified | ours-reads-gsf
Exit status 77 means the peer is not installed.
"""
import os
import random
import shutil
import subprocess
import sys

SKIP = 77


def fnv(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def ours(tool, command, path):
    result = subprocess.run([tool, command, path], capture_output=True)
    if result.returncode != 0:
        sys.exit("%s %s failed (%d): %s" % (tool, command, result.returncode, result.stderr.decode()))
    return result.stdout.decode("utf-8")


def olefile_dump(path):
    try:
        import olefile
    except ImportError:
        print("olefile is not installed")
        sys.exit(SKIP)
    if not olefile.isOleFile(path):
        sys.exit("olefile does not take %s for a compound file" % path)
    ole = olefile.OleFileIO(path)
    lines = []
    for parts in ole.listdir(streams=True, storages=True):
        name = "/".join(parts)
        if ole.get_type(parts) == olefile.STGTY_STREAM:
            data = ole.openstream(parts).read()
            if len(data) != ole.get_size(parts):
                sys.exit("olefile read %d bytes of %s, size %d" % (len(data), name, ole.get_size(parts)))
            lines.append("F %s %d %016x" % (name, len(data), fnv(data)))
        else:
            lines.append("D %s" % name)
    ole.close()
    return lines


def compare(what, expected, actual):
    expected = sorted(expected)
    actual = sorted(actual)
    if expected != actual:
        missing = sorted(set(expected) - set(actual))
        extra = sorted(set(actual) - set(expected))
        sys.exit("%s differ\n  only ours: %s\n  only peer: %s" % (what, missing[:20], extra[:20]))
    print("%s: %d elements agree" % (what, len(expected)))


def check_fixture_shape(lines):
    names = {line.split(" ")[1] for line in lines}
    for required in ("EMPTY", "S4095", "S4096", "S4097", "HUGE", "LEVEL1/LEVEL2/LEVEL3/DATA",
                     "LEVEL1/LEVEL2/EMPTY"):
        if required not in names:
            sys.exit("fixture lacks %s" % required)
    many = [n for n in names if n.startswith("MANY/")]
    if len(many) != 300:
        sys.exit("MANY holds %d elements, not 300" % len(many))
    huge = [line for line in lines if line.startswith("F HUGE ")][0]
    if int(huge.split(" ")[2]) <= 8 * 1024 * 1024:
        sys.exit("HUGE is not over 8 MB")


def build_tree(root):
    rng = random.Random(1234)
    sizes = [0, 1, 63, 64, 4095, 4096, 4097, 20000, 300000]
    os.makedirs(os.path.join(root, "tree", "deeper", "deepest"))
    os.makedirs(os.path.join(root, "tree", "wide"))
    expected = ["D tree", "D tree/deeper", "D tree/deeper/deepest", "D tree/wide"]
    for i, size in enumerate(sizes):
        folder = ["tree", "tree/deeper", "tree/deeper/deepest"][i % 3]
        name = "file%d.bin" % size
        data = bytes(rng.getrandbits(8) for _ in range(size))
        with open(os.path.join(root, folder, name), "wb") as f:
            f.write(data)
        expected.append("F %s/%s %d %016x" % (folder, name, size, fnv(data)))
    for i in range(120):
        data = ("entry %d\n" % i).encode() * (i % 5)
        name = "w%03d" % i
        with open(os.path.join(root, "tree", "wide", name), "wb") as f:
            f.write(data)
        expected.append("F tree/wide/%s %d %016x" % (name, len(data), fnv(data)))
    return expected


def main():
    tool, work, check = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    path = os.path.join(work, "fixture.cfb")
    if check == "olefile-reads-ours":
        ours(tool, "write", path)
        mine = ours(tool, "dump", path).splitlines()
        check_fixture_shape(mine)
        compare("our listing and olefile's", mine, olefile_dump(path))
    elif check == "olefile-reads-modified":
        ours(tool, "write", path)
        ours(tool, "modify", path)
        mine = ours(tool, "dump", path).splitlines()
        if not any(line.startswith("F ADDED ") for line in mine):
            sys.exit("the modification did not happen")
        compare("our listing and olefile's after modification", mine, olefile_dump(path))
    elif check == "ours-reads-gsf":
        gsf = shutil.which("gsf")
        if gsf is None:
            print("gsf is not installed")
            sys.exit(SKIP)
        expected = build_tree(work)
        out = os.path.join(work, "gsf.ole")
        result = subprocess.run([gsf, "createole", out, "tree"], cwd=work, capture_output=True)
        if result.returncode != 0:
            sys.exit("gsf createole failed: %s" % result.stderr.decode())
        compare("the folder tree and our reading of gsf's file", expected,
                ours(tool, "dump", out).splitlines())
    else:
        sys.exit("unknown check " + check)


if __name__ == "__main__":
    main()
