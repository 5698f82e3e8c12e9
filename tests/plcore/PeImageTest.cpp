/*
 * Tests CPeImage and ReadSetupHeaders against images from pltest::BuildPeImage, which takes
 * resources as {type, name, id, data}. Parse must accept a PE32 image and report its machine and
 * end. After that, FindResourceData and ResourceNames walk the resource tree and give file offsets
 * into the same bytes. Damaged headers must map to distinct PeError values. Damaged resource
 * trees, and trees that reuse one directory from many entries, must fail to find anything instead
 * of reading outside the buffer.
 */
#include "plcore/ByteOrder.h"
#include "plcore/PeImage.h"
#include "plcore/SetupHeaders.h"
#include "tests/fixtures/PeBuilder.h"

#include <gtest/gtest.h>

using namespace plcore;
using pltest::Bytes;

namespace
{

TEST(PeImage, FindsNamedRcDataIgnoringCaseAndResolvesItsFileOffset)
{
    // Two named RCDATA-type (10) entries and one type-16 entry with id 1. Lookup keys below pair
    // an id with a name the same way.
    const Bytes image =
        pltest::BuildPeImage({{10, u"_PLN_VERIFY", 0, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
                              {10, u"PLNID", 0, Bytes(256, 7)},
                              {16, u"", 1, Bytes(40, 9)}});
    CPeImage pe;
    ASSERT_EQ(pe.Parse(image), PeError::None);
    EXPECT_EQ(pe.Machine(), 0x14C);
    // The image end equals the byte count of the built image, so nothing lies past the last
    // section.
    EXPECT_EQ(pe.ImageEnd(), image.size());

    // The lowercase name still finds the entry stored as _PLN_VERIFY, so name matching ignores
    // case.
    const auto verify = pe.FindResourceData({10, {}}, {0, u"_pln_verify"});
    ASSERT_TRUE(verify);
    EXPECT_EQ(verify->size, 8u);
    // fileOffset indexes the image bytes directly, not an RVA. The first and last of the 8 bytes
    // are checked.
    EXPECT_EQ(image[verify->fileOffset], 1);
    EXPECT_EQ(image[verify->fileOffset + 7], 8);

    const auto version = pe.FindResourceData({16, {}}, {1, {}});
    ASSERT_TRUE(version);
    EXPECT_EQ(image[version->fileOffset], 9);

    EXPECT_FALSE(pe.FindResourceData({10, {}}, {0, u"MISSING"}));
    // Type 10 has only named entries, so an id lookup finds nothing there.
    EXPECT_FALSE(pe.FindResourceData({10, {}}, {1, {}}));
    const auto names = pe.ResourceNames({10, {}});
    // Only the two type-10 names are listed. The type-16 resource is not counted.
    ASSERT_EQ(names.size(), 2u);
}

TEST(PeImage, RefusesWhatIsNotAPe32Image)
{
    // A resource-less image is the base. Its signature sits at 64, so e_lfanew at 60 holds 64, and
    // the optional header magic sits at 64 + 4 + 20 = 88.
    Bytes image = pltest::BuildPeImage({});
    CPeImage pe;
    EXPECT_EQ(pe.Parse(Bytes{'P', 'K', 3, 4}), PeError::NotExe);
    // "MZ" alone passes the first check but has no room for a signature.
    EXPECT_EQ(pe.Parse(Bytes{'M', 'Z'}), PeError::BadPeSignature);

    Bytes badSignature = image;
    badSignature[64] = 'X';
    EXPECT_EQ(pe.Parse(badSignature), PeError::BadPeSignature);

    Bytes farPointer = image;
    // Bytes 60 and 63 turn e_lfanew into 0x7F0000F0, far past the buffer. This must be refused,
    // not followed.
    farPointer[60] = 0xF0;
    farPointer[63] = 0x7F;
    EXPECT_EQ(pe.Parse(farPointer), PeError::BadPeSignature);

    Bytes pe32Plus = image;
    // Magic 0x20B marks PE32+, which this parser refuses.
    pe32Plus[88] = 0x0B;
    pe32Plus[89] = 0x02;
    EXPECT_EQ(pe.Parse(pe32Plus), PeError::NotPe32);

    // 100 bytes hold the signature and file header but not the optional header.
    EXPECT_EQ(pe.Parse(Bytes(image.begin(), image.begin() + 100)), PeError::NotPe32);
}

TEST(PeImage, DamagedResourceTreeFindsNothingAndReadsNothingOutside)
{
    // In built images the .rsrc section starts at file offset 0x200, and offset 14 of a directory
    // is its id-entry count.
    Bytes image = pltest::BuildPeImage({{10, u"_PLN_VERIFY", 0, Bytes(8, 0)}});
    // The root directory claims 0xFFFF entries.
    image[0x200 + 14] = 0xFF;
    image[0x200 + 15] = 0xFF;
    CPeImage pe;
    ASSERT_EQ(pe.Parse(image), PeError::None);
    // A count running past the section makes the lookup find nothing.
    EXPECT_FALSE(pe.FindResourceData({10, {}}, {0, u"_PLN_VERIFY"}));
}

// A resource tree written over the .rsrc section of a built image: `types` type ids all point at
// one type directory of `names` entries, all named by one string of `nameLength` characters and
// all pointing at one language directory whose data entry holds 4 bytes.
Bytes ImageWithSharedDirectories(uint16_t types, uint16_t names, uint16_t nameLength)
{
    // A 64 KiB resource makes the section large enough to hold the hand-written tree up to kData +
    // 4.
    Bytes image = pltest::BuildPeImage({{10, u"X", 0, Bytes(0x10000, 0)}});
    constexpr size_t kRsrc = 0x200;
    constexpr uint32_t kTypeDir = 0x6000, kNameString = 0xC000, kLanguageDir = 0xD000,
                       kDataEntry = 0xD100, kData = 0xD200;
    // Clears the builder's own tree so that only the entries written below exist.
    std::fill(image.begin() + kRsrc, image.begin() + kRsrc + kData + 4, 0);
    uint8_t* r = &image[kRsrc];
    WriteLe16(r + 14, types);
    for (uint16_t i = 0; i < types; ++i)
    {
        // Entries follow the 16-byte directory header, 8 bytes each. The high bit on the offset
        // marks a subdirectory.
        WriteLe32(r + 16 + 8 * i, 10u + i);
        WriteLe32(r + 16 + 8 * i + 4, 0x80000000u | kTypeDir);
    }
    WriteLe16(r + kTypeDir + 12, names);
    for (uint16_t i = 0; i < names; ++i)
    {
        // The high bit on the first word marks a name, given as an offset to a length-prefixed
        // UTF-16 string.
        WriteLe32(r + kTypeDir + 16 + 8 * i, 0x80000000u | kNameString);
        WriteLe32(r + kTypeDir + 16 + 8 * i + 4, 0x80000000u | kLanguageDir);
    }
    WriteLe16(r + kNameString, nameLength);
    for (uint16_t c = 0; c < nameLength; ++c)
        WriteLe16(r + kNameString + 2 + 2 * c, 'N');
    WriteLe16(r + kLanguageDir + 14, 1);
    WriteLe32(r + kLanguageDir + 16, 0x409);
    // No high bit here, so the offset points at a data entry rather than a directory.
    WriteLe32(r + kLanguageDir + 20, kDataEntry);
    // The data RVA is written as 0x1000 + kData, so fileOffset lands on "DATA" only when the
    // section's RVA is 0x1000.
    WriteLe32(r + kDataEntry, 0x1000 + kData);
    WriteLe32(r + kDataEntry + 4, 4);
    std::copy_n("DATA", 4, r + kData);
    return image;
}

TEST(PeImage, DirectoriesSharedByManyEntriesAreReadOnceOrRefused)
{
    // found tells whether a lookup by the shared name must succeed for this tree shape.
    struct Case
    {
        uint16_t types, names, nameLength;
        bool found;
    } const cases[] = {
        {1, 1, 3, true},
        {60, 1, 3, true},         // many types share one directory
        {1, 500, 3, true},        // many entries share one name and one language directory
        {1, 2, 2000, true},       // long names that the tree can hold
        {1, 40, 2000, false},     // one string reused until the names outgrow the tree
        {3000, 3000, 8, true},    // a tree shaped like the fuzzer's slow input
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.types << " types, " << c.names << " names of "
                                        << c.nameLength);
        const Bytes image = ImageWithSharedDirectories(c.types, c.names, c.nameLength);
        CPeImage pe;
        ASSERT_EQ(pe.Parse(image), PeError::None);
        // Lowercase 'n' against the stored 'N' also exercises case-insensitive matching on long
        // names.
        const std::u16string name(c.nameLength, u'n');
        // The first and the last type id both point at the same shared directory, so both must
        // give the same result.
        for (uint16_t type : {uint16_t{10}, static_cast<uint16_t>(10 + c.types - 1)})
        {
            const auto data = pe.FindResourceData({type, {}}, {0, name});
            ASSERT_EQ(data.has_value(), c.found);
            if (c.found)
            {
                EXPECT_EQ(data->size, 4u);
                EXPECT_EQ(image[data->fileOffset], 'D');
            }
            // Even with 500 entries under one name, the name is listed once. A refused tree lists
            // nothing.
            EXPECT_EQ(pe.ResourceNames({type, {}}).size(), c.found ? 1u : 0u);
        }
        // The type one past the last written id does not exist.
        EXPECT_FALSE(pe.FindResourceData({static_cast<uint16_t>(10 + c.types), {}}, {0, name}));
    }
}

TEST(SetupHeaders, ReadsTheSecurityDirectoryOrNamesTheFormatFault)
{
    Bytes image = pltest::BuildPeImage({});
    EXPECT_FALSE(ReadSetupHeaders(image).IsSigned());
    EXPECT_EQ(ReadSetupHeaders(image).error, SetupHeaderError::None);

    // Security directory offset 0x10 and size 0x20. The signed file ends at offset plus size,
    // 0x30.
    image[64 + CPeImage::kSecurityDirectoryField] = 0x10;
    image[64 + CPeImage::kSecurityDirectoryField + 4] = 0x20;
    const SetupHeaders signedHeaders = ReadSetupHeaders(image);
    EXPECT_TRUE(signedHeaders.IsSigned());
    EXPECT_EQ(signedHeaders.SignedFileSize(), 0x30u);

    // The sum is taken in 32 bits, as the system stores it.
    Bytes wrapping = image;
    for (int i = 0; i < 4; ++i)
        wrapping[64 + CPeImage::kSecurityDirectoryField + 4 + i] = 0xFF;
    // 0x10 + 0xFFFFFFFF wraps in 32 bits to 0x0F.
    EXPECT_EQ(ReadSetupHeaders(wrapping).SignedFileSize(), 0x0Fu);

    EXPECT_EQ(ReadSetupHeaders(Bytes{'P', 'K'}).error, SetupHeaderError::NotExe);
    // 200 bytes cut the headers short, reported as a bad signature.
    EXPECT_EQ(ReadSetupHeaders(Bytes(image.begin(), image.begin() + 200)).error,
              SetupHeaderError::BadPeSignature);
}

} // namespace
