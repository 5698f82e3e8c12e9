"""The README's C and Python examples of PlEXIF, taken from README.md as they stand, built and run
on a copy of a fixture photo.

Environment (set by ctest): PL_README, PLEXIF_TOOL, PL_EXIF_FIXTURES, PLEXIF_INCLUDE_DIR and
PLEXIF_LIBRARY_FILE (the header folder and the built library for the C example), PLEXIF_C_FLAGS
(the build's sanitizer flags), PYTHONPATH with the staged module.
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

import pytest

README = os.environ['PL_README']
TOOL = os.environ['PLEXIF_TOOL']
FIXTURES = os.environ['PL_EXIF_FIXTURES']


def example(language):
    """The one fenced block of a language in the README's section on C and Python."""
    text = open(README, encoding='utf-8').read()
    section = text.split('## PlEXIF from C and Python', 1)[1].split('\n## ', 1)[0]
    blocks = re.findall(r'^```' + language + r'\n(.*?)^```$', section, re.S | re.M)
    assert len(blocks) == 1, f'expected one {language} example in the README'
    return blocks[0]


def env():
    e = dict(os.environ, LC_ALL='C')  # English display texts
    return e


@pytest.fixture
def photo(tmp_path):
    target = tmp_path / 'photo.jpg'
    shutil.copyfile(os.path.join(FIXTURES, 'jfif-le.jpg'), target)
    return target


def artist(path):
    p = subprocess.run([TOOL, 'show', '--json', str(path)], capture_output=True, text=True,
                       check=True)
    return {t.get('name'): t.get('value') for t in json.loads(p.stdout)[0]['tags']}['Artist']


def test_c_example(tmp_path, photo):
    source = tmp_path / 'list.c'
    source.write_text(example('c'), encoding='utf-8')
    program = tmp_path / 'list'
    library = os.environ['PLEXIF_LIBRARY_FILE']
    subprocess.run(['gcc', '-std=c99', '-pedantic-errors', '-Wall', '-Wextra', '-Werror',
                    *shlex.split(os.environ.get('PLEXIF_C_FLAGS', '')),
                    '-I' + os.environ['PLEXIF_INCLUDE_DIR'], str(source), library,
                    '-Wl,-rpath,' + os.path.dirname(library), '-o', str(program)], check=True)
    run = subprocess.run([str(program), str(photo)], capture_output=True, text=True, env=env())
    assert run.returncode == 0, run.stderr
    assert 'Manufacturer: Testmaker' in run.stdout
    assert 'Camera model: Model X 100' in run.stdout
    assert artist(photo) == 'Jane Doe'

    missing = subprocess.run([str(program), str(tmp_path / 'missing.jpg')], capture_output=True,
                             text=True, env=env())
    assert missing.returncode == 1
    assert 'eErrFileOpen' in missing.stderr


def test_python_example(tmp_path, photo):
    script = tmp_path / 'list.py'
    script.write_text(example('python'), encoding='utf-8')
    run = subprocess.run([sys.executable, str(script), str(photo)], capture_output=True,
                         text=True, env=env())
    assert run.returncode == 0, run.stderr
    assert 'Manufacturer: Testmaker' in run.stdout
    assert 'Camera: Testmaker Model X 100' in run.stdout
    assert artist(photo) == 'Jane Doe'

    png = tmp_path / 'photo.png'
    shutil.copyfile(photo, png)
    failed = subprocess.run([sys.executable, str(script), str(png)], capture_output=True,
                            text=True, env=env())
    assert failed.returncode == 1
    assert 'not a JPEG file name' in failed.stderr and 'eErrFileType' in failed.stderr
