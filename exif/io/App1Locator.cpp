/*
 * Finds where an EXIF APP1 segment lies in a JPEG, or where a new one should go. WalkJpeg reads
 * through a CJpegSource that hands out bounded spans or null. It locates SOI, then steps segment
 * by segment until it meets an EXIF APP1, the scan data or the end of the data. Along the way it
 * records an insertion point after SOI or after a leading APP0. FindRewriteSpan turns that walk
 * into the prefix to keep and the position to resume copying from.
 */
#include "App1Locator.h"

#include "ExifBytes.h"

#include <cstring>

namespace PlExif
{

namespace
{

// SOI is searched at positions 0 through 27, so a few leading bytes before it are tolerated.
constexpr size_t kLastSoiPosition = 27;
constexpr uint8_t kExifIdentifier[6] = {'E', 'x', 'i', 'f', 0, 0};

// Markers that stand alone, without a length: TEM and the restart markers.
bool IsStandalone(uint8_t code)
{
    return code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

} // namespace

const uint8_t* CJpegMemory::Span(uint64_t pos, size_t size)
{
    return SpanInside(pos, size, m_nSize) ? m_pData + pos : nullptr;
}

SJpegWalk WalkJpeg(CJpegSource& source)
{
    SJpegWalk walk;
    const uint64_t total = source.Size();
    uint64_t p = 0;
    for (size_t s = 0;; ++s)
    {
        if (s > kLastSoiPosition)
            return walk; // eNoSoi
        const uint8_t* soi = source.Span(s, 2);
        if (!soi)
            return walk;
        if (soi[0] == 0xFF && soi[1] == 0xD8)
        {
            p = s + 2;
            break;
        }
    }
    // By default a new segment goes right after SOI.
    walk.nInsertAt = p;
    bool first = true;
    for (;;)
    {
        // Running out exactly at a segment boundary is a clean end; data cut inside a marker
        // counts as damaged.
        if (p == total)
        {
            walk.eEnd = EJpegWalkEnd::eEnd;
            return walk;
        }
        const uint8_t* marker = source.Span(p, 2);
        if (!marker || marker[0] != 0xFF)
        {
            walk.eEnd = EJpegWalkEnd::eDamaged;
            return walk;
        }
        const uint8_t code = marker[1];
        if (code == 0xFF)
        {
            ++p; // a fill byte before the marker
            continue;
        }
        // SOS or EOI: no further header segments follow.
        if (code == 0xDA || code == 0xD9)
        {
            walk.eEnd = EJpegWalkEnd::eImageData;
            return walk;
        }
        if (IsStandalone(code))
        {
            p += 2;
            first = false;
            continue;
        }
        const uint8_t* length = source.Span(p + 2, 2);
        // A second SOI, a stuffed zero or a length below its own two bytes: no JPEG header
        // goes on like that.
        if (code == 0xD8 || code == 0x00 || !length || ReadU16BE(length) < 2)
        {
            walk.eEnd = EJpegWalkEnd::eDamaged;
            return walk;
        }
        // The length counts its own two bytes but not the marker, so the segment spans two more;
        // length 16 gives 18.
        const uint64_t size = uint64_t(ReadU16BE(length)) + 2;
        // Needs room for marker, length and the 6-byte identifier before comparing it.
        if (code == 0xE1 && size >= 2 + 2 + sizeof kExifIdentifier)
        {
            const uint8_t* id = source.Span(p + 4, sizeof kExifIdentifier);
            if (id && std::memcmp(id, kExifIdentifier, sizeof kExifIdentifier) == 0)
            {
                walk.eEnd = EJpegWalkEnd::eExif;
                // Returned before the bounds check below, so the segment may reach past the data;
                // FindRewriteSpan checks that.
                walk.exif.nOffset = p;
                walk.exif.nTotalSize = static_cast<size_t>(size);
                return walk;
            }
        }
        if (!SpanInside(p, size, total))
        {
            walk.eEnd = EJpegWalkEnd::eDamaged;
            return walk;
        }
        // Only an APP0 directly after SOI moves the insertion point behind it; SOI at 0 and APP0
        // length 16 give nInsertAt 20.
        if (first && code == 0xE0)
            walk.nInsertAt = p + size;
        first = false;
        p += size;
    }
}

bool FindRewriteSpan(const SJpegWalk& walk, uint64_t size, uint64_t& prefix, uint64_t& resume)
{
    switch (walk.eEnd)
    {
    case EJpegWalkEnd::eExif:
        // Replaces the old segment: offset 20 and total 100 give prefix 20 and resume 120; a
        // segment cut short by the end of the data fails.
        if (!SpanInside(walk.exif.nOffset, walk.exif.nTotalSize, size))
            return false;
        prefix = walk.exif.nOffset;
        resume = walk.exif.nOffset + walk.exif.nTotalSize;
        return true;
    case EJpegWalkEnd::eImageData:
    case EJpegWalkEnd::eEnd:
        // Inserting: prefix equals resume, so nothing of the original is dropped.
        prefix = resume = walk.nInsertAt;
        return true;
    case EJpegWalkEnd::eNoSoi:
    case EJpegWalkEnd::eDamaged:
        break;
    }
    return false;
}

} // namespace PlExif
