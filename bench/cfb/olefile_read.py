"""Times the same read as BM_OpenAndReadAll with olefile: open, list, read every DATA stream.

usage: /usr/bin/python3 olefile_read.py FILE   (a file left by nv_cfb_bench)
"""
import sys
import time

import olefile

start = time.perf_counter()
ole = olefile.OleFileIO(sys.argv[1])
opened = time.perf_counter()
storages = 0
for parts in ole.listdir(streams=True, storages=True):
    if ole.get_type(parts) == olefile.STGTY_STREAM:
        assert len(ole.openstream(parts).read()) == 100
    else:
        storages += 1
end = time.perf_counter()
print("olefile: %d storages, open %.3f s, open and read all %.3f s (%.1f us per element)"
      % (storages, opened - start, end - start, (end - start) * 1e6 / storages))
