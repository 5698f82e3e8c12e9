#!/usr/bin/env python3
"""Indexes a photo library on a Dask cluster: lists the folder tree, spreads the photos over the
cluster's workers, reads each photo's EXIF data there with the plexif module, and writes one JSON
line per photo with EXIF data, in the order `plexif show -r` lists them.

    index_photos.py TREE --out OUT.jsonl [--scheduler ADDRESS] [--batch N]

Without --scheduler it starts a local cluster of two worker processes. With one, every worker
must be able to import plexif (installed, or on its PYTHONPATH) and to read TREE under the same
path. A line holds the same fields as a record of `plexif show -r --jsonl TREE`: the photo's "file",
its "byteOrder", its "tags" as they are written (directory, number, type, count and raw bytes;
for the tags the library knows also their id, name, display name and display "value") and the
"thumbnail"'s size. Photos without EXIF data and
files that cannot be read are counted on standard error; the exit code is then 1.
"""
import argparse
import json
import os
import sys

JPEG_EXTENSIONS = ('.jpg', '.jpeg', '.jpe', '.jfif')


def photos(tree):
    """Every file with a JPEG extension below tree, depth first, each folder's entries in the
    byte order of their names; links are followed except into a folder being walked."""
    def walk(folder, ancestors):
        with os.scandir(folder) as it:
            entries = sorted(it, key=lambda e: os.fsencode(e.name))
        for entry in entries:
            if entry.is_dir():
                st = os.stat(entry.path)
                key = (st.st_dev, st.st_ino)
                if key not in ancestors:
                    yield from walk(entry.path, ancestors | {key})
            elif entry.name.lower().endswith(JPEG_EXTENSIONS):
                yield entry.path
    st = os.stat(tree)
    yield from walk(tree, frozenset({(st.st_dev, st.st_ino)}))


# The order in which a written segment holds its directories, the order of plexif's records.
SEGMENT_ORDER = {'IFD0': 0, 'Exif': 1, 'Interop': 2, 'GPS': 3, 'IFD1': 4}


def record(path, exif):
    """The record of one photo, field for field as `plexif show --jsonl` writes it."""
    written = sorted(exif.tags(), key=lambda t: (SEGMENT_ORDER[t.ifd], t.number))
    tags = []
    for tag in written:
        entry = {'ifd': tag.ifd, 'tag': tag.number, 'type': tag.type, 'typeName': tag.type_name,
                 'count': tag.count, 'raw': tag.raw.hex()}
        if tag.id is not None:
            entry.update(id=tag.id, name=tag.name, display=tag.display_name)
            if tag.formatted:
                entry['value'] = tag.text
        tags.append(entry)
    thumbnail = exif.thumbnail
    return {'file': path, 'byteOrder': written[0].byte_order if written else 'II', 'tags': tags,
            'thumbnail': None if thumbnail is None else {'size': len(thumbnail)}}


def read_photos(paths):
    """On a worker: the record of each photo, or None where it has no EXIF data or cannot be
    read."""
    import plexif
    records = []
    for path in paths:
        try:
            with plexif.open(path) as exif:
                records.append(record(path, exif))
        except (plexif.Error, OSError):
            records.append(None)
    return records


def batches(items, size):
    batch = []
    for item in items:
        batch.append(item)
        if len(batch) == size:
            yield batch
            batch = []
    if batch:
        yield batch


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('tree')
    parser.add_argument('--out', required=True, help='the JSON lines file to write')
    parser.add_argument('--scheduler', help='address of a running Dask scheduler')
    parser.add_argument('--batch', type=int, default=256, help='photos per task')
    args = parser.parse_args(argv)

    from dask.distributed import Client, LocalCluster
    if args.scheduler:
        cluster, client = None, Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None)
        client = Client(cluster)
    written = skipped = 0
    try:
        # A bounded window of tasks in flight: the listing and the results stream through, and
        # the lines are written in the order of the listing.
        window = 4 * max(1, len(client.scheduler_info()['workers']))
        pending = []
        with open(args.out, 'w', encoding='utf-8') as out:
            def drain(keep):
                nonlocal written, skipped
                while len(pending) > keep:
                    for record in pending.pop(0).result():
                        if record is None:
                            skipped += 1
                        else:
                            out.write(json.dumps(record, ensure_ascii=False) + '\n')
                            written += 1
            for batch in batches(photos(args.tree), args.batch):
                pending.append(client.submit(read_photos, batch, pure=False))
                drain(window)
            drain(0)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    print(f'{written} photos indexed, {skipped} without EXIF data or unreadable',
          file=sys.stderr)
    return 1 if skipped else 0


if __name__ == '__main__':
    sys.exit(main())
