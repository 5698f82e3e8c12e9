#!/usr/bin/env python3
"""Maker notes survive a rewrite: every corpus photo with a maker note is rewritten with one
changed tag (`plexif set COPY Artist=...`), once short (the note keeps its offset) and once long
enough to push a note near the front of the segment elsewhere (its offsets are rebased), and ExifTool and exiv2 must list the same maker-note
tags with the same values afterwards, and ExifTool must not warn about anything new. A note that
counts its offsets from itself may move when the segment before it grew: ExifTool's file
positions of its blocks (PreviewImageStart) then differ, and only their presence is compared;
the blocks themselves still are (PreviewImage and its length).

    makernote_test.py PLEXIF CORPUS_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PLEXIF, CORPUS = sys.argv[1:3]
del sys.argv[1:]

MAKER_NOTE = 0x927C
EDITS = {'short': 'Artist=x', 'long': 'Artist=' + 'x' * 1500}
# ExifTool tags that report where a block lies in the file rather than a value.
FILE_POSITION = re.compile(r'^(\[\w+\]\s+\w+(Start|Offset)\s+:).*')
# Canon cameras of this series store BatteryType over the note's trailer (byte order, 42 and the
# note's offset); when the note moves the trailer must follow for ExifTool, so exiv2 sees the
# new offset in that value.
MOVED_WITH_TRAILER = {'Exif.Canon.BatteryType'}
# exiv2 groups of the standard directories, and its note bookkeeping (the offset may change).
EXIV2_STANDARD = re.compile(r'^Exif\.(Image|Photo|GPSInfo|Iop|Thumbnail|MakerNote)\.')


def has_maker_note(path):
    p = subprocess.run([PLEXIF, 'show', '--json', path], capture_output=True, text=True,
                       errors='replace')
    if p.returncode != 0:
        return False
    tags = json.loads(p.stdout)[0]['tags']
    return any(t['ifd'] == 'Exif' and t['tag'] == MAKER_NOTE for t in tags)


def split_by_file(text, marker):
    """Per file, the lines of a batched tool run whose sections start with `marker FILE`."""
    out, current = {}, None
    for line in text.splitlines():
        if line.startswith(marker):
            current = out.setdefault(line[len(marker):].strip(), [])
        elif current is not None:
            current.append(line)
    return out


def exiftool(paths):
    """Per file: its maker-note lines and its warnings, as ExifTool reads them."""
    p = subprocess.run(['exiftool', '-a', '-G1', '-u', '-s', '-MakerNotes:all', '-Warning',
                        *paths], capture_output=True, text=True,
                       errors='replace')
    result = {}
    for path, lines in split_by_file(p.stdout, '======== ').items():
        warnings = [l for l in lines if re.match(r'^\[ExifTool\]\s+Warning\s', l)]
        notes = [FILE_POSITION.sub(r'\1', l) for l in lines if l not in warnings]
        result[os.path.basename(path)] = (notes, warnings)
    return result


def exiv2(path, skip=()):
    """The maker-note lines of `exiv2 -pa`: every key outside the standard directories."""
    p = subprocess.run(['exiv2', '-q', '-pa', path], capture_output=True, text=True,
                       errors='replace')
    return [l for l in p.stdout.splitlines() if l.startswith('Exif.') and
            not EXIV2_STANDARD.match(l) and l.split()[0] not in skip]


class MakerNotesSurviveRewrite(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.photos = [f for f in sorted(os.listdir(CORPUS)) if f.lower().endswith('.jpg') and
                      has_maker_note(os.path.join(CORPUS, f))]
        cls.before = exiftool([os.path.join(CORPUS, f) for f in cls.photos])
        cls.after = {}
        for edit, assignment in EDITS.items():
            os.mkdir(os.path.join(cls.tmp, edit))
            for name in cls.photos:
                copy = os.path.join(cls.tmp, edit, name)
                shutil.copyfile(os.path.join(CORPUS, name), copy)
                subprocess.run([PLEXIF, 'set', copy, assignment], check=True,
                               capture_output=True)
            cls.after[edit] = exiftool([os.path.join(cls.tmp, edit, f) for f in cls.photos])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_corpus_has_maker_notes(self):
        self.assertGreaterEqual(len(self.photos), 30)

    def test_exiftool_reads_the_same_maker_notes_without_new_warnings(self):
        for edit in EDITS:
            for name in self.photos:
                with self.subTest(edit=edit, photo=name):
                    notes, warnings = self.before[name]
                    notes_after, warnings_after = self.after[edit][name]
                    self.assertEqual(notes, notes_after)
                    self.assertEqual([w for w in warnings_after if w not in warnings], [])

    def test_exiv2_reads_the_same_maker_notes(self):
        for edit in EDITS:
            for name in self.photos:
                with self.subTest(edit=edit, photo=name):
                    skip = MOVED_WITH_TRAILER if edit == 'long' else ()
                    self.assertEqual(exiv2(os.path.join(CORPUS, name), skip),
                                     exiv2(os.path.join(self.tmp, edit, name), skip))


if __name__ == '__main__':
    unittest.main(verbosity=2)
