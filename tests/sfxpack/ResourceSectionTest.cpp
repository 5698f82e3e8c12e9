/*
 * Checks ReplaceResourceSection on fixture images that keep their relocations in a .reloc section
 * behind the resources. As the rebuilt resources grow or shrink, .reloc must move to the next
 * section boundary with its bytes intact, and the data directories and the size of the image must
 * follow it. WithBigResource reads the resource tree, swaps in an RCDATA resource "BIG" of a
 * chosen size and rebuilds the image. The second test shows which layouts are refused, each with
 * its message, because the sections behind the resources could not be moved.
 */
#include "tools/sfxpack/ResourceSection.h"

#include "plcore/ByteOrder.h"
#include "tests/fixtures/PeBuilder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sfxpack;
using pltest::Bytes;

namespace
{

// The PE signature is 4 bytes and the file header 20, so the optional header starts 24 bytes after
// offset 64. Its PE32 size of 224 bytes puts the section table right behind it.
constexpr size_t kOptionalHeader = 64 + 24; // the fixtures' PE signature is at 64
constexpr size_t kSectionTable = kOptionalHeader + 224;

// The i × 7 pattern makes relocation bytes copied to the wrong offset show up as a mismatch.
const Bytes kRelocations = []
{
    Bytes r(300);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(i * 7);
    return r;
}();

uint32_t Field(const Bytes& image, size_t offset)
{
    return plcore::ReadLe32(&image[offset]);
}

// The fixture's resources with an RCDATA resource "BIG" of `size` bytes, built anew.
Bytes WithBigResource(const Bytes& image, size_t size)
{
    plcore::CPeImage pe;
    EXPECT_EQ(pe.Parse(image), plcore::PeError::None);
    CResourceTree tree;
    EXPECT_EQ(tree.Read(image, pe), "");
    // Removing first makes repeated calls replace BIG rather than add a second copy; size 0 leaves
    // it removed.
    tree.RemoveName({10, {}}, {0, u"BIG"});
    if (size != 0)
        tree.AddName({10, {}}, {0, u"BIG"}).languages.emplace_back().data = Bytes(size, 0xB1);
    Bytes out;
    EXPECT_EQ(ReplaceResourceSection(image, pe, tree, out), "");
    return out;
}

TEST(ResourceSection, RelocationsMoveWithTheGrowingAndShrinkingResources)
{
    const Bytes stub = pltest::BuildPeImage(pltest::StubResources(), kRelocations);
    for (size_t size : {size_t{20000}, size_t{5}, size_t{70000}, size_t{0}})
    {
        // Each image first grows BIG to 9000 bytes and then resizes it, so both growing and
        // shrinking start from a section that already holds data.
        const Bytes image = WithBigResource(WithBigResource(stub, 9000), size);
        plcore::CPeImage pe;
        ASSERT_EQ(pe.Parse(image), plcore::PeError::None) << size;
        ASSERT_EQ(pe.Sections().size(), 2u);
        const plcore::PeSection& rsrc = pe.Sections()[0];
        const plcore::PeSection& reloc = pe.Sections()[1];
        const auto resources = pe.DataDirectory(plcore::CPeImage::kDirectoryResource);
        EXPECT_EQ(resources.address, 0x1000u);
        EXPECT_EQ(resources.size, rsrc.virtualSize);
        // The raw size is the virtual size rounded up to 0x200; for example, a virtual size of
        // 0x1234 gives 0x1400.
        EXPECT_EQ(rsrc.rawSize, (rsrc.virtualSize + 0x1FF) & ~0x1FFu);
        // The relocations follow at the next section boundary, in the file and in memory.
        EXPECT_EQ(reloc.virtualAddress, 0x1000 + ((rsrc.virtualSize + 0xFFF) & ~0xFFFu)) << size;
        EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize) << size;
        // Data directory 5 is the base relocation table; it must point at the moved section and
        // keep its 300 bytes.
        EXPECT_EQ(pe.DataDirectory(5).address, reloc.virtualAddress);
        EXPECT_EQ(pe.DataDirectory(5).size, kRelocations.size());
        EXPECT_TRUE(
            std::equal(kRelocations.begin(), kRelocations.end(), image.begin() + reloc.rawOffset));
        // Offset 56 of the optional header holds the size of the image. The 300 relocation bytes
        // fit in one 0x1000 page, so the image ends one page past the start of .reloc.
        EXPECT_EQ(Field(image, kOptionalHeader + 56), reloc.virtualAddress + 0x1000)
            << "size of image";
        // The file ends exactly at the end of .reloc's raw data, with nothing left over from a
        // longer earlier layout.
        EXPECT_EQ(image.size(), reloc.rawOffset + reloc.rawSize);
        const auto big = pe.FindResourceData({10, {}}, {0, u"BIG"});
        // Size 0 means BIG was removed, so the lookup must find nothing.
        EXPECT_EQ(big ? big->size : 0, size);
    }
}

TEST(ResourceSection, RefusesAnImageWhoseSectionsCannotMove)
{
    struct Case
    {
        const char* why;
        std::function<void(Bytes&)> change;
        const char* problem;
    } cases[] = {
        {"a section behind the resources that is not discardable",
         [](Bytes& i) { plcore::WriteLe32(&i[kSectionTable + 40 + 36], 0xC0000040); },
         "section .reloc follows the resources and cannot move"},
        {"imports behind the resources",
         [](Bytes& i)
         {
             // Points data directory 1 (imports) at the virtual address of .reloc, so a directory
             // lies behind the resources.
             plcore::WriteLe32(&i[kOptionalHeader + 96 + 8], Field(i, kSectionTable + 40 + 12));
             plcore::WriteLe32(&i[kOptionalHeader + 96 + 12], 20);
         },
         "data directory 1 lies in or behind the resources"},
        {"resources inside a section",
         [](Bytes& i) { plcore::WriteLe32(&i[kOptionalHeader + 96 + 16], 0x1010); },
         "its resources do not begin a section of their own"},
        {"relocations before the resources in the file",
         [](Bytes& i) { plcore::WriteLe32(&i[kSectionTable + 40 + 20], 0x200); },
         "section .reloc lies in the file out of the order of its addresses"},
    };
    // The tree is read once from the unchanged stub. Each case changes only the image's headers,
    // so the refusal must come from the layout and not from the tree.
    const Bytes stub = pltest::BuildPeImage(pltest::StubResources(), kRelocations);
    plcore::CPeImage pe;
    ASSERT_EQ(pe.Parse(stub), plcore::PeError::None);
    CResourceTree tree;
    ASSERT_EQ(tree.Read(stub, pe), "");
    for (const Case& c : cases)
    {
        Bytes image = stub;
        c.change(image);
        // The changed image must still parse, so that the refusal comes from
        // ReplaceResourceSection.
        ASSERT_EQ(pe.Parse(image), plcore::PeError::None);
        Bytes out;
        EXPECT_EQ(ReplaceResourceSection(image, pe, tree, out), c.problem) << c.why;
    }
}

} // namespace
