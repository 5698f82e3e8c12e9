"""Fixtures shared by the module's tests: English display texts, and a copy of the fixture photo
with GPS data, the camera tags, a tag the library does not name and a thumbnail."""
import os
import shutil

import pytest

import plexif


@pytest.fixture(autouse=True)
def english():
    plexif.set_language('en')


@pytest.fixture
def photo(tmp_path):
    target = tmp_path / 'photo.jpg'
    shutil.copyfile(os.path.join(os.environ['PL_EXIF_FIXTURES'], 'le-thumb-vendor.JPG'), target)
    return target
