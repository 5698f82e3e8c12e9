/*
 * Checks CResourceTree on the resource directory of fixture images. Read turns an image's
 * directory into types, names and languages. FindType, FindName, FindFirst, AddName and RemoveName
 * look entries up and edit them, and ReplaceResourceSection writes the tree back. A rebuilt image
 * must yield every resource with its bytes, in the order the lookup searches, with 8-byte aligned
 * data. Reading and rebuilding a second time must give identical bytes. Damaged directories are
 * refused with a message naming the fault.
 */
#include "tools/sfxpack/ResourceTree.h"

#include "plcore/ByteOrder.h"
#include "tests/fixtures/PeBuilder.h"
#include "tools/sfxpack/ResourceSection.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sfxpack;
using pltest::Bytes;

namespace
{

// The fixture maps its .rsrc section at file offset 0x200 to RVA 0x1000; VerifyDataEntry uses this
// to turn file offsets into RVAs.
constexpr uint32_t kRsrcOffset = 0x200; // where the fixtures' .rsrc section starts in the file
constexpr uint32_t kRsrcRva = 0x1000;

// Adds two icons in the order 2 then 1 and a resource of type 24, so the rebuild must sort ids and
// handle more than one type.
std::vector<pltest::PeResource> Resources()
{
    std::vector<pltest::PeResource> r = pltest::StubResources();
    r.push_back({3, u"", 2, Bytes(40, 0x22)});
    r.push_back({3, u"", 1, Bytes(41, 0x11)});
    r.push_back({24, u"", 1, Bytes{'<', 'x', '/', '>'}});
    return r;
}

std::string Read(const Bytes& image, CResourceTree& tree)
{
    plcore::CPeImage pe;
    EXPECT_EQ(pe.Parse(image), plcore::PeError::None);
    return tree.Read(image, pe);
}

// The image with its resources built anew from `tree`.
Bytes Rebuilt(const Bytes& image, const CResourceTree& tree)
{
    plcore::CPeImage pe;
    EXPECT_EQ(pe.Parse(image), plcore::PeError::None);
    Bytes out;
    EXPECT_EQ(ReplaceResourceSection(image, pe, tree, out), "");
    return out;
}

TEST(ResourceTree, BuildsEveryResourceBackByteForByteInTheOrderOfTheLookup)
{
    const Bytes image = pltest::BuildPeImage(Resources());
    CResourceTree tree;
    ASSERT_EQ(Read(image, tree), "");
    ASSERT_EQ(tree.types.size(), 4u);
    // A lower-case name finds the resource stored as _PLN_VERIFY; its data is replaced before the
    // rebuild.
    ResourceLanguage* verify = tree.FindFirst({10, {}}, {0, u"_pln_verify"});
    ASSERT_NE(verify, nullptr);
    // Its language is 0x409, the language used by the fixture's resources.
    EXPECT_EQ(verify->key.id, 0x409);
    verify->data = {1, 2, 3, 4, 5, 6, 7, 8};

    const Bytes built = Rebuilt(image, tree);
    plcore::CPeImage pe;
    ASSERT_EQ(pe.Parse(built), plcore::PeError::None);
    for (const pltest::PeResource& r : Resources())
    {
        const auto data = pe.FindResourceData({r.type, {}}, {r.id, r.name});
        ASSERT_TRUE(data) << r.type << " " << r.id;
        const Bytes bytes(built.begin() + data->fileOffset,
                          built.begin() + data->fileOffset + data->size);
        // Every resource keeps its bytes except _PLN_VERIFY, which must carry the 8 bytes set
        // above.
        EXPECT_EQ(bytes, r.name == u"_PLN_VERIFY" ? verify->data : r.data) << r.type << r.id;
        // File offsets that match the section start mod 8 mean 8-byte aligned RVAs, since the
        // section's RVA is 0x1000.
        EXPECT_EQ(data->fileOffset % 8, kRsrcOffset % 8) << "data is 8-byte aligned";
    }
    // Names first, by their UTF-16 units, then ids in ascending order, as the lookup searches.
    const auto names = pe.ResourceNames({10, {}});
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front().name, u"PLNID");
    EXPECT_EQ(names.back().name, u"_PLN_VERIFY");
    const auto icons = pe.ResourceNames({3, {}});
    ASSERT_EQ(icons.size(), 2u);
    // Icon 1 comes first although it was added after icon 2.
    EXPECT_EQ(icons[0].id, 1);

    // Read again, the tree is the same: built twice, the bytes are the same.
    CResourceTree again;
    ASSERT_EQ(Read(built, again), "");
    // A second round trip reproduces the bytes exactly, so the build depends only on the tree's
    // content.
    EXPECT_EQ(Rebuilt(built, again), built);
}

TEST(ResourceTree, AddsAndRemovesNamesAndTypes)
{
    CResourceTree tree;
    ASSERT_EQ(Read(pltest::BuildPeImage(Resources()), tree), "");
    tree.AddName({14, {}}, {128, {}}).languages.emplace_back().data = {9};
    ASSERT_NE(tree.FindFirst({14, {}}, {128, {}}), nullptr);
    // AddName for a name that already exists returns the existing entry instead of adding a second
    // one.
    EXPECT_EQ(&tree.AddName({14, {}}, {128, {}}), tree.FindName({14, {}}, {128, {}}));
    tree.RemoveName({14, {}}, {128, {}});
    // Removing the only name of type 14 also removes the type itself.
    EXPECT_EQ(tree.FindType({14, {}}), nullptr);
    tree.RemoveName({3, {}}, {1, {}});
    EXPECT_EQ(tree.FindName({3, {}}, {1, {}}), nullptr);
    EXPECT_NE(tree.FindName({3, {}}, {2, {}}), nullptr);
}

// The offset in the file of the data entry that points at the data of _PLN_VERIFY.
size_t VerifyDataEntry(const Bytes& image)
{
    // Finds the 16-byte data entry by scanning 4-byte steps for the pair (RVA of the data, size
    // 8); it returns 0 when no such pair exists.
    plcore::CPeImage pe;
    pe.Parse(image);
    const auto data = pe.FindResourceData({10, {}}, {0, u"_PLN_VERIFY"});
    // File offset to RVA through the section's fixed layout: an offset 0x230 gives 0x1030.
    const uint32_t rva = kRsrcRva + static_cast<uint32_t>(data->fileOffset - kRsrcOffset);
    for (size_t at = kRsrcOffset; at + 8 <= image.size(); at += 4)
    {
        if (plcore::ReadLe32(&image[at]) == rva && plcore::ReadLe32(&image[at + 4]) == 8)
            return at;
    }
    return 0;
}

TEST(ResourceTree, RefusesADamagedTree)
{
    struct Case
    {
        const char* why;
        std::function<void(Bytes&)> damage;
        const char* problem;
    } cases[] = {
        {"a type pointing back at the root",
         [](Bytes& i) { plcore::WriteLe32(&i[kRsrcOffset + 16 + 4], 0x80000000u); },
         "a directory is reached twice"},
        {"more entries than the section holds",
         [](Bytes& i) { plcore::WriteLe16(&i[kRsrcOffset + 14], 0xFFFF); },
         "a directory's entries run past the resource section"},
        {"a type with data instead of names", [](Bytes& i) { i[kRsrcOffset + 16 + 7] = 0; },
         "a type or name has data instead of languages"},
        {"data outside the image",
         [](Bytes& i) { plcore::WriteLe32(&i[VerifyDataEntry(i)], 0x7FFF0000u); },
         "the data of a resource lies outside the image"},
        {"data larger than the image",
         [](Bytes& i) { plcore::WriteLe32(&i[VerifyDataEntry(i) + 4], 0xFFFFFFF0u); },
         "the data of a resource lies outside the image"},
    };
    // The damage offsets work on the root directory. Offset 14 is its count of id entries, and 16
    // is its first entry, whose offset field at +4 has the subdirectory bit in its top bit.
    // Pointing that entry at offset 0 with the bit set leads back to the root, while clearing byte
    // +7 drops the bit, so the entry points at data.
    for (const Case& c : cases)
    {
        Bytes image = pltest::BuildPeImage(Resources());
        c.damage(image);
        CResourceTree tree;
        EXPECT_EQ(Read(image, tree), c.problem) << c.why;
    }
}

} // namespace
