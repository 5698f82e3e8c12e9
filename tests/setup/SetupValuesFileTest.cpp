// SetupValues.dat under Wine, written from the "PLN" resources of a stub-shaped image made by
// the test.
#include "stub/setup/SetupValuesFile.h"
#include "framework/File.h"
#include "tests/fixtures/PeBuilder.h"
#include "tests/support/win/TestFolder.h"

#include <gtest/gtest.h>

namespace
{

using pltest::PeResource;

pltest::Bytes Text(const std::string& text, size_t room = 0)
{
    pltest::Bytes bytes(text.begin(), text.end());
    if (bytes.size() < room)
        bytes.resize(room, 0);
    return bytes;
}

class SetupValuesFileTest : public ::testing::Test
{
protected:
    std::wstring WriteImage(const std::vector<PeResource>& resources)
    {
        const std::wstring path = m_dir.Path() + L"stub.exe";
        const pltest::Bytes image = pltest::BuildPeImage(resources);
        EXPECT_TRUE(plt::WriteWholeFile(path, std::string(image.begin(), image.end())));
        return path;
    }
    plt::CTestFolder m_dir{L"setup-values"};
};

TEST_F(SetupValuesFileTest, WritesNonEmptyPlnValuesInNameOrderWithCrLf)
{
    const std::string big(256, 'v'); // no zero byte: taken whole
    // Listed as a linker lays them out (sorted), so that lookups by name find them.
    const std::wstring image = WriteImage({
        {10, u"PLNID", 0, Text("", 256)}, // empty: left out
        {10, u"PLNID2", 0, Text("two=2\nlines", 256)},
        {10, u"PLNID3", 0, Text("\xE4\xF6\xFC", 8)}, // bytes above 127 unchanged
        {10, u"PLNID9", 0, Text(big)},
        {10, u"PLN_UPGRADEDELAY", 0, Text("0", 16)},
        {10, u"_PLN_SETUPINFO", 0, Text("no")},
        {10, u"pln_lower", 0, Text("no")}, // the prefix is case-sensitive
        {10, u"", 77, Text("numbered")},
    });
    // A stale file of an earlier run is replaced, not appended to.
    ASSERT_TRUE(plt::WriteWholeFile(m_dir.Path() + L"SetupValues.dat", "stale\r\n"));

    const std::wstring path = stub::WriteSetupValuesFile(m_dir.Path(), image);
    EXPECT_EQ(path, m_dir.Path() + L"SetupValues.dat");
    EXPECT_EQ(plt::ReadWholeFile(path), "PLNID2=two=2\r\nlines\r\n"
                                        "PLNID3=\xE4\xF6\xFC\r\n"
                                        "PLNID9=" +
                                            big +
                                            "\r\n"
                                            "PLN_UPGRADEDELAY=0\r\n");
}

TEST_F(SetupValuesFileTest, NothingToForwardWritesNoFile)
{
    const std::wstring image =
        WriteImage({{10, u"PLNID", 0, Text("", 256)}, {10, u"PLNID2", 0, Text("", 256)}});
    EXPECT_EQ(stub::WriteSetupValuesFile(m_dir.Path(), image), L"");
    EXPECT_FALSE(plt::PathExists(m_dir.Path() + L"SetupValues.dat"));
    EXPECT_EQ(stub::WriteSetupValuesFile(m_dir.Path(), m_dir.Path() + L"no-image.exe"), L"");
}

TEST_F(SetupValuesFileTest, AFileThatCannotBeCreatedRaisesTheFileException)
{
    const std::wstring image = WriteImage({{10, u"PLNID", 0, Text("x", 4)}});
    try
    {
        stub::WriteSetupValuesFile(m_dir.Path() + L"missing\\folder\\", image);
        ADD_FAILURE() << "no exception";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_strFileName, m_dir.Path() + L"missing\\folder\\SetupValues.dat");
        EXPECT_NE(e.GetErrorMessage().find(L"SetupValues.dat"), std::wstring::npos);
    }
}

} // namespace
