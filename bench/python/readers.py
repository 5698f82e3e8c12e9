"""Reads every tag of every photo with its typed value through plexif and through the Python
EXIF readers Debian packages, in one process; prints files/s per reader and its ratio to plexif.
Readers take turns in short passes over the photos every reader reads (held in memory, so that
no reader pays for the disk) and keep their fastest pass; how many of all photos each reads is
shown beside.

    readers.py [--seconds S] FOLDER_OR_FILE...
"""
import argparse
import gc
import io
import logging
import os
import sys
import time

import plexif


def read_plexif(data):
    with plexif.open(data) as exif:
        return [tag.value for tag in exif.tags()]


def read_plexif_texts(data):
    with plexif.open(data) as exif:
        return [(tag.value, tag.display_name, tag.text) for tag in exif.tags()]


def read_plexif_mapping(data):
    with plexif.open(data) as exif:
        return dict(exif)


def read_piexif(data):
    import piexif
    exif = piexif.load(data)
    return [v for name in ('0th', 'Exif', 'GPS', 'Interop', '1st') for v in exif[name].values()]


def read_exifread(data):
    import exifread
    tags = exifread.process_file(io.BytesIO(data), details=False)
    return [t.values for t in tags.values() if hasattr(t, 'values')]


def read_pillow(data):
    from PIL import Image
    with Image.open(io.BytesIO(data)) as image:
        exif = image.getexif()
        values = list(exif.values())
        for ifd in (0x8769, 0x8825, 0xA005):
            try:
                values += exif.get_ifd(ifd).values()
            except KeyError:  # Pillow 9 for a directory the photo does not have
                pass
        return values


READERS = [
    ('plexif', read_plexif, 'tags(): every tag, typed value'),
    ('plexif texts', read_plexif_texts, 'tags(): every tag, typed value, display name and text'),
    ('plexif dict', read_plexif_mapping, 'dict(exif): every named tag, typed value'),
    ('piexif', read_piexif, 'piexif.load'),
    ('exifread', read_exifread, 'process_file(details=False)'),
    ('Pillow', read_pillow, 'getexif() and its Exif, GPS, Interop IFDs'),
]


def jpegs(arguments):
    for a in arguments:
        if os.path.isdir(a):
            for f in sorted(os.listdir(a)):
                if f.lower().endswith(('.jpg', '.jpeg')):
                    yield os.path.join(a, f)
        else:
            yield a


def reads(reader, data):
    try:
        reader(data)
        return True
    except Exception:
        return False


def one_pass(reader, photos):
    """Seconds for one pass; the garbage collector waits, as timeit has it wait, so that no
    reader pays for another's garbage."""
    gc.collect()
    gc.disable()
    try:
        start = time.perf_counter()
        for data in photos:
            reader(data)
        return time.perf_counter() - start
    finally:
        gc.enable()


def main():
    logging.getLogger('exifread').setLevel(logging.CRITICAL)  # its notes on damaged photos
    parser = argparse.ArgumentParser()
    parser.add_argument('--seconds', type=float, default=3.0)
    parser.add_argument('paths', nargs='+')
    args = parser.parse_args()
    photos = []
    for path in jpegs(args.paths):
        with open(path, 'rb') as f:
            photos.append(f.read())
    if not photos:
        sys.exit('no photos')
    read = {name: [reads(reader, data) for data in photos] for name, reader, _ in READERS}
    common = [data for i, data in enumerate(photos) if all(ok[i] for ok in read.values())]
    best = {name: None for name, _, _ in READERS}
    deadline = time.perf_counter() + args.seconds * len(READERS)
    rounds = 0
    while rounds < 3 or time.perf_counter() < deadline:
        for name, reader, _ in READERS:
            elapsed = one_pass(reader, common)
            if best[name] is None or elapsed < best[name]:
                best[name] = elapsed
        rounds += 1
    base = len(common) / best[READERS[0][0]]
    print(f'{len(common)} of {len(photos)} photos read by every reader, {rounds} passes each, '
          f'Python {sys.version.split()[0]}, the library {plexif._capi.lib._name}')
    print(f'{"reader":<13} {"files/s":>8} {"plexif/x":>9} {"reads":>6}  what')
    for name, _, what in READERS:
        rate = len(common) / best[name]
        print(f'{name:<13} {rate:>8.0f} {base / rate:>8.2f}x {sum(read[name]):>3}/{len(photos):<3} '
              f'{what}')


if __name__ == '__main__':
    main()
