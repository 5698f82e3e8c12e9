"""Random sequences of open, copy, pickle, set, delete, save, thumbnail and close against the
module (under the sanitizers in the test suite, where a handle released twice or used after its
release aborts the run). A model of a few tags and the thumbnail per object says what each
object must hold. Bounded: a fixed number of sequences of at most 25 steps.

Environment (set by ctest): PYTHONPATH with the staged module, PL_EXIF_FIXTURES.
"""
import copy
import io
import os
import pickle
import shutil
import tempfile

import pytest
from hypothesis import HealthCheck, settings, strategies as st
from hypothesis.stateful import (Bundle, RuleBasedStateMachine, consumes, invariant, multiple,
                                 rule)

import plexif

FIXTURE = os.path.join(os.environ['PL_EXIF_FIXTURES'], 'le-thumb-vendor.JPG')
NAMES = ('Artist', 'Copyright', 'Orientation', 'ImageDescription')
VALUES = {
    'Artist': st.text(st.characters(blacklist_characters='\0', blacklist_categories=('Cs',)),
                      max_size=20),
    'Copyright': st.sampled_from(['(c) 2024', 'café 日本', '']),
    'Orientation': st.integers(1, 8),
    'ImageDescription': st.text('abc xyz', max_size=300),
}
THUMBS = st.binary(min_size=0, max_size=200).map(lambda b: b'\xff\xd8' + b + b'\xff\xd9')


class Item:
    """An Exif under test and what it must hold."""

    def __init__(self, exif, model, thumb):
        self.exif, self.model, self.thumb = exif, model, thumb

    @classmethod
    def of(cls, exif):
        return cls(exif, {n: exif.get(n) for n in NAMES}, exif.thumbnail)

    def twin(self, exif):
        return Item(exif, dict(self.model), self.thumb)


class ExifMachine(RuleBasedStateMachine):
    items = Bundle('items')

    def __init__(self):
        super().__init__()
        self.folder = tempfile.mkdtemp()
        self.live = []
        self.files = 0

    def teardown(self):
        for item in self.live:
            item.exif.close()
        shutil.rmtree(self.folder)

    def _keep(self, item):
        self.live.append(item)
        return item

    @rule(target=items, how=st.sampled_from(['path', 'bytes', 'file object', 'empty']))
    def open(self, how):
        if how == 'empty':
            return self._keep(Item(plexif.Exif(), dict.fromkeys(NAMES), None))
        if how == 'path':
            self.files += 1
            path = os.path.join(self.folder, f'{self.files}.jpg')
            shutil.copyfile(FIXTURE, path)
            exif = plexif.open(path)
        else:
            data = open(FIXTURE, 'rb').read()
            exif = plexif.open(data if how == 'bytes' else io.BytesIO(data))
        return self._keep(Item.of(exif))

    @rule(target=items, item=items, how=st.sampled_from(['copy', 'deepcopy', 'method', 'pickle']))
    def duplicate(self, item, how):
        exif = {'copy': copy.copy, 'deepcopy': copy.deepcopy, 'method': lambda e: e.copy(),
                'pickle': lambda e: pickle.loads(pickle.dumps(e))}[how](item.exif)
        assert exif._ctx != item.exif._ctx
        return self._keep(item.twin(exif))

    @rule(item=items, data=st.data())
    def set(self, item, data):
        name = data.draw(st.sampled_from(NAMES))
        value = data.draw(VALUES[name])
        item.exif[name] = value
        item.model[name] = value

    @rule(item=items, name=st.sampled_from(NAMES))
    def delete(self, item, name):
        if item.model[name] is None:
            with pytest.raises(KeyError):
                del item.exif[name]
        else:
            del item.exif[name]
            item.model[name] = None

    @rule(item=items, thumb=st.one_of(st.none(), THUMBS))
    def thumbnail(self, item, thumb):
        if thumb is None and item.thumb is None:
            return
        item.exif.thumbnail = thumb
        item.thumb = thumb

    @rule(target=items, item=items)
    def save_and_reopen(self, item):
        if not any(v is not None for v in item.model.values()) and item.thumb is None:
            return multiple()
        out = io.BytesIO()
        if item.exif.path is None and item.exif._source is None:
            with pytest.raises(ValueError):
                item.exif.save(out)
            return multiple()
        item.exif.save(out)
        if item.exif.path is not None:
            item.exif.save()
        return self._keep(item.twin(plexif.open(out.getvalue())))

    @rule(item=consumes(items))
    def close(self, item):
        item.exif.close()
        item.exif.close()
        with pytest.raises(ValueError):
            item.exif['Artist']
        with pytest.raises(TypeError):
            pickle.dumps(item.exif)
        self.live.remove(item)

    @invariant()
    def every_object_holds_its_model(self):
        for item in self.live:
            assert {n: item.exif.get(n) for n in NAMES} == item.model
            assert item.exif.thumbnail == item.thumb


ExifMachine.TestCase.settings = settings(
    max_examples=int(os.environ.get('PL_STATE_EXAMPLES', '60')), stateful_step_count=25,
    deadline=None, database=None, suppress_health_check=list(HealthCheck))
test_exif_objects = ExifMachine.TestCase
