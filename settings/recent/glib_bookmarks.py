"""GLib's own reader and writer of the recently-used list (GBookmarkFile, through ctypes),
the peer of TRecentlyUsed.

  glib_bookmarks.py write FILE   a list in which gedit used /home/anne/a.txt and both gedit
                                 and Norvane used /home/anne/shared.nvd
  glib_bookmarks.py dump FILE    one line per entry: uri, mime type, its applications sorted
"""
import ctypes
import sys

glib = ctypes.CDLL("libglib-2.0.so.0")
glib.g_bookmark_file_new.restype = ctypes.c_void_p
for name, args in {
    "g_bookmark_file_load_from_file": [ctypes.c_char_p],
    "g_bookmark_file_to_file": [ctypes.c_char_p],
    "g_bookmark_file_add_application": [ctypes.c_char_p] * 3,
    "g_bookmark_file_set_mime_type": [ctypes.c_char_p] * 2,
    "g_bookmark_file_get_uris": [ctypes.POINTER(ctypes.c_size_t)],
    "g_bookmark_file_get_applications": [ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t)],
    "g_bookmark_file_get_mime_type": [ctypes.c_char_p],
}.items():
    function = getattr(glib, name)
    function.argtypes = [ctypes.c_void_p] + args + [ctypes.POINTER(ctypes.c_void_p)]
glib.g_bookmark_file_get_uris.restype = ctypes.POINTER(ctypes.c_char_p)
glib.g_bookmark_file_get_applications.restype = ctypes.POINTER(ctypes.c_char_p)
glib.g_bookmark_file_get_mime_type.restype = ctypes.c_char_p


def check(ok, error):
    if not ok:
        sys.exit("GLib refused the list")


def strings(array, count):
    return sorted(array[i].decode() for i in range(count.value))


def write(path):
    bookmarks, error = glib.g_bookmark_file_new(), ctypes.c_void_p()
    for uri, app, mime in [(b"file:///home/anne/a.txt", b"gedit", b"text/plain"),
                           (b"file:///home/anne/shared.nvd", b"gedit", b"application/x-norvane"),
                           (b"file:///home/anne/shared.nvd", b"Norvane", b"application/x-norvane")]:
        glib.g_bookmark_file_add_application(bookmarks, uri, app, app + b" %u", None)
        glib.g_bookmark_file_set_mime_type(bookmarks, uri, mime, None)
    check(glib.g_bookmark_file_to_file(bookmarks, path.encode(), ctypes.byref(error)), error)


def dump(path):
    bookmarks, error = glib.g_bookmark_file_new(), ctypes.c_void_p()
    check(glib.g_bookmark_file_load_from_file(bookmarks, path.encode(), ctypes.byref(error)), error)
    count = ctypes.c_size_t()
    for uri in strings(glib.g_bookmark_file_get_uris(bookmarks, ctypes.byref(count), None), count):
        apps_count = ctypes.c_size_t()
        apps = glib.g_bookmark_file_get_applications(bookmarks, uri.encode(),
                                                     ctypes.byref(apps_count), None)
        mime = glib.g_bookmark_file_get_mime_type(bookmarks, uri.encode(), None).decode()
        print(uri, mime, *strings(apps, apps_count))


if __name__ == "__main__":
    {"write": write, "dump": dump}[sys.argv[1]](sys.argv[2])
