#include "tools/sfxpack/ChunkDeflater.h"

namespace sfxpack
{

CChunkDeflater::CChunkDeflater(int level)
{
    // Raw deflate (no zlib header), as ZIP stores it; zlib's default memory level.
    m_bReady = deflateInit2(&m_z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

CChunkDeflater::~CChunkDeflater()
{
    if (m_bReady)
        deflateEnd(&m_z);
}

bool CChunkDeflater::Deflate(std::span<const uint8_t> window, std::span<const uint8_t> chunk,
                             bool last, std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_bReady || deflateReset(&m_z) != Z_OK)
        return false;
    if (!window.empty() &&
        deflateSetDictionary(&m_z, window.data(), static_cast<uInt>(window.size())) != Z_OK)
        return false;
    // Room for the worst case at once; the sync flush's empty stored block adds five bytes.
    out.resize(deflateBound(&m_z, static_cast<uLong>(chunk.size())) + 16);
    m_z.next_in = const_cast<Bytef*>(chunk.data());
    m_z.avail_in = static_cast<uInt>(chunk.size());
    m_z.next_out = out.data();
    m_z.avail_out = static_cast<uInt>(out.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    int rc = Z_OK;
    while (rc == Z_OK || rc == Z_BUF_ERROR)
    {
        rc = deflate(&m_z, flush);
        const bool finished = last ? rc == Z_STREAM_END : m_z.avail_in == 0 && m_z.avail_out > 0;
        if (finished)
            break;
        if (m_z.avail_out == 0)
        {
            // Not expected with deflateBound's room; grown rather than trusted.
            const size_t used = out.size();
            out.resize(used * 2);
            m_z.next_out = out.data() + used;
            m_z.avail_out = static_cast<uInt>(out.size() - used);
        }
        else if (rc == Z_BUF_ERROR)
        {
            return false;
        }
    }
    if (rc != Z_OK && rc != Z_STREAM_END)
        return false;
    out.resize(out.size() - m_z.avail_out);
    return true;
}

uint32_t CombineCrc(uint32_t first, uint32_t second, size_t secondLength)
{
    return static_cast<uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

} // namespace sfxpack
