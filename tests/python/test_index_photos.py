"""The Dask example bindings/python/examples/index_photos.py on a local cluster of two workers:
its records are those of `plexif show -r --jsonl` on the same tree, field for field and in the
same order.

Environment (set by ctest): PYTHONPATH with the staged module, PLEXIF_TOOL, PL_EXIF_FIXTURES.
"""
import json
import os
import shutil
import subprocess
import sys

import pytest

TOOL = os.environ['PLEXIF_TOOL']
FIXTURES = os.environ['PL_EXIF_FIXTURES']
EXAMPLE = os.path.join(os.path.dirname(__file__), '..', '..', 'bindings', 'python', 'examples',
                       'index_photos.py')


def test_records_match_plexif_show(tmp_path):
    pytest.importorskip('distributed')
    tree = tmp_path / 'library'
    names = sorted(f for f in os.listdir(FIXTURES)
                   if f.lower().endswith(('.jpg', '.jpeg', '.jpe', '.jfif')))
    for i in range(30):
        folder = tree / f'shoot{i % 4}' / ('raw' if i % 3 else '')
        folder.mkdir(parents=True, exist_ok=True)
        name = names[i % len(names)]
        shutil.copyfile(os.path.join(FIXTURES, name), folder / f'{i:02}-{name}')
    (tree / 'shoot0' / 'back').symlink_to('..')  # a loop neither follows

    out = tmp_path / 'index.jsonl'
    env = dict(os.environ, LANG='C', LC_ALL='C')
    p = subprocess.run([sys.executable, EXAMPLE, str(tree), '--out', str(out), '--batch', '4'],
                       capture_output=True, text=True, env=env, timeout=300)
    shown = subprocess.run([TOOL, 'show', '-r', '--jsonl', str(tree)], capture_output=True,
                           text=True, env=env)
    # Both skip the photos without EXIF data and say so in their exit code.
    assert (p.returncode, shown.returncode) == (1, 1), p.stderr

    ours = [json.loads(line) for line in out.read_text(encoding='utf-8').splitlines()]
    theirs = [json.loads(line) for line in shown.stdout.splitlines()]
    assert len(ours) >= 20
    assert ours == theirs
