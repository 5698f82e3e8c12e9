"""`pip install .` from the repository: builds the PlEXIF library with CMake (release, without
sanitizers, nothing but the library) and installs the Python module plexif with the library
inside its package folder. Works without a package index:
    pip install --no-index --no-build-isolation .
The build folder is build/release, the one the README's install section makes for C users;
PL_JOBS sets the number of compile jobs (default 2)."""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))


def version():
    with open(os.path.join(HERE, 'CMakeLists.txt'), encoding='utf-8') as f:
        return re.search(r'project\(\w+ VERSION ([0-9.]+)', f.read()).group(1)


def build_library():
    """Builds the library; its file."""
    build = os.path.join(HERE, 'build', 'release')
    subprocess.check_call(['cmake', '-S', HERE, '-B', build, '-DCMAKE_BUILD_TYPE=Release',
                           '-DPL_SANITIZE=OFF', '-DPL_LIBRARY_ONLY=ON'])
    subprocess.check_call(['cmake', '--build', build, '--target', 'PlEXIF',
                           '-j', os.environ.get('PL_JOBS', '2')])
    names = {'win32': 'PlEXIF.dll', 'darwin': 'libPlEXIF.*.dylib'}.get(sys.platform,
                                                                     'libPlEXIF.so.*.*.*')
    found = sorted(glob.glob(os.path.join(build, 'bin', names)))
    if not found:
        raise RuntimeError(f'the build made no {names} in {build}/bin')
    return found[0]


class BuildPyWithLibrary(build_py):
    """The module's files, and beside them the library and a _library.py naming it."""

    def run(self):
        super().run()
        library = build_library()
        package = os.path.join(self.build_lib, 'plexif')
        name = os.path.basename(library)
        shutil.copyfile(library, os.path.join(package, name))
        with open(os.path.join(package, '_library.py'), 'w', encoding='utf-8') as f:
            f.write('# Where the PlEXIF library lies (written by setup.py): beside this file.\n'
                    f'PATH = {name!r}\nSANITIZED = False\n')


class BinaryDistribution(Distribution):
    """The package carries a compiled library: a wheel for this platform only."""

    def has_ext_modules(self):
        return True


setup(
    name='plexif',
    version=version(),
    description='Reads, changes and writes the EXIF metadata of JPEG images (PlEXIF)',
    packages=['plexif'],
    package_dir={'plexif': 'bindings/python/plexif'},
    package_data={'plexif': ['py.typed']},
    python_requires='>=3.8',
    cmdclass={'build_py': BuildPyWithLibrary},
    distclass=BinaryDistribution,
    zip_safe=False,
)
