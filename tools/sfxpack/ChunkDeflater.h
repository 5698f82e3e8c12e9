// CChunkDeflater: deflates an entry's content in chunks of a fixed size that can be compressed
// each on its own, on any thread. A chunk after the first is primed with the 32 KiB of content
// before it, and a chunk before the last ends on a byte boundary (a sync flush), so the pieces
// joined in order are one deflate stream, and its bytes do not depend on which thread made which
// piece. One object per thread.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sfxpack
{

// zip's default level: about its packed size in less time than the higher levels.
constexpr int kDefaultDeflateLevel = 6;
// The content of an entry is cut into chunks of this size; the last one may be shorter.
constexpr size_t kDeflateChunk = size_t{1} << 20;
// The content before a chunk that primes its compression: deflate's whole window.
constexpr size_t kDeflateWindow = 32768;

class CChunkDeflater
{
public:
    explicit CChunkDeflater(int level);
    ~CChunkDeflater();
    CChunkDeflater(const CChunkDeflater&) = delete;
    CChunkDeflater& operator=(const CChunkDeflater&) = delete;

    // Replaces `out` with `chunk` deflated, primed with `window` (the content just before the
    // chunk, at most kDeflateWindow bytes; empty for the first chunk); `last` ends the stream.
    // False when zlib fails (out of memory).
    bool Deflate(std::span<const uint8_t> window, std::span<const uint8_t> chunk, bool last,
                 std::vector<uint8_t>& out);

private:
    z_stream m_z{};
    bool m_bReady = false;
};

// The CRC-32 of a content from those of its two consecutive parts, the second at most a chunk.
uint32_t CombineCrc(uint32_t first, uint32_t second, size_t secondLength);

} // namespace sfxpack
