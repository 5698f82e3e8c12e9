/*
 * Reads a file at given positions through one 4096-byte buffer. Span refills the buffer from the
 * asked position whenever the asked bytes are not all in it, so a span stays valid only until the
 * next refill. Copy takes what the buffer already holds and reads the rest straight from the file.
 */
#include "JpegFileSource.h"

#include "ExifBytes.h"
#include "osal/PlFile.h"

#include <cstring>

namespace PlExif
{

const uint8_t* CJpegFileSource::Span(uint64_t pos, size_t size)
{
    // A request longer than the buffer can never be answered, since the buffer is the only place a
    // span can point.
    if (size > kBuffer || !SpanInside(pos, size, m_nSize))
        return nullptr;
    if (pos < m_nBufferPos || pos + size > m_nBufferPos + m_nBuffered)
    {
        const uint64_t left = m_nSize - pos;
        const size_t n = left < kBuffer ? static_cast<size_t>(left) : kBuffer;
        // The count is zeroed before reading, so a failed read leaves no stale range that looks
        // valid.
        m_nBuffered = 0;
        if (!m_file.ReadAt(pos, m_buffer, n))
            return nullptr;
        m_nBufferPos = pos;
        m_nBuffered = n;
    }
    return m_buffer + (pos - m_nBufferPos);
}

bool CJpegFileSource::Copy(uint64_t pos, uint8_t* out, size_t size)
{
    if (!SpanInside(pos, size, m_nSize))
        return false;
    // The buffer normally holds the start of the segment the walk stopped at.
    size_t done = 0;
    if (pos >= m_nBufferPos && pos < m_nBufferPos + m_nBuffered)
    {
        const size_t inBuffer = static_cast<size_t>(m_nBufferPos + m_nBuffered - pos);
        done = inBuffer < size ? inBuffer : size;
        std::memcpy(out, m_buffer + (pos - m_nBufferPos), done);
    }
    // The rest is read from the file only when the buffer did not cover all of it.
    return done == size || m_file.ReadAt(pos + done, out + done, size - done);
}

} // namespace PlExif
