// The bytes of an open JPEG file as a source for the segment walk: positioned reads through a
// small buffer, so that walking the segment headers costs a read per few kilobytes stepped
// over, not per segment. Belongs to one reader or writer on one thread.
#pragma once

#include "App1Locator.h"

namespace PlOSAL
{
class CPlFile;
}

namespace PlExif
{

class CJpegFileSource final : public CJpegSource
{
public:
    // The file must stay open while the source is used; size is its length.
    CJpegFileSource(PlOSAL::CPlFile& file, uint64_t size) : m_file(file), m_nSize(size) {}

    uint64_t Size() const override { return m_nSize; }
    const uint8_t* Span(uint64_t pos, size_t size) override;
    // Copies `size` bytes at `pos` (what the buffer holds of them, the rest read from the
    // file); false when they do not all lie within the file or cannot be read.
    bool Copy(uint64_t pos, uint8_t* out, size_t size);

private:
    static constexpr size_t kBuffer = 4096;

    PlOSAL::CPlFile& m_file;
    uint64_t m_nSize;
    uint8_t m_buffer[kBuffer];
    uint64_t m_nBufferPos = 0;
    size_t m_nBuffered = 0;
};

} // namespace PlExif
