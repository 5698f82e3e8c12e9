"""PlEXIF for Python: reads, changes and writes the EXIF metadata of JPEG images through the C
interface of the PlEXIF library (PlExifC.h). Standard library only (ctypes).

    import plexif

    with plexif.open("photo.jpg") as exif:
        for tag in exif:                      # every tag, as it is written
            print(tag.name, tag.value, tag.text)
        print(exif["Make"])                   # the value: str, int, Rational, bytes or a tuple
        exif["Artist"] = "Jane Doe"
        exif.save()                           # back into photo.jpg (or save(OTHER_PATH))
        thumb = exif.thumbnail                # the JPEG thumbnail's bytes, or None

Failures of the library raise plexif.Error, which carries the library's error code (`code`,
such as 0x80000004) and its name (`name`, such as "eErrNoExif").

The library is loaded from the path in the environment variable PLEXIF_LIBRARY when it is set,
else from where the build tree or `cmake --install` recorded it beside this module, else by its
plain name from the system's search path. An object of this module is used by one thread at a
time.
"""

import ctypes
import ctypes.util
import fractions
import os
import struct
import sys

__all__ = ['Error', 'Exif', 'Rational', 'Tag', 'open', 'from_bytes', 'is_tagged', 'set_language',
           'display_name', 'TAG_NAMES', 'ERROR_NAMES']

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

DIRECTORIES = ('IFD0', 'GPS', 'Exif', 'Interop', 'IFD1')
TYPE_NAMES = {1: 'BYTE', 2: 'ASCII', 3: 'SHORT', 4: 'LONG', 5: 'RATIONAL', 6: 'SBYTE',
              7: 'UNDEFINED', 8: 'SSHORT', 9: 'SLONG', 10: 'SRATIONAL', 11: 'FLOAT', 12: 'DOUBLE'}


class Error(Exception):
    """A failure reported by the library: `code` is the EError value, `name` its name, `path`
    the file concerned (or None)."""

    def __init__(self, code, what='', path=None):
        self.code = code
        self.name = error_name(code)
        self.path = path
        text = _MESSAGES.get(code, 'failed')
        where = ': '.join(str(p) for p in (path, what) if p)
        super().__init__(f'{where + ": " if where else ""}{text} ({self.name}, 0x{code:08X})')


# --- The library ----------------------------------------------------------------------------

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
    P, S, U32, I32, U16, INT, UNS = (ctypes.c_void_p, ctypes.c_size_t, ctypes.c_uint32,
                                     ctypes.c_int32, ctypes.c_uint16, ctypes.c_int, ctypes.c_uint)
    SP, UP = ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_uint)
    STR = ctypes.c_char_p
    signatures = {
        'plexif_context_new': (P, []),
        'plexif_context_copy': (P, [P]),
        'plexif_context_free': (None, [P]),
        'plexif_clear': (None, [P]),
        'plexif_read_file': (U32, [P, STR]),
        'plexif_read_data': (U32, [P, ctypes.c_char_p, S]),
        'plexif_is_tagged_file': (U32, [STR]),
        'plexif_write_file': (U32, [P, STR]),
        'plexif_write_app1': (U32, [P, P, S, SP]),
        'plexif_tag_count': (S, [P]),
        'plexif_list_tags': (U32, [P, ctypes.POINTER(P)]),
        'plexif_list_free': (None, [P]),
        'plexif_list_size': (S, [P]),
        'plexif_list_big_endian': (INT, [P]),
        'plexif_list_entry': (U32, [P, S, ctypes.POINTER(INT), UP, UP, UP,
                                    ctypes.POINTER(U32)]),
        'plexif_list_raw': (U32, [P, S, P, S, SP]),
        'plexif_list_display_name': (U32, [P, S, P, S, SP]),
        'plexif_list_value_text': (U32, [P, S, P, S, SP]),
        'plexif_tag_type': (U32, [P, INT, UP]),
        'plexif_get_value_text': (U32, [P, INT, P, S, SP]),
        'plexif_get_string': (U32, [P, INT, P, S, SP]),
        'plexif_set_bytes': (U32, [P, INT, P, S]),
        'plexif_set_string': (U32, [P, INT, STR]),
        'plexif_set_shorts': (U32, [P, INT, P, S]),
        'plexif_set_longs': (U32, [P, INT, P, S]),
        'plexif_set_rationals': (U32, [P, INT, P, S]),
        'plexif_set_srationals': (U32, [P, INT, P, S]),
        'plexif_set_undefined': (U32, [P, INT, ctypes.c_char_p, S]),
        'plexif_remove_tag': (U32, [P, INT]),
        'plexif_get_thumbnail': (U32, [P, P, S, SP]),
        'plexif_set_thumbnail': (U32, [P, ctypes.c_char_p, S]),
        'plexif_remove_thumbnail': (U32, [P]),
        'plexif_tag_name': (STR, [INT]),
        'plexif_find_tag': (INT, [STR]),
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


_lib = _load()


def error_name(code):
    """The name of an error code, such as "eErrNoExif"."""
    return _lib.plexif_error_name(code).decode('ascii')


ERROR_NAMES = {code: error_name(code) for code in (
    OK, ERR_FAILED, ERR_FILE_OPEN, ERR_FILE_TYPE, ERR_NO_EXIF, ERR_NO_TAGS, ERR_NOT_FOUND,
    TAG_REMOVED, ERR_WRONG_TYPE, ERR_END_OF_TAGS, ERR_OUT_OF_MEMORY, ERR_TOO_LARGE,
    ERR_READ_ONLY_TAG, ERR_NO_VALUE)}

# The names of the 86 tags the library knows, by id ("ImageWidth" is id 0).
TAG_NAMES = tuple(_lib.plexif_tag_name(i).decode('ascii') for i in range(86))


def _check(code, what='', path=None):
    if code != OK:
        raise Error(code, what, path)


def _copy_out(function, *args, text=False, missing=()):
    """Calls a copy-out function twice: for the size, then for the bytes. None for the codes
    in `missing`."""
    size = ctypes.c_size_t(0)
    code = function(*args, None, 0, ctypes.byref(size))
    if code in missing:
        return None
    _check(code)
    buffer = ctypes.create_string_buffer(max(size.value, 1))
    code = function(*args, buffer, size.value, ctypes.byref(size))
    if code in missing:
        return None
    _check(code)
    data = buffer.raw[:size.value]
    return data[:-1].decode('utf-8') if text else data


def _path_bytes(path):
    path = os.fspath(path)
    return path if isinstance(path, bytes) else path.encode('utf-8', 'surrogateescape')


def _tag_id(key):
    if isinstance(key, int) and not isinstance(key, bool):
        if 0 <= key < len(TAG_NAMES):
            return key
        raise KeyError(key)
    if isinstance(key, str):
        found = _lib.plexif_find_tag(key.encode('utf-8'))
        if found >= 0:
            return found
    raise KeyError(key)


def _tag_info(tag_id):
    directory, number, declared = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    _check(_lib.plexif_tag_info(tag_id, ctypes.byref(directory), ctypes.byref(number),
                                ctypes.byref(declared)))
    return directory.value, number.value, declared.value


def set_language(language):
    """Sets the display language of the whole process: "de" or "en", or a Windows language id
    (German for primary language 7, English otherwise)."""
    ids = {'de': 0x0407, 'en': 0x0809}
    _lib.plexif_set_language(ids[language] if isinstance(language, str) else int(language))


def display_name(tag):
    """A tag's display name in the current language."""
    return _copy_out(_lib.plexif_display_name, _tag_id(tag), text=True)


def is_tagged(path):
    """True when the JPEG file carries EXIF data, False when it carries none; raises Error
    when it cannot be told (no JPEG name, a file that cannot be opened or is damaged)."""
    code = _lib.plexif_is_tagged_file(_path_bytes(path))
    if code == ERR_NO_EXIF:
        return False
    _check(code, path=os.fspath(path))
    return True


# --- Values -----------------------------------------------------------------------------------

class Rational(tuple):
    """A RATIONAL or SRATIONAL element: (numerator, denominator), as float() its quotient (nan
    for a zero denominator)."""

    __slots__ = ()

    def __new__(cls, numerator, denominator=1):
        return super().__new__(cls, (int(numerator), int(denominator)))

    numerator = property(lambda self: self[0])
    denominator = property(lambda self: self[1])

    def __float__(self):
        return self[0] / self[1] if self[1] else float('nan')

    def __repr__(self):
        return f'Rational({self[0]}, {self[1]})'

    def __str__(self):
        return f'{self[0]}/{self[1]}'


_FORMATS = {1: 'B', 3: 'H', 4: 'I', 5: 'II', 6: 'b', 8: 'h', 9: 'i', 10: 'ii', 11: 'f', 12: 'd'}


def _decode(type_, raw, big_endian):
    """The value of raw bytes of a TIFF type: a scalar for one element, a tuple for more."""
    if type_ == 2:
        text = raw.split(b'\0', 1)[0]
        try:
            return text.decode('utf-8')
        except UnicodeDecodeError:
            return text.decode('cp1252', 'replace')
    if type_ not in _FORMATS:
        return bytes(raw)
    element = (('>' if big_endian else '<') + _FORMATS[type_])
    size = struct.calcsize(element)
    values = [struct.unpack_from(element, raw, i * size) for i in range(len(raw) // size)]
    values = [Rational(*v) if type_ in (5, 10) else v[0] for v in values]
    return values[0] if len(values) == 1 else tuple(values)


def _rational(value, signed):
    if isinstance(value, Rational):
        n, d = value
    elif isinstance(value, fractions.Fraction):
        n, d = value.numerator, value.denominator
    elif isinstance(value, tuple) and len(value) == 2:
        n, d = int(value[0]), int(value[1])
    elif isinstance(value, (int, float, str)) and not isinstance(value, bool):
        f = fractions.Fraction(value).limit_denominator(1000000)
        n, d = f.numerator, f.denominator
    else:
        raise TypeError(f'not a rational number: {value!r}')
    low, high = (-2 ** 31, 2 ** 31 - 1) if signed else (0, 2 ** 32 - 1)
    if not (low <= n <= high and low <= d <= high):
        raise ValueError(f'{value!r} does not fit a {"signed " if signed else ""}rational')
    return n, d


def _elements(value, single):
    """A value as a list of elements: `single(value)` says when it is one element."""
    if single(value):
        return [value]
    if isinstance(value, (list, tuple)):
        return list(value)
    raise TypeError(f'not a value for this tag: {value!r}')


def _integers(value, bits):
    if isinstance(value, (bytes, bytearray)) and bits == 8:
        return list(value)
    values = _elements(value, lambda v: isinstance(v, int) and not isinstance(v, bool))
    for v in values:
        if not isinstance(v, int) or isinstance(v, bool) or not 0 <= v < 2 ** bits:
            raise ValueError(f'{v!r} is not a number from 0 to {2 ** bits - 1}')
    return values


# --- Tags and contexts ------------------------------------------------------------------------

class Tag:
    """One tag as it is written: where it lives (`ifd`, `number`), what the library calls it
    (`id`, `name`, None for tags it does not know), its TIFF `type` and `count`, its `raw` bytes
    in the segment's `byte_order`, its `display_name` and its display value `text` (None where
    the library gives none), and its decoded `value`."""

    __slots__ = ('ifd', 'number', 'id', 'name', 'type', 'count', 'raw', 'byte_order',
                 'display_name', 'text')

    def __init__(self, **fields):
        for k, v in fields.items():
            setattr(self, k, v)

    @property
    def type_name(self):
        return TYPE_NAMES.get(self.type, '?')

    @property
    def value(self):
        return _decode(self.type, self.raw, self.byte_order == 'MM')

    def __repr__(self):
        label = self.name or f'0x{self.number:04X}'
        return f'<Tag {self.ifd}.{label} {self.type_name}[{self.count}] {self.value!r}>'


class Exif:
    """The EXIF data of one JPEG image. Exif() is empty; plexif.open(PATH) and
    plexif.from_bytes(DATA) read one. Keys are tag names ("Make", case ignored) or ids."""

    def __init__(self):
        self._ctx = _lib.plexif_context_new()
        if not self._ctx:
            raise MemoryError('no memory for an EXIF context')
        self.path = None
        self._tags = None

    # Life cycle.
    def close(self):
        if getattr(self, '_ctx', None) and _lib is not None:
            _lib.plexif_context_free(self._ctx)
        self._ctx = None
        self._tags = None

    def __del__(self):
        self.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _handle(self):
        if not self._ctx:
            raise ValueError('the EXIF data is closed')
        return self._ctx

    def _changed(self):
        self._tags = None

    def copy(self):
        other = Exif.__new__(Exif)
        other._ctx = _lib.plexif_context_copy(self._handle())
        if not other._ctx:
            raise MemoryError('no memory for an EXIF context')
        other.path, other._tags = self.path, None
        return other

    # Reading and writing.
    def read(self, path):
        """Replaces the content by the EXIF data of a JPEG file."""
        self._changed()
        _check(_lib.plexif_read_file(self._handle(), _path_bytes(path)), path=os.fspath(path))
        self.path = os.fspath(path)

    def read_bytes(self, data):
        """Replaces the content by the EXIF data of a JPEG image in memory."""
        self._changed()
        data = bytes(data)
        _check(_lib.plexif_read_data(self._handle(), data, len(data)))

    def save(self, path=None):
        """Writes the EXIF data into a JPEG file: the one it was read from unless named."""
        target = self.path if path is None else os.fspath(path)
        if target is None:
            raise ValueError('no file to save to: give a path')
        _check(_lib.plexif_write_file(self._handle(), _path_bytes(target)), path=target)

    def app1(self):
        """The complete EXIF APP1 segment, marker included."""
        return _copy_out(_lib.plexif_write_app1, self._handle())

    def clear(self):
        self._changed()
        _lib.plexif_clear(self._handle())

    # Tags.
    def tags(self):
        """Every tag as it is written: IFD0, GPS, Exif, Interop, IFD1, each by tag number."""
        self._handle()
        if self._tags is None:
            self._tags = self._list()
        return list(self._tags)

    def _list(self):
        handle = ctypes.c_void_p()
        _check(_lib.plexif_list_tags(self._handle(), ctypes.byref(handle)))
        try:
            order = 'MM' if _lib.plexif_list_big_endian(handle) else 'II'
            out = []
            for i in range(_lib.plexif_list_size(handle)):
                tag_id, directory, number, type_ = (ctypes.c_int(), ctypes.c_uint(),
                                                    ctypes.c_uint(), ctypes.c_uint())
                count = ctypes.c_uint32()
                _check(_lib.plexif_list_entry(handle, i, ctypes.byref(tag_id),
                                              ctypes.byref(directory), ctypes.byref(number),
                                              ctypes.byref(type_), ctypes.byref(count)))
                missing = (ERR_NOT_FOUND, ERR_NO_VALUE)
                known = tag_id.value >= 0
                out.append(Tag(
                    ifd=DIRECTORIES[directory.value], number=number.value,
                    id=tag_id.value if known else None,
                    name=TAG_NAMES[tag_id.value] if known else None,
                    type=type_.value, count=count.value,
                    raw=_copy_out(_lib.plexif_list_raw, handle, i), byte_order=order,
                    display_name=_copy_out(_lib.plexif_list_display_name, handle, i, text=True,
                                           missing=missing),
                    text=_copy_out(_lib.plexif_list_value_text, handle, i, text=True,
                                   missing=missing)))
            return out
        finally:
            _lib.plexif_list_free(handle)

    def __iter__(self):
        return iter(self.tags())

    def __len__(self):
        return _lib.plexif_tag_count(self._handle())

    def _find(self, key):
        tag_id = _tag_id(key)
        for tag in self.tags():
            if tag.id == tag_id:
                return tag
        raise KeyError(key)

    def __contains__(self, key):
        try:
            self._find(key)
            return True
        except KeyError:
            return False

    def __getitem__(self, key):
        """The tag's value (see Tag.value)."""
        return self._find(key).value

    def get(self, key, default=None):
        try:
            return self[key]
        except KeyError:
            return default

    def text(self, key):
        """The tag's value formatted for display, in the current language."""
        return self._find(key).text

    def __setitem__(self, key, value):
        """Sets a tag by the type the library gives it: str for ASCII tags (and UserComment),
        int or a sequence of ints for BYTE, SHORT and LONG tags, bytes for UNDEFINED tags,
        a Rational, Fraction, number or "n/d" (or a sequence of them) for RATIONAL tags."""
        tag_id = _tag_id(key)
        handle = self._handle()
        _, _, type_ = _tag_info(tag_id)
        name = TAG_NAMES[tag_id]
        self._changed()
        if type_ == 2 or (type_ == 7 and isinstance(value, str)):
            if not isinstance(value, str):
                raise TypeError(f'{name} takes a str')
            code = _lib.plexif_set_string(handle, tag_id, value.encode('utf-8'))
        elif type_ == 7:
            if not isinstance(value, (bytes, bytearray)):
                raise TypeError(f'{name} takes bytes')
            code = _lib.plexif_set_undefined(handle, tag_id, bytes(value), len(value))
        elif type_ in (1, 3, 4):
            bits, ctype, setter = {1: (8, ctypes.c_uint8, _lib.plexif_set_bytes),
                                   3: (16, ctypes.c_uint16, _lib.plexif_set_shorts),
                                   4: (32, ctypes.c_uint32, _lib.plexif_set_longs)}[type_]
            values = _integers(value, bits)
            code = setter(handle, tag_id, (ctype * len(values))(*values), len(values))
        elif type_ in (5, 10):
            signed = type_ == 10
            values = _elements(value, lambda v: isinstance(v, (Rational, fractions.Fraction, int,
                                                               float, str)))
            pairs = [x for v in values for x in _rational(v, signed)]
            ctype = ctypes.c_int32 if signed else ctypes.c_uint32
            setter = _lib.plexif_set_srationals if signed else _lib.plexif_set_rationals
            code = setter(handle, tag_id, (ctype * len(pairs))(*pairs), len(values))
        else:
            raise TypeError(f'{name} cannot be set')
        _check(code, name)

    def __delitem__(self, key):
        tag_id = _tag_id(key)
        if key not in self:
            raise KeyError(key)
        self._changed()
        code = _lib.plexif_remove_tag(self._handle(), tag_id)
        if code != TAG_REMOVED:
            _check(code, TAG_NAMES[tag_id])

    # Thumbnail.
    @property
    def thumbnail(self):
        """The JPEG thumbnail's bytes, or None. Set bytes to replace it, None to remove it."""
        return _copy_out(_lib.plexif_get_thumbnail, self._handle(), missing=(ERR_NOT_FOUND,))

    @thumbnail.setter
    def thumbnail(self, data):
        if data is None:
            del self.thumbnail
            return
        self._changed()
        data = bytes(data)
        _check(_lib.plexif_set_thumbnail(self._handle(), data, len(data)), 'thumbnail')

    @thumbnail.deleter
    def thumbnail(self):
        self._changed()
        _check(_lib.plexif_remove_thumbnail(self._handle()), 'thumbnail')


def open(path):
    """Reads the EXIF data of a JPEG file; use it in a with statement."""
    exif = Exif()
    try:
        exif.read(path)
    except BaseException:
        exif.close()
        raise
    return exif


def from_bytes(data):
    """Reads the EXIF data of a JPEG image in memory."""
    exif = Exif()
    try:
        exif.read_bytes(data)
    except BaseException:
        exif.close()
        raise
    return exif
