// PlExifCTagList.h - the tag list behind plexif_tag_list: every tag of a context as the writer
// writes it (unknown ones included), with its display texts. Made by one thread; read-only
// afterwards.
#pragma once

#include "PlExifC.h"

#include "PlExif.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PlExif::CApi
{

// A text of a tag list entry: the library's answer and, on success, the text.
struct SListText
{
    EError eResult = eErrNotFound;
    std::string strText;
};

// One entry of a tag list.
struct SListEntry
{
    int nId = -1;
    unsigned nDirectory = 0;
    uint16_t wTag = 0;
    uint16_t wType = 0;
    uint32_t nCount = 0;
    std::vector<uint8_t> raw;
    SListText name;
    SListText value;
};

} // namespace PlExif::CApi

struct plexif_tag_list
{
    bool bBigEndian = false;
    std::vector<PlExif::CApi::SListEntry> entries;
};

namespace PlExif::CApi
{

// Fills `list` from the segment the context writes; with `bTexts` also each known entry's
// display name and value text. An empty context gives an empty list. May throw bad_alloc.
EError ListTags(const PlExifContext& context, bool bTexts, plexif_tag_list& list);

} // namespace PlExif::CApi
