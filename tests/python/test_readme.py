"""The README's C and Python examples of PlEXIF, taken from README.md as they stand, built and run
on a copy of a fixture photo.

Environment (set by ctest): PL_README, PL_SOURCE_DIR (the repository, where the C example's
release build goes to build/release as the README says), PLEXIF_TOOL, PL_EXIF_FIXTURES,
PYTHONPATH with the staged module.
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
SOURCE = os.environ['PL_SOURCE_DIR']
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


def shell_blocks():
    """The README's shell blocks of the section: the install commands, the compile command."""
    text = open(README, encoding='utf-8').read()
    section = text.split('## PlEXIF from C and Python', 1)[1].split('\n## ', 1)[0]
    return re.findall(r'^```sh\n(.*?)^```$', section, re.S | re.M)


def test_c_example(tmp_path, photo):
    """Built as the README says: its install commands (a release build, installed into a
    prefix under $HOME), then its pkg-config command line."""
    install = shell_blocks()[0]
    compile_line = next(b for b in shell_blocks() if 'cc list.c' in b).strip()
    (tmp_path / 'list.c').write_text(example('c'), encoding='utf-8')
    home = tmp_path / 'home'
    home.mkdir()
    clean = {k: v for k, v in os.environ.items() if k not in ('LD_PRELOAD', 'ASAN_OPTIONS')}
    subprocess.run(['bash', '-euc', f'cd {shlex.quote(SOURCE)}\n{install}\n'
                    f'cd {shlex.quote(str(tmp_path))}\n{compile_line} -o list'],
                   check=True, env=dict(clean, HOME=str(home)))
    program = tmp_path / 'list'
    plain = dict(clean, LC_ALL='C')  # English display texts
    run = subprocess.run([str(program), str(photo)], capture_output=True, text=True, env=plain)
    assert run.returncode == 0, run.stderr
    assert 'Manufacturer: Testmaker' in run.stdout
    assert 'Camera model: Model X 100' in run.stdout
    assert artist(photo) == 'Jane Doe'

    missing = subprocess.run([str(program), str(tmp_path / 'missing.jpg')], capture_output=True,
                             text=True, env=plain)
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
