// Lays out an EXIF APP1 segment byte for byte: header, directories with their out-of-line
// values packed behind them without padding (except around a value pinned to the offset it had
// in the file), the directory pointers and the thumbnail offset filled in afterwards, the
// thumbnail last. One builder per segment and thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PlExif
{

class CApp1Builder
{
public:
    // Largest segment whose length field (total size minus the marker) fits 16 bits.
    static constexpr size_t kMaxTotalSize = 65537;

    // Value fields filled in once the place they point to is known.
    enum EFixup
    {
        eFixNone,
        eFixExif,    // 0x8769 in IFD0
        eFixGps,     // 0x8825 in IFD0
        eFixInterop, // 0xA005 in the Exif IFD
        eFixThumb,   // 0x0201 in IFD1
        eFixCount
    };

    // One entry as it is written; the value bytes are already in the segment's byte order.
    struct SEntry
    {
        uint16_t wTag = 0;
        uint16_t wType = 0;
        uint32_t nCount = 0;
        const uint8_t* pValue = nullptr; // null for a tag without a value
        uint32_t nValueSize = 0;         // count times the element size of the type
        uint32_t nFieldBytes = 0;        // bytes of pValue copied into an inline value field (<= 4)
        // Bytes past an out-of-line value copied along with it (values a maker note keeps
        // beyond its stated end).
        uint32_t nTailSize = 0;
        EFixup eFixup = eFixNone;
        // TIFF offset an out-of-line value should keep (a maker note whose offsets count from
        // the TIFF header), 0 for none. Honoured when the directory ends before it and the
        // segment still fits; the other values then fill the room before it and follow it.
        uint32_t nPinnedOffset = 0;
        // Set by WriteDirectory: the TIFF offset its out-of-line value was written at.
        uint32_t nWrittenOffset = 0;
    };

    explicit CApp1Builder(bool bigEndian);

    // Marker, length placeholder, identifier and the TIFF header pointing at offset 8.
    void Begin();
    // Writes a directory at the current offset, entries in the order given (ascending tag
    // number), and answers the segment position of its next-directory field.
    size_t WriteDirectory(SEntry* entries, size_t count);
    // True while the value field of a fixup is remembered and not yet filled.
    bool Pending(EFixup fixup) const { return m_fixups[fixup] != 0; }
    // Fills a remembered fixup with `offset` and forgets it.
    void Fill(EFixup fixup, uint32_t offset);
    // Writes a TIFF offset into a field at a segment position (a next-directory field).
    void Patch(size_t position, uint32_t offset);
    void Append(const uint8_t* data, size_t size);
    // Writable bytes at a TIFF offset already written, or null when they lie outside.
    uint8_t* At(uint32_t tiffOffset, size_t size);
    // Current TIFF offset: where the next directory or block goes.
    uint32_t TiffOffset() const;
    // Writes the length field. False when the segment does not fit its 16-bit length; nothing
    // beyond the limit is ever stored.
    bool Finish();

    const std::vector<uint8_t>& Segment() const { return m_out; }

private:
    // Bytes an out-of-line value takes in the data area, its tail included.
    static uint64_t Footprint(const SEntry& e) { return uint64_t(e.nValueSize) + e.nTailSize; }
    // Data-area end when entry `pinned` keeps its offset, or 0 when it cannot.
    uint64_t PinnedEnd(const SEntry* entries, size_t count, size_t pinned, uint64_t dataStart) const;
    bool Room(size_t size);
    uint8_t* Grow(size_t size);

    bool m_bBigEndian;
    bool m_bOverflow = false;
    std::vector<uint8_t> m_out;
    size_t m_fixups[eFixCount] = {};
};

} // namespace PlExif
