"""Typed values: decoding raw TIFF values (the bytes of the bulk export) into Python objects, and
checking and converting Python objects for the library's setters. Pure functions."""

import datetime
import fractions
import math
import numbers
import struct

BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE = \
    range(1, 13)
TYPE_NAMES = {BYTE: 'BYTE', ASCII: 'ASCII', SHORT: 'SHORT', LONG: 'LONG', RATIONAL: 'RATIONAL',
              SBYTE: 'SBYTE', UNDEFINED: 'UNDEFINED', SSHORT: 'SSHORT', SLONG: 'SLONG',
              SRATIONAL: 'SRATIONAL', FLOAT: 'FLOAT', DOUBLE: 'DOUBLE'}

# The tags whose value is a date and time (DateTime, DateTimeOriginal, DateTimeDigitized).
DATE_IDS = frozenset((14, 28, 29))
_EXIF_DATE = '%04d:%02d:%02d %02d:%02d:%02d'


class Rational(fractions.Fraction):
    """A RATIONAL or SRATIONAL value: a fractions.Fraction (in lowest terms, so 10/1250 reads as
    1/125). The file's exact numerator and denominator are in the tag's raw bytes. A value with
    a zero denominator has no quotient and reads as float('nan')."""

    __slots__ = ()


_new = object.__new__
_gcd = math.gcd


def rational(n, d):
    """A Rational from a numerator and a denominator as stored."""
    if d == 0:
        return math.nan
    if d < 0:
        n, d = -n, -d
    g = _gcd(n, d)
    r = _new(Rational)
    r._numerator = n // g
    r._denominator = d // g
    return r


_CODES = {BYTE: 'B', SHORT: 'H', LONG: 'I', RATIONAL: 'I', SBYTE: 'b', SSHORT: 'h', SLONG: 'i',
          SRATIONAL: 'i', FLOAT: 'f', DOUBLE: 'd'}
_SIZES = {BYTE: 1, SHORT: 2, LONG: 4, RATIONAL: 8, SBYTE: 1, SSHORT: 2, SLONG: 4, SRATIONAL: 8,
          FLOAT: 4, DOUBLE: 8}


def _ascii(data, offset, size):
    end = data.find(b'\0', offset, offset + size)
    raw = data[offset:offset + size if end < 0 else end]
    try:
        return raw.decode('utf-8')
    except UnicodeDecodeError:
        return raw.decode('cp1252', 'replace')


def _raw(data, offset, size):
    return data[offset:offset + size]


def _plan(type_, count, big, size):
    """The decoder of values of one type, count, byte order and size."""
    if type_ == ASCII:
        return _ascii
    element = _SIZES.get(type_)
    if element is None or count == 0 or count * element != size:
        return _raw
    pairs = type_ in (RATIONAL, SRATIONAL)
    unpack = struct.Struct(('>' if big else '<') + str(count * 2 if pairs else count) +
                           _CODES[type_]).unpack_from
    if pairs and count == 1:
        return lambda data, offset, size: rational(*unpack(data, offset))
    if pairs:
        def rationals(data, offset, size):
            v = unpack(data, offset)
            return tuple(rational(v[i], v[i + 1]) for i in range(0, len(v), 2))
        return rationals
    if count == 1:
        return lambda data, offset, size: unpack(data, offset)[0]
    return lambda data, offset, size: unpack(data, offset)


plans = {}


def plan(type_, count, big, size):
    """The decoder of decode(type_, count, ..., size, big), kept for the next value alike."""
    key = (type_, count, big, size)
    found = plans.get(key)
    if found is None:
        found = _plan(type_, count, big, size)
        if len(plans) < 4096:
            plans[key] = found
    return found


def decode(type_, count, data, offset, size, big):
    """The value of `size` raw bytes at `offset` of `data`: str for ASCII (up to the first NUL,
    UTF-8, else Windows-1252), int, float or Rational for one number, a tuple for several,
    bytes for UNDEFINED, for types the library does not know and for bytes that do not match
    their type and count."""
    return (plans.get((type_, count, big, size)) or plan(type_, count, big, size))(data, offset,
                                                                                 size)


def parse_date(text):
    """An EXIF date "YYYY:MM:DD HH:MM:SS" as a datetime.datetime; the text itself when it is no
    valid date (blank fields, zeros)."""
    if len(text) >= 19:
        try:
            return datetime.datetime(int(text[0:4]), int(text[5:7]), int(text[8:10]),
                                     int(text[11:13]), int(text[14:16]), int(text[17:19]))
        except ValueError:
            pass
    return text


def format_date(value):
    """A datetime as the EXIF date text; its wall-clock fields are written (EXIF dates carry no
    zone), fractions of a second are left out."""
    return _EXIF_DATE % (value.year, value.month, value.day, value.hour, value.minute,
                         value.second)


def plain_text(value):
    """A value shown as text where the library has no text for it."""
    if isinstance(value, tuple):
        return ', '.join(plain_text(v) for v in value)
    if isinstance(value, (bytes, bytearray)):
        return value.hex(' ')
    return str(value)


# --- Values for the setters -------------------------------------------------------------------

def text(value, name):
    if isinstance(value, datetime.datetime):
        value = format_date(value)
    if not isinstance(value, str):
        raise TypeError(f'{name} takes a str')
    if '\0' in value:
        raise ValueError(f'{name}: a text may not contain the NUL character')
    return value.encode('utf-8')


def rational_pair(value, signed):
    if isinstance(value, tuple) and len(value) == 2:
        n, d = int(value[0]), int(value[1])
    elif isinstance(value, (numbers.Real, str)) and not isinstance(value, bool):
        f = fractions.Fraction(value)
        if not isinstance(value, numbers.Rational):
            f = f.limit_denominator(1000000)
        n, d = f.numerator, f.denominator
    else:
        raise TypeError(f'not a rational number: {value!r}')
    low, high = (-2 ** 31, 2 ** 31 - 1) if signed else (0, 2 ** 32 - 1)
    if not (low <= n <= high and low <= d <= high):
        raise ValueError(f'{value!r} does not fit a {"signed " if signed else ""}rational')
    return n, d


def elements(value, single):
    """A value as a list of elements: `single(value)` says when it is one element."""
    if single(value):
        return [value]
    if isinstance(value, (list, tuple)):
        return list(value)
    raise TypeError(f'not a value for this tag: {value!r}')


def integers(value, bits):
    if isinstance(value, (bytes, bytearray)) and bits == 8:
        return list(value)
    values = elements(value, lambda v: isinstance(v, int) and not isinstance(v, bool))
    for v in values:
        if not isinstance(v, int) or isinstance(v, bool) or not 0 <= v < 2 ** bits:
            raise ValueError(f'{v!r} is not a number from 0 to {2 ** bits - 1}')
    return values


def rationals(value):
    return elements(value, lambda v: isinstance(v, (numbers.Real, str))
                    and not isinstance(v, bool))
