#!/usr/bin/env python3
"""End-to-end tests of the plexif tool on JPEGs made by real tools and on the shared corpus:
its readings against exiv2's, read-write-read round trips checked byte for byte, acceptance of
the written files by exiv2 and ExifTool, and every command with its failures and exit codes.

    plexif_test.py PLEXIF EXIV2_DUMP FIXTURE_DIR [CORPUS_DIR]
"""
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PLEXIF, EXIV2_DUMP, FIXTURES = sys.argv[1:4]
CORPUS = sys.argv[4] if len(sys.argv) > 4 else ''
del sys.argv[1:]

# Tags whose value the writer computes anew: the directory pointers and the thumbnail offset.
COMPUTED = {('IFD0', 0x8769), ('IFD0', 0x8825), ('Exif', 0xA005), ('IFD1', 0x0201)}


def run(*args, check=True):
    p = subprocess.run([PLEXIF, *args], capture_output=True, text=True)
    if check and p.returncode != 0:
        raise AssertionError(f'plexif {" ".join(args)} failed ({p.returncode}): {p.stderr}')
    return p


def show_json(path):
    return json.loads(run('show', '--json', path).stdout)[0]


def jpegs(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder)
                  if f.lower().endswith(('.jpg', '.jpeg', '.jpe', '.jfif')))


def tagged(folder):
    return [f for f in jpegs(folder) if run('show', '--json', f, check=False).returncode == 0]


def segments(data):
    """SOI and what precedes it, the header segments up to SOS or EOI, and the rest."""
    p = data.find(b'\xff\xd8') + 2
    lead, segs = data[:p], []
    while data[p:p + 1] == b'\xff' and data[p + 1:p + 2] not in (b'\xda', b'\xd9', b''):
        n = 2 + int.from_bytes(data[p + 2:p + 4], 'big')
        segs.append(data[p:p + n])
        p += n
    return lead, segs, data[p:]


def is_exif(segment):
    return segment[:2] == b'\xff\xe1' and segment[4:10] == b'Exif\0\0'


def outside_exif(data):
    """Everything but the EXIF APP1 segments, wherever they stand, as a list of parts."""
    lead, segs, rest = segments(data)
    return [lead] + [s for s in segs if not is_exif(s)] + [rest]


def key(t):
    return (t['ifd'], t['tag'])


class Oracle(unittest.TestCase):
    """plexif reports what exiv2 reads: same tags, types, counts and raw bytes."""

    def compare(self, path):
        ours = show_json(path)
        theirs = json.loads(subprocess.run([EXIV2_DUMP, path], capture_output=True, text=True,
                                           check=True).stdout)
        self.assertEqual(ours['byteOrder'], theirs['byteOrder'])
        mine = {key(t): t for t in ours['tags']}
        compared = 0
        for t in theirs['tags']:
            k = key(t)
            if k in COMPUTED or k not in mine:
                continue
            m = mine[k]
            expected = (t['type'], t['count'], t['raw'])
            if m['type'] == 4 and t['type'] == 3:
                # A LONG tag stored as SHORT: the library widens each element.
                units = [t['raw'][i:i + 4] for i in range(0, len(t['raw']), 4)]
                wide = [('0000' + u) if ours['byteOrder'] == 'MM' else (u + '0000') for u in units]
                expected = (4, t['count'], ''.join(wide))
            with self.subTest(file=os.path.basename(path), ifd=k[0], tag=hex(k[1])):
                self.assertEqual((m['type'], m['count'], m['raw']), expected)
            compared += 1
        # Every tag exiv2 sees in the four main directories, plexif sees too; IFD1 only where
        # it describes a JPEG thumbnail (an IFD1 of strips is not written back).
        for t in theirs['tags']:
            if key(t) in COMPUTED or (t['ifd'] == 'IFD1' and ours['thumbnail'] is None):
                continue
            self.assertIn(key(t), mine, f'{path}: {key(t)}')
        return compared

    def test_fixtures(self):
        files = tagged(FIXTURES)
        self.assertGreaterEqual(len(files), 6)
        for f in files:
            self.assertGreaterEqual(self.compare(f), 5, f)

    def test_corpus(self):
        if not os.path.isdir(CORPUS):
            self.skipTest(f'no corpus at {CORPUS}')
        for f in tagged(CORPUS):
            self.compare(f)


class RoundTrip(unittest.TestCase):
    """A rewrite keeps every other tag's type, count and bytes, the thumbnail and the image."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='plexif_test_')

    def tearDown(self):
        shutil.rmtree(self.dir)

    # Values are packed anew behind their directory, so data that holds offsets of its own
    # into the segment moves away from what those offsets point at: maker notes with absolute
    # offsets, and sub-directories of pointer tags the library does not follow. The peers
    # report exactly these; any other warning on a rewritten file is a fault.
    MOVED_DATA = re.compile(r'maker ?notes|MakerNotes|Canon\w* data|NikonScanIFD', re.I)

    def warnings(self, path):
        et = subprocess.run(['exiftool', '-a', '-s', '-warning', '-error', path],
                            capture_output=True, text=True)
        ex = subprocess.run(['exiv2', '-pa', path], capture_output=True, text=True)
        lines = (et.stdout + et.stderr + ex.stderr).splitlines()
        return '\n'.join(l for l in lines if l.strip() and not self.MOVED_DATA.search(l))

    def round_trip(self, src):
        name = os.path.basename(src)
        copy = os.path.join(self.dir, 'copy' + os.path.splitext(src)[1])
        shutil.copyfile(src, copy)
        before = show_json(src)
        had_thumb = before['thumbnail'] is not None
        if had_thumb:
            run('thumb', 'get', src, os.path.join(self.dir, 'before.jpg'))
        run('set', copy, 'Software=plexif round trip')
        after = show_json(copy)
        old = {key(t): t for t in before['tags'] if key(t) not in COMPUTED}
        new = {key(t): t for t in after['tags'] if key(t) not in COMPUTED}
        old.pop(('IFD0', 0x0131), None)
        self.assertEqual(new.pop(('IFD0', 0x0131))['value'], 'plexif round trip')
        for k in old:
            with self.subTest(file=name, tag=k):
                self.assertIn(k, new)
                self.assertEqual({f: new[k][f] for f in ('type', 'count', 'raw')},
                                 {f: old[k][f] for f in ('type', 'count', 'raw')})
        self.assertEqual(set(new), set(old), name)
        with open(src, 'rb') as a, open(copy, 'rb') as b:
            self.assertEqual(outside_exif(a.read()), outside_exif(b.read()), name)
        if had_thumb:
            run('thumb', 'get', copy, os.path.join(self.dir, 'after.jpg'))
            with open(os.path.join(self.dir, 'before.jpg'), 'rb') as a, \
                    open(os.path.join(self.dir, 'after.jpg'), 'rb') as b:
                self.assertEqual(a.read(), b.read(), name)
        if not self.warnings(src):
            self.assertEqual(self.warnings(copy), '', name)

    def test_fixtures(self):
        for f in tagged(FIXTURES):
            self.round_trip(f)

    def test_corpus(self):
        if not os.path.isdir(CORPUS):
            self.skipTest(f'no corpus at {CORPUS}')
        for f in tagged(CORPUS):
            self.round_trip(f)


class Commands(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='plexif_cmd_')

    def tearDown(self):
        shutil.rmtree(self.dir)

    def copy(self, name, as_name=None):
        dst = os.path.join(self.dir, as_name or name)
        shutil.copyfile(os.path.join(FIXTURES, name), dst)
        return dst

    def test_show_in_english_and_german(self):
        f = self.copy('jfif-le.jpg')
        en = run('show', '--lang', 'en', f).stdout
        de = run('show', '--lang', 'de', f).stdout
        self.assertIn('Manufacturer: Testmaker', en)
        self.assertIn('Testmaker', de)
        self.assertNotEqual(en, de)
        j = show_json(f)
        make = [t for t in j['tags'] if t.get('name') == 'Make'][0]
        self.assertEqual((make['id'], make['tag'], make['ifd'], make['type']), (5, 0x010F, 'IFD0', 2))
        self.assertEqual(make['raw'], b'Testmaker\0'.hex())

    def test_set_and_rm(self):
        f = self.copy('be-gps.jpg')
        run('set', f, 'Make=Other maker', 'Orientation=3', 'ExposureTime=1/250', 'FNumber=2.8',
            'GPSVersionID=2 2 0 0', 'UserComment=Hi', 'ISOSpeedRatings=400')
        tags = {t.get('name'): t for t in show_json(f)['tags']}
        self.assertEqual(tags['Make']['raw'], b'Other maker\0'.hex())
        self.assertEqual(tags['Orientation']['raw'], '0003')  # big-endian
        self.assertEqual(tags['ExposureTime']['raw'], '00000001000000fa')
        self.assertEqual(tags['FNumber']['raw'], '0000001c0000000a')
        self.assertEqual(tags['GPSVersionID']['raw'], '02020000')
        self.assertEqual(tags['UserComment']['raw'], (b'UNICODE\0H\0i\0\0\0').hex())
        run('rm', f, 'Make', 'GPSLatitude')
        tags = {t.get('name') for t in show_json(f)['tags']}
        self.assertNotIn('Make', tags)
        self.assertNotIn('GPSLatitude', tags)
        self.assertIn('GPSLongitude', tags)

    def test_set_inserts_a_segment_into_a_file_without_one(self):
        f = self.copy('plain.jfif')
        self.assertEqual(run('show', f, check=False).returncode, 1)
        run('set', f, 'Artist=Someone')
        with open(f, 'rb') as fh:
            data = fh.read()
        self.assertEqual(data[2:4], b'\xff\xe0')
        self.assertEqual(data[20:22], b'\xff\xe1')
        self.assertIn('Someone', run('show', f).stdout)

    def test_exif_behind_other_segments(self):
        """A comment, an ICC profile, IPTC and XMP before the EXIF segment: shown, and
        rewritten in place with every other segment kept byte for byte."""
        for name in ('segments-jfif.jpg', 'segments-bare.jpeg', 'xmp-first.jpg'):
            with self.subTest(file=name):
                f = self.copy(name)
                with open(f, 'rb') as fh:
                    original = fh.read()
                self.assertIn('Manufacturer: Testmaker', run('show', '--lang', 'en', f).stdout)
                run('set', f, 'Artist=x')
                with open(f, 'rb') as fh:
                    written = fh.read()
                lead, segs, rest = segments(written)
                self.assertEqual(sum(map(is_exif, segs)), 1)
                self.assertEqual(outside_exif(written), outside_exif(original))
                was = segments(original)[1]
                self.assertEqual([is_exif(s) for s in segs], [is_exif(s) for s in was])
                et = subprocess.run(['exiftool', '-a', '-s', '-Artist', '-Make', '-Warning', f],
                                    capture_output=True, text=True)
                self.assertIn('Artist                          : x', et.stdout)
                self.assertIn('Make                            : Testmaker', et.stdout)
                self.assertNotIn('Warning', et.stdout)

    def test_thumbnail_commands(self):
        f = self.copy('le-thumb-vendor.JPG')
        g = self.copy('jfif-le.jpg')
        out = os.path.join(self.dir, 'thumb.jpg')
        run('thumb', 'get', f, out)
        with open(out, 'rb') as fh:
            thumb = fh.read()
        self.assertEqual(thumb[:2], b'\xff\xd8')
        run('thumb', 'set', g, out)
        out2 = os.path.join(self.dir, 'thumb2.jpg')
        run('thumb', 'get', g, out2)
        with open(out2, 'rb') as fh:
            self.assertEqual(fh.read(), thumb)
        self.assertEqual(show_json(g)['thumbnail']['size'], len(thumb))
        run('thumb', 'rm', g)
        self.assertIsNone(show_json(g)['thumbnail'])
        p = run('thumb', 'get', g, out2, check=False)
        self.assertEqual(p.returncode, 1)
        self.assertIn('no thumbnail', p.stderr)

    def test_failures_have_messages_and_exit_codes(self):
        f = self.copy('jfif-le.jpg')
        txt = os.path.join(self.dir, 'notes.txt')
        open(txt, 'w').close()
        cases = [
            (['show'], 2, 'at least one FILE'),
            (['frobnicate'], 2, 'unknown command'),
            (['show', '--lang', 'fr', f], 2, '--lang'),
            (['show', os.path.join(self.dir, 'missing.jpg')], 1, 'cannot open'),
            (['show', txt], 1, 'not a JPEG file name'),
            (['show', self.copy('plain.jfif')], 1, 'no EXIF data'),
            (['set', f, 'NoSuchTag=1'], 2, 'unknown tag'),
            (['set', f, 'Make'], 2, 'TAG=VALUE'),
            (['set', f, 'Orientation=70000'], 1, 'not a number'),
            (['set', f, 'ExposureTime=fast'], 1, 'not a fraction'),
            (['set', f, 'ExifIFDPointer=5'], 1, 'managed by the library'),
            (['rm', f, 'JPEGInterchangeFormat'], 1, 'managed by the library'),
            (['thumb', 'set', f, txt], 1, 'not a JPEG image'),
            (['thumb'], 2, 'get, set or rm'),
        ]
        with open(f, 'rb') as fh:
            original = fh.read()
        for args, code, message in cases:
            with self.subTest(args=args):
                p = run(*args, check=False)
                self.assertEqual(p.returncode, code, p.stderr)
                self.assertIn(message, p.stderr)
        with open(f, 'rb') as fh:
            self.assertEqual(fh.read(), original, 'failed commands leave the file as it was')
        self.assertIn('Usage:', run('--help').stdout)


class KilledWrites(unittest.TestCase):
    """A write killed at any moment leaves the photo whole and never a partial copy beside it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='plexif_kill_')

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_sigkill_at_random_moments(self):
        photo = os.path.join(self.dir, 'large.jpg')
        # A photo of a few megabytes (noise does not compress) with its EXIF behind a comment.
        subprocess.run(['convert', '-size', '2400x1600', 'xc:gray', '+noise', 'Random',
                        '-quality', '92', photo], check=True)
        subprocess.run(['exiftool', '-q', '-q', '-overwrite_original', '-Make=Testmaker',
                        '-Comment=large', photo], check=True)
        with open(photo, 'rb') as fh:
            original = fh.read()
        self.assertGreater(len(original), 2_000_000)
        start = time.monotonic()
        run('set', photo, 'Artist=whole')
        took = time.monotonic() - start
        rng = random.Random(11)
        written = {'whole'}
        for i in range(30):
            with self.subTest(kill=i):
                value = f'kill {i}'
                p = subprocess.Popen([PLEXIF, 'set', photo, f'Artist={value}'],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rng.uniform(0, took * 1.2))
                p.kill()
                if p.wait() == 0:
                    written.add(value)
                with open(photo, 'rb') as fh:
                    now = fh.read()
                self.assertEqual(outside_exif(now), outside_exif(original))
                for name in os.listdir(self.dir):
                    if name == 'large.jpg':
                        continue
                    # The finished copy has a name only between its link and the rename over
                    # the photo, a few microseconds; a kill that falls there leaves that whole
                    # copy, which the next write removes. A copy killed while being written
                    # never has a name.
                    self.assertEqual(name, '.large.jpg.plexif~')
                    left = os.path.join(self.dir, name)
                    with open(left, 'rb') as fh:
                        self.assertEqual(outside_exif(fh.read()), outside_exif(original),
                                         'only a finished copy may be left beside the photo')
                artist = [t for t in show_json(photo)['tags'] if t.get('name') == 'Artist']
                self.assertIn(artist[0]['value'], written | {value})
                written.add(value)  # a kill after the rename still counts as written
        run('set', photo, 'Artist=end')
        self.assertEqual(os.listdir(self.dir), ['large.jpg'], 'the next write removes the copy')


if __name__ == '__main__':
    unittest.main(verbosity=1)
