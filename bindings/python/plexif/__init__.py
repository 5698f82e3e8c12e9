"""PlEXIF for Python: reads, changes and writes the EXIF metadata of JPEG images through the C
interface of the PlEXIF library (PlExifC.h). Standard library only (ctypes).

    import plexif

    with plexif.open("photo.jpg") as exif:    # a path, bytes or a binary file object
        print(exif["Make"], exif.get("DateTimeOriginal"))  # str, datetime.datetime, ...
        print(dict(exif))                     # every named tag with its typed value
        for tag in exif.tags():               # every tag as it is written, unnamed ones too
            print(tag.ifd, tag.name, tag.display_name, tag.text)
        exif["Artist"] = "Jane Doe"
        exif.save()                           # back into photo.jpg; save(PATH), save(FILE)
        thumb = exif.thumbnail                # the JPEG thumbnail's bytes, or None

Failures of the library raise plexif.Error (an OSError), which carries the library's error code
(`code`, such as 0x80000004) and its name (`name`, such as "eErrNoExif"); a missing file raises
plexif.FileNotFoundError, a refused one plexif.PermissionError (subclasses of the built-ins).

The library is loaded from the path in the environment variable PLEXIF_LIBRARY when it is set,
else from where the build, `cmake --install` or `pip install` recorded it beside this module,
else by its plain name from the system's search path. An object of this module is used by one
thread at a time; different objects may be used by different threads.
"""

from ._capi import (Error, FileNotFoundError, PermissionError, error_name, OK, ERR_FAILED,
                    ERR_FILE_OPEN, ERR_FILE_TYPE, ERR_NO_EXIF, ERR_NO_TAGS, ERR_NOT_FOUND,
                    TAG_REMOVED, ERR_WRONG_TYPE, ERR_END_OF_TAGS, ERR_OUT_OF_MEMORY,
                    ERR_TOO_LARGE, ERR_READ_ONLY_TAG, ERR_NO_VALUE)
from ._values import Rational, TYPE_NAMES
from ._exif import (Exif, Tag, Directory, DIRECTORIES, TAG_NAMES, open, from_bytes, is_tagged,
                    set_language, display_name)

# `from plexif import *` leaves the built-ins open, FileNotFoundError and PermissionError alone.
__all__ = ['Error', 'Exif', 'Tag', 'Directory', 'Rational', 'from_bytes', 'is_tagged',
           'set_language', 'display_name', 'error_name', 'TAG_NAMES', 'ERROR_NAMES',
           'DIRECTORIES', 'TYPE_NAMES']

ERROR_NAMES = {code: error_name(code) for code in (
    OK, ERR_FAILED, ERR_FILE_OPEN, ERR_FILE_TYPE, ERR_NO_EXIF, ERR_NO_TAGS, ERR_NOT_FOUND,
    TAG_REMOVED, ERR_WRONG_TYPE, ERR_END_OF_TAGS, ERR_OUT_OF_MEMORY, ERR_TOO_LARGE,
    ERR_READ_ONLY_TAG, ERR_NO_VALUE)}
