// Chunks deflated each on its own join into one deflate stream of the whole content.
#include "tools/sfxpack/ChunkDeflater.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{

using namespace sfxpack;
using Bytes = std::vector<uint8_t>;

// Inflates a raw deflate stream (negative window bits: no zlib header or trailer) through a 64 KiB
// buffer, appending after each call only the bytes that call produced. The loop stops on the first
// result other than Z_OK. Joined pieces pass only if that result is Z_STREAM_END, meaning the last
// piece closed the stream, and no input is left over, meaning no piece carried data past the final
// block.
Bytes Inflate(const Bytes& deflated)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    Bytes out(1 << 16);
    Bytes all;
    z.next_in = const_cast<Bytef*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    int rc = Z_OK;
    while (rc == Z_OK)
    {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        // out.end() - z.avail_out marks the end of what this call wrote; the rest of the buffer is
        // left over from earlier rounds.
        all.insert(all.end(), out.begin(), out.end() - z.avail_out);
    }
    EXPECT_EQ(rc, Z_STREAM_END) << "not one whole stream";
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the stream's end";
    inflateEnd(&z);
    return all;
}

// Compressible content of exactly `size` bytes. Line numbers cycle through 977 values, so deflate
// finds long repeats; the last line is cut to fit.
Bytes Text(size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i % 977) + " of the product's notes\n";
    return Bytes(text.begin(), text.begin() + static_cast<ptrdiff_t>(size));
}

Bytes Noise(size_t size)
{
    // A fixed seed gives the same incompressible bytes on every run, so failures repeat.
    std::mt19937 random(11);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(ChunkDeflater, PiecesMadeApartJoinIntoOneStreamOfTheContent)
{
    const struct
    {
        const char* name;
        Bytes content;
    } cases[] = {
        {"empty", {}},
        {"smaller than a chunk", Text(1000)},
        {"exactly one chunk", Text(kDeflateChunk)},
        {"text of two and a half chunks", Text(kDeflateChunk * 5 / 2)},
        {"noise of two and a half chunks", Noise(kDeflateChunk * 5 / 2)},
    };
    for (const auto& c : cases)
    {
        const std::span<const uint8_t> content(c.content);
        Bytes joined;
        uint32_t crc = 0;
        // A deflater per chunk, as on different threads, and in reverse order.
        std::vector<Bytes> pieces;
        // One empty piece per chunk; `at == 0` still yields one piece for empty content. Two and a
        // half chunks give starts 0, k and 2k, so three pieces.
        for (size_t at = 0; at == 0 || at < content.size(); at += kDeflateChunk)
            pieces.emplace_back();
        // Deflating from the last chunk back shows that no piece depends on a deflater having run
        // on the chunk before it.
        for (size_t i = pieces.size(); i-- > 0;)
        {
            const size_t at = i * kDeflateChunk;
            // Up to kDeflateWindow bytes just before the chunk go in as history, so matches can
            // reach back across the boundary; chunk 0 gets an empty window.
            const size_t window = std::min(at, kDeflateWindow);
            CChunkDeflater deflater(6);
            // Only the final piece is told it is last, so only that piece ends the stream.
            ASSERT_TRUE(
                deflater.Deflate(content.subspan(at - window, window),
                                 content.subspan(at, std::min(kDeflateChunk, content.size() - at)),
                                 i + 1 == pieces.size(), pieces[i]))
                << c.name;
        }
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            joined.insert(joined.end(), pieces[i].begin(), pieces[i].end());
            const auto chunk = content.subspan(
                i * kDeflateChunk, std::min(kDeflateChunk, content.size() - i * kDeflateChunk));
            crc = CombineCrc(crc, static_cast<uint32_t>(crc32(0, chunk.data(), chunk.size())),
                             chunk.size());
        }
        EXPECT_TRUE(Inflate(joined) == c.content) << c.name;
        EXPECT_EQ(crc, crc32(0, content.data(), static_cast<uInt>(content.size()))) << c.name;
    }
}

} // namespace
