// Finding the EXIF APP1 segment of a JPEG image by walking its segments from SOI, and the place
// where a new one is inserted when there is none. The walk reads through a byte source (a
// buffer or a file); it holds no state of its own and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PlExif
{

// Position and total size (marker and length field included) of an APP1 segment.
struct SApp1Location
{
    uint64_t nOffset = 0;
    size_t nTotalSize = 0;
};

// The bytes the walk reads: a buffer in memory or an open file. Span answers `size` bytes at
// `pos`, valid until the next call, or null when they do not all lie within Size().
class CJpegSource
{
public:
    virtual ~CJpegSource() = default;
    virtual uint64_t Size() const = 0;
    virtual const uint8_t* Span(uint64_t pos, size_t size) = 0;
};

// A JPEG image held in memory.
class CJpegMemory final : public CJpegSource
{
public:
    CJpegMemory(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
    uint64_t Size() const override { return m_nSize; }
    const uint8_t* Span(uint64_t pos, size_t size) override;

private:
    const uint8_t* m_pData;
    size_t m_nSize;
};

// How a walk over the segments ended.
enum class EJpegWalkEnd
{
    eNoSoi,     // no FF D8 at positions 0 to 27
    eExif,      // an APP1 segment with the EXIF identifier; exif says where
    eImageData, // SOS or EOI reached without one
    eEnd,       // the bytes ended at a segment boundary without one
    eDamaged    // a marker or a length that cannot be right: the walk stopped there
};

struct SJpegWalk
{
    EJpegWalkEnd eEnd = EJpegWalkEnd::eNoSoi;
    // The EXIF APP1 segment. Its total size is what its length field says and may run past the
    // end of the bytes; the caller refuses such a segment.
    SApp1Location exif;
    // Where a new segment goes: right after SOI, or after the APP0 segment that directly
    // follows it. Meaningful unless eEnd is eNoSoi.
    uint64_t nInsertAt = 0;
};

// Walks the segments from SOI (found at positions 0 to 27), each marker with its 16-bit length,
// until the first APP1 segment whose first six bytes are the EXIF identifier; other APP1
// segments (XMP) and every other segment are stepped over. Stops at SOS, EOI, the end of the
// bytes, or the first marker or length that cannot be right. Never asks for a byte beyond
// source.Size().
SJpegWalk WalkJpeg(CJpegSource& source);

// Where a rewrite puts the new EXIF segment into an image of `size` bytes walked as `walk`: the
// bytes before `prefix` are kept, then the new segment, then the bytes from `resume` on. The new
// segment takes the place of the EXIF segment wherever it stands, every other segment kept as it
// is; an image without one gets it after SOI (and APP0). False for an image that is refused: a
// walk that stopped at a damaged header cannot tell whether an EXIF segment follows, and a
// segment that claims to run past the end leaves nothing to keep after it.
bool FindRewriteSpan(const SJpegWalk& walk, uint64_t size, uint64_t& prefix, uint64_t& resume);

} // namespace PlExif
