// PlExifCTagTable.cpp - the tag table in C form and the functions that need no context: tag
// names and ids, display names, the language, error names.

#include "c/PlExifCTagTable.h"

#include "c/PlExifCSupport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

using namespace PlExif;
using namespace PlExif::CApi;

namespace PlExif::CApi
{

// Rows are indexed by id, so their order must match plexif_tag_id. Each row gives name, tag
// number, directory (0 IFD0, 1 GPS, 2 Exif, 3 Interop, 4 IFD1) and declared TIFF type; e.g. Make
// is 0x010F in IFD0, type 2 (ASCII). Tag numbers repeat across directories, such as 0x0001 in GPS
// and in Interop, so a lookup needs both.
const STagRow kTags[PLEXIF_TAG_COUNT] = {
    {"ImageWidth", 0x0100, 0, 4},
    {"ImageLength", 0x0101, 0, 4},
    {"Compression", 0x0103, 0, 3},
    {"PhotometricInterpretation", 0x0106, 0, 3},
    {"ImageDescription", 0x010E, 0, 2},
    {"Make", 0x010F, 0, 2},
    {"Model", 0x0110, 0, 2},
    {"Orientation", 0x0112, 0, 3},
    {"SamplesPerPixel", 0x0115, 0, 3},
    {"XResolution", 0x011A, 0, 5},
    {"YResolution", 0x011B, 0, 5},
    {"PlanarConfiguration", 0x011C, 0, 3},
    {"ResolutionUnit", 0x0128, 0, 3},
    {"Software", 0x0131, 0, 2},
    {"DateTime", 0x0132, 0, 2},
    {"Artist", 0x013B, 0, 2},
    {"Copyright", 0x8298, 0, 2},
    {"JPEGInterchangeFormat", 0x0201, 4, 4},
    {"JPEGInterchangeFormatLength", 0x0202, 4, 4},
    {"YCbCrPositioning", 0x0213, 0, 3},
    {"ExifIFDPointer", 0x8769, 0, 4},
    {"GPSInfoIFDPointer", 0x8825, 0, 4},
    {"InteroperabilityIFDPointer", 0xA005, 2, 4},
    {"ExposureTime", 0x829A, 2, 5},
    {"FNumber", 0x829D, 2, 5},
    {"ExposureProgram", 0x8822, 2, 3},
    {"SpectralSensitivity", 0x8824, 2, 2},
    {"ISOSpeedRatings", 0x8827, 2, 3},
    {"DateTimeOriginal", 0x9003, 2, 2},
    {"DateTimeDigitized", 0x9004, 2, 2},
    {"CompressedBitsPerPixel", 0x9102, 2, 5},
    {"ShutterSpeedValue", 0x9201, 2, 10},
    {"ApertureValue", 0x9202, 2, 5},
    {"BrightnessValue", 0x9203, 2, 10},
    {"ExposureBiasValue", 0x9204, 2, 10},
    {"MaxApertureValue", 0x9205, 2, 5},
    {"MeteringMode", 0x9207, 2, 3},
    {"LightSource", 0x9208, 2, 3},
    {"Flash", 0x9209, 2, 3},
    {"FocalLength", 0x920A, 2, 5},
    {"UserComment", 0x9286, 2, 7},
    {"SubSecTime", 0x9290, 2, 2},
    {"SubSecTimeOriginal", 0x9291, 2, 2},
    {"SubSecTimeDigitized", 0x9292, 2, 2},
    {"ColorSpace", 0xA001, 2, 3},
    {"PixelXDimension", 0xA002, 2, 4},
    {"PixelYDimension", 0xA003, 2, 4},
    {"FlashEnergy", 0xA20B, 2, 5},
    {"FocalPlaneXResolution", 0xA20E, 2, 5},
    {"FocalPlaneYResolution", 0xA20F, 2, 5},
    {"FocalPlaneResolutionUnit", 0xA210, 2, 3},
    {"ExposureIndex", 0xA215, 2, 5},
    {"SensingMethod", 0xA217, 2, 3},
    {"FocalLengthIn35mmFilm", 0xA405, 0, 3},
    {"GPSVersionID", 0x0000, 1, 1},
    {"GPSLatitudeRef", 0x0001, 1, 2},
    {"GPSLatitude", 0x0002, 1, 5},
    {"GPSLongitudeRef", 0x0003, 1, 2},
    {"GPSLongitude", 0x0004, 1, 5},
    {"GPSAltitudeRef", 0x0005, 1, 1},
    {"GPSAltitude", 0x0006, 1, 5},
    {"GPSTimeStamp", 0x0007, 1, 5},
    {"GPSSatellites", 0x0008, 1, 2},
    {"GPSStatus", 0x0009, 1, 2},
    {"GPSMeasureMode", 0x000A, 1, 2},
    {"GPSDOP", 0x000B, 1, 5},
    {"GPSSpeedRef", 0x000C, 1, 2},
    {"GPSSpeed", 0x000D, 1, 5},
    {"GPSTrackRef", 0x000E, 1, 2},
    {"GPSTrack", 0x000F, 1, 5},
    {"GPSImgDirectionRef", 0x0010, 1, 2},
    {"GPSImgDirection", 0x0011, 1, 5},
    {"GPSMapDatum", 0x0012, 1, 2},
    {"GPSDestLatitudeRef", 0x0013, 1, 2},
    {"GPSDestLatitude", 0x0014, 1, 5},
    {"GPSDestLongitudeRef", 0x0015, 1, 2},
    {"GPSDestLongitude", 0x0016, 1, 5},
    {"GPSDestBearingRef", 0x0017, 1, 2},
    {"GPSDestBearing", 0x0018, 1, 5},
    {"GPSDestDistanceRef", 0x0019, 1, 2},
    {"GPSDestDistance", 0x001A, 1, 5},
    {"GPSProcessingMethod", 0x001B, 1, 7},
    {"GPSAreaInformation", 0x001C, 1, 7},
    {"GPSDateStamp", 0x001D, 1, 2},
    {"GPSDifferential", 0x001E, 1, 3},
    {"InteroperabilityIndex", 0x0001, 3, 2},
};

int FindId(unsigned directory, uint16_t tag)
{
    // The ids by (directory, tag number), sorted once: a listing looks up every entry.
    static const std::array<std::pair<uint32_t, int>, PLEXIF_TAG_COUNT> kByKey = []
    {
        std::array<std::pair<uint32_t, int>, PLEXIF_TAG_COUNT> keys{};
        for (int id = 0; id < PLEXIF_TAG_COUNT; ++id)
            keys[id] = {uint32_t(kTags[id].nDirectory) << 16 | kTags[id].wTag, id};
        std::sort(keys.begin(), keys.end());
        return keys;
    }();
    const uint32_t key = uint32_t(directory) << 16 | tag;
    // Searching with id -1, which sorts before every real id of the same key, makes lower_bound
    // land on the first pair with that key; were a key to repeat, the smaller id would win.
    const auto found = std::lower_bound(kByKey.begin(), kByKey.end(), std::make_pair(key, -1));
    // Any (directory, tag) pair not in the table, such as an IFD1 tag other than the two thumbnail
    // tags, gives -1.
    return found != kByKey.end() && found->first == key ? found->second : -1;
}

} // namespace PlExif::CApi

namespace
{

// Folds only A-Z by adding 32, so bytes of 128 and above must match exactly; the unsigned char
// casts keep such bytes from turning negative.
bool SameNameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        const auto x = static_cast<unsigned char>(*a);
        const auto y = static_cast<unsigned char>(*b);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y))
            return false;
    }
    // Equal only when both strings end together, so "Make" does not match "Makes".
    return *a == *b;
}

} // namespace

const char* PLEXIF_CALL plexif_tag_name(int id)
{
    return id >= 0 && id < PLEXIF_TAG_COUNT ? kTags[id].pszName : nullptr;
}

int PLEXIF_CALL plexif_find_tag(const char* name)
{
    if (name == nullptr)
        return -1;
    const char* bare = name;
    // The prefix is stripped only when something follows it, so "eTag" alone is not reduced to an
    // empty name.
    if (std::strlen(name) > 4 && (name[0] == 'e' || name[0] == 'E') &&
        (name[1] == 't' || name[1] == 'T') && (name[2] == 'a' || name[2] == 'A') &&
        (name[3] == 'g' || name[3] == 'G'))
        bare = name + 4;
    // Each row is tried with the stripped and the full name, so "etagmake" and "Make" both give 5;
    // the first matching row wins.
    for (int id = 0; id < PLEXIF_TAG_COUNT; ++id)
        if (SameNameIgnoringCase(kTags[id].pszName, bare) ||
            SameNameIgnoringCase(kTags[id].pszName, name))
            return id;
    return -1;
}

plexif_error PLEXIF_CALL plexif_tag_info(int id, unsigned* directory, unsigned* tag_number,
                                         unsigned* type)
{
    if (id < 0 || id >= PLEXIF_TAG_COUNT)
        return eErrNotFound;
    if (directory)
        *directory = kTags[id].nDirectory;
    if (tag_number)
        *tag_number = kTags[id].wTag;
    if (type)
        *type = kTags[id].nType;
    return eOk;
}

plexif_error PLEXIF_CALL plexif_display_name(int id, char* buffer, size_t capacity, size_t* size)
{
    const EError e = Guarded(
        [&]() -> EError
        {
            // The display name is asked of a fresh, empty context, so this function needs none
            // from the caller.
            const PlExifContext context;
            IPlExifString* name = nullptr;
            const EError got = context.GetTagDisplayName(TagId(id), name);
            if (got != eOk)
                return got;
            return CopyText(TakeText(name), buffer, capacity, size);
        });
    // eErrTooLarge is passed on as CopyText left it; every other failure goes through Failed with
    // the buffer and size.
    return e == eOk || e == eErrTooLarge ? e : Failed(e, buffer, capacity, size);
}

void PLEXIF_CALL plexif_set_language(uint16_t language_id)
{
    SetLanguageID(language_id);
}

const char* PLEXIF_CALL plexif_error_name(plexif_error error)
{
    switch (error)
    {
    case eOk:
        return "eOk";
    case eErrFailed:
        return "eErrFailed";
    case eErrFileOpen:
        return "eErrFileOpen";
    case eErrFileType:
        return "eErrFileType";
    case eErrNoExif:
        return "eErrNoExif";
    case eErrNoTags:
        return "eErrNoTags";
    case eErrNotFound:
        return "eErrNotFound";
    case eTagRemoved:
        return "eTagRemoved";
    case eErrWrongType:
        return "eErrWrongType";
    case eErrEndOfTags:
        return "eErrEndOfTags";
    case eErrOutOfMemory:
        return "eErrOutOfMemory";
    case eErrTooLarge:
        return "eErrTooLarge";
    case eErrReadOnlyTag:
        return "eErrReadOnlyTag";
    case eErrNoValue:
        return "eErrNoValue";
    // Any value outside these cases gives "unknown".
    default:
        return "unknown";
    }
}
