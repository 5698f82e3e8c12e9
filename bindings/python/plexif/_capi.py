"""The PlEXIF library behind the module: where it is loaded from, the C functions of PlExifC.h
with their ctypes signatures, the error codes and the exceptions that report them."""

import builtins
import ctypes
import ctypes.util
import errno as _errno
import os
import sys
import threading

# Error codes (PlExif::EError).
OK = 0x00000000
ERR_FAILED = 0x80000000
ERR_FILE_OPEN = 0x80000001
ERR_FILE_TYPE = 0x80000002
ERR_NO_EXIF = 0x80000004
ERR_NO_TAGS = 0x80000005
ERR_NOT_FOUND = 0x80000006
TAG_REMOVED = 0x80000008
ERR_WRONG_TYPE = 0x80000009
ERR_END_OF_TAGS = 0x8000000A
ERR_OUT_OF_MEMORY = 0x8000000B
ERR_TOO_LARGE = 0x8000000C
ERR_READ_ONLY_TAG = 0x8000000D
ERR_NO_VALUE = 0x8000000E

EXPORT_VERSION = 1
EXPORT_TEXTS = 0x0002
EXPORT_BIG_ENDIAN = 0x0001
EXPORT_HAS_NAME = 0x01
EXPORT_HAS_TEXT = 0x02
EXPORT_HAS_FIRST = 0x04

_MESSAGES = {
    ERR_FAILED: 'the file or its EXIF data is damaged, cannot be read or written, or an argument '
                'is wrong',
    ERR_FILE_OPEN: 'cannot open the file',
    ERR_FILE_TYPE: 'not a JPEG file name (.jpg, .jpeg, .jpe or .jfif)',
    ERR_NO_EXIF: 'the file holds no EXIF data',
    ERR_NO_TAGS: 'no tags to write',
    ERR_NOT_FOUND: 'not found',
    ERR_WRONG_TYPE: "the value does not fit the tag's type",
    ERR_OUT_OF_MEMORY: 'out of memory',
    ERR_TOO_LARGE: 'the EXIF data would grow past 64 KiB',
    ERR_READ_ONLY_TAG: 'the tag is managed by the library and cannot be changed',
    ERR_NO_VALUE: 'the tag holds no value',
}


def _library_path():
    path = os.environ.get('PLEXIF_LIBRARY')
    if path:
        return path, False
    try:
        from . import _library
    except ImportError:
        _library = None
    if _library is not None and _library.PATH:
        path = _library.PATH
        if not os.path.isabs(path):
            path = os.path.normpath(os.path.join(os.path.dirname(__file__), path))
        return path, getattr(_library, 'SANITIZED', False)
    if sys.platform == 'win32':
        return 'PlEXIF.dll', False
    return ctypes.util.find_library('PlEXIF') or 'libPlEXIF.so.1', False


def _load():
    path, sanitized = _library_path()
    if sanitized and not hasattr(ctypes.CDLL(None), '__asan_init'):
        raise ImportError(
            f'{path} is built with AddressSanitizer, whose runtime must be loaded first: '
            'run Python with LD_PRELOAD="$(gcc -print-file-name=libasan.so)" and '
            'ASAN_OPTIONS=detect_leaks=0, or use a build configured with -DPL_SANITIZE=OFF')
    lib = ctypes.CDLL(path)  # __cdecl on Windows too
    P, S, U32, U16, INT, UNS = (ctypes.c_void_p, ctypes.c_size_t, ctypes.c_uint32,
                                ctypes.c_uint16, ctypes.c_int, ctypes.c_uint)
    SP, UP = ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_uint)
    STR = ctypes.c_char_p
    signatures = {
        'plexif_context_new': (P, []),
        'plexif_context_copy': (P, [P]),
        'plexif_context_free': (None, [P]),
        'plexif_clear': (None, [P]),
        'plexif_read_file': (U32, [P, STR]),
        'plexif_read_data': (U32, [P, STR, S]),
        'plexif_is_tagged_file': (U32, [STR]),
        'plexif_write_file': (U32, [P, STR]),
        'plexif_write_app1': (U32, [P, P, S, SP]),
        'plexif_write_data': (U32, [P, STR, S, P, S, SP]),
        'plexif_tag_count': (S, [P]),
        'plexif_export_tags': (U32, [P, UNS, P, S, SP]),
        'plexif_set_bytes': (U32, [P, INT, P, S]),
        'plexif_set_string': (U32, [P, INT, STR]),
        'plexif_set_shorts': (U32, [P, INT, P, S]),
        'plexif_set_longs': (U32, [P, INT, P, S]),
        'plexif_set_rationals': (U32, [P, INT, P, S]),
        'plexif_set_srationals': (U32, [P, INT, P, S]),
        'plexif_set_undefined': (U32, [P, INT, STR, S]),
        'plexif_remove_tag': (U32, [P, INT]),
        'plexif_get_thumbnail': (U32, [P, P, S, SP]),
        'plexif_set_thumbnail': (U32, [P, STR, S]),
        'plexif_remove_thumbnail': (U32, [P]),
        'plexif_tag_name': (STR, [INT]),
        'plexif_tag_info': (U32, [INT, UP, UP, UP]),
        'plexif_display_name': (U32, [INT, P, S, SP]),
        'plexif_set_language': (None, [U16]),
        'plexif_error_name': (STR, [U32]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    return lib


lib = _load()


def error_name(code: int) -> str:
    """The name of an error code, such as "eErrNoExif"."""
    return lib.plexif_error_name(code).decode('ascii')


class Error(OSError):
    """A failure reported by the library: `code` is the EError value, `name` its name, `path`
    the file concerned (or None). A file that is missing raises plexif.FileNotFoundError, one
    that may not be read or written plexif.PermissionError; both also derive from the built-in
    exceptions of those names, with `errno` set."""

    def __init__(self, code: int, what: str = '', path=None, errno: int = None):
        self.code = code
        self.name = error_name(code)
        self.path = path
        self._what = what
        text = _MESSAGES.get(code, 'failed')
        # With an errno, OSError names the file itself.
        where = ': '.join(str(p) for p in (None if errno else path, what) if p)
        message = f'{where + ": " if where else ""}{text} ({self.name}, 0x{code:08X})'
        if errno is None:
            super().__init__(message)
        else:
            super().__init__(errno, message)
            self.filename = path

    def __reduce__(self):
        return _rebuild_error, (type(self), self.code, self._what, self.path, self.errno)


class FileNotFoundError(Error, builtins.FileNotFoundError):
    """The file does not exist (errno ENOENT)."""


class PermissionError(Error, builtins.PermissionError):
    """The file may not be read or written (errno EACCES or EPERM)."""


def _rebuild_error(cls, code, what, path, errno):
    return cls(code, what, path, errno)


def check(code: int, what: str = '', path=None) -> None:
    if code != OK:
        raise Error(code, what, path)


def check_file(code: int, path, mode: str) -> None:
    """Like check for an operation on a file: a file that cannot be opened is tried with the
    system's own open, whose errno tells a missing file and a refused one apart."""
    if code == OK:
        return
    if code == ERR_FILE_OPEN:
        try:
            with builtins.open(path, mode):
                pass
        except OSError as e:
            kind = {_errno.ENOENT: FileNotFoundError, _errno.EACCES: PermissionError,
                    _errno.EPERM: PermissionError}.get(e.errno, Error)
            raise kind(code, path=os.fsdecode(path), errno=e.errno) from None
    raise Error(code, path=os.fsdecode(path))


def copy_out(function, *args, missing=()):
    """Calls a copy-out function twice: for the size, then for the bytes. None for the codes
    in `missing`."""
    size = ctypes.c_size_t(0)
    code = function(*args, None, 0, ctypes.byref(size))
    if code in missing:
        return None
    check(code)
    buffer = ctypes.create_string_buffer(max(size.value, 1))
    code = function(*args, buffer, size.value, ctypes.byref(size))
    if code in missing:
        return None
    check(code)
    return ctypes.string_at(buffer, size.value)


# Each thread reuses one buffer for exports: large enough for almost every photo, so that
# reading one takes a single call.
_EXPORT_CAPACITY = 1 << 18
_scratch = threading.local()


def export_tags(handle, texts: bool) -> bytes:
    """The bulk export of a context (layout in PlExifC.h)."""
    buffer = getattr(_scratch, 'buffer', None)
    if buffer is None:
        buffer = _scratch.buffer = ctypes.create_string_buffer(_EXPORT_CAPACITY)
        _scratch.size = ctypes.c_size_t(0)
    size = _scratch.size
    flags = EXPORT_TEXTS if texts else 0
    code = lib.plexif_export_tags(handle, flags, buffer, _EXPORT_CAPACITY, ctypes.byref(size))
    if code == ERR_TOO_LARGE and size.value > _EXPORT_CAPACITY:
        buffer = ctypes.create_string_buffer(size.value)
        code = lib.plexif_export_tags(handle, flags, buffer, size.value, ctypes.byref(size))
    check(code)
    return ctypes.string_at(buffer, size.value)
