// The pieces of a payload come back in file and chunk order, the same whatever the number of
// threads, and a file that cannot be read is reported with its piece.
#include "tools/sfxpack/ParallelCompressor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace
{

using namespace sfxpack;
namespace fs = std::filesystem;

// Each test gets its own folder with a random name under the temp directory, removed again in
// TearDown.
class ParallelCompressorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("sfxpack-compressor-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Writes `content` to `name` and returns a source with the size the compressor is told to
    // expect. Callers may change that size afterwards to make it disagree with the file.
    CompressionSource File(const std::string& name, const std::string& content)
    {
        std::ofstream(m_dir / name, std::ios::binary) << content;
        return {m_dir / name, content.size()};
    }

    // Drains the compressor. Next fills `piece` and returns false once every piece has been
    // delivered, so the vector holds them in delivery order.
    static std::vector<CompressedPiece> All(std::vector<CompressionSource> sources,
                                            unsigned threads)
    {
        CParallelCompressor compressor(std::move(sources), threads, 6);
        std::vector<CompressedPiece> pieces;
        CompressedPiece piece;
        while (compressor.Next(piece))
            pieces.push_back(std::move(piece));
        return pieces;
    }

    fs::path m_dir;
};

TEST_F(ParallelCompressorTest, PiecesComeInOrderAndAlikeForAnyThreadCount)
{
    std::mt19937 random(5);
    // Two whole chunks plus 100 bytes split into three pieces, and only the third is marked last.
    std::string noise(kDeflateChunk * 2 + 100, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::vector<CompressionSource> sources = {
        File("a.txt", std::string(5000, 'a')),
        File("empty", ""),
        File("noise.bin", noise),
        File("b.txt", "last"),
    };
    // The single-threaded run is the reference for the ordering checks and for the byte comparison
    // with more threads.
    const auto one = All(sources, 1);
    // file, offset, last, content kept
    const std::tuple<size_t, uint64_t, bool, bool> expected[] = {
        {0, 0, true, true},
        {1, 0, true, true},
        {2, 0, false, false},
        {2, kDeflateChunk, false, false},
        {2, 2 * kDeflateChunk, true, false},
        {3, 0, true, true},
    };
    ASSERT_EQ(one.size(), std::size(expected));
    for (size_t i = 0; i < one.size(); ++i)
    {
        const auto& [file, offset, last, kept] = expected[i];
        EXPECT_EQ(one[i].file, file) << i;
        EXPECT_EQ(one[i].offset, offset) << i;
        EXPECT_EQ(one[i].last, last) << i;
        // Raw content is kept only in the one piece of a single-chunk file, and only when that
        // file is not empty; the pieces of noise.bin carry no content.
        EXPECT_EQ(!one[i].content.empty(), kept && sources[file].size > 0) << i;
        EXPECT_TRUE(one[i].error.empty()) << one[i].error;
    }
    // With 2 and 5 threads, pieces must come in the same order with identical deflated bytes and
    // CRCs.
    for (unsigned threads : {2u, 5u})
    {
        const auto many = All(sources, threads);
        ASSERT_EQ(many.size(), one.size());
        for (size_t i = 0; i < one.size(); ++i)
        {
            EXPECT_TRUE(many[i].deflated == one[i].deflated) << threads << " threads, piece " << i;
            EXPECT_EQ(many[i].crc, one[i].crc);
        }
    }
}

TEST_F(ParallelCompressorTest, AFileThatCannotBeReadIsReportedWithItsPiece)
{
    CompressionSource shrunk = File("shrunk.txt", "short");
    // The file has 5 bytes but the source claims 100, so reading runs out early and the piece
    // reports "became shorter".
    shrunk.size = 100; // as the folder listing saw it before the file was cut
    // gone.txt is never created. Its error must name the file, while the readable fine.txt before
    // it still succeeds.
    const auto pieces = All({File("fine.txt", "fine"), shrunk, {m_dir / "gone.txt", 10}}, 2);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].error, "");
    EXPECT_NE(pieces[1].error.find("cannot read payload file"), std::string::npos);
    EXPECT_NE(pieces[1].error.find("became shorter"), std::string::npos) << pieces[1].error;
    EXPECT_NE(pieces[2].error.find("gone.txt"), std::string::npos) << pieces[2].error;
}

} // namespace
