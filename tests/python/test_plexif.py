"""The Python module plexif (ctypes over PlExifC.h), run by pytest: every shared corpus photo and
every fixture read as `plexif show --json` reads it, a write and its read-back, the thumbnail,
values of every type, and the exception on a file without EXIF and on a name that is not a
JPEG name.

Environment (set by ctest): PYTHONPATH with the staged module, PLEXIF_TOOL (the plexif program),
PL_EXIF_FIXTURES and PL_EXIF_CORPUS (folders of JPEGs).
"""
import fractions
import json
import os
import shutil
import subprocess

import pytest

import plexif

TOOL = os.environ['PLEXIF_TOOL']
FIXTURES = os.environ['PL_EXIF_FIXTURES']
CORPUS = os.environ.get('PL_EXIF_CORPUS', '')


def jpegs(folder):
    """The JPEGs of a folder as test parameters; one skipped parameter when there are none, so
    that a missing photo folder skips its cases instead of failing the collection."""
    if os.path.isdir(folder):
        files = sorted(os.path.join(folder, f) for f in os.listdir(folder)
                       if f.lower().endswith(('.jpg', '.jpeg', '.jpe', '.jfif')))
        if files:
            return [pytest.param(f, id=os.path.basename(f)) for f in files]
    return [pytest.param(None, id='none', marks=pytest.mark.skip(f'no JPEGs in {folder!r}'))]


def show_json(path, lang='en'):
    """plexif's reading of a file, or None when plexif cannot read it."""
    p = subprocess.run([TOOL, 'show', '--lang', lang, '--json', path], capture_output=True,
                       text=True)
    return json.loads(p.stdout)[0] if p.returncode == 0 else None


def as_json(exif):
    """The module's reading in the shape of `plexif show --json`."""
    tags = []
    for t in exif.tags():
        entry = {'ifd': t.ifd, 'tag': t.number, 'type': t.type, 'typeName': t.type_name,
                 'count': t.count, 'raw': t.raw.hex()}
        if t.id is not None:
            entry.update(id=t.id, name=t.name, display=t.display_name)
            if t.formatted:
                entry['value'] = t.text
        tags.append(entry)
    thumb = exif.thumbnail
    return {'byteOrder': tags and exif.tags()[0].byte_order,
            'tags': tags, 'thumbnail': None if thumb is None else {'size': len(thumb)}}


def key(t):
    return (t['ifd'], t['tag'])


def no_exif_jpeg():
    """A JPEG image without metadata, longer than the 128 bytes the reader looks at."""
    comment = b'A JPEG image without metadata, made by the test. ' * 4
    return b'\xff\xd8\xff\xfe' + (len(comment) + 2).to_bytes(2, 'big') + comment + b'\xff\xd9'


def compare_with_tool(path):
    theirs = show_json(path)
    if theirs is None:
        with pytest.raises(plexif.Error):
            plexif.open(path)
        return False
    with plexif.open(path) as exif:
        ours = as_json(exif)
    assert ours['byteOrder'] == theirs['byteOrder'] or not theirs['tags']
    assert ours['thumbnail'] == theirs['thumbnail']
    mine = {key(t): t for t in ours['tags']}
    tool = {key(t): t for t in theirs['tags']}
    assert len(mine) == len(ours['tags'])
    assert sorted(mine) == sorted(tool)
    for k, t in tool.items():
        assert mine[k] == t, f'{path}: {k}'
    return True


@pytest.mark.parametrize('path', jpegs(CORPUS))
def test_corpus_photo_reads_as_plexif_show_reads_it(path):
    compare_with_tool(path)


def test_corpus_is_there_and_mostly_readable():
    files = [p.values[0] for p in jpegs(CORPUS) if p.values[0]]
    if not files:
        pytest.skip(f'no corpus at {CORPUS!r}')
    assert sum(show_json(f) is not None for f in files) >= len(files) // 2


@pytest.mark.parametrize('path', jpegs(FIXTURES))
def test_fixture_reads_as_plexif_show_reads_it(path):
    compare_with_tool(path)


def test_german_texts_as_plexif_show_gives_them():
    path = os.path.join(FIXTURES, 'be-gps.jpg')
    plexif.set_language('de')
    assert plexif.display_name('Make') == 'Gerätehersteller'
    theirs = {key(t): t for t in show_json(path, 'de')['tags']}
    with plexif.open(path) as exif:
        for t in exif.tags():
            if t.id is not None:
                assert (t.display_name, t.text) == (theirs[(t.ifd, t.number)]['display'],
                                                    theirs[(t.ifd, t.number)].get('value'))


def test_values_by_type(photo):
    with plexif.open(photo) as exif:
        assert exif['Make'] == 'Testmaker'
        assert exif['make'] == exif[plexif.TAG_NAMES.index('Make')] == 'Testmaker'
        assert exif['Orientation'] == 6
        assert exif['XResolution'] == 72 and isinstance(exif['XResolution'], plexif.Rational)
        assert float(exif['FNumber']) == pytest.approx(5.6)
        assert exif['GPSVersionID'] == (2, 3, 0, 0)
        assert exif['GPSLatitude'][0] == 53
        assert exif['ExposureBiasValue'] == fractions.Fraction(-67, 100)
        assert exif['GPSProcessingMethod'] == b'ASCII\0\0\0GPS'
        assert exif['PixelXDimension'] == 320
        assert exif.text('Make') == 'Testmaker'
        assert 'Make' in exif and 'GPSDestBearing' not in exif
        assert exif.get('GPSDestBearing', 'none') == 'none'
        with pytest.raises(KeyError):
            exif['GPSDestBearing']
        with pytest.raises(KeyError):
            exif['NoSuchTag']
        tags = exif.tags()
        assert len(exif) == len([t for t in tags if t.name])
        assert [t.ifd for t in tags] == sorted((t.ifd for t in tags),
                                               key=plexif.DIRECTORIES.index)


def test_write_and_read_back(photo, tmp_path):
    with plexif.open(photo) as exif:
        exif['Artist'] = 'Jane Doe'
        exif['Copyright'] = '(c) 2024 Jane Doe'
        exif['Orientation'] = 1
        exif['GPSLatitude'] = (48, fractions.Fraction(8, 1), '3141/100')
        exif['ExposureBiasValue'] = -0.5
        exif['PixelYDimension'] = 70000
        exif['UserComment'] = 'Grüße aus 東京 😀'
        exif['GPSAreaInformation'] = b'ASCII\0\0\0Harbour'
        del exif['Software']
        assert 'Software' not in exif
        exif.save()
        other = tmp_path / 'Überblick 東京 😀.jpeg'
        shutil.copyfile(photo, other)
        exif['Artist'] = 'Someone Else'
        exif.save(other)
    with plexif.open(photo) as back:
        assert back['Artist'] == 'Jane Doe'
        assert back['Copyright'] == '(c) 2024 Jane Doe'
        assert back['Orientation'] == 1
        assert back['GPSLatitude'] == (48, 8, fractions.Fraction(3141, 100))
        assert back['ExposureBiasValue'] == -0.5
        assert back['PixelYDimension'] == 70000
        assert back.text('UserComment') == 'Grüße aus 東京 😀'
        assert back['GPSAreaInformation'] == b'ASCII\0\0\0Harbour'
        assert 'Software' not in back
        assert back['Make'] == 'Testmaker'
    # The tool reads what the module wrote.
    tool = {t.get('name'): t for t in show_json(str(photo))['tags']}
    assert tool['Artist']['value'] == 'Jane Doe'
    assert 'Software' not in tool
    assert plexif.is_tagged(other)
    with plexif.open(other) as back:
        assert back['Artist'] == 'Someone Else'


def test_refused_values_leave_the_data_as_it_was(photo):
    with plexif.open(photo) as exif:
        before = as_json(exif)
        with pytest.raises(TypeError):
            exif['Orientation'] = 'upright'
        with pytest.raises(ValueError):
            exif['Orientation'] = 70000
        with pytest.raises(TypeError):
            exif['Make'] = 5
        with pytest.raises(KeyError):
            exif['NoSuchTag'] = 1
        with pytest.raises(plexif.Error) as raised:
            exif['ExifIFDPointer'] = 8
        assert raised.value.name == 'eErrReadOnlyTag'
        assert raised.value.code == plexif.ERR_READ_ONLY_TAG
        with pytest.raises(plexif.Error) as raised:
            exif['GPSAreaInformation'] = b'x' * 65000
        assert raised.value.name == 'eErrTooLarge'
        with pytest.raises(KeyError):
            del exif['GPSDestBearing']
        assert as_json(exif) == before


def test_thumbnail(photo):
    small = bytes.fromhex('ffd8ffdb000401021122334455ffd9')
    with plexif.open(photo) as exif:
        assert exif.thumbnail[:2] == b'\xff\xd8'
        exif.thumbnail = small
        exif.save()
    with plexif.open(photo) as exif:
        assert exif.thumbnail == small
        del exif.thumbnail
        assert exif.thumbnail is None
        exif.save()
    with plexif.open(photo) as exif:
        assert exif.thumbnail is None


def test_memory_and_app1(photo):
    data = photo.read_bytes()
    with plexif.from_bytes(data) as exif:
        app1 = exif.app1()
        assert app1[:2] == b'\xff\xe1' and app1[4:10] == b'Exif\0\0'
        assert exif['Make'] == 'Testmaker'
        copy = exif.copy()
    copy['Make'] = 'Other'
    with plexif.from_bytes(b'\xff\xd8' + app1 + no_exif_jpeg()[2:]) as again:
        assert again['Make'] == 'Testmaker'
    assert copy['Make'] == 'Other'
    copy.close()
    with pytest.raises(ValueError):
        copy['Make']


def test_file_without_exif_raises(tmp_path):
    path = tmp_path / 'plain.jpg'
    path.write_bytes(no_exif_jpeg())
    with pytest.raises(plexif.Error) as raised:
        plexif.open(path)
    assert raised.value.code == 0x80000004
    assert raised.value.name == 'eErrNoExif'
    assert raised.value.path == str(path)
    assert 'no EXIF data' in str(raised.value)
    assert plexif.is_tagged(path) is False
    with pytest.raises(plexif.Error) as raised:
        plexif.from_bytes(no_exif_jpeg())
    assert raised.value.name == 'eErrNoExif'


@pytest.mark.parametrize('name', ['photo.png', 'photo.jpg.txt', 'photo'])
def test_name_that_is_not_a_jpeg_name_raises(photo, tmp_path, name):
    path = tmp_path / name
    shutil.copyfile(photo, path)
    with pytest.raises(plexif.Error) as raised:
        plexif.open(path)
    assert raised.value.code == 0x80000002
    assert raised.value.name == 'eErrFileType'
    assert 'not a JPEG file name' in str(raised.value)
    with pytest.raises(plexif.Error) as raised:
        plexif.is_tagged(path)
    assert raised.value.name == 'eErrFileType'
    with plexif.open(photo) as exif, pytest.raises(plexif.Error) as raised:
        exif.save(path)
    assert raised.value.name == 'eErrFileType'




def test_empty_context():
    with plexif.Exif() as exif:
        assert len(exif) == 0 and exif.tags() == [] and exif.thumbnail is None
        assert dict(exif) == {}
        with pytest.raises(ValueError):
            exif.save()
        exif['Make'] = 'Maker'
        assert exif['Make'] == 'Maker' and len(exif) == 1
        exif.clear()
        assert len(exif) == 0


def test_error_names_and_tag_names():
    assert plexif.ERROR_NAMES[plexif.ERR_NO_EXIF] == 'eErrNoExif'
    assert plexif.error_name(0x80000003) == 'unknown'
    assert len(plexif.TAG_NAMES) == 86
    assert plexif.TAG_NAMES[0] == 'ImageWidth' and plexif.TAG_NAMES[85] == 'InteroperabilityIndex'
    assert plexif.display_name('Make') == 'Manufacturer'
