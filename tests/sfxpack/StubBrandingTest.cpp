/*
 * Tests the stub branding step: parsing four-part version numbers, choosing which version strings
 * a Branding yields, and writing an icon and version information into a resource tree. Each
 * resource test builds a PE image from fixture resources, parses it with CPeImage and reads it
 * into a CResourceTree. It then applies one change and looks the result up by type, name and
 * language. The icon test reuses the same PE and tree objects for a second image by parsing and
 * reading again.
 */
#include "tools/sfxpack/StubBranding.h"

#include "plcore/VersionBlock.h"
#include "tests/fixtures/IconBuilder.h"
#include "tests/fixtures/PeBuilder.h"

#include <gtest/gtest.h>

using namespace sfxpack;
using pltest::Bytes;

namespace
{

TEST(StubBranding, VersionNumbersAreFourPartsUpTo65535)
{
    EXPECT_EQ(VersionNumber::Parse("2.3.4.5")->Packed(), 0x0002000300040005u);
    // Leading zeros are accepted and dropped from Text, and 65535 is the largest part allowed.
    EXPECT_EQ(VersionNumber::Parse("65535.0.0.007")->Text(), "65535.0.0.7");
    // Rejected inputs cover a wrong part count, a part over 65535, empty or signed parts, a stray
    // prefix or trailing space, and a trailing dot.
    for (const char* wrong : {"", "1.2.3", "1.2.3.4.5", "1.2.3.65536", "1..3.4", "1.2.3.-4",
                              "1.2.3.4 ", "v1.2.3.4", "1.2.3.4."})
        EXPECT_FALSE(VersionNumber::Parse(wrong)) << wrong;
}

TEST(StubBranding, NumericVersionsGiveTheirStringsUnlessTheyAreGiven)
{
    Branding branding;
    EXPECT_FALSE(branding.ChangesVersionBlock());
    branding.fileVersion = VersionNumber::Parse("2.0.0.1");
    branding.productVersion = VersionNumber::Parse("2.0.0.0");
    branding.strings[2] = "2.0 Beta"; // ProductVersion
    EXPECT_TRUE(branding.ChangesVersionBlock());
    using Strings = std::vector<std::pair<std::string_view, std::string>>;
    EXPECT_EQ(branding.Strings(),
              Strings({{"ProductVersion", "2.0 Beta"}, {"FileVersion", "2.0.0.1"}}));
    // Names match regardless of case and come back in canonical case; PL_Culture and Comments are
    // not accepted as names.
    EXPECT_EQ(VersionStringName("legalcopyright"), "LegalCopyright");
    EXPECT_FALSE(VersionStringName("PL_Culture"));
    EXPECT_FALSE(VersionStringName("Comments"));
}

// A group naming the RT_ICON ids `ids`.
Bytes Group(std::vector<uint16_t> ids)
{
    // Parses an icon file with one default image per id, only so that GroupResource can lay out a
    // group entry naming those ids.
    CIconFile icon;
    std::vector<pltest::IconImage> images(ids.size());
    EXPECT_EQ(icon.Parse(pltest::BuildIconFile(images)), "");
    return icon.GroupResource(ids);
}

TEST(StubBranding, TheIconReplacesTheApplicationIconGroupAndItsOwnImagesOnly)
{
    std::vector<pltest::PeResource> resources = pltest::StubResources();
    resources.push_back({14, u"", 128, Group({1, 2})});
    resources.push_back({14, u"", 129, Group({2})}); // shares image 2
    resources.push_back({3, u"", 1, Bytes(10, 1)});
    resources.push_back({3, u"", 2, Bytes(10, 2)});
    const Bytes image = pltest::BuildPeImage(resources);
    plcore::CPeImage pe;
    ASSERT_EQ(pe.Parse(image), plcore::PeError::None);
    CResourceTree tree;
    ASSERT_EQ(tree.Read(image, pe), "");

    CIconFile icon;
    ASSERT_EQ(icon.Parse(pltest::BuildIconFile({{16, 1}, {32, 2}, {48, 3}})), "");
    ASSERT_EQ(ApplyIcon(tree, icon), "");
    // The three new images are expected under ids 1, 3 and 4, skipping 2 because group 129 still
    // refers to it.
    const std::vector<uint16_t> ids = {1, 3, 4}; // 2 stays for group 129
    const ResourceName* group = tree.FindName({14, {}}, {kApplicationIconId, {}});
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->languages.size(), 1u);
    // The replaced group and its new images all carry language 0x409, unlike the neutral language
    // used below for a stub with no icon.
    EXPECT_EQ(group->languages[0].key.id, 0x409);
    EXPECT_EQ(group->languages[0].data, icon.GroupResource(ids));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const ResourceLanguage* image = tree.FindFirst({3, {}}, {ids[i], {}});
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->data, icon.Images()[i].data);
        EXPECT_EQ(image->key.id, 0x409);
    }
    // Image 2 keeps its old bytes, and the image type ends up with exactly four names.
    EXPECT_EQ(tree.FindFirst({3, {}}, {2, {}})->data, Bytes(10, 2));
    EXPECT_EQ(tree.FindType({3, {}})->names.size(), 4u);

    // A stub without an icon gets one, in the neutral language.
    const Bytes plain = pltest::BuildPeImage(pltest::StubResources());
    ASSERT_EQ(pe.Parse(plain), plcore::PeError::None);
    ASSERT_EQ(tree.Read(plain, pe), "");
    ASSERT_EQ(ApplyIcon(tree, icon), "");
    // With no group to replace, a new one is added in language 0 and names images 1 to 3.
    EXPECT_EQ(tree.FindFirst({14, {}}, {kApplicationIconId, {}})->key.id, 0);
    EXPECT_EQ(tree.FindFirst({14, {}}, {kApplicationIconId, {}})->data,
              icon.GroupResource(std::vector<uint16_t>{1, 2, 3}));
}

TEST(StubBranding, VersionInformationLandsInTheStubsTable)
{
    const Bytes image = pltest::BuildPeImage(pltest::StubResources());
    plcore::CPeImage pe;
    ASSERT_EQ(pe.Parse(image), plcore::PeError::None);
    CResourceTree tree;
    ASSERT_EQ(tree.Read(image, pe), "");
    Branding branding;
    branding.strings[0] = "Firma";
    branding.productVersion = VersionNumber::Parse("3.0.0.0");
    ASSERT_EQ(ApplyVersionInfo(tree, branding, "de-DE"), "");
    plcore::CVersionBlock block;
    ASSERT_TRUE(block.Parse(tree.FindFirst({16, {}}, {1, {}})->data));
    EXPECT_EQ(block.FindString(block.Translation(), u"CompanyName")->text, u"Firma");
    EXPECT_EQ(block.FindString(block.Translation(), u"ProductVersion")->text, u"3.0.0.0");
    EXPECT_EQ(block.FindString(block.Translation(), u"PL_Culture")->text, u"de-DE");
    EXPECT_EQ(block.FindString(block.Translation(), u"PL_StubVersion")->text, u"1.0.0.0");

    branding.strings[0] = "\xC3"; // cut UTF-8
    EXPECT_EQ(ApplyVersionInfo(tree, branding, ""), "CompanyName is not valid UTF-8 text");
    // Without the version resource, a branding that sets something fails, but an empty Branding
    // succeeds because it needs no block.
    tree.RemoveName({16, {}}, {1, {}});
    EXPECT_EQ(ApplyVersionInfo(tree, branding, ""), "the stub has no version block");
    EXPECT_EQ(ApplyVersionInfo(tree, Branding(), ""), "") << "nothing to set, nothing needed";
}

} // namespace
