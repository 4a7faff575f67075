#!/usr/bin/env python3
"""Byte mutants of small documents through nvd check, tree and export.

Usage: mutants.py NVD COUNT [SEED]

Writes two small documents with nvd import (one plain, one encrypted), then COUNT mutants of
them, each with one to four bytes replaced at random, and runs nvd check, tree and export on
each. Counts the outcomes that would be faults: tree or export exiting 0 on a file that check
calls damaged, export replacing an earlier OUT when the document was read in part, a run ended
by a signal or hanging, and a message with a placeholder left in it.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
from collections import Counter


HANG = -1000


def run(args, timeout=20):
    try:
        p = subprocess.run(args, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return HANG, b"", b""
    return p.returncode, p.stdout, p.stderr


def main():
    nvd, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    work = tempfile.mkdtemp(prefix="nvd-mutants.")
    src = os.path.join(work, "in")
    for project, items in (("Work", 3), ("Home", 2)):
        for i in range(items):
            os.makedirs(os.path.join(src, project, "sub"), exist_ok=True)
            with open(os.path.join(src, project, f"note{i}.txt"), "w") as f:
                f.write(f"page {i} of {project}\n" * 3)
        with open(os.path.join(src, project, "sub", "deep.rtf"), "w") as f:
            f.write("{\\rtf1 deep \\b bold\\b0}")
    passfile = os.path.join(work, "pass")
    with open(passfile, "w") as f:
        f.write("k\u00e9y\n")
    docs = []
    for encrypted in (False, True):
        doc = os.path.join(work, f"base{int(encrypted)}.nvd")
        args = [nvd, "import"] + (["--encrypt", "--pass-phrase-file", passfile] if encrypted else [])
        status, _, err = run(args + [src, doc])
        assert status == 0, err
        docs.append((open(doc, "rb").read(), encrypted))

    figures = {"mutants": 0, "check damaged": 0, "tree 0 while damaged": 0,
               "export 0 while damaged": 0, "export replaced OUT while read in part": 0,
               "tree empty with nothing on stderr": 0, "message ending in ..": 0,
               "export replaced OUT while damaged": 0, "sound but tree or export not 0": 0,
               "tree or export 0 while check not 0": 0, "ended by a signal": 0, "hung": 0,
               "message with a placeholder left": 0}
    messages = Counter()
    mutant = os.path.join(work, "m.nvd")
    out = os.path.join(work, "out.txt")
    for n in range(count):
        base, encrypted = docs[n % 2]
        data = bytearray(base)
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(len(data))] = rng.randrange(256)
        with open(mutant, "wb") as f:
            f.write(data)
        key = ["--pass-phrase-file", passfile]
        figures["mutants"] += 1
        check, _, cerr = run([nvd, "check"] + key + [mutant])
        tree, tout, terr = run([nvd, "tree"] + key + [mutant])
        with open(out, "w") as f:
            f.write("earlier\n")
        export, _, eerr = run([nvd, "export"] + key + [mutant, out])
        replaced = open(out).read() != "earlier\n"
        damaged = check == 1
        figures["check damaged"] += damaged
        figures["tree 0 while damaged"] += damaged and tree == 0
        figures["export 0 while damaged"] += damaged and export == 0
        figures["export replaced OUT while read in part"] += replaced and export != 0
        figures["export replaced OUT while damaged"] += replaced and damaged
        figures["sound but tree or export not 0"] += check == 0 and (tree != 0 or export != 0)
        figures["tree empty with nothing on stderr"] += tree == 0 and not tout and not terr and damaged
        figures["tree or export 0 while check not 0"] += check != 0 and (tree == 0 or export == 0)
        figures["ended by a signal"] += sum(HANG < s < 0 for s in (check, tree, export))
        figures["hung"] += sum(s == HANG for s in (check, tree, export))
        for stream in (cerr, terr, eerr):
            if any(line.endswith(b"..") for line in stream.splitlines()):
                figures["message ending in .."] += 1
            for line in stream.splitlines()[:1]:
                messages[line.replace(mutant.encode(), b"FILE").decode(errors="replace")] += 1
            if b"%1" in stream:
                figures["message with a placeholder left"] += 1
    shutil.rmtree(work)
    for k, v in figures.items():
        print(f"{k}: {v}")
    print("most frequent first lines on standard error:")
    for line, n in messages.most_common(10):
        print(f"{n:7d}  {line}")


if __name__ == "__main__":
    main()
