#include "tools/sfxpack/VersionInfo.h"

#include "plcore/ByteOrder.h"
#include "plcore/VersionBlock.h"
#include "tests/fixtures/PeBuilder.h"

#include <gtest/gtest.h>

using namespace sfxpack;
using pltest::Bytes;
using pltest::TextValue;

namespace
{

// As the stub's resource script has it: a table named in lower case, PL_Culture with room to
// spare, and the fixed file information.
Bytes StubBlock()
{
    Bytes block = pltest::BuildVersionBlock(0x040904B0, u"040904b0",
                                            {TextValue(u"CompanyName", u"Pellion"),
                                             TextValue(u"PL_Culture", u"en-US", 16),
                                             TextValue(u"FileVersion", u"1.1.0.53")});
    plcore::WriteLe32(&block[40 + 8], 0x00010001); // the fixed information's file version
    return block;
}

std::u16string Text(const Bytes& block, std::u16string_view key)
{
    plcore::CVersionBlock reader;
    EXPECT_TRUE(reader.Parse(block));
    const auto value = reader.FindString(reader.Translation(), key);
    return value ? value->text : u"<none>";
}

TEST(VersionInfo, WritesAnUnchangedBlockBackByteForByte)
{
    CVersionInfo info;
    ASSERT_TRUE(info.Parse(StubBlock()));
    EXPECT_EQ(info.Build(), StubBlock());
    // Nodes that do not parse as nodes are kept as they are.
    Bytes odd = StubBlock();
    odd.insert(odd.end(), {1, 0, 2, 0});
    plcore::WriteLe16(odd.data(), static_cast<uint16_t>(odd.size()));
    ASSERT_TRUE(info.Parse(odd));
    EXPECT_EQ(info.Build(), odd);
    odd.resize(20);
    EXPECT_FALSE(info.Parse(odd));
}

TEST(VersionInfo, SetsStringsAndNumbersLeavingTheRestAlone)
{
    CVersionInfo info;
    ASSERT_TRUE(info.Parse(StubBlock()));
    ASSERT_TRUE(info.SetString(u"companyname", u"Firma M\u00fcller GmbH"));
    ASSERT_TRUE(info.SetString(u"ProductName", u"Bildwerk"));
    ASSERT_TRUE(info.SetString(u"PL_Culture", u"zh-CHS-extra-long"));
    ASSERT_TRUE(info.SetFileVersion(0x0002000300040005));
    ASSERT_TRUE(info.SetProductVersion(0xFFFF000000000001));
    const Bytes block = *info.Build();

    EXPECT_EQ(Text(block, u"CompanyName"), u"Firma M\u00fcller GmbH");
    EXPECT_EQ(Text(block, u"ProductName"), u"Bildwerk");
    EXPECT_EQ(Text(block, u"PL_Culture"), u"zh-CHS-extra-long");
    EXPECT_EQ(Text(block, u"FileVersion"), u"1.1.0.53");
    const uint8_t* fixed = block.data() + 40;
    EXPECT_EQ(plcore::ReadLe32(fixed), 0xFEEF04BDu);
    EXPECT_EQ(plcore::ReadLe32(fixed + 8), 0x00020003u);
    EXPECT_EQ(plcore::ReadLe32(fixed + 12), 0x00040005u);
    EXPECT_EQ(plcore::ReadLe32(fixed + 16), 0xFFFF0000u);
    EXPECT_EQ(plcore::ReadLe32(fixed + 20), 0x00000001u);
    // Values count UTF-16 units with the NUL, as the resource compiler writes them.
    const Bytes expected = pltest::BuildVersionNode(TextValue(u"ProductName", u"Bildwerk"));
    EXPECT_NE(std::search(block.begin(), block.end(), expected.begin(), expected.end()),
              block.end());
}

TEST(VersionInfo, RefusesWhatTheBlockCannotHold)
{
    CVersionInfo info;
    // No translation: no table the system would read.
    ASSERT_TRUE(info.Parse(pltest::BuildVersionBlock(0x040904B0, u"040904b0", {}, false)));
    EXPECT_FALSE(info.SetString(u"CompanyName", u"x"));
    // No fixed file information.
    ASSERT_TRUE(info.Parse(pltest::BuildVersionNode({u"VS_VERSION_INFO", {}, false, {}})));
    EXPECT_FALSE(info.SetFileVersion(1));
    // More than the 16-bit length of the root.
    ASSERT_TRUE(info.Parse(StubBlock()));
    ASSERT_TRUE(info.SetString(u"LegalCopyright", std::u16string(40000, u'c')));
    EXPECT_FALSE(info.Build());
}

} // namespace
