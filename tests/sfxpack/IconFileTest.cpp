/*
 * Checks CIconFile against .ico bytes built by the fixture. Parse splits a file into its images,
 * each with width, bit count, data and a PNG flag. GroupResource turns the file's directory into a
 * group resource that names the images by the given RT_ICON ids, and IconIdsOfGroup reads those
 * ids back. A damaged file gets a message saying what is wrong and leaves no images behind. Load
 * reports a path that cannot be read.
 */
#include "tools/sfxpack/IconFile.h"

#include "plcore/ByteOrder.h"
#include "tests/fixtures/IconBuilder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sfxpack;
using Bytes = std::vector<uint8_t>;

namespace
{

// Two bitmap images, 16 and 32 pixels wide. Each damage case below edits its own copy, so the
// offsets they poke (6 + 16 × entry for the directory, 38 for the first image's bitmap header) are
// those of this layout.
const Bytes kTwoSizes = pltest::BuildIconFile({{16, 0x00C000}, {32, 0xFF00FF}});

TEST(IconFile, ReadsEveryImageAndListsThemInAGroup)
{
    // The third entry, {0, 0, true}, is a PNG image; the PNG flag of image 2 is checked below.
    const Bytes file = pltest::BuildIconFile({{16, 0x00C000}, {32, 0xFF00FF}, {0, 0, true}});
    CIconFile icon;
    ASSERT_EQ(icon.Parse(file), "");
    ASSERT_EQ(icon.Images().size(), 3u);
    EXPECT_EQ(icon.Images()[1].width, 32);
    EXPECT_EQ(icon.Images()[1].bitCount, 32);
    EXPECT_EQ(icon.Images()[1].data, pltest::BuildIconImage({32, 0xFF00FF}));
    EXPECT_FALSE(icon.Images()[1].png);
    EXPECT_TRUE(icon.Images()[2].png);

    // The group holds the file's directory entries with an RT_ICON id in place of the offset.
    const uint16_t ids[] = {7, 8, 9};
    const Bytes group = icon.GroupResource(ids);
    // A 6-byte header plus 14 bytes per entry. The file's directory entries are 16 bytes each; the
    // last 4, the image offset, become a 2-byte id.
    ASSERT_EQ(group.size(), 6u + 3 * 14);
    EXPECT_TRUE(std::equal(group.begin(), group.begin() + 6, file.begin()));
    for (size_t i = 0; i < 3; ++i)
    {
        // The first 12 bytes of each group entry match the file's entry; the id follows at entry
        // offset 12.
        EXPECT_TRUE(std::equal(group.begin() + 6 + 14 * i, group.begin() + 18 + 14 * i,
                               file.begin() + 6 + 16 * i))
            << i;
        EXPECT_EQ(plcore::ReadLe16(&group[18 + 14 * i]), ids[i]);
    }
    EXPECT_EQ(IconIdsOfGroup(group), std::vector<uint16_t>({7, 8, 9}));
    // Cutting one byte leaves the third entry incomplete, so only the ids of the two whole entries
    // come back.
    EXPECT_EQ(IconIdsOfGroup(Bytes(group.begin(), group.end() - 1)), std::vector<uint16_t>({7, 8}));
}

TEST(IconFile, RefusesADamagedFileSayingWhatIsWrong)
{
    struct Case
    {
        const char* why;
        std::function<void(Bytes&)> damage;
        const char* message;
    } cases[] = {
        {"empty", [](Bytes& f) { f.clear(); }, "0 bytes long, shorter than the header"},
        {"cursor", [](Bytes& f) { f[2] = 2; }, "a cursor file, not an icon file"},
        {"bitmap file", [](Bytes& f) { f = {'B', 'M', 0, 0, 0, 0, 0, 0}; },
         "does not begin with the header of an icon file"},
        {"PNG file",
         [](Bytes& f) {
             f = pltest::BuildIconImage({16, 0, true});
         },
         "a PNG image, not an icon file (.ico)"},
        {"no images", [](Bytes& f) { f[4] = 0; }, "holds no images"},
        {"directory cut", [](Bytes& f) { f.resize(20); },
         "directory of 2 images runs past the end of the file"},
        {"image cut", [](Bytes& f) { f.pop_back(); },
         "image 2 of 2 (4264 bytes at offset 1166) runs past the end of the file (5429 bytes)"},
        {"offset far out", [](Bytes& f) { plcore::WriteLe32(&f[6 + 12], 0xFFFFFFF0u); },
         "image 1 of 2 (1128 bytes at offset 4294967280) runs past the end"},
        {"empty image", [](Bytes& f) { plcore::WriteLe32(&f[6 + 8], 0); }, "image 1 of 2 is empty"},
        {"image over the directory", [](Bytes& f) { plcore::WriteLe32(&f[6 + 12], 6); },
         "image 1 of 2 overlaps the directory"},
        {"neither PNG nor bitmap", [](Bytes& f) { f[38] = 'x'; },
         "image 1 of 2 is neither a PNG image nor a bitmap"},
        {"bitmap shorter than its rows", [](Bytes& f) { plcore::WriteLe32(&f[38 + 4], 17); },
         "image 1 of 2 is cut short: its bitmap needs 1192 bytes, it has 1128"},
        {"bitmap of no rows", [](Bytes& f) { plcore::WriteLe32(&f[38 + 8], 1); },
         "image 1 of 2 has a bitmap of 16 x 0 pixels"},
        {"bitmap of a huge width", [](Bytes& f) { plcore::WriteLe32(&f[38 + 4], 0x7FFFFFFF); },
         "has a bitmap of 2147483647 x 16 pixels"},
        {"odd bit count", [](Bytes& f) { plcore::WriteLe16(&f[38 + 14], 7); },
         "has a bitmap of 7 bits per pixel"},
        {"PNG without header chunk",
         [](Bytes& f)
         {
             f = pltest::BuildIconFile({{0, 0, true}});
             // The single image starts at 22 (6-byte header plus one 16-byte entry). Offset 12
             // inside it is the type of the first chunk, after the 8-byte PNG signature and the
             // 4-byte chunk length, so its header chunk is spoiled.
             f[22 + 12] = 'X';
         },
         "image 1 of 1 is a PNG image without its header chunk"},
    };
    for (const Case& c : cases)
    {
        // Each case damages a fresh copy of the same two-image file.
        Bytes file = kTwoSizes;
        c.damage(file);
        CIconFile icon;
        const std::string problem = icon.Parse(file);
        EXPECT_NE(problem.find(c.message), std::string::npos) << c.why << ": " << problem;
        // A refused file must not leave the images parsed before the fault was found.
        EXPECT_TRUE(icon.Images().empty()) << c.why;
    }
}

TEST(IconFile, LoadsAFileOrSaysWhyNot)
{
    CIconFile icon;
    // rfind with position 0 equals 0 only when the message begins with the text.
    EXPECT_EQ(icon.Load("/nonexistent/product.ico").rfind("it cannot be read", 0), 0u);
}

} // namespace
