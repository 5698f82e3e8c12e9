/*
 * Builds an EXIF APP1 segment in a growing byte vector. Begin writes the fixed header. Each
 * WriteDirectory call then appends a directory block with its out-of-line values and remembers the
 * segment positions of fixup fields, so Fill and Patch can write offsets once their targets exist.
 * Finish writes the big-endian length last. Room keeps a sticky overflow flag that only Begin
 * clears; after one refused growth, Grow returns null, Append and Patch do nothing and Finish
 * fails.
 */
#include "App1Builder.h"

#include "ExifBytes.h"
#include "TiffWalker.h"

#include <cstring>
#include <utility>

namespace PlExif
{

CApp1Builder::CApp1Builder(bool bigEndian) : m_bBigEndian(bigEndian)
{
    m_out.reserve(4096);
}

bool CApp1Builder::Room(size_t size)
{
    // Compares against the room left instead of adding, so a huge size cannot wrap around; m_out
    // never grows past kMaxTotalSize, so the subtraction stays non-negative.
    if (m_bOverflow || size > kMaxTotalSize - m_out.size())
        m_bOverflow = true;
    return !m_bOverflow;
}

uint8_t* CApp1Builder::Grow(size_t size)
{
    if (!Room(size))
        return nullptr;
    m_out.resize(m_out.size() + size);
    // resize zero-fills the new bytes, so gaps left in a data area read as zero; the returned
    // pointer stays valid only until the next growth.
    return m_out.data() + m_out.size() - size;
}

void CApp1Builder::Begin()
{
    static const uint8_t kStart[10] = {0xFF, 0xE1, 0, 0, 0x45, 0x78, 0x69, 0x66, 0x00, 0x00};
    m_out.clear();
    m_bOverflow = false;
    // Position 0 marks a fixup as not pending; every remembered position lies past this 18-byte
    // header.
    std::memset(m_fixups, 0, sizeof m_fixups);
    // 10 bytes of marker, length placeholder and identifier, then the 8-byte TIFF header, whose
    // first directory sits at TIFF offset 8, right behind it.
    uint8_t* p = Grow(18);
    std::memcpy(p, kStart, 10);
    p[10] = p[11] = m_bBigEndian ? 'M' : 'I';
    WriteU16(p + 12, 42, m_bBigEndian);
    WriteU32(p + 14, 8, m_bBigEndian);
}

uint32_t CApp1Builder::TiffOffset() const
{
    return static_cast<uint32_t>(m_out.size() - CTiffWalker::kTiffBase);
}

uint64_t CApp1Builder::PinnedEnd(const SEntry* entries, size_t count, size_t pinned,
                                 uint64_t dataStart) const
{
    const uint64_t pinStart = entries[pinned].nPinnedOffset;
    // A pinned value starting before the end of the directory block would overlap it, so it cannot
    // keep its offset.
    if (pinStart < dataStart)
        return 0;
    // Fills the gap before the pinned value in entry order and puts whatever does not fit behind
    // it. Example: dataStart 26, pinStart 40 and pinned footprint 10 give high 50; an 8-byte value
    // takes 26..34, the next 8-byte one would end at 42, past 40, so it goes behind and high
    // becomes 58.
    uint64_t low = dataStart, high = pinStart + Footprint(entries[pinned]);
    for (size_t i = 0; i < count; ++i)
    {
        const SEntry& e = entries[i];
        // Skips the same entries WriteDirectory does not place, so the end computed here matches
        // the offsets it hands out.
        if (i == pinned || e.eFixup != eFixNone || !e.pValue || e.nValueSize <= 4)
            continue;
        if (low + Footprint(e) <= pinStart)
            low += Footprint(e);
        else
            high += Footprint(e);
    }
    return high;
}

size_t CApp1Builder::WriteDirectory(SEntry* entries, size_t count)
{
    uint64_t dataSize = 0;
    size_t pinned = count;
    for (size_t i = 0; i < count; ++i)
    {
        const SEntry& e = entries[i];
        if (e.nValueSize <= 4)
            continue;
        dataSize += Footprint(e);
        if (e.nPinnedOffset && e.pValue && e.eFixup == eFixNone && pinned == count)
            pinned = i;
    }
    // Count field, 12 bytes per entry and the next-directory field; 3 entries take 42 bytes.
    const uint64_t blockSize = 2 + 12 * uint64_t(count) + 4;
    // The count is written in 16 bits, hence the entry limit.
    if (count > 0xFFFF || blockSize + dataSize > kMaxTotalSize || !Room(blockSize + dataSize))
    {
        m_bOverflow = true;
        return 0;
    }
    const size_t start = m_out.size();
    // TIFF offset of the first byte after the block, where out-of-line values start.
    const uint64_t dataStart = start + blockSize - CTiffWalker::kTiffBase;
    // A pinned value keeps its offset when the directory ends before it and the segment still
    // fits; otherwise everything is packed and the caller sees where the value went.
    uint64_t dataEnd = pinned < count ? PinnedEnd(entries, count, pinned, dataStart) : 0;
    if (dataEnd == 0 || dataEnd + CTiffWalker::kTiffBase > kMaxTotalSize ||
        dataEnd - dataStart + blockSize > kMaxTotalSize - m_out.size())
    {
        // Dropping the pin makes the loop below pack every value from dataStart without gaps.
        pinned = count;
        dataEnd = dataStart + dataSize;
    }
    uint8_t* p = Grow(static_cast<size_t>(dataEnd - dataStart + blockSize));
    if (!p)
        return 0;
    uint32_t low = static_cast<uint32_t>(dataStart);
    uint32_t high = low;
    uint32_t pinStart = 0;
    if (pinned < count)
    {
        pinStart = entries[pinned].nPinnedOffset;
        high = static_cast<uint32_t>(pinStart + Footprint(entries[pinned]));
    }

    WriteU16(p, static_cast<uint16_t>(count), m_bBigEndian);
    for (size_t i = 0; i < count; ++i)
    {
        SEntry& e = entries[i];
        uint8_t* entry = p + 2 + 12 * i;
        WriteU16(entry, e.wTag, m_bBigEndian);
        WriteU16(entry + 2, e.wType, m_bBigEndian);
        WriteU32(entry + 4, e.nCount, m_bBigEndian);
        uint8_t* field = entry + 8;
        std::memset(field, 0, 4);
        if (e.eFixup != eFixNone)
            m_fixups[e.eFixup] = static_cast<size_t>(field - m_out.data());
        else if (e.pValue && e.nValueSize > 4)
        {
            const uint32_t footprint = static_cast<uint32_t>(Footprint(e));
            uint32_t at = 0;
            if (i == pinned)
                at = pinStart;
            else if (pinned == count || uint64_t(low) + footprint <= pinStart)
                at = std::exchange(low, low + footprint);
            else
                at = std::exchange(high, high + footprint);
            WriteU32(field, at, m_bBigEndian);
            // Copies the whole footprint, so pValue must hold nValueSize plus nTailSize readable
            // bytes.
            std::memcpy(m_out.data() + CTiffWalker::kTiffBase + at, e.pValue, footprint);
            e.nWrittenOffset = at;
        }
        else if (e.pValue && e.nFieldBytes > 0)
            std::memcpy(field, e.pValue, e.nFieldBytes > 4 ? 4 : e.nFieldBytes);
    }
    // The next field stays 0; its position is handed back for IFD0.
    return start + 2 + 12 * count;
}

void CApp1Builder::Fill(EFixup fixup, uint32_t offset)
{
    // A fixup that was never remembered or is already filled is ignored, so each field is written
    // at most once.
    if (!m_fixups[fixup])
        return;
    WriteU32(m_out.data() + m_fixups[fixup], offset, m_bBigEndian);
    m_fixups[fixup] = 0;
}

void CApp1Builder::Patch(size_t position, uint32_t offset)
{
    // Ignored after an overflow or when the field would run past the bytes written.
    if (!m_bOverflow && position + 4 <= m_out.size())
        WriteU32(m_out.data() + position, offset, m_bBigEndian);
}

void CApp1Builder::Append(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    // On overflow the bytes are dropped; Finish then reports the failure.
    if (uint8_t* p = Grow(size))
        std::memcpy(p, data, size);
}

uint8_t* CApp1Builder::At(uint32_t tiffOffset, size_t size)
{
    const uint64_t pos = CTiffWalker::kTiffBase + uint64_t(tiffOffset);
    // Null when the span reaches past the bytes written so far.
    return SpanInside(pos, size, m_out.size()) ? m_out.data() + pos : nullptr;
}

bool CApp1Builder::Finish()
{
    if (m_bOverflow || m_out.size() < 18)
        return false;
    // The JPEG length is big-endian whatever the TIFF byte order and excludes the 2-byte marker; a
    // segment of at most 65537 bytes gives at most 65535, which fits.
    WriteU16BE(m_out.data() + 2, static_cast<uint16_t>(m_out.size() - 2));
    return true;
}

} // namespace PlExif
