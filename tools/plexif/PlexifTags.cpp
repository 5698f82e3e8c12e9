/*
 * Gives the tool the library's known tags as its own table, where each id maps to a name, tag
 * number, directory and TIFF type, read from the library on first use. Names are looked up through
 * the library. Directory and number are looked up through an index sorted per directory, built on
 * the first such lookup. Directory and type numbers turn into the short names printed in listings.
 */
#include "PlexifTags.h"

#include "PlExifC.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace plexif
{

namespace
{

// The table below is sized by the tool's count and filled from the library's ids, so the two
// counts must match for every id to be read.
static_assert(kTagCount == PLEXIF_TAG_COUNT, "the tool knows the library's tags");

// The library keeps the one table of its known tags; the tool reads it once into its own form.
const STagName* LoadTags()
{
    static STagName table[kTagCount];
    for (unsigned id = 0; id < kTagCount; ++id)
    {
        unsigned directory = 0, number = 0, type = 0;
        plexif_tag_info(static_cast<int>(id), &directory, &number, &type);
        table[id] = {plexif_tag_name(static_cast<int>(id)), static_cast<uint16_t>(number),
                     static_cast<uint8_t>(directory), static_cast<uint8_t>(type)};
    }
    return table;
}

const STagName* Tags()
{
    // This is a function-local static, so LoadTags runs once, on the first call, and later calls
    // share the filled table.
    static const STagName* const kTags = LoadTags();
    return kTags;
}

} // namespace

const STagName& TagName(unsigned id)
{
    // An id past the table falls back to entry 0 rather than reading outside it.
    return Tags()[id < kTagCount ? id : 0];
}

int FindTagId(const std::string& name)
{
    return plexif_find_tag(name.c_str());
}

int FindTagId(unsigned directory, uint16_t tag)
{
    // Every entry of every photo listed asks: the tags of each directory by number, built once.
    struct SIndex
    {
        std::vector<std::pair<uint16_t, int>> byDirectory[eDirCount];
        SIndex()
        {
            for (unsigned id = 0; id < kTagCount; ++id)
                if (Tags()[id].nDirectory < eDirCount)
                    byDirectory[Tags()[id].nDirectory].emplace_back(Tags()[id].wTag, int(id));
            for (auto& tags : byDirectory)
                std::sort(tags.begin(), tags.end());
        }
    };
    static const SIndex index;
    if (directory >= eDirCount)
        return -1;
    const auto& tags = index.byDirectory[directory];
    // Entries sort by tag number, then by id, and ids are never below zero. Searching for (tag,
    // -1) therefore lands on the lowest id with that number, or past it when the number is absent.
    const auto found = std::lower_bound(tags.begin(), tags.end(), std::make_pair(tag, -1));
    return found != tags.end() && found->first == tag ? found->second : -1;
}

const char* DirectoryName(unsigned directory)
{
    static const char* const kNames[eDirCount] = {"IFD0", "GPS", "Exif", "Interop", "IFD1"};
    return directory < eDirCount ? kNames[directory] : "?";
}

const char* TypeName(unsigned type)
{
    static const char* const kNames[] = {"?",         "BYTE",  "ASCII",     "SHORT",  "LONG",
                                         "RATIONAL",  "SBYTE", "UNDEFINED", "SSHORT", "SLONG",
                                         "SRATIONAL", "FLOAT", "DOUBLE"};
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "?";
}

} // namespace plexif
