#include "MakerNote.h"

#include "ExifBytes.h"

#include <cstring>

namespace PlExif
{

namespace
{

// Layouts whose directory position or byte order is read from the note itself.
enum class EHeader
{
    eFixed,
    eNikonTiff,    // a TIFF header of its own at byte 10, offsets counting from it
    eOrderAt8,     // II or MM at byte 8
    eFujiOffset,   // the directory's offset as a little-endian LONG at byte 8
};

struct SSignature
{
    const char* text;
    size_t size;
    SMakerNoteLayout layout;
    EHeader header = EHeader::eFixed;
};

constexpr SMakerNoteLayout Tiff(size_t ifdStart, int byteOrder = -1)
{
    return {EMakerNoteBase::eTiff, ifdStart, byteOrder, 0, false};
}

constexpr SMakerNoteLayout Self(size_t ifdStart, int byteOrder = -1)
{
    return {EMakerNoteBase::eSelf, ifdStart, byteOrder, 0, false};
}

// One directory entry of a note, as far as its out-of-line value goes.
struct SNoteEntry
{
    uint8_t* field;     // the 4-byte value field
    uint64_t valueSize; // count x element size
    bool pointer;       // one LONG or IFD: maybe the offset of a directory
};

// Longer signatures come before the shorter ones they start with.
const SSignature kSignatures[] = {
    {"Nikon\0\x02", 7, Self(0), EHeader::eNikonTiff},
    {"Nikon\0\x01", 7, Tiff(8)},
    {"OLYMPUS\0", 8, Self(12), EHeader::eOrderAt8},
    {"OM SYSTEM\0", 10, Self(16)},
    {"FUJIFILM", 8, Self(0, 0), EHeader::eFujiOffset},
    {"PENTAX \0", 8, Self(10)},
    {"OLYMP\0", 6, Tiff(8)},
    {"EPSON\0", 6, Tiff(8)},
    {"MINOL\0", 6, Tiff(8)},
    {"CAMER\0", 6, Tiff(8)},
    {"PREMI\0", 6, Tiff(8)},
    {"Panasonic\0\0\0", 12, Tiff(12)},
    {"SONY DSC \0\0\0", 12, Tiff(12)},
    {"SONY CAM \0\0\0", 12, Tiff(12)},
    {"QVC\0\0\0", 6, Tiff(6, 1)},
    {"SANYO\0", 6, Tiff(8)},
    {"SIGMA\0\0\0", 8, Tiff(10)},
    {"FOVEON\0\0", 8, Tiff(10)},
};

bool StartsWith(const uint8_t* data, size_t size, const char* text, size_t textSize)
{
    return size >= textSize && std::memcmp(data, text, textSize) == 0;
}

bool MakeIs(const char* make, size_t makeSize, const char* name)
{
    const size_t n = std::strlen(name);
    return make && makeSize >= n && std::memcmp(make, name, n) == 0;
}

// Bytes per element of every TIFF type, 0 for a type that is not one.
uint32_t TiffElementSize(uint16_t type)
{
    static const uint8_t kSizes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < 14 ? kSizes[type] : 0;
}

bool DirectoryFits(const uint8_t* note, size_t size, size_t dir, bool big)
{
    if (!SpanInside(dir, 2, size))
        return false;
    const uint16_t count = ReadU16(note + dir, big);
    return count > 0 && count <= 512 && SpanInside(dir + 2, 12 * size_t(count), size);
}

// The note's byte order: its own where it states one, else the segment's, unless only the
// other order gives a directory that fits (Canon writes little-endian notes into big-endian
// segments).
bool BigEndian(const uint8_t* note, size_t size, const SMakerNoteLayout& layout,
               bool segmentBigEndian)
{
    if (layout.nByteOrder >= 0)
        return layout.nByteOrder == 1;
    if (!DirectoryFits(note, size, layout.nIfdStart, segmentBigEndian) &&
        DirectoryFits(note, size, layout.nIfdStart, !segmentBigEndian))
        return !segmentBigEndian;
    return segmentBigEndian;
}

// Calls visit(entry) for each entry of the note's directory. Nothing when the directory does
// not fit the note: the layout was not what it seemed.
template <typename Visit>
void ForEachEntry(uint8_t* note, size_t size, const SMakerNoteLayout& layout, bool big,
                      Visit visit)
{
    const size_t dir = layout.nIfdStart;
    if (!DirectoryFits(note, size, dir, big))
        return;
    const uint16_t count = ReadU16(note + dir, big);
    for (uint16_t i = 0; i < count; ++i)
    {
        uint8_t* entry = note + dir + 2 + 12 * size_t(i);
        const uint16_t type = ReadU16(entry + 2, big);
        const uint32_t element = TiffElementSize(type);
        const uint32_t count = ReadU32(entry + 4, big);
        if (element != 0)
            visit(SNoteEntry{entry + 8, uint64_t(count) * element,
                             count == 1 && (type == 4 || type == 13)});
    }
}

} // namespace

SMakerNoteLayout MakerNoteLayout(const uint8_t* note, size_t size, const char* make,
                                 size_t makeSize)
{
    if (!note)
        return {};
    for (const SSignature& s : kSignatures)
    {
        if (!StartsWith(note, size, s.text, s.size))
            continue;
        SMakerNoteLayout layout = s.layout;
        if (s.header == EHeader::eNikonTiff && size >= 18)
        {
            layout.nBase = 10;
            layout.nByteOrder = note[10] == 'M' ? 1 : 0;
            layout.nIfdStart = 10 + size_t(ReadU32(note + 14, layout.nByteOrder == 1));
        }
        else if (s.header == EHeader::eOrderAt8 && size >= 10)
            layout.nByteOrder = note[8] == 'M' ? 1 : 0;
        else if (s.header == EHeader::eFujiOffset && size >= 12)
            layout.nIfdStart = ReadU32(note + 8, false);
        return layout;
    }
    if (StartsWith(note, size, "AOC\0", 4))
    {
        // Pentax: a byte order of its own, or two NULs for the segment's.
        if (StartsWith(note + 4, size - 4, "II", 2))
            return Tiff(6, 0);
        if (StartsWith(note + 4, size - 4, "MM", 2))
            return Tiff(6, 1);
        return Tiff(6);
    }
    // Notes without a signature: a directory at their first byte for these makes. Konica
    // Minolta also wrote notes that are no directory at all.
    if (MakeIs(make, makeSize, "Canon"))
    {
        SMakerNoteLayout layout = Tiff(0);
        layout.bOffsetTrailer = true;
        return layout;
    }
    if (StartsWith(note, size, "MLY0", 4) || StartsWith(note, size, "KC", 2) ||
        StartsWith(note, size, "+M+M", 4) || (size > 0 && note[0] == 0xD7))
        return {};
    if (MakeIs(make, makeSize, "NIKON") || MakeIs(make, makeSize, "CASIO") ||
        MakeIs(make, makeSize, "Casio") || MakeIs(make, makeSize, "KONICA") ||
        MakeIs(make, makeSize, "Konica") || MakeIs(make, makeSize, "Minolta") ||
        MakeIs(make, makeSize, "MINOLTA"))
        return Tiff(0);
    return {};
}

size_t MakerNoteExtent(const uint8_t* note, size_t size, const SMakerNoteLayout& layout,
                       bool segmentBigEndian, uint32_t noteOffset)
{
    if (!note || layout.eBase == EMakerNoteBase::eUnknown)
        return size;
    const bool big = BigEndian(note, size, layout, segmentBigEndian);
    // A single LONG or IFD that lands just past the bytes kept may point at a directory the
    // note keeps there (Nikon's scan directory, often empty): its count and next field are
    // kept too. Copying a few bytes too many costs nothing.
    constexpr uint64_t kPointerSlack = 16, kEmptyDirectory = 6;
    // A few bytes past the end is what cameras do; more is not kept, so that no note can make
    // a rewritten segment much larger than the one read.
    constexpr uint64_t kMaxTail = 256;
    const uint64_t limit = uint64_t(size) + kMaxTail;
    uint64_t extent = size;
    for (bool grew = true; grew;)
    {
        grew = false;
        // The walk only reads; the cast lets reading and rebasing share it.
        ForEachEntry(const_cast<uint8_t*>(note), size, layout, big, [&](const SNoteEntry& e) {
            const uint32_t offset = ReadU32(e.field, big);
            uint64_t start = 0;
            if (layout.eBase == EMakerNoteBase::eSelf)
                start = layout.nBase + uint64_t(offset);
            else if (offset >= noteOffset)
                start = offset - noteOffset;
            else
                return;
            uint64_t end = 0;
            if (e.valueSize > 4 && start <= extent)
                end = start + e.valueSize; // a value that begins among or right after the bytes kept
            else if (e.pointer && start >= extent && start - extent < kPointerSlack)
                end = start + kEmptyDirectory;
            if (end > extent && end <= limit)
            {
                extent = end;
                grew = true;
            }
        });
    }
    return static_cast<size_t>(extent);
}

void RebaseMakerNote(uint8_t* note, size_t size, size_t kept, const SMakerNoteLayout& layout,
                     bool segmentBigEndian, uint32_t oldOffset, uint32_t newOffset)
{
    if (!note || layout.eBase != EMakerNoteBase::eTiff || oldOffset == newOffset || kept < size)
        return;
    const uint32_t shift = newOffset - oldOffset; // modular: the move may go either way
    const bool big = BigEndian(note, size, layout, segmentBigEndian);
    ForEachEntry(note, size, layout, big, [&](const SNoteEntry& e) {
        if (e.valueSize <= 4)
            return;
        const uint32_t offset = ReadU32(e.field, big);
        // Only values that lay inside the bytes kept moved with them.
        if (offset >= oldOffset && SpanInside(offset - oldOffset, e.valueSize, kept))
            WriteU32(e.field, offset + shift, big);
    });
    if (layout.bOffsetTrailer && size >= 8)
    {
        uint8_t* trailer = note + size - 8;
        const bool le = std::memcmp(trailer, "II\x2a\0", 4) == 0;
        const bool be = std::memcmp(trailer, "MM\0\x2a", 4) == 0;
        // Shifted like the offsets: a trailer that was already off keeps its difference,
        // which readers use to correct the note's base.
        if (le || be)
            WriteU32(trailer + 4, ReadU32(trailer + 4, be) + shift, be);
    }
}

} // namespace PlExif
