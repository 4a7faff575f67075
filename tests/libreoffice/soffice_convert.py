#!/usr/bin/env python3
"""Converts a batch of files with LibreOffice, the reference reader and writer of RTF.

    soffice_convert.py --outdir DIR --to FILTER [--to FILTER ...] FILE...

Each --to is one soffice run over every FILE (a filter as soffice's --convert-to takes it:
"rtf", "txt:Text (encoded):UTF8", "odt"...); its results go to DIR/<extension>/<name>.<extension>,
so that converting RTF to RTF never writes over its input. Every run has a profile and a home
folder of its own under a temporary folder, so runs in parallel and the user's own LibreOffice
do not meet. Exit status: 0 when every result was written, 77 when soffice is not installed
(a test that uses this is then skipped), 1 otherwise, with the reason on standard error.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def extension(filter_name):
    return filter_name.split(":", 1)[0]


def convert(soffice, files, filter_name, outdir, timeout):
    target = outdir / extension(filter_name)
    target.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="nv-soffice-") as scratch:
        scratch = pathlib.Path(scratch)
        env = dict(os.environ, HOME=str(scratch / "home"))
        (scratch / "home").mkdir()
        command = [soffice, "-env:UserInstallation=" + (scratch / "profile").as_uri(),
                   "--headless", "--invisible", "--norestore", "--nologo",
                   "--convert-to", filter_name, "--outdir", str(target)] + [str(f) for f in files]
        try:
            done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return f"soffice took longer than {timeout} s to convert to {filter_name}"
        if done.returncode != 0:
            return f"soffice ended with {done.returncode}: {done.stderr.decode(errors='replace')}"
    missing = [f.name for f in files
               if not (target / (f.stem + "." + extension(filter_name))).is_file()]
    if missing:
        return f"soffice wrote no {extension(filter_name)} for {', '.join(missing)}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--outdir", required=True, type=pathlib.Path)
    parser.add_argument("--to", action="append", required=True, dest="filters")
    parser.add_argument("--timeout", type=float, default=240)
    parser.add_argument("files", nargs="+", type=pathlib.Path)
    args = parser.parse_args()

    soffice = shutil.which("soffice")
    if soffice is None:
        print("soffice is not installed", file=sys.stderr)
        return SKIP
    files = [f.resolve() for f in args.files]
    for filter_name in args.filters:
        failure = convert(soffice, files, filter_name, args.outdir.resolve(), args.timeout)
        if failure:
            print(failure, file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
