// PlExifCTagTable.h - the tag table of PlExif.h's EExifTagId in C form (name, tag number,
// directory, declared type), for the C interface's lookups. Constant; any thread.
#pragma once

#include "PlExifC.h"

#include <cstdint>

namespace PlExif::CApi
{

struct STagRow
{
    const char* pszName;
    uint16_t wTag;
    uint8_t nDirectory;
    uint8_t nType;
};

extern const STagRow kTags[PLEXIF_TAG_COUNT];

// The id of the tag of that number in that directory; -1 for a tag the library does not know.
int FindId(unsigned directory, uint16_t tag);

} // namespace PlExif::CApi
