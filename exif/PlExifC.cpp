// PlExifC.cpp - the plain C interface: each function checks its arguments, converts UTF-8 and
// fixed-width integers, and forwards to the public C++ interface of PlExif.h. The tag list reads
// the entries back from the segment the context writes (WriteWholeApp1ToBuffer), so it shows the
// tags exactly as they are written, unknown ones included.

#include "PlExifC.h"

#include "ExifGuard.h"
#include "PlExif.h"
#include "io/TiffWalker.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace PlExif;

// The opaque handle the C interface hands out: it owns one PlExifContext by value, so freeing the
// handle ends the context and copying the handle copies the context.
struct plexif_context
{
    PlExifContext context;
};

namespace
{

// A text of a tag list entry: the library's answer and, on success, the text.
struct SListText
{
    // Starts as eErrNotFound, so an entry that DescribeEntry never fills (an unknown tag, or one
    // the context does not hold) reports eErrNotFound when its text is asked for.
    EError eResult = eErrNotFound;
    std::string strText;
};

// One entry of a tag list.
struct SListEntry
{
    // Index into kTags, or -1 when the directory and tag number match no row, as for unknown or
    // maker-specific tags.
    int nId = -1;
    // Directory number in the EExifIfd numbering: 0 IFD0, 1 GPS, 2 Exif, 3 Interop, 4 IFD1.
    unsigned nDirectory = 0;
    uint16_t wTag = 0;
    uint16_t wType = 0;
    uint32_t nCount = 0;
    // A copy of the value bytes taken from the written segment; it stays empty when the value's
    // range lies outside the segment, and it outlives the segment buffer, which is released after
    // listing.
    std::vector<uint8_t> raw;
    SListText name;
    SListText value;
};

} // namespace

// A snapshot of the context's written segment: later changes to the context do not change a list
// already made.
struct plexif_tag_list
{
    // Byte order of the segment the list was read from; it stays false for an empty list, because
    // no segment is written then.
    bool bBigEndian = false;
    std::vector<SListEntry> entries;
};

namespace
{

// Sizes are passed on as unsigned long, which may be only 32 bits wide, so larger sizes are
// refused instead of being cut short.
constexpr uint64_t kMax32 = 0xFFFFFFFFu;
// No value larger than a whole APP1 segment can be stored; larger requests are refused before
// anything is copied.
constexpr uint64_t kMaxValueBytes = 65536;

// The tag table of PlExif.h's EExifTagId in C form: name, tag number, directory, declared type.
struct STagRow
{
    const char* pszName;
    uint16_t wTag;
    // Uses the EExifIfd numbering, the same one FindId and WalkDirectory compare against.
    uint8_t nDirectory;
    // A TIFF field type number from ETiffType, for example 2 ASCII, 3 SHORT, 5 RATIONAL.
    uint8_t nType;
};

// Indexed by tag id: TagId casts an id straight to EExifTagId, so row n must describe the same tag
// as EExifTagId value n, and adding or reordering rows must follow that enum.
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

// Maps a directory and tag number back to a tag id; both are needed because tag numbers repeat
// across directories, for example 0x0001 is GPSLatitudeRef in directory 1 and
// InteroperabilityIndex in directory 3.
int FindId(unsigned directory, uint16_t tag)
{
    // A linear scan over the table; the first matching row wins, and no match gives -1.
    for (int id = 0; id < PLEXIF_TAG_COUNT; ++id)
        if (kTags[id].nDirectory == directory && kTags[id].wTag == tag)
            return id;
    return -1;
}

// UTF-8 to the library's wide texts: UTF-16 code units, one per wchar_t on every platform.
// False for text that is not valid UTF-8 (overlong forms and surrogates included).
bool Utf8ToWide(const char* text, std::wstring& out)
{
    // The output is cleared first, so on a false return it holds only the part converted before
    // the bad byte.
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        const unsigned char b = *p;
        // The sequence length comes from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is
        // 3, 11110xxx is 4; a continuation byte (10xxxxxx) or 0xF8 and above in lead position
        // gives 0.
        const int len = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        if (len == 0)
            return false;
        // Keeps the payload bits of the lead byte: 0x7F >> len is 0x1F for 2 bytes, 0x0F for 3 and
        // 0x07 for 4. For "é" (C3 A9) c starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
        uint32_t c = len == 1 ? b : b & (0x7Fu >> len);
        for (int k = 1; k < len; ++k)
        {
            if ((p[k] >> 6) != 2) // also stops at the terminating NUL
                return false;
            c = (c << 6) | (p[k] & 0x3Fu);
        }
        // kMin[len] is the smallest code point that needs len bytes; C0 80 decodes to 0, which is
        // below 0x80 and so rejected as overlong.
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        // Code points above the 16-bit range become a surrogate pair: U+1F600 gives 0xF600 after
        // subtracting 0x10000, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is
        // 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000)
        {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += static_cast<wchar_t>(c);
        p += len;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    // Encodes one code point in 1 to 4 bytes; TakeText, the only caller, passes only values up to
    // 0x10FFFF that are not surrogates, so the 4-byte branch never sees a larger value.
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
        out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
        out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    else
        out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

// Takes over one reference to a library string and gives its text as UTF-8 (an unpaired
// surrogate becomes U+FFFD).
std::string TakeText(IPlExifString* text)
{
    // A null string gives an empty text and nothing to release.
    if (text == nullptr)
        return {};
    // Releases the reference on every way out of the function, including the early return for an
    // empty string.
    struct SRelease
    {
        IPlExifString* p;
        ~SRelease() { p->Release(); }
    } release{text};
    // A length of zero or less gives an empty text; otherwise exactly that many units are fetched,
    // with no room for a terminator.
    const long length = text->GetLength();
    if (length <= 0)
        return {};
    std::vector<wchar_t> units(static_cast<size_t>(length));
    text->GetString(units.data(), length);
    std::string out;
    for (size_t i = 0; i < units.size(); ++i)
    {
        // Keeps the low 21 bits of each unit; anything still above 0x10FFFF after that is replaced
        // with U+FFFD below.
        uint32_t c = static_cast<uint32_t>(units[i]) & 0x1FFFFF;
        // A high surrogate followed by a low one forms one code point, for example D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the low unit is then skipped.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size())
        {
            const auto low = static_cast<uint32_t>(units[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

void SetSize(size_t* size, size_t value)
{
    if (size != nullptr)
        *size = value;
}

// The copy-out convention of PlExifC.h for bytes.
EError CopyOut(const void* data, size_t length, void* buffer, size_t capacity, size_t* size)
{
    // The required length is reported before anything else, so a caller told eErrTooLarge still
    // learns how big a buffer to supply.
    SetSize(size, length);
    // A null buffer with zero capacity is a size query: eOk, with the size set and nothing copied.
    if (buffer == nullptr && capacity == 0)
        return eOk;
    // A null buffer that claims capacity is a caller error, so the size is reset to 0 as well.
    if (buffer == nullptr)
    {
        SetSize(size, 0);
        return eErrFailed;
    }
    // Too small a buffer copies nothing but keeps the required size; for 10 bytes and a capacity
    // of 8 the answer is eErrTooLarge with size 10.
    if (capacity < length)
        return eErrTooLarge;
    if (length > 0)
        std::memcpy(buffer, data, length);
    return eOk;
}

// The same for texts: the NUL counts, and a buffer that does not receive the text gets an
// empty one.
EError CopyText(const std::string& text, char* buffer, size_t capacity, size_t* size)
{
    // The terminating NUL is part of the length: "abc" needs 4 bytes, so a capacity of 3 fails
    // with size 4.
    const EError e = CopyOut(text.c_str(), text.size() + 1, buffer, capacity, size);
    // On a too-small buffer the caller still gets a terminated, empty text rather than stale
    // contents.
    if (e != eOk && buffer != nullptr && capacity > 0)
        buffer[0] = '\0';
    return e;
}

// A failed copy-out: its code, no size, an empty text.
EError Failed(EError e, char* buffer, size_t capacity, size_t* size)
{
    // Unlike CopyOut, this clears the size, because no retry with a larger buffer can help.
    SetSize(size, 0);
    if (buffer != nullptr && capacity > 0)
        buffer[0] = '\0';
    return e;
}

EError Failed(EError e, size_t* size)
{
    SetSize(size, 0);
    return e;
}

// A plain cast with no range check; an out-of-range id is passed on to the C++ interface as it is.
EExifTagId TagId(int id)
{
    return static_cast<EExifTagId>(id);
}

// A tag reference held for the length of one call.
class CTagRef
{
public:
    CTagRef() = default;
    CTagRef(const CTagRef&) = delete;
    CTagRef& operator=(const CTagRef&) = delete;
    ~CTagRef() { Reset(); }
    void Reset()
    {
        if (m_pTag != nullptr)
            m_pTag->Release();
        m_pTag = nullptr;
    }
    // Gives GetTag the pointer slot to fill; whatever it stores is released by Reset or the
    // destructor, which is why callers put nullptr back after a failed GetTag.
    const IPlExifTag*& Out() { return m_pTag; }
    const IPlExifTag& operator*() const { return *m_pTag; }

private:
    // Holds at most one reference, and only while the object lives.
    const IPlExifTag* m_pTag = nullptr;
};

// Runs `read` on a present tag of the context (the managed tags included).
template <class F> EError ReadTag(const plexif_context* context, int id, F&& read)
{
    // The null check comes first, so a null context never reaches GetTag.
    if (context == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            // The reference is released when the lambda returns, after `read` has finished with
            // the tag.
            CTagRef tag;
            const EError e = context->context.GetTag(TagId(id), tag.Out());
            if (e != eOk)
            {
                tag.Out() = nullptr; // not a reference on failure
                return e;
            }
            return read(*tag);
        });
}

// Creates the tag where missing and runs `write` on it; a tag created for a failed write is
// removed again, so the context is as it was.
template <class F> EError WriteTag(plexif_context* context, int id, F&& write)
{
    if (context == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            CTagRef existing;
            // Existence is probed before CreateTag because afterwards the tag exists either way;
            // only this probe tells whether a failed write has to remove the tag again.
            const bool existed = context->context.GetTag(TagId(id), existing.Out()) == eOk;
            if (!existed)
                existing.Out() = nullptr;
            // The probe reference is dropped before CreateTag; the probe only answers whether the
            // tag existed.
            existing.Reset();
            IPlExifTag* tag = nullptr;
            const EError created = context->context.CreateTag(TagId(id), tag);
            if (created != eOk)
                return created;
            // The reference from CreateTag is released right after the write and before any
            // RemoveTag, so no reference outlives the removed tag.
            const EError e = write(*tag);
            tag->Release();
            // A tag that existed before keeps its old state on failure as far as `write` leaves
            // it; only a tag created by this call is removed.
            if (e != eOk && !existed)
                context->context.RemoveTag(TagId(id));
            return e;
        });
}

// Checks an array argument: present unless empty, and small enough for a segment.
EError CheckArray(const void* values, size_t count, size_t elementSize)
{
    // A null pointer is accepted only with a count of 0, which describes an empty array.
    if (values == nullptr && count != 0)
        return eErrFailed;
    // Compares with a quotient instead of multiplying, so a huge count cannot overflow; for 8-byte
    // rationals the limit is 65536 / 8 = 8192 elements.
    if (count > kMaxValueBytes / elementSize)
        return eErrTooLarge;
    return eOk;
}

// A typed read of the first element into a fixed-width value.
template <class TOut, class TLib>
EError ReadScalar(const plexif_context* context, int id, EError (IPlExifTag::*get)(TLib&) const,
                  TOut* value)
{
    // A null output pointer is rejected before the context is looked at.
    if (value == nullptr)
        return eErrFailed;
    return ReadTag(context, id,
                   [&](const IPlExifTag& tag)
                   {
                       // The library's own type is read first and narrowed afterwards, so for
                       // example an unsigned long result is cut to uint32_t by the cast below.
                       TLib v{};
                       const EError e = (tag.*get)(v);
                       // The caller's value is written only on success and is left untouched
                       // otherwise.
                       if (e == eOk)
                           *value = static_cast<TOut>(v);
                       return e;
                   });
}

// A text of a tag (display value or ASCII string), copied out as UTF-8.
EError ReadText(const plexif_context* context, int id,
                EError (IPlExifTag::*get)(IPlExifString*&) const, char* buffer, size_t capacity,
                size_t* size)
{
    // Both the tag lookup and the text getter can fail; either way the lambda's error is the
    // result.
    const EError e = ReadTag(context, id,
                             [&](const IPlExifTag& tag) -> EError
                             {
                                 IPlExifString* text = nullptr;
                                 const EError got = (tag.*get)(text);
                                 if (got != eOk)
                                     return got;
                                 return CopyText(TakeText(text), buffer, capacity, size);
                             });
    // eErrTooLarge keeps the size CopyText set, so the caller can retry with a larger buffer;
    // every other failure clears the size and the text.
    return e == eOk || e == eErrTooLarge ? e : Failed(e, buffer, capacity, size);
}

// An array write: the array checked, then `write(tag, count)` on the tag.
template <class T, class F>
EError WriteValues(plexif_context* context, int id, const T* values, size_t count,
                   size_t elementSize, F&& write)
{
    // The context is checked before the array, so a null context wins over a bad array.
    if (context == nullptr)
        return eErrFailed;
    // The array is checked before WriteTag, so an argument that is refused never creates a tag.
    const EError checked = CheckArray(values, count, elementSize);
    if (checked != eOk)
        return checked;
    // The cast cannot lose bits, because CheckArray has already limited count to at most 65536.
    return WriteTag(context, id,
                    [&](IPlExifTag& tag) { return write(tag, static_cast<unsigned long>(count)); });
}

// --- The tag list --------------------------------------------------------------------------

// Reads the entries of one directory of a written segment; reports the value of its pointer
// tags (0x8769 Exif, 0x8825 GPS, 0xA005 Interop) and its next-directory offset.
struct SPointers
{
    // Filled from one directory; a field stays 0 when its pointer tag is absent, and 0 makes
    // WalkDirectory skip that directory.
    uint32_t nExif = 0, nGps = 0, nInterop = 0, nNext = 0;
};

void WalkDirectory(const CTiffWalker& walker, const uint8_t* segment, uint32_t offset,
                   unsigned directory, std::vector<SListEntry>& out, SPointers& pointers)
{
    uint16_t count = 0;
    // Offset 0 means the directory is absent; an offset the walker cannot open also adds no
    // entries.
    if (offset == 0 || !walker.OpenDirectory(offset, count))
        return;
    for (uint16_t i = 0; i < count; ++i)
    {
        const STiffEntry e = walker.Entry(offset, i);
        SListEntry entry;
        entry.nDirectory = directory;
        entry.wTag = e.wTag;
        entry.wType = e.wType;
        entry.nCount = e.nCount;
        // The value size is computed in 64 bits, so a large count read from the segment cannot
        // overflow it before the range check.
        const uint64_t bytes = uint64_t(e.nCount) * ElementSize(e.wType);
        // The bytes are copied only when the whole value lies inside the segment; otherwise raw
        // stays empty while type and count are still listed.
        if (walker.Contains(e.nValuePos, bytes))
            entry.raw.assign(segment + e.nValuePos, segment + e.nValuePos + bytes);
        // Each 12-byte TIFF entry holds tag (2), type (2) and count (4) before its 4-byte value or
        // offset field at +8; for a pointer tag that field is the offset of the directory it
        // points to.
        const uint32_t value = walker.U32At(e.nEntryPos + 8);
        // Pointers are taken only from the directory they belong in: the Exif and GPS pointers
        // from IFD0, the Interop pointer from the Exif directory.
        if (directory == PLEXIF_DIR_IFD0 && e.wTag == 0x8769)
            pointers.nExif = value;
        else if (directory == PLEXIF_DIR_IFD0 && e.wTag == 0x8825)
            pointers.nGps = value;
        else if (directory == PLEXIF_DIR_EXIF && e.wTag == 0xA005)
            pointers.nInterop = value;
        out.push_back(std::move(entry));
    }
    // A next-directory offset that cannot be read counts as none, so no IFD1 is walked from it.
    if (!walker.NextDirectory(offset, count, pointers.nNext))
        pointers.nNext = 0;
}

// Rebuilds the list from the raw bytes of a written segment; any failure of the identifier or
// header check makes the whole listing fail, while a single unreadable directory is just skipped.
EError ListSegment(const uint8_t* segment, size_t size, plexif_tag_list& list)
{
    CTiffWalker walker(segment, size);
    if (!walker.HasExifIdentifier() || !walker.ReadHeader())
        return eErrFailed;
    list.bBigEndian = walker.BigEndian();
    // `unused` collects pointers from directories whose pointers are never followed, so it can be
    // shared between those calls.
    SPointers ifd0, exif, unused;
    // The walk order IFD0, GPS, Exif, Interop, IFD1 matches EExifIfd, so list entries come grouped
    // in that order.
    WalkDirectory(walker, segment, walker.Ifd0Offset(), PLEXIF_DIR_IFD0, list.entries, ifd0);
    WalkDirectory(walker, segment, ifd0.nGps, PLEXIF_DIR_GPS, list.entries, unused);
    WalkDirectory(walker, segment, ifd0.nExif, PLEXIF_DIR_EXIF, list.entries, exif);
    // The Interop offset is known only after the Exif directory has been walked, which fixes the
    // order of these two calls.
    WalkDirectory(walker, segment, exif.nInterop, PLEXIF_DIR_INTEROP, list.entries, unused);
    // Only IFD0's next offset is followed, so at most one IFD1 is listed.
    WalkDirectory(walker, segment, ifd0.nNext, PLEXIF_DIR_IFD1, list.entries, unused);
    return eOk;
}

// Display name and value of a known entry, from the context's tag.
void DescribeEntry(const PlExifContext& context, SListEntry& entry)
{
    // Unknown entries keep nId -1 and their default eErrNotFound texts.
    entry.nId = FindId(entry.nDirectory, entry.wTag);
    if (entry.nId < 0)
        return;
    CTagRef tag;
    // A tag that was written but cannot be fetched through the context also keeps the default
    // texts.
    if (context.GetTag(TagId(entry.nId), tag.Out()) != eOk)
    {
        tag.Out() = nullptr;
        return;
    }
    IPlExifString* text = nullptr;
    entry.name.eResult = (*tag).GetDisplayName(text);
    if (entry.name.eResult == eOk)
        entry.name.strText = TakeText(text);
    // The pointer is reset because TakeText has already released the name string.
    text = nullptr;
    entry.value.eResult = (*tag).GetValueText(text);
    if (entry.value.eResult == eOk)
        entry.value.strText = TakeText(text);
}

// Null stands for both a null list and an index past the end; EntryError tells the two apart.
const SListEntry* ListEntry(const plexif_tag_list* list, size_t index)
{
    return list != nullptr && index < list->entries.size() ? &list->entries[index] : nullptr;
}

// eErrEndOfTags marks an index past the end, which lets a caller loop over indices until that code
// appears.
EError EntryError(const plexif_tag_list* list)
{
    return list == nullptr ? eErrFailed : eErrEndOfTags;
}

// Copies out one of an entry's texts.
EError CopyListText(const plexif_tag_list* list, size_t index, SListText SListEntry::*member,
                    char* buffer, size_t capacity, size_t* size)
{
    // Shared by the display-name and value-text getters; the member pointer picks which stored
    // text is copied.
    const SListEntry* entry = ListEntry(list, index);
    if (entry == nullptr)
        return Failed(EntryError(list), buffer, capacity, size);
    const SListText& text = entry->*member;
    // The stored lookup error is reported with an empty text, for example eErrNotFound for an
    // unknown tag.
    if (text.eResult != eOk)
        return Failed(text.eResult, buffer, capacity, size);
    return Guarded([&] { return CopyText(text.strText, buffer, capacity, size); });
}

// Compares two names ignoring ASCII case only; bytes outside A to Z must match exactly.
bool SameNameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        const auto x = static_cast<unsigned char>(*a);
        const auto y = static_cast<unsigned char>(*b);
        // Adding 32 turns an ASCII capital into its small letter, so "make" and "Make" compare
        // equal.
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y))
            return false;
    }
    // Both names must end together, so a prefix does not match: "Make" is not equal to
    // "MakerNote".
    return *a == *b;
}

} // namespace

// The exported functions: C linkage from their declarations in PlExifC.h.

// --- Contexts --------------------------------------------------------------------------------

plexif_context* PLEXIF_CALL plexif_context_new(void)
{
    // Gives null instead of throwing when memory runs out.
    return new (std::nothrow) plexif_context;
}

plexif_context* PLEXIF_CALL plexif_context_copy(const plexif_context* context)
{
    // Copies the whole C++ context; a null source, like a failed allocation, gives null.
    return context ? new (std::nothrow) plexif_context{context->context} : nullptr;
}

void PLEXIF_CALL plexif_context_free(plexif_context* context)
{
    delete context;
}

void PLEXIF_CALL plexif_clear(plexif_context* context)
{
    // A null context is ignored.
    if (context != nullptr)
        context->context.Clear();
}

plexif_error PLEXIF_CALL plexif_read_file(plexif_context* context, const char* path)
{
    if (context == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            std::wstring wide;
            // A missing or invalid UTF-8 path clears the context, so it does not keep tags from an
            // earlier read.
            if (path == nullptr || !Utf8ToWide(path, wide))
            {
                context->context.Clear();
                return eErrFailed;
            }
            return context->context.ReadFromFile(wide.c_str());
        });
}

plexif_error PLEXIF_CALL plexif_read_data(plexif_context* context, const void* data, size_t size)
{
    if (context == nullptr)
        return eErrFailed;
    // Refused sizes also clear the context, so it matches the failed read instead of an earlier
    // one.
    if (uint64_t(size) > kMax32)
    {
        context->context.Clear();
        return eErrFailed;
    }
    // A size of up to 32 bits now fits in unsigned long without being cut short.
    return context->context.ReadFromData(static_cast<const unsigned char*>(data),
                                         static_cast<unsigned long>(size));
}

plexif_error PLEXIF_CALL plexif_is_tagged_file(const char* path)
{
    return Guarded(
        [&]() -> EError
        {
            std::wstring wide;
            // Same path handling as plexif_read_file, but there is no context to clear.
            if (path == nullptr || !Utf8ToWide(path, wide))
                return eErrFailed;
            return PlExifContext::IsTaggedFile(wide.c_str());
        });
}

plexif_error PLEXIF_CALL plexif_write_file(const plexif_context* context, const char* path)
{
    if (context == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            std::wstring wide;
            if (path == nullptr || !Utf8ToWide(path, wide))
                return eErrFailed;
            return context->context.WriteToFile(wide.c_str());
        });
}

plexif_error PLEXIF_CALL plexif_write_app1(const plexif_context* context, void* buffer,
                                           size_t capacity, size_t* size)
{
    // Size query or not, a null context gives eErrFailed with the size set to 0.
    if (context == nullptr)
        return Failed(eErrFailed, size);
    IPlExifBuffer* app1 = nullptr;
    const EError e = context->context.WriteWholeApp1ToBuffer(app1);
    // A success that comes without a buffer is still reported as a failure.
    if (e != eOk || app1 == nullptr)
        return Failed(e != eOk ? e : eErrFailed, size);
    // The buffer is released after copying whatever the copy's result; a size query (null buffer,
    // capacity 0) still writes the whole segment once just to learn its size.
    const EError copied = CopyOut(app1->GetData(), app1->GetSize(), buffer, capacity, size);
    app1->Release();
    return copied;
}

size_t PLEXIF_CALL plexif_tag_count(const plexif_context* context)
{
    const long count = context ? context->context.GetNumTags() : 0;
    // A count of zero or less from the C++ interface is reported as 0.
    return count > 0 ? static_cast<size_t>(count) : 0;
}

// --- Listing ---------------------------------------------------------------------------------

plexif_error PLEXIF_CALL plexif_list_tags(const plexif_context* context, plexif_tag_list** list)
{
    // The output is nulled first, so on every failure the caller holds null and has nothing to
    // free.
    if (list != nullptr)
        *list = nullptr;
    if (context == nullptr || list == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            auto* out = new plexif_tag_list;
            // Deletes the new list on every early return; success hands it to the caller by
            // clearing owner.p at the end.
            struct SOwner
            {
                plexif_tag_list* p;
                ~SOwner() { delete p; }
            } owner{out};
            // A context with no tags gets an empty list without writing a segment; bBigEndian then
            // stays false.
            if (context->context.GetNumTags() > 0)
            {
                IPlExifBuffer* app1 = nullptr;
                const EError e = context->context.WriteWholeApp1ToBuffer(app1);
                if (e != eOk || app1 == nullptr)
                    return e != eOk ? e : eErrFailed;
                // The segment buffer is released when the lambda ends; entries keep their own
                // copies of the value bytes, so they stay valid after that.
                struct SRelease
                {
                    IPlExifBuffer* p;
                    ~SRelease() { p->Release(); }
                } release{app1};
                const EError listed = ListSegment(app1->GetData(), app1->GetSize(), *out);
                if (listed != eOk)
                    return listed;
                // The names and values come from the context's tags, while type, count and bytes
                // come from the written segment.
                for (SListEntry& entry : out->entries)
                    DescribeEntry(context->context, entry);
            }
            *list = out;
            // Ownership has moved to the caller; clearing the pointer keeps SOwner from deleting
            // the list.
            owner.p = nullptr;
            return eOk;
        });
}

void PLEXIF_CALL plexif_list_free(plexif_tag_list* list)
{
    delete list;
}

size_t PLEXIF_CALL plexif_list_size(const plexif_tag_list* list)
{
    return list ? list->entries.size() : 0;
}

int PLEXIF_CALL plexif_list_big_endian(const plexif_tag_list* list)
{
    return list && list->bBigEndian ? 1 : 0;
}

plexif_error PLEXIF_CALL plexif_list_entry(const plexif_tag_list* list, size_t index, int* id,
                                           unsigned* directory, unsigned* tag_number,
                                           unsigned* type, uint32_t* count)
{
    const SListEntry* entry = ListEntry(list, index);
    if (entry == nullptr)
        return EntryError(list);
    // Each output is optional; a null pointer just skips that field.
    if (id)
        *id = entry->nId;
    if (directory)
        *directory = entry->nDirectory;
    if (tag_number)
        *tag_number = entry->wTag;
    if (type)
        *type = entry->wType;
    if (count)
        *count = entry->nCount;
    return eOk;
}

plexif_error PLEXIF_CALL plexif_list_raw(const plexif_tag_list* list, size_t index, void* buffer,
                                         size_t capacity, size_t* size)
{
    const SListEntry* entry = ListEntry(list, index);
    if (entry == nullptr)
        return Failed(EntryError(list), size);
    // An entry whose value lay outside the segment has no bytes: eOk with size 0.
    return CopyOut(entry->raw.data(), entry->raw.size(), buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_list_display_name(const plexif_tag_list* list, size_t index,
                                                  char* buffer, size_t capacity, size_t* size)
{
    // Display names exist only for entries in kTags that the context holds; others answer with
    // their stored error.
    return CopyListText(list, index, &SListEntry::name, buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_list_value_text(const plexif_tag_list* list, size_t index,
                                                char* buffer, size_t capacity, size_t* size)
{
    return CopyListText(list, index, &SListEntry::value, buffer, capacity, size);
}

// --- Tags by id ------------------------------------------------------------------------------

plexif_error PLEXIF_CALL plexif_tag_type(const plexif_context* context, int id, unsigned* type)
{
    // The output pointer is checked before the context, so either being null gives eErrFailed.
    if (type == nullptr)
        return eErrFailed;
    return ReadTag(context, id,
                   [&](const IPlExifTag& tag)
                   {
                       *type = static_cast<unsigned>(tag.GetType());
                       return eOk;
                   });
}

plexif_error PLEXIF_CALL plexif_get_value_text(const plexif_context* context, int id, char* buffer,
                                               size_t capacity, size_t* size)
{
    return ReadText(context, id, &IPlExifTag::GetValueText, buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_get_short(const plexif_context* context, int id, uint16_t* value)
{
    return ReadScalar(context, id, &IPlExifTag::GetShort, value);
}

plexif_error PLEXIF_CALL plexif_get_long(const plexif_context* context, int id, uint32_t* value)
{
    return ReadScalar(context, id, &IPlExifTag::GetLong, value);
}

plexif_error PLEXIF_CALL plexif_get_slong(const plexif_context* context, int id, int32_t* value)
{
    return ReadScalar(context, id, &IPlExifTag::GetSLong, value);
}

plexif_error PLEXIF_CALL plexif_get_rational(const plexif_context* context, int id,
                                             uint32_t* numerator, uint32_t* denominator)
{
    if (numerator == nullptr || denominator == nullptr)
        return eErrFailed;
    return ReadTag(context, id,
                   [&](const IPlExifTag& tag)
                   {
                       // Read as unsigned long and narrowed to 32 bits, matching the width of the
                       // C outputs.
                       unsigned long n = 0, d = 0;
                       const EError e = tag.GetRational(n, d);
                       if (e == eOk)
                       {
                           *numerator = static_cast<uint32_t>(n);
                           *denominator = static_cast<uint32_t>(d);
                       }
                       return e;
                   });
}

plexif_error PLEXIF_CALL plexif_get_string(const plexif_context* context, int id, char* buffer,
                                           size_t capacity, size_t* size)
{
    return ReadText(context, id, &IPlExifTag::GetString, buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_get_datetime(const plexif_context* context, int id,
                                             plexif_datetime* value)
{
    if (value == nullptr)
        return eErrFailed;
    return ReadTag(context, id,
                   [&](const IPlExifTag& tag)
                   {
                       // The fields are copied one by one in the order plexif_datetime declares
                       // them; on failure the caller's value is left untouched.
                       SYSTEMTIME t{};
                       const EError e = tag.GetDateTime(t);
                       if (e == eOk)
                           *value = {t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                                     t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
                       return e;
                   });
}

plexif_error PLEXIF_CALL plexif_get_undefined(const plexif_context* context, int id, void* buffer,
                                              size_t capacity, size_t* size)
{
    const EError e = ReadTag(context, id,
                             [&](const IPlExifTag& tag) -> EError
                             {
                                 IPlExifBuffer* bytes = nullptr;
                                 const EError got = tag.GetUndefined(bytes);
                                 // A success without a buffer counts as a failure, as in
                                 // plexif_write_app1.
                                 if (got != eOk || bytes == nullptr)
                                     return got != eOk ? got : eErrFailed;
                                 const EError copied = CopyOut(bytes->GetData(), bytes->GetSize(),
                                                               buffer, capacity, size);
                                 bytes->Release();
                                 return copied;
                             });
    // The same error handling as ReadText: eErrTooLarge keeps the required size, any other failure
    // clears it.
    return e == eOk || e == eErrTooLarge ? e : Failed(e, size);
}

plexif_error PLEXIF_CALL plexif_set_bytes(plexif_context* context, int id, const uint8_t* values,
                                          size_t count)
{
    return WriteValues(context, id, values, count, 1,
                       [&](IPlExifTag& tag, unsigned long n) { return tag.SetBytes(values, n); });
}

plexif_error PLEXIF_CALL plexif_set_string(plexif_context* context, int id, const char* text)
{
    // The text is converted in full before WriteTag runs, so invalid UTF-8 never creates a tag.
    if (text == nullptr)
        return eErrFailed;
    std::wstring wide;
    const EError converted = Guarded([&] { return Utf8ToWide(text, wide) ? eOk : eErrFailed; });
    if (converted != eOk)
        return converted;
    return WriteTag(context, id, [&](IPlExifTag& tag) { return tag.SetString(wide.c_str()); });
}

plexif_error PLEXIF_CALL plexif_set_shorts(plexif_context* context, int id, const uint16_t* values,
                                           size_t count)
{
    return WriteValues(context, id, values, count, 2,
                       [&](IPlExifTag& tag, unsigned long n) { return tag.SetShorts(values, n); });
}

plexif_error PLEXIF_CALL plexif_set_longs(plexif_context* context, int id, const uint32_t* values,
                                          size_t count)
{
    return WriteValues(context, id, values, count, 4,
                       [&](IPlExifTag& tag, unsigned long n)
                       {
                           // The values are widened into a temporary array because the C++ setter
                           // takes unsigned long, whose width varies by platform.
                           const std::vector<unsigned long> longs(values, values + count);
                           return tag.SetLongs(longs.data(), n);
                       });
}

plexif_error PLEXIF_CALL plexif_set_rationals(plexif_context* context, int id,
                                              const uint32_t* pairs, size_t count)
{
    // count is the number of rationals, each a numerator and denominator pair, so CheckArray uses
    // 8 bytes per element.
    return WriteValues(context, id, pairs, count, 8,
                       [&](IPlExifTag& tag, unsigned long n)
                       {
                           // The pairs are interleaved numerator, denominator: a count of 3 reads
                           // 6 values from pairs.
                           const std::vector<unsigned long> longs(pairs, pairs + 2 * count);
                           return tag.SetRationals(longs.data(), n);
                       });
}

plexif_error PLEXIF_CALL plexif_set_srationals(plexif_context* context, int id,
                                               const int32_t* pairs, size_t count)
{
    return WriteValues(context, id, pairs, count, 8,
                       [&](IPlExifTag& tag, unsigned long n)
                       {
                           // The same layout as plexif_set_rationals, with signed values widened
                           // to long.
                           const std::vector<long> longs(pairs, pairs + 2 * count);
                           return tag.SetSRationals(longs.data(), n);
                       });
}

plexif_error PLEXIF_CALL plexif_set_undefined(plexif_context* context, int id, const void* bytes,
                                              size_t size)
{
    // The untyped bytes are seen as unsigned char so the generic array check and setter can be
    // used.
    const auto* data = static_cast<const unsigned char*>(bytes);
    return WriteValues(context, id, data, size, 1,
                       [&](IPlExifTag& tag, unsigned long n) { return tag.SetUndefined(data, n); });
}

plexif_error PLEXIF_CALL plexif_remove_tag(plexif_context* context, int id)
{
    // The C++ result is passed through as it is.
    return context ? context->context.RemoveTag(TagId(id)) : eErrFailed;
}

// --- Thumbnail -------------------------------------------------------------------------------

plexif_error PLEXIF_CALL plexif_get_thumbnail(const plexif_context* context, void* buffer,
                                              size_t capacity, size_t* size)
{
    if (context == nullptr)
        return Failed(eErrFailed, size);
    const unsigned char* data = context->context.GetThumbnail();
    // No thumbnail data means eErrNotFound, with the size cleared.
    if (data == nullptr)
        return Failed(eErrNotFound, size);
    unsigned long length = 0;
    const EError e = context->context.GetThumbnailSize(length);
    if (e != eOk)
        return Failed(e, size);
    // The same size-query and too-small rules as the other byte getters.
    return CopyOut(data, length, buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_set_thumbnail(plexif_context* context, const void* data,
                                              size_t size)
{
    if (context == nullptr || data == nullptr)
        return eErrFailed;
    // A size above 32 bits is reported as eErrTooLarge here, unlike plexif_read_data, which
    // answers eErrFailed.
    if (uint64_t(size) > kMax32)
        return eErrTooLarge;
    return context->context.SetThumbnail(static_cast<const unsigned char*>(data),
                                         static_cast<unsigned long>(size), nullptr);
}

plexif_error PLEXIF_CALL plexif_remove_thumbnail(plexif_context* context)
{
    if (context == nullptr)
        return eErrFailed;
    // The C++ operation answers eErrFailed also when it removed the thumbnail.
    context->context.RemoveThumbnail();
    // Success is judged by whether a thumbnail is still there afterwards, which also makes
    // removing an absent thumbnail succeed.
    return context->context.GetThumbnail() == nullptr ? eOk : eErrFailed;
}

// --- Tag table, language, error names --------------------------------------------------------

const char* PLEXIF_CALL plexif_tag_name(int id)
{
    // The returned name points into the static table and must not be freed; an id out of range
    // gives null.
    return id >= 0 && id < PLEXIF_TAG_COUNT ? kTags[id].pszName : nullptr;
}

int PLEXIF_CALL plexif_find_tag(const char* name)
{
    if (name == nullptr)
        return -1;
    // A leading "eTag" in any case is stripped when more text follows it, so "eTagMake" and "make"
    // both find Make, id 5.
    const char* bare = name;
    if (std::strlen(name) > 4 && (name[0] == 'e' || name[0] == 'E') &&
        (name[1] == 't' || name[1] == 'T') && (name[2] == 'a' || name[2] == 'A') &&
        (name[3] == 'g' || name[3] == 'G'))
        bare = name + 4;
    // Both the stripped and the full name are tried; the first matching row wins.
    for (int id = 0; id < PLEXIF_TAG_COUNT; ++id)
        if (SameNameIgnoringCase(kTags[id].pszName, bare) ||
            SameNameIgnoringCase(kTags[id].pszName, name))
            return id;
    return -1;
}

plexif_error PLEXIF_CALL plexif_tag_info(int id, unsigned* directory, unsigned* tag_number,
                                         unsigned* type)
{
    // An id out of range is eErrNotFound and writes nothing to the outputs.
    if (id < 0 || id >= PLEXIF_TAG_COUNT)
        return eErrNotFound;
    if (directory)
        *directory = kTags[id].nDirectory;
    if (tag_number)
        *tag_number = kTags[id].wTag;
    // The type is the table's ETiffType number, not the type of any value stored in a context.
    if (type)
        *type = kTags[id].nType;
    return eOk;
}

plexif_error PLEXIF_CALL plexif_display_name(int id, char* buffer, size_t capacity, size_t* size)
{
    const EError e = Guarded(
        [&]() -> EError
        {
            // A fresh, empty context is made only to ask for the name, so the call needs no caller
            // context.
            const PlExifContext context;
            IPlExifString* name = nullptr;
            const EError got = context.GetTagDisplayName(TagId(id), name);
            if (got != eOk)
                return got;
            return CopyText(TakeText(name), buffer, capacity, size);
        });
    // The same error handling as ReadText: eErrTooLarge keeps the required size, any other failure
    // clears the size and the text.
    return e == eOk || e == eErrTooLarge ? e : Failed(e, buffer, capacity, size);
}

void PLEXIF_CALL plexif_set_language(uint16_t language_id)
{
    SetLanguageID(language_id);
}

const char* PLEXIF_CALL plexif_error_name(plexif_error error)
{
    // Each code maps to its enumerator's name as a static string.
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
    // Any value outside the known codes gives "unknown" rather than null, so the result can always
    // be printed.
    default:
        return "unknown";
    }
}
