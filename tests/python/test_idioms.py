"""The module as a Python developer uses it: the mapping, Fraction and datetime values, tags by
number, exceptions that are OSErrors, file objects and bytes in and out, copies and pickling, a
photo with an oddly typed tag, UTF-8 text (checked with ExifTool), and `import *`.

Environment (set by ctest): PYTHONPATH with the staged module, PL_EXIF_FIXTURES.
"""
import copy
import datetime
import errno
import fractions
import io
import os
import pickle
import shutil
import struct
import subprocess

import pytest

import plexif

FIXTURES = os.environ['PL_EXIF_FIXTURES']


def jpeg_with_ifd0(entries, tail=b''):
    """A little-endian JPEG image whose IFD0 holds `entries`: (tag, type, count, value bytes),
    values of more than 4 bytes placed after the directory, then `tail`."""
    count = len(entries)
    data_at = 8 + 2 + 12 * count + 4
    ifd, data = b'', b''
    for tag, type_, n, value in entries:
        if len(value) <= 4:
            field = value.ljust(4, b'\0')
        else:
            field = struct.pack('<I', data_at + len(data))
            data += value
        ifd += struct.pack('<HHI', tag, type_, n) + field
    tiff = (b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', count) + ifd + bytes(4) + data +
            tail)
    body = b'Exif\0\0' + tiff
    comment = b'made by the test ' * 10
    return (b'\xff\xd8\xff\xe1' + struct.pack('>H', len(body) + 2) + body +
            b'\xff\xfe' + struct.pack('>H', len(comment) + 2) + comment + b'\xff\xd9')


def test_a_mapping_from_names_to_typed_values(photo):
    with plexif.open(photo) as exif:
        as_dict = dict(exif)
        assert as_dict['Make'] == 'Testmaker' and as_dict == exif
        assert list(exif) == list(exif.keys()) == list(as_dict)
        assert len(exif) == len(as_dict) and set(exif.values()) >= {'Testmaker', 6}
        assert ('Orientation', 6) in exif.items()
        assert 'Make' in exif and 'make' in exif and 'GPSDestBearing' not in exif
        assert 'NoSuchTag' not in exif and 3.5 not in exif
        assert exif.get('GPSDestBearing') is None
        assert exif.pop('Software') and 'Software' not in exif
        exif.update({'Artist': 'Jane', 'Orientation': 3})
        assert exif['Artist'] == 'Jane' and exif['Orientation'] == 3
        assert exif.setdefault('SpectralSensitivity', 'x') == 'x'
        for name in list(exif):
            if name not in ('ExifIFDPointer', 'GPSInfoIFDPointer', 'JPEGInterchangeFormat',
                            'JPEGInterchangeFormatLength', 'InteroperabilityIFDPointer'):
                del exif[name]
        assert all(plexif.TAG_NAMES.index(n) in (17, 18, 20, 21, 22) for n in exif)
        with pytest.raises(KeyError):
            del exif['Make']


def test_rationals_are_fractions(photo):
    with plexif.open(photo) as exif:
        f = exif['FNumber']
        assert isinstance(f, fractions.Fraction) and isinstance(f, plexif.Rational)
        assert f == fractions.Fraction(28, 5) and float(f) == 5.6 and f * 2 == fractions.Fraction(56, 5)
        assert plexif.Rational(1, 2) > plexif.Rational(1, 3) and plexif.Rational(1, 2) == 0.5
        assert repr(exif['XResolution']) == 'Rational(72, 1)'
        latitude = exif['GPSLatitude']
        assert isinstance(latitude, tuple) and all(isinstance(x, plexif.Rational) for x in latitude)
        exif['FNumber'] = fractions.Fraction(4)
        exif['ExposureTime'] = 0.004
        exif['FocalLength'] = '35/1'
        assert (exif['FNumber'], exif['ExposureTime'], exif['FocalLength']) == (4, fractions.Fraction(1, 250), 35)
        # A zero denominator has no quotient.
        exif['ExposureIndex'] = [(3, 0)]
        assert exif['ExposureIndex'] != exif['ExposureIndex']  # nan


def test_dates_are_datetimes(photo):
    when = datetime.datetime(2024, 2, 29, 23, 59, 58)
    with plexif.open(photo) as exif:
        exif['DateTimeOriginal'] = when
        exif['DateTimeDigitized'] = when.replace(microsecond=5)
        exif['DateTime'] = '    :  :     :  :  '
        assert exif['DateTimeOriginal'] == exif['DateTimeDigitized'] == when
        assert exif['DateTime'] == '    :  :     :  :  '  # no valid date: the text
        exif.save()
    out = subprocess.run(['exiftool', '-s3', '-DateTimeOriginal', str(photo)], check=True,
                         capture_output=True, text=True).stdout
    assert out.strip() == '2024:02:29 23:59:58'


def test_tags_by_number_within_a_directory(photo):
    with plexif.open(photo) as exif:
        ifd0 = exif.ifd('IFD0')
        assert ifd0[0x010F] == 'Testmaker' and 0x010F in ifd0
        assert len(exif.ifd('gps')) == len(list(exif.ifd(1)))
        unnamed = [t for t in exif.tags() if t.name is None]
        assert unnamed, 'the fixture has a tag the library does not name'
        tag = unnamed[0]
        assert exif.ifd(tag.ifd)[tag.number] == tag.value
        assert exif.ifd(tag.ifd).tag(tag.number).raw == tag.raw
        with pytest.raises(TypeError):
            exif.ifd('IFD0')[0x010F] = 'x'
        with pytest.raises(KeyError):
            exif.ifd('IFD0')[0x9999]
        with pytest.raises(KeyError):
            exif.ifd('IFD7')


def test_an_oddly_typed_tag_leaves_the_photo_usable(tmp_path):
    gps = struct.pack('<HHHI4sI', 1, 0x0000, 1, 4, bytes((2, 2, 0, 0)), 0)
    data = jpeg_with_ifd0([
        (0x0100, 9, 1, struct.pack('<i', 640)),          # ImageWidth as SLONG
        (0x0101, 5, 1, struct.pack('<II', 480, 1)),      # ImageLength as RATIONAL, at 98
        (0x010F, 2, 4, b'Odd\0'),                        # Make
        (0x0112, 4, 1, struct.pack('<I', 1)),            # Orientation as LONG
        (0x8825, 3, 1, struct.pack('<H', 106)),          # GPS pointer as SHORT
        (0xC000, 9, 1, struct.pack('<i', -5)),           # unknown tag, SLONG
        (0xC001, 7, 3, b'abc'),                          # unknown tag, UNDEFINED
    ], gps)
    with plexif.open(data) as exif:
        assert exif.get('Make') == 'Odd' and 'Make' in exif
        assert exif['ImageWidth'] == 640 and exif['Orientation'] == 1
        assert dict(exif)['Make'] == 'Odd'
        width = next(t for t in exif.tags() if t.name == 'ImageWidth')
        assert width.type == 9 and width.raw == struct.pack('<i', 640)
        assert width.text == '640'
        length = next(t for t in exif.tags() if t.name == 'ImageLength')
        assert exif['ImageLength'] == 480 and length.text == '480' and not length.formatted
        orientation = next(t for t in exif.tags() if t.name == 'Orientation')
        assert orientation.text == 'Top-left'
        assert exif.ifd('IFD0')[0xC000] == -5 and exif.ifd('IFD0')[0xC001] == b'abc'
        exif['Artist'] = 'still writable'
        path = tmp_path / 'odd.jpg'
        exif.save(path)
    with plexif.open(path) as back:
        assert back['Artist'] == 'still writable' and back['ImageWidth'] == 640


def test_errors_are_os_errors(tmp_path, photo):
    with pytest.raises(FileNotFoundError) as raised:
        plexif.open(tmp_path / 'missing.jpg')
    e = raised.value
    assert isinstance(e, plexif.Error) and isinstance(e, plexif.FileNotFoundError)
    assert e.errno == errno.ENOENT and e.name == 'eErrFileOpen' and e.filename == str(tmp_path / 'missing.jpg')
    again = pickle.loads(pickle.dumps(e))
    assert type(again) is type(e) and again.errno == e.errno and str(again) == str(e)
    with pytest.raises(OSError) as raised:
        plexif.open(b'\xff\xd8 not an image at all, and long enough to be looked at' * 4)
    assert raised.value.name == 'eErrNoExif' and raised.value.errno is None
    if os.geteuid() != 0:  # root reads every file
        locked = tmp_path / 'locked.jpg'
        shutil.copyfile(photo, locked)
        locked.chmod(0)
        with pytest.raises(PermissionError) as raised:
            plexif.open(locked)
        assert raised.value.errno == errno.EACCES
    folder = tmp_path / 'folder.jpg'
    folder.mkdir()
    with plexif.open(photo) as exif, pytest.raises(plexif.Error) as raised:
        exif.save(folder)
    assert raised.value.errno == errno.EISDIR


def test_file_objects_and_bytes_in_and_out(tmp_path, photo):
    data = photo.read_bytes()
    with open(photo, 'rb') as f, plexif.open(f) as from_file, plexif.open(data) as from_bytes:
        assert from_file == from_bytes and from_file['Make'] == 'Testmaker'
    buffer = io.BytesIO(data)
    with plexif.open(buffer) as exif:
        exif['Artist'] = 'In memory'
        out = io.BytesIO()
        exif.save(out)
        exif.save()                                     # back into the file object
        new = tmp_path / 'new.jpeg'
        exif.save(new)                                  # a new file: the image with this EXIF
    for changed in (out.getvalue(), buffer.getvalue(), new.read_bytes()):
        assert changed.endswith(data[-100:]) and changed != data
        with plexif.open(changed) as back:
            assert back['Artist'] == 'In memory' and back['Make'] == 'Testmaker'
    with pytest.raises(ValueError):
        plexif.from_bytes(data).save()
    with pytest.raises(TypeError):
        plexif.open(io.StringIO('text'))
    with plexif.open(data) as exif, pytest.raises(plexif.Error) as raised:
        exif.save(tmp_path / 'new.png')
    assert raised.value.name == 'eErrFileType'


def test_copies_are_independent(photo):
    exif = plexif.open(photo)
    for duplicate in (copy.copy(exif), copy.deepcopy(exif), exif.copy()):
        duplicate['Make'] = 'Changed'
        assert exif['Make'] == 'Testmaker' and duplicate['Make'] == 'Changed'
        assert duplicate._ctx != exif._ctx
        duplicate.close()
        duplicate.close()  # twice is harmless
    assert exif['Make'] == 'Testmaker'
    exif.close()


def test_pickling_goes_through_the_exif_bytes(photo):
    with plexif.open(photo) as exif:
        exif['Artist'] = 'Pickled'
        back = pickle.loads(pickle.dumps(exif))
        assert back == exif and back.thumbnail == exif.thumbnail and back.path == exif.path
        assert [(t.ifd, t.number, t.raw) for t in back.tags()] == \
               [(t.ifd, t.number, t.raw) for t in exif.tags()]
        assert back._ctx != exif._ctx
        back.close()
        tags = pickle.loads(pickle.dumps(exif.tags()))  # tags keep their texts
        assert [(t.name, t.text, t.value) for t in tags] == \
               [(t.name, t.text, t.value) for t in exif.tags()]
    assert len(pickle.loads(pickle.dumps(plexif.Exif()))) == 0
    with pytest.raises(TypeError):
        pickle.dumps(exif)  # closed


def test_text_is_utf8_and_nul_is_refused(photo):
    text = 'café 日本 😀'
    with plexif.open(photo) as exif:
        exif['Artist'] = text
        assert exif['Artist'] == text and exif.text('Artist') == text
        with pytest.raises(ValueError, match='NUL'):
            exif['Make'] = 'A\x00B'
        assert exif['Make'] == 'Testmaker'
        exif.save()
    out = subprocess.run(['exiftool', '-charset', 'exif=utf8', '-s3', '-Artist', str(photo)],
                         check=True, capture_output=True, text=True, encoding='utf-8').stdout
    assert out.strip() == text
    # What ExifTool writes, the module reads and writes back unchanged.
    subprocess.run(['exiftool', '-q', '-overwrite_original', '-charset', 'exif=utf8',
                    '-Copyright=Ünïcödé ©', str(photo)], check=True)
    with plexif.open(photo) as exif:
        assert exif['Copyright'] == 'Ünïcödé ©'
        exif['Copyright'] = exif['Copyright']
        exif.save()
    out = subprocess.run(['exiftool', '-charset', 'exif=utf8', '-s3', '-Copyright', str(photo)],
                         check=True, capture_output=True, text=True, encoding='utf-8').stdout
    assert out.strip() == 'Ünïcödé ©'


def test_import_star_keeps_the_builtins():
    scope = {}
    exec('from plexif import *', scope)
    assert 'open' not in scope and 'FileNotFoundError' not in scope
    assert 'Exif' in scope and 'Error' in scope
    assert all(hasattr(plexif, name) for name in plexif.__all__)
    assert os.path.exists(os.path.join(os.path.dirname(plexif.__file__), 'py.typed'))
