"""The EXIF data of one JPEG image as a mapping (Exif), its tags (Tag), its directories by tag
number (Directory), and the functions that open images."""

import builtins
import collections.abc
import ctypes
import os
import struct
import typing
import weakref

from . import _capi
from . import _values
from ._capi import lib, check, check_file, Error

DIRECTORIES = ('IFD0', 'GPS', 'Exif', 'Interop', 'IFD1')

# The names of the 86 tags the library knows, by id ("ImageWidth" is id 0).
TAG_NAMES = tuple(lib.plexif_tag_name(i).decode('ascii') for i in range(86))

_decode = _values.decode
_rational = _values.rational
_DATE_IDS = _values.DATE_IDS

# Keys a tag is found by: its name, the name in lower case, and "eTag" + name in lower case.
_KEYS = {}
for _id, _name in enumerate(TAG_NAMES):
    _KEYS[_name] = _KEYS[_name.lower()] = _KEYS['etag' + _name.lower()] = _name
_IDS = {name: i for i, name in enumerate(TAG_NAMES)}

_JPEG_EXTENSIONS = ('.jpg', '.jpeg', '.jpe', '.jfif')
_HEADER = struct.Struct('<4sHHII')
_ENTRY = struct.Struct('<HHIBBhIIIIIIqq')
# Fields of an export entry as _ENTRY unpacks it.
_NUMBER, _TYPE, _COUNT, _DIR, _FLAGS, _ID, _RAW, _RAW_SIZE, _NAME, _NAME_SIZE, _TEXT, \
    _TEXT_SIZE, _FIRST, _DENOMINATOR = range(14)
_RATIONALS = frozenset((_values.RATIONAL, _values.SRATIONAL))
_HAS_FIRST = _capi.EXPORT_HAS_FIRST


def _canonical(key):
    """The tag name a key stands for: a name (case ignored, "eTag" prefix allowed) or an id."""
    if isinstance(key, str):
        name = _KEYS.get(key) or _KEYS.get(key.lower())
        if name is not None:
            return name
    elif isinstance(key, int) and not isinstance(key, bool) and 0 <= key < len(TAG_NAMES):
        return TAG_NAMES[key]
    raise KeyError(key)


class _Snapshot:
    """One bulk export, decoded once: the entries, an index by name and by (directory, number),
    and the typed values as they are asked for."""

    __slots__ = ('data', 'entries', 'big', '_by_name', 'by_number', 'values', '_all')

    def __init__(self, data):
        magic, version, flags, count, size = _HEADER.unpack_from(data)
        if magic != b'PLXE' or version != _capi.EXPORT_VERSION or size != len(data):
            raise Error(_capi.ERR_FAILED, 'the library answered an unknown export layout')
        self.data = data
        end = _HEADER.size + count * _ENTRY.size
        self.entries = list(_ENTRY.iter_unpack(memoryview(data)[_HEADER.size:end]))
        self.big = bool(flags & _capi.EXPORT_BIG_ENDIAN)
        self._by_name = self.by_number = self._all = None
        self.values = {}

    @property
    def by_name(self):
        if self._by_name is None:
            self._by_name = {TAG_NAMES[e[_ID]]: e for e in self.entries if e[_ID] >= 0}
        return self._by_name

    def all_values(self):
        """Every entry's typed value, decoded in one go the first time a tag of tags() is asked
        for its value: who lists the tags mostly reads them all."""
        if self._all is None:
            # One loop with everything at hand: most values are one number, given whole in
            # the entry; the others go through decoders kept per shape. The fields by index:
            # 1 type, 2 count, 4 flags, 5 id, 6 and 7 raw offset and size, 12 and 13 the first
            # element.
            data, big, plans, plan = self.data, self.big, _values.plans, _values.plan
            values = self._all = []
            add = values.append
            for e in self.entries:
                if e[2] == 1 and e[4] & _HAS_FIRST:
                    add(_rational(e[12], e[13]) if e[1] in _RATIONALS else e[12])
                else:
                    v = (plans.get((e[1], e[2], big, e[7])) or plan(e[1], e[2], big, e[7]))(
                        data, e[6], e[7])
                    if e[5] in _DATE_IDS and v.__class__ is str:
                        v = _values.parse_date(v)
                    add(v)
        return self._all

    def value(self, e):
        if e[_COUNT] == 1 and e[_FLAGS] & _HAS_FIRST:
            if e[_TYPE] in _RATIONALS:
                return _rational(e[_FIRST], e[_DENOMINATOR])
            return e[_FIRST]
        v = _decode(e[_TYPE], e[_COUNT], self.data, e[_RAW], e[_RAW_SIZE], self.big)
        if e[_ID] in _DATE_IDS and v.__class__ is str:
            v = _values.parse_date(v)
        return v

    def value_of(self, name):
        try:
            return self.values[name]
        except KeyError:
            v = self.values[name] = self.value(self.by_name[name])
            return v

    def entry_at(self, directory, number):
        if self.by_number is None:
            self.by_number = {(e[_DIR], e[_NUMBER]): e for e in self.entries}
        return self.by_number[(directory, number)]

    def text(self, offset, size):
        return self.data[offset:offset + size].decode('utf-8', 'replace')

    def __reduce__(self):
        return _Snapshot, (self.data,)


class _Texts:
    """The display names and value texts of one snapshot, exported from the library when a tag
    first asks for them. Its Exif exports them before it changes or closes while tags that may
    ask are alive, so that they always belong to the state the tags show."""

    __slots__ = ('exif', 'snap', '__weakref__')

    def __init__(self, exif):
        self.exif = exif
        self.snap = None

    def get(self):
        if self.snap is None:
            self.snap = _Snapshot(_capi.export_tags(self.exif._handle(), True))
            self.exif = None
        return self.snap

    def __reduce__(self):
        return _texts_of, (self.get(),)


def _texts_of(snap):
    texts = _Texts(None)
    texts.snap = snap
    return texts


class Tag:
    """One tag as it is written: where it lives (`ifd`, `number`), what the library calls it
    (`id`, `name`; None for tags it does not know), its TIFF `type` and `count`, its `raw`
    bytes in the segment's `byte_order` ("II" or "MM"), its `display_name` and display value
    `text` in the current language, and its typed `value`. A tag is a snapshot: it stays
    readable after its Exif has changed or is closed."""

    __slots__ = ('_entry', '_snap', '_index', '_texts')

    def __init__(self, snap, index, texts):
        self._entry = snap.entries[index]
        self._snap = snap
        self._index = index
        self._texts = texts

    def _text_entry(self):
        snap = self._texts.get()
        return snap, snap.entries[self._index]

    number = property(lambda self: self._entry[_NUMBER], doc='EXIF tag number')
    type = property(lambda self: self._entry[_TYPE], doc='TIFF type number as written')
    count = property(lambda self: self._entry[_COUNT], doc='number of elements')
    ifd = property(lambda self: DIRECTORIES[self._entry[_DIR]],
                   doc='directory: "IFD0", "GPS", "Exif", "Interop" or "IFD1"')

    @property
    def id(self) -> typing.Optional[int]:
        """The library's id of the tag (0 to 85), None for a tag it does not know."""
        i = self._entry[_ID]
        return i if i >= 0 else None

    @property
    def name(self) -> typing.Optional[str]:
        i = self._entry[_ID]
        return TAG_NAMES[i] if i >= 0 else None

    @property
    def type_name(self) -> str:
        return _values.TYPE_NAMES.get(self.type, '?')

    @property
    def byte_order(self) -> str:
        return 'MM' if self._snap.big else 'II'

    @property
    def raw(self) -> bytes:
        e = self._entry
        return self._snap.data[e[_RAW]:e[_RAW] + e[_RAW_SIZE]]

    @property
    def value(self):
        """The typed value: str, int, float, Rational, datetime.datetime (the three dates),
        bytes, or a tuple of several; the raw bytes where the bytes do not fit their type."""
        return self._snap.all_values()[self._index]

    @property
    def display_name(self) -> typing.Optional[str]:
        snap, e = self._text_entry()
        if e[_FLAGS] & _capi.EXPORT_HAS_NAME:
            return snap.text(e[_NAME], e[_NAME_SIZE])
        return None

    @property
    def text(self) -> typing.Optional[str]:
        """The value formatted for display. For a known tag whose value the library cannot
        format (a type other than the table's), a plain rendering of the value; None for a
        tag the library does not know and for a tag without a value."""
        snap, e = self._text_entry()
        if e[_FLAGS] & _capi.EXPORT_HAS_TEXT:
            return snap.text(e[_TEXT], e[_TEXT_SIZE])
        if e[_ID] >= 0 and e[_COUNT] > 0:
            return _values.plain_text(self.value)
        return None

    @property
    def formatted(self) -> bool:
        """True when `text` is the library's display text."""
        return bool(self._text_entry()[1][_FLAGS] & _capi.EXPORT_HAS_TEXT)

    def __repr__(self):
        label = self.name or f'0x{self.number:04X}'
        return f'<Tag {self.ifd}.{label} {self.type_name}[{self.count}] {self.value!r}>'


class Directory(collections.abc.Mapping):
    """One directory of an Exif, read-only, from EXIF tag number to typed value; it holds every
    tag of the directory, those the library does not name included."""

    def __init__(self, exif, index):
        self._exif = exif
        self._index = index

    def __getitem__(self, number):
        try:
            entry = self._exif._snapshot().entry_at(self._index, number)
        except (KeyError, TypeError):
            raise KeyError(number) from None
        return self._exif._snapshot().value(entry)

    def __iter__(self):
        return iter([e[_NUMBER] for e in self._exif._snapshot().entries if e[_DIR] == self._index])

    def __len__(self):
        return sum(1 for e in self._exif._snapshot().entries if e[_DIR] == self._index)

    def tag(self, number) -> Tag:
        """The Tag of a tag number, with its texts."""
        for t in self._exif.tags():
            if t._entry[_DIR] == self._index and t.number == number:
                return t
        raise KeyError(number)

    def __repr__(self):
        return f'<plexif.Directory {DIRECTORIES[self._index]} {len(self)} tags>'


class Exif(collections.abc.MutableMapping):
    """The EXIF data of one JPEG image: a mapping from tag name ("Make"; case ignored) to typed
    value, over the tags the library knows. Exif() is empty; plexif.open() reads one.

    Values: str for ASCII tags, int (or a tuple of ints) for BYTE, SHORT and LONG tags, Rational
    (a fractions.Fraction) for RATIONAL and SRATIONAL tags, datetime.datetime for DateTime,
    DateTimeOriginal and DateTimeDigitized (the text itself when it is no valid date), bytes for
    UNDEFINED tags. A tag whose bytes do not fit their type gives its raw bytes. Tags by number,
    unnamed ones included: exif.ifd("Exif")[0x927C]. Every tag with its texts: exif.tags().

    One object is used by one thread at a time. copy.copy and copy.deepcopy give an independent
    copy; pickling keeps the EXIF data (not the image)."""

    def __init__(self):
        self._ctx = lib.plexif_context_new()
        if not self._ctx:
            raise MemoryError('no memory for an EXIF context')
        self.path = None
        self._source = None
        self._file = None
        self._snap = None
        self._texts = None

    # --- Life cycle ---------------------------------------------------------------------

    def close(self, _free=lib.plexif_context_free) -> None:
        """Releases the library's context; later use raises ValueError."""
        ctx = getattr(self, '_ctx', None)
        try:
            if ctx:
                self._keep_texts()
        finally:
            self._ctx = None
            self._snap = self._texts = None
            if ctx:
                _free(ctx)

    def __del__(self):
        try:
            self.close()
        except Exception:  # at interpreter exit the texts may no longer be exported
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    @property
    def closed(self) -> bool:
        return not self._ctx

    def _handle(self):
        if not self._ctx:
            raise ValueError('the EXIF data is closed')
        return self._ctx

    def _changed(self):
        if self._ctx:
            self._keep_texts()
        self._snap = self._texts = None

    def _keep_texts(self):
        texts = self._texts and self._texts()
        if texts is not None and texts.snap is None:
            texts.get()

    def copy(self) -> 'Exif':
        """An independent copy with the same content."""
        other = Exif.__new__(Exif)
        other._ctx = lib.plexif_context_copy(self._handle())
        if not other._ctx:
            raise MemoryError('no memory for an EXIF context')
        other.path, other._source, other._file = self.path, self._source, self._file
        other._snap = other._texts = None
        return other

    def __copy__(self):
        return self.copy()

    def __deepcopy__(self, memo):
        return self.copy()

    def __reduce__(self):
        if not self._ctx:
            raise TypeError('cannot pickle a closed plexif.Exif')
        return _unpickle, (self.app1() if len(self._snapshot().entries) else None, self.path)

    def __repr__(self):
        if not self._ctx:
            return '<plexif.Exif closed>'
        where = f' {self.path!r}' if self.path else ''
        return f'<plexif.Exif{where} {len(self)} named tags>'

    # --- Reading and writing ------------------------------------------------------------

    def read(self, source) -> None:
        """Replaces the content by the EXIF data of a JPEG image: a path, bytes, or a binary
        file object (read from its current position)."""
        if isinstance(source, (bytes, bytearray, memoryview)):
            self._read_bytes(bytes(source))
        elif hasattr(source, 'read'):
            data = source.read()
            if not isinstance(data, (bytes, bytearray)):
                raise TypeError('plexif reads binary file objects (opened with "rb")')
            self._read_bytes(bytes(data))
            self._file = source
        else:
            path = os.fspath(source)
            if isinstance(path, bytes):
                path = os.fsdecode(path)
            self._changed()
            self.path = self._source = self._file = None
            check_file(lib.plexif_read_file(self._handle(), _path_bytes(path)), path, 'rb')
            self.path = path

    def read_bytes(self, data) -> None:
        """Replaces the content by the EXIF data of a JPEG image in memory."""
        self._read_bytes(bytes(data))

    def _read_bytes(self, data):
        self._changed()
        self.path = self._source = self._file = None
        check(lib.plexif_read_data(self._handle(), data, len(data)))
        self._source = data

    def save(self, target=None) -> None:
        """Writes the EXIF data. Without a target: into the file it was read from (a path, or
        the binary file object, rewritten from its start). A path: the EXIF data of that JPEG
        file is replaced; a path that does not exist yet becomes a copy of the image read, with
        this EXIF data. A binary file object: the whole JPEG image with this EXIF data is
        written to it (io.BytesIO gives it as bytes)."""
        handle = self._handle()
        if target is None:
            if self.path is not None:
                check_file(lib.plexif_write_file(handle, _path_bytes(self.path)), self.path,
                           'r+b')
            elif self._file is not None:
                data = self._jpeg()
                self._file.seek(0)
                self._file.write(data)
                self._file.truncate()
            else:
                raise ValueError('no file to save to: give a path or a binary file object')
        elif hasattr(target, 'write'):
            target.write(self._jpeg())
        else:
            path = os.fspath(target)
            if isinstance(path, bytes):
                path = os.fsdecode(path)
            if os.path.exists(path) or (self.path is None and self._source is None):
                check_file(lib.plexif_write_file(handle, _path_bytes(path)), path, 'r+b')
                return
            if not path.lower().endswith(_JPEG_EXTENSIONS):
                raise Error(_capi.ERR_FILE_TYPE, path=path)
            data = self._jpeg()
            with builtins.open(path, 'xb') as f:
                f.write(data)

    def _jpeg(self):
        """The image read, with this EXIF data in place of its own."""
        source = self._source
        if source is None:
            if self.path is None:
                raise ValueError('no image: this EXIF data was not read from one')
            with builtins.open(self.path, 'rb') as f:
                source = f.read()
        capacity = len(source) + 65538
        buffer = ctypes.create_string_buffer(capacity)
        size = ctypes.c_size_t(0)
        check(lib.plexif_write_data(self._handle(), source, len(source), buffer, capacity,
                                    ctypes.byref(size)))
        return ctypes.string_at(buffer, size.value)

    def app1(self) -> bytes:
        """The complete EXIF APP1 segment, marker included."""
        return _capi.copy_out(lib.plexif_write_app1, self._handle())

    def clear(self) -> None:
        """Removes every tag and the thumbnail."""
        self._changed()
        lib.plexif_clear(self._handle())

    # --- Tags ---------------------------------------------------------------------------

    def _snapshot(self):
        snap = self._snap
        if snap is None:
            snap = self._snap = _Snapshot(_capi.export_tags(self._handle(), False))
        return snap

    def tags(self) -> typing.List[Tag]:
        """Every tag as it is written, with its texts: IFD0, GPS, Exif, Interop, IFD1, each by
        tag number, the tags the library does not know among them."""
        snap = self._snapshot()
        texts = self._texts and self._texts()
        if texts is None:
            texts = _Texts(self)
            self._texts = weakref.ref(texts)
        return [Tag(snap, i, texts) for i in range(len(snap.entries))]

    def ifd(self, directory) -> Directory:
        """A directory ("IFD0", "GPS", "Exif", "Interop", "IFD1" or its index) as a read-only
        mapping from tag number to typed value."""
        if isinstance(directory, str):
            try:
                index = [d.lower() for d in DIRECTORIES].index(directory.lower())
            except ValueError:
                raise KeyError(directory) from None
        elif isinstance(directory, int) and 0 <= directory < len(DIRECTORIES):
            index = directory
        else:
            raise KeyError(directory)
        self._handle()
        return Directory(self, index)

    def __iter__(self):
        return iter(list(self._snapshot().by_name))

    def __len__(self):
        return len(self._snapshot().by_name)

    def __contains__(self, key):
        try:
            return _canonical(key) in self._snapshot().by_name
        except KeyError:
            return False

    def __getitem__(self, key):
        """The typed value of a tag."""
        try:
            return self._snapshot().value_of(_canonical(key))
        except KeyError:
            raise KeyError(key) from None

    def text(self, key) -> typing.Optional[str]:
        """The tag's value formatted for display, in the current language."""
        name = _canonical(key)
        for t in self.tags():
            if t._entry[_ID] == _IDS[name]:
                return t.text
        raise KeyError(key)

    def __setitem__(self, key, value):
        """Sets a tag by its declared type: str for ASCII tags (and UserComment), a datetime
        for the three dates, int or a sequence of ints for BYTE, SHORT and LONG tags, bytes for
        UNDEFINED tags, a Fraction, number or "n/d" (or a sequence of them) for RATIONAL and
        SRATIONAL tags."""
        name = _canonical(key)
        tag_id = _IDS[name]
        handle = self._handle()
        type_ = _declared_type(tag_id)
        self._changed()
        if type_ == _values.ASCII or (type_ == _values.UNDEFINED and isinstance(value, str)):
            code = lib.plexif_set_string(handle, tag_id, _values.text(value, name))
        elif type_ == _values.UNDEFINED:
            if not isinstance(value, (bytes, bytearray)):
                raise TypeError(f'{name} takes bytes')
            code = lib.plexif_set_undefined(handle, tag_id, bytes(value), len(value))
        elif type_ in (_values.BYTE, _values.SHORT, _values.LONG):
            bits, ctype, setter = {
                _values.BYTE: (8, ctypes.c_uint8, lib.plexif_set_bytes),
                _values.SHORT: (16, ctypes.c_uint16, lib.plexif_set_shorts),
                _values.LONG: (32, ctypes.c_uint32, lib.plexif_set_longs)}[type_]
            values = _values.integers(value, bits)
            code = setter(handle, tag_id, (ctype * len(values))(*values), len(values))
        elif type_ in (_values.RATIONAL, _values.SRATIONAL):
            signed = type_ == _values.SRATIONAL
            values = _values.rationals(value)
            pairs = [x for v in values for x in _values.rational_pair(v, signed)]
            ctype = ctypes.c_int32 if signed else ctypes.c_uint32
            setter = lib.plexif_set_srationals if signed else lib.plexif_set_rationals
            code = setter(handle, tag_id, (ctype * len(pairs))(*pairs), len(values))
        else:
            raise TypeError(f'{name} cannot be set')
        check(code, name)

    def __delitem__(self, key):
        name = _canonical(key)
        if name not in self._snapshot().by_name:
            raise KeyError(key)
        self._changed()
        code = lib.plexif_remove_tag(self._handle(), _IDS[name])
        if code != _capi.TAG_REMOVED:
            check(code, name)

    # --- Thumbnail ----------------------------------------------------------------------

    @property
    def thumbnail(self) -> typing.Optional[bytes]:
        """The JPEG thumbnail's bytes, or None. Set bytes to replace it, None to remove it."""
        return _capi.copy_out(lib.plexif_get_thumbnail, self._handle(),
                              missing=(_capi.ERR_NOT_FOUND,))

    @thumbnail.setter
    def thumbnail(self, data):
        if data is None:
            del self.thumbnail
            return
        self._changed()
        data = bytes(data)
        check(lib.plexif_set_thumbnail(self._handle(), data, len(data)), 'thumbnail')

    @thumbnail.deleter
    def thumbnail(self):
        self._changed()
        check(lib.plexif_remove_thumbnail(self._handle()), 'thumbnail')


def _declared_type(tag_id):
    declared = ctypes.c_uint()
    check(lib.plexif_tag_info(tag_id, None, None, ctypes.byref(declared)))
    return declared.value


def _path_bytes(path):
    return os.fsencode(path) if os.name != 'nt' else os.fspath(path).encode('utf-8')


# A comment segment after the pickled APP1 segment: the reader wants at least 128 bytes.
_FILLER = b'\xff\xfe\x00\x82' + bytes(128)


def _unpickle(app1, path):
    exif = Exif()
    if app1 is not None:
        exif._read_bytes(b'\xff\xd8' + app1 + _FILLER + b'\xff\xd9')
        exif._source = None
    exif.path = path
    return exif


def open(source) -> Exif:
    """Reads the EXIF data of a JPEG image: a path, bytes, or a binary file object. Use it in a
    with statement."""
    exif = Exif()
    try:
        exif.read(source)
    except BaseException:
        exif.close()
        raise
    return exif


def from_bytes(data) -> Exif:
    """Reads the EXIF data of a JPEG image in memory."""
    exif = Exif()
    try:
        exif.read_bytes(data)
    except BaseException:
        exif.close()
        raise
    return exif


def is_tagged(path) -> bool:
    """True when the JPEG file carries EXIF data, False when it carries none; raises Error
    when it cannot be told (no JPEG name, a file that cannot be opened or is damaged)."""
    path = os.fspath(path)
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    code = lib.plexif_is_tagged_file(_path_bytes(path))
    if code == _capi.ERR_NO_EXIF:
        return False
    check_file(code, path, 'rb')
    return True


def set_language(language) -> None:
    """Sets the display language of the whole process: "de" or "en", or a Windows language id
    (German for primary language 7, English otherwise)."""
    ids = {'de': 0x0407, 'en': 0x0809}
    lib.plexif_set_language(ids[language] if isinstance(language, str) else int(language))


def display_name(tag) -> str:
    """A tag's display name in the current language."""
    return _capi.copy_out(lib.plexif_display_name, _IDS[_canonical(tag)])[:-1].decode('utf-8')
