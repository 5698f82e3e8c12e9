"""`pip install .` from the repository into a fresh virtual environment, without a package index
(Debian's pip and setuptools): the module lands in the environment with a release build of the
library inside it, and works with nothing of the build tree around.

Environment (set by ctest): PL_SOURCE_DIR (the repository), PL_EXIF_FIXTURES.
"""
import os
import subprocess

SOURCE = os.environ['PL_SOURCE_DIR']
FIXTURES = os.environ['PL_EXIF_FIXTURES']


def clean_env():
    """The environment without the test run's module path, library and sanitizer runtime."""
    env = {k: v for k, v in os.environ.items()
           if k not in ('PYTHONPATH', 'PLEXIF_LIBRARY', 'LD_PRELOAD', 'ASAN_OPTIONS')}
    env['PYTHONDONTWRITEBYTECODE'] = '1'
    return env


def test_pip_install_into_a_fresh_venv(tmp_path):
    venv = tmp_path / 'venv'
    subprocess.run(['/usr/bin/python3', '-m', 'venv', str(venv)], check=True, env=clean_env())
    python = str(venv / 'bin' / 'python')
    subprocess.run([python, '-m', 'pip', 'install', '-q', '--no-index', '--no-build-isolation',
                    SOURCE], check=True, env=clean_env(), cwd=tmp_path)
    script = '''
import os, sys, plexif
assert plexif.__file__.startswith(sys.prefix), plexif.__file__
library = plexif._capi.lib._name
assert library.startswith(os.path.dirname(plexif.__file__)), library
with plexif.open(sys.argv[1]) as exif:
    print(exif["Make"], len(exif.tags()))
'''
    run = subprocess.run([python, '-c', script, os.path.join(FIXTURES, 'le-thumb-vendor.JPG')],
                         capture_output=True, text=True, env=clean_env(), cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith('Testmaker ')
    # A release library: no sanitizer runtime needed, none linked in.
    lib = subprocess.run([python, '-c', 'import plexif; print(plexif._capi.lib._name)'],
                         capture_output=True, text=True, env=clean_env(), check=True).stdout
    needed = subprocess.run(['objdump', '-p', lib.strip()], capture_output=True, text=True).stdout
    assert 'libasan' not in needed and 'libubsan' not in needed
