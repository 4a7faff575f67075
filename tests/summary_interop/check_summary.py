"""Checks the summary information of a document file with python3-olefile and gsf.

Usage: check_summary.py DOCUMENT EXPECTED. EXPECTED holds one value per line: a name and
either the text in UTF-8 as hexadecimal or a decimal number; the texts must read as those
characters under the code page the set declares (1252 or 65001). Exit 0 when both
readers agree with every value, 1 on a mismatch, 77 when a reader is not installed.
"""
import shutil
import subprocess
import sys

SKIP = 77

# Expected name -> gsf property name.
GSF_NAMES = {
    "title": "dc:title",
    "subject": "dc:subject",
    "author": "dc:creator",
    "keywords": "dc:keywords",
    "comments": "dc:description",
    "template": "meta:template",
    "last_saved_by": "gsf:last-saved-by",
    "revision_number": "meta:editing-cycles",
    "creating_application": "meta:generator",
    "num_pages": "gsf:page-count",
    "num_words": "gsf:word-count",
    "num_chars": "gsf:character-count",
    "codepage": "msole:codepage",
}
NUMBERS = {"num_pages", "num_words", "num_chars", "codepage"}


def read_expected(path):
    values = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            name, _, value = line.rstrip("\n").partition(" ")
            values[name] = int(value) if name in NUMBERS else bytes.fromhex(value)
    return values


def check_olefile(doc, expected):
    import olefile

    if not olefile.isOleFile(doc):
        return ["olefile: not an OLE file"]
    ole = olefile.OleFileIO(doc)
    try:
        meta = ole.get_metadata()
    finally:
        ole.close()
    failures = []
    codec = "utf-8" if expected["codepage"] in (65001, -535) else "cp1252"
    for name, want in expected.items():
        got = getattr(meta, name)
        if isinstance(got, bytes) and name not in NUMBERS:
            got = got.decode(codec)
        if isinstance(got, str):
            got = got.encode("utf-8")
        if got != want:
            failures.append(f"olefile: {name} is {got!r}, expected {want!r}")
    return failures


def unescape(text):
    """Undoes the C-style escapes of gsf's quoted values (octal bytes included)."""
    out = bytearray()
    simple = {"n": 10, "r": 13, "t": 9, "b": 8, "f": 12, "v": 11, "\\": 92, '"': 34}
    i = 0
    raw = text.encode("utf-8")
    while i < len(raw):
        c = raw[i]
        if c != 0x5C:
            out.append(c)
            i += 1
            continue
        nxt = chr(raw[i + 1])
        if nxt in simple:
            out.append(simple[nxt])
            i += 2
        else:
            j = i + 1
            while j < len(raw) and j < i + 4 and chr(raw[j]) in "01234567":
                j += 1
            out.append(int(raw[i + 1:j], 8))
            i = j
    return bytes(out)


def check_gsf(gsf, doc, expected):
    listed = subprocess.run([gsf, "listprops", doc], capture_output=True, text=True, check=False)
    failures = []
    if listed.returncode != 0:
        return [f"gsf listprops failed: {listed.stderr.strip()}"]
    names = set(listed.stdout.split())
    for name, gsf_name in GSF_NAMES.items():
        if gsf_name not in names:
            failures.append(f"gsf listprops: {gsf_name} missing")

    props = subprocess.run([gsf, "props", doc, *GSF_NAMES.values()], capture_output=True,
                           text=True, check=False)
    if props.returncode != 0:
        return failures + [f"gsf props failed: {props.stderr.strip()}"]
    shown = {}
    for line in props.stdout.splitlines():
        name, sep, value = line.partition(": \t= ")
        if sep:
            shown[name] = value
    for name, gsf_name in GSF_NAMES.items():
        value = shown.get(gsf_name)
        if value is None:
            failures.append(f"gsf props: {gsf_name} not shown")
            continue
        want = expected[name]
        if name in NUMBERS:
            ok = value.strip() == str(want)
        else:
            # gsf converts by the declared code page and shows UTF-8.
            ok = (value.startswith('"') and value.endswith('"')
                  and unescape(value[1:-1]) == want)
        if not ok:
            failures.append(f"gsf props: {gsf_name} is {value}, expected {want!r}")
    return failures


def main():
    doc, expected_path = sys.argv[1], sys.argv[2]
    expected = read_expected(expected_path)
    failures = []
    missing = []
    try:
        import olefile  # noqa: F401
        failures += check_olefile(doc, expected)
    except ImportError:
        missing.append("python3-olefile")
    gsf = shutil.which("gsf")
    if gsf:
        failures += check_gsf(gsf, doc, expected)
    else:
        missing.append("gsf (libgsf-bin)")

    for f in failures:
        print(f)
    if failures:
        return 1
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return SKIP
    print("olefile and gsf agree on all %d values" % len(expected))
    return 0


if __name__ == "__main__":
    sys.exit(main())
