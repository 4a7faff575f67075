"""Prints what a reader of compound files that knows only the legacy layout sees in a document:
every element with its size, then the texts of ENCRYPTED and PASSWORD."""
import struct
import sys

import olefile


def text(ole, name):
    data = ole.openstream(name).read()
    (count,) = struct.unpack("<i", data[:4])
    return data[4 : 4 + count].decode("latin-1")


def main(path):
    ole = olefile.OleFileIO(path)
    for entry in sorted(ole.listdir(streams=True, storages=True)):
        name = "/".join(entry)
        kind = ole.get_type(name)
        print("storage" if kind == olefile.STGTY_STORAGE else "stream", name,
              ole.get_size(name) if kind == olefile.STGTY_STREAM else "")
    for name in ("ENCRYPTED", "PASSWORD"):
        if ole.exists(name):
            print(name, "=", text(ole, name))


if __name__ == "__main__":
    main(sys.argv[1])
