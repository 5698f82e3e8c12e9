#!/usr/bin/env python3
"""End-to-end tests of plexif on folder trees: the order of a recursive listing, the same output
for any number of workers, JSON, JSON lines and CSV read back by Python, failures on standard
error with the exit code, the progress line, batch changes with their summary, and batch writes
killed at random moments.

    batch_test.py PLEXIF FIXTURE_DIR
"""
import csv
import io
import json
import os
import pty
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PLEXIF, FIXTURES = sys.argv[1:3]
del sys.argv[1:]
ROOT = os.geteuid() == 0


def run(*args, **kw):
    return subprocess.run([PLEXIF, *args], capture_output=True, text=True, **kw)


def fixture(name):
    return os.path.join(FIXTURES, name)


def outside_exif(data):
    """The file without its EXIF APP1 segments."""
    p = data.find(b'\xff\xd8') + 2
    out = [data[:p]]
    while data[p:p + 1] == b'\xff' and data[p + 1:p + 2] not in (b'\xda', b'\xd9', b''):
        n = 2 + int.from_bytes(data[p + 2:p + 4], 'big')
        if not (data[p + 1] == 0xE1 and data[p + 4:p + 10] == b'Exif\0\0'):
            out.append(data[p:p + n])
        p += n
    return out + [data[p:]]


def make_tree(top):
    """Nested folders, files of every JPEG extension, a name beyond ASCII, a photo without
    EXIF, a damaged file, a link to nowhere, a read-only photo, a text file and a link back up.
    Answers the files a recursive walk finds, in order, and those it cannot read."""
    os.makedirs(os.path.join(top, 'b', 'd'))
    shutil.copyfile(fixture('jfif-le.jpg'), os.path.join(top, 'a.jpg'))
    shutil.copyfile(fixture('le-thumb-vendor.JPG'), os.path.join(top, 'b', 'c.JPG'))
    shutil.copyfile(fixture('be-gps.jpg'), os.path.join(top, 'b', 'd', 'e.jpeg'))
    shutil.copyfile(fixture('plain.jfif'), os.path.join(top, 'b', 'd', 'no-exif.jfif'))
    shutil.copyfile(fixture('segments-jfif.jpg'), os.path.join(top, 'b', 'd', 'Ünïcödé €.jpe'))
    shutil.copyfile(fixture('be-thumb.jpeg'), os.path.join(top, 'b.jpg'))
    with open(os.path.join(top, 'broken.jpg'), 'wb') as f:
        f.write(b'\xff\xd8\xff\xe1\x00\x10Exif\0\0II*\0' + b'\0' * 8)
    os.symlink('nowhere.jpg', os.path.join(top, 'lost.jpg'))
    os.symlink('.', os.path.join(top, 'loop'))
    shutil.copyfile(fixture('segments-bare.jpeg'), os.path.join(top, 'read-only.jpg'))
    os.chmod(os.path.join(top, 'read-only.jpg'), 0o444)
    with open(os.path.join(top, 'notes.txt'), 'w') as f:
        f.write('not a photo')
    order = ['a.jpg', 'b/c.JPG', 'b/d/e.jpeg', 'b/d/no-exif.jfif', 'b/d/Ünïcödé €.jpe', 'b.jpg',
             'broken.jpg', 'lost.jpg', 'read-only.jpg']
    failing = {'b/d/no-exif.jfif': 'no EXIF data', 'broken.jpg': 'damaged',
               'lost.jpg': 'cannot open'}
    return [os.path.join(top, p) for p in order], {os.path.join(top, p): r
                                                   for p, r in failing.items()}


class Listing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix='plexif_tree_')
        cls.top = os.path.join(cls.dir, 'photos')
        cls.files, cls.failing = make_tree(cls.top)
        cls.good = [f for f in cls.files if f not in cls.failing]
        # A text that CSV has to quote.
        run('set', cls.files[0], 'ImageDescription=Harbour, "dusk"\nsecond line', check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def show(self, *args):
        """The listing with -j 1 and -j 4: the same output, failures and exit code."""
        one = run('show', '-r', '-j', '1', *args)
        four = run('show', '-r', '--jobs=4', *args)
        self.assertEqual((one.stdout, one.stderr, one.returncode),
                         (four.stdout, four.stderr, four.returncode))
        return one

    def check_failures(self, p):
        self.assertEqual(p.returncode, 1)
        lines = p.stderr.splitlines()
        self.assertEqual(len(lines), len(self.failing), p.stderr)
        for line, (path, reason) in zip(lines, sorted(self.failing.items(),
                                                      key=lambda kv: self.files.index(kv[0]))):
            self.assertTrue(line.startswith(f'plexif: {path}: '), line)
            self.assertIn(reason, line)

    def test_json_keeps_the_shape_of_single_files(self):
        p = self.show('--json', self.top)
        self.check_failures(p)
        objects = json.loads(p.stdout)
        self.assertEqual([o['file'] for o in objects], self.good)
        for o in objects:
            single = json.loads(run('show', '--json', o['file']).stdout)
            self.assertEqual([o], single)

    def test_json_lines_and_csv_hold_the_same_records(self):
        objects = json.loads(run('show', '-r', '--json', self.top).stdout)
        p = self.show('--jsonl', self.top)
        self.check_failures(p)
        self.assertEqual([json.loads(line) for line in p.stdout.splitlines()], objects)

        p = self.show('--csv', self.top)
        self.check_failures(p)
        rows = list(csv.reader(io.StringIO(p.stdout, newline='')))
        names = [t['name'] for t in sorted((t for o in objects for t in o['tags'] if 'name' in t),
                                           key=lambda t: t['id'])]
        self.assertEqual(rows[0], ['file'] + list(dict.fromkeys(names)))
        self.assertEqual([r[0] for r in rows[1:]], self.good)
        for row, o in zip(rows[1:], objects):
            values = {t['name']: t.get('value', '') for t in o['tags'] if 'name' in t}
            self.assertEqual({k: v for k, v in zip(rows[0][1:], row[1:]) if v},
                             {k: v for k, v in values.items() if v})
        self.assertIn('Harbour, "dusk"\nsecond line', rows[1])

    def test_text_lists_each_photo_under_its_name(self):
        p = self.show('--lang', 'en', self.top)
        self.check_failures(p)
        heads = [line[3:] for line in p.stdout.splitlines() if line.startswith('== ')]
        self.assertEqual(heads, self.good)

    def test_files_and_folders_mixed(self):
        b = os.path.join(self.top, 'b')
        a = os.path.join(self.top, 'a.jpg')
        p = run('show', '--jsonl', a, b, '-r', a)
        self.assertEqual([json.loads(l)['file'] for l in p.stdout.splitlines()],
                         [a, b + '/c.JPG', b + '/d/e.jpeg', b + '/d/Ünïcödé €.jpe', a])
        p = run('show', '--jsonl', b, a)
        self.assertEqual(p.returncode, 1)
        self.assertIn(f'plexif: {b}: is a folder (give -r', p.stderr)
        self.assertEqual([json.loads(l)['file'] for l in p.stdout.splitlines()], [a])

    def test_command_line_problems(self):
        for args, message in ((['-j', '0', self.top], '-j takes'), (['-j'], '-j needs'),
                              (['--jsonx', self.top], 'unknown option')):
            with self.subTest(args=args):
                p = run('show', *args)
                self.assertEqual(p.returncode, 2)
                self.assertIn(message, p.stderr)

    def test_progress_only_on_a_terminal(self):
        def stderr_of(*args, terminal):
            if not terminal:
                return run('show', '-r', '--json', *args).stderr
            main, sub = pty.openpty()
            p = subprocess.run([PLEXIF, 'show', '-r', '--json', *args], stdout=subprocess.DEVNULL,
                               stderr=sub)
            os.close(sub)
            out = b''
            try:
                while chunk := os.read(main, 65536):
                    out += chunk
            except OSError:
                pass
            os.close(main)
            self.assertEqual(p.returncode, 1)
            return out.decode()
        self.assertRegex(stderr_of(self.top, terminal=True), r'9 photos, \d+/s, 3 failed')
        self.assertNotIn('photos,', stderr_of('--quiet', self.top, terminal=True))
        self.assertNotIn('photos,', stderr_of(self.top, terminal=False))


class BatchChanges(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='plexif_batch_')
        self.top = os.path.join(self.dir, 'photos')
        self.files, self.failing = make_tree(self.top)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def artist(self, path):
        tags = json.loads(run('show', '--json', path).stdout)[0]['tags']
        return [t['value'] for t in tags if t.get('name') == 'Artist']

    def test_set_and_rm_report_changed_unchanged_and_failed(self):
        read_only = os.path.join(self.top, 'read-only.jpg')
        with open(read_only, 'rb') as f:
            kept = f.read()
        p = run('set', '-r', self.top, 'Artist=Batch', 'Copyright=Us')
        self.assertEqual(p.returncode, 1)
        # The photo without EXIF gets a segment; the damaged one, the lost link and the
        # read-only photo are named with their reasons.
        self.assertEqual(p.stdout, '6 changed, 0 unchanged, 3 failed\n', p.stderr)
        failures = {line.split(': ')[1]: line for line in p.stderr.splitlines()}
        self.assertEqual(set(failures), {os.path.join(self.top, n)
                                         for n in ('broken.jpg', 'lost.jpg', 'read-only.jpg')})
        self.assertIn('the file is read-only', failures[read_only])
        with open(read_only, 'rb') as f:
            self.assertEqual(f.read(), kept, 'a read-only photo is left byte for byte')
        for f in self.files:
            if f not in self.failing and f != read_only:
                self.assertEqual(self.artist(f), ['Batch'], f)

        p = run('set', '-r', '-j', '3', self.top, 'Artist=Batch')
        self.assertEqual(p.stdout, '0 changed, 6 unchanged, 3 failed\n')
        p = run('rm', '-r', self.top, 'Copyright')
        self.assertEqual(p.stdout, '6 changed, 0 unchanged, 3 failed\n', p.stderr)
        good = [f for f in self.files if f not in self.failing and f != read_only]
        # Two of the photos have a GPS position.
        p = run('rm', *good, 'Copyright', 'GPSLatitude')
        self.assertEqual((p.stdout, p.returncode), ('2 changed, 3 unchanged, 0 failed\n', 0))
        self.assertEqual(run('rm', *good, 'Copyright').stdout, '0 changed, 5 unchanged, 0 failed\n')
        # A photo without EXIF data has nothing to remove.
        shutil.copyfile(fixture('plain.jfif'), os.path.join(self.top, 'b', 'plain.jpg'))
        p = run('rm', os.path.join(self.top, 'b', 'plain.jpg'), 'Artist')
        self.assertEqual((p.stdout, p.returncode), ('', 0))

    def test_a_change_that_can_never_be_made_is_reported_once(self):
        for args, message in ((['Orientation=70000'], 'not a number'),
                              (['ExifIFDPointer=5'], 'managed by the library')):
            with self.subTest(args=args):
                p = run('set', '-r', self.top, *args)
                self.assertEqual(p.returncode, 1)
                self.assertEqual(len(p.stderr.splitlines()), 1, p.stderr)
                self.assertIn(message, p.stderr)


class KilledBatchWrites(unittest.TestCase):
    """A batch write killed at any moment leaves every photo whole. The only thing it can
    leave is the finished copy of a photo being written, named .NAME.plexif~, when the kill falls
    between naming the copy and the rename; the next write of that photo removes it."""

    def test_sigkill_at_random_moments(self):
        work = tempfile.mkdtemp(prefix='plexif_killbatch_')
        self.addCleanup(shutil.rmtree, work)
        sources = ['jfif-le.jpg', 'le-thumb-vendor.JPG', 'be-gps.jpg', 'segments-jfif.jpg']
        originals = {}
        for i in range(48):
            folder = os.path.join(work, f'shoot{i % 3}')
            os.makedirs(folder, exist_ok=True)
            path = os.path.join(folder, f'img{i:03}.jpg')
            shutil.copyfile(fixture(sources[i % len(sources)]), path)
            with open(path, 'rb') as f:
                originals[path] = outside_exif(f.read())
        start = time.monotonic()
        self.assertEqual(run('set', '-r', '-j', '2', work, 'Artist=start').returncode, 0)
        took = time.monotonic() - start
        rng = random.Random(18)
        written, leftovers = {'start'}, 0
        for i in range(150):
            value = f'kill {i}'
            written.add(value)
            p = subprocess.Popen([PLEXIF, 'set', '-r', '-j', '2', work, f'Artist={value}'],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, took))
            p.kill()
            p.wait()
            names = {os.path.join(d, n) for d, _, ns in os.walk(work) for n in ns}
            for extra in names - set(originals):
                with self.subTest(kill=i, left=extra):
                    d, n = os.path.split(extra)
                    self.assertTrue(n.startswith('.') and n.endswith('.plexif~'), n)
                    self.assertIn(os.path.join(d, n[1:-len('.plexif~')]), originals)
                    with open(extra, 'rb') as f:
                        self.assertIn(outside_exif(f.read()), list(originals.values()))
                leftovers += 1
            for path, parts in originals.items():
                with open(path, 'rb') as f:
                    self.assertEqual(outside_exif(f.read()), parts, path)
        shown = run('show', '-r', '--jsonl', work)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        for line in shown.stdout.splitlines():
            artist = [t['value'] for t in json.loads(line)['tags'] if t.get('name') == 'Artist']
            self.assertEqual(len(artist), 1)
            self.assertIn(artist[0], written)
        self.assertEqual(run('set', '-r', work, 'Artist=end').returncode, 0)
        names = {os.path.join(d, n) for d, _, ns in os.walk(work) for n in ns}
        self.assertEqual(names, set(originals), 'a full run leaves no copy anywhere')
        print(f'\n{leftovers} finished copies left by 150 kills, all removed by the next run',
              file=sys.stderr)


if __name__ == '__main__':
    unittest.main(verbosity=1)
