// Sizes as the user reads them, the folder rules and the space checks of the destination, under
// Wine. The free-space query is the one seam: real drives cannot be made to report a given
// figure or to fail on demand.
#include "stub/payload/DiskSpace.h"
#include "stub/app/App.h"
#include "tests/support/win/TestFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>

namespace
{

using namespace stub;

struct SizeCase
{
    uint64_t size;
    const wchar_t* text;
};

TEST(FormatByteSize, PicksTheUnitAndDecimalsBySize)
{
    const std::vector<std::wstring> units = {L"KB", L"MB", L"GB", L"TB"};
    const SizeCase cases[] = {
        {0, L"0.0 KB"},
        {500, L"0.5 KB"}, // below 1 MiB always in KB
        {1048575, L"1024.0 KB"},
        {1048576, L"1.0 MB"},
        {121933824, L"116.3 MB"},
        {1073741823, L"1024.0 MB"},
        {1073741824, L"1.00 GB"},
        {5368709120 + 53687091, L"5.05 GB"},
        {1099511627776, L"1.00 TB"},
        {UINT64_MAX, L"16777216.00 TB"},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(FormatByteSize(c.size, units), c.text) << c.size;
}

TEST(FormatByteSize, TakesExactlyFourUnits)
{
    EXPECT_EQ(FormatByteSize(2048, {L"KB"}), L"2.0 KB");
    EXPECT_EQ(FormatByteSize(1048576, {L"KB"}), L"1.0 "); // a missing unit is empty
    EXPECT_EQ(FormatByteSize(1099511627776, {L"a", L"b", L"c", L"d", L"e"}), L"1.00 d");
}

TEST(FormatByteSize, FollowsTheDecimalSeparatorOfTheLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "German_Germany.1252"), nullptr);
    const std::wstring text = FormatByteSize(121933824, {L"KB", L"MB", L"GB", L"TB"});
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, L"116,3 MB");
}

TEST(ParentFolder, CutsOneLevel)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\a\\b\\", L"C:\\a\\"},
        {L"C:\\a\\b", L"C:\\a\\"},
        {L"C:\\a", L"C:\\"},
        {L"C:\\", L""}, // a root has none
        {L"\\\\server\\share", L""},
        {L"\\\\server\\share\\dir", L"\\\\server\\share\\"},
        {L"name", L""},
        {L"", L""},
    };
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(ParentFolder(path), parent) << path;
}

TEST(NearestExistingFolder, ClimbsToTheFirstFolderThatExists)
{
    plt::CTestFolder dir(L"nearest");
    EXPECT_EQ(NearestExistingFolder(dir.Path()), dir.Path());
    EXPECT_EQ(NearestExistingFolder(dir.Path() + L"new\\sub\\"), dir.Path());
    // A file is no folder: its folder is the answer.
    ASSERT_TRUE(plt::WriteWholeFile(dir.Path() + L"file", "x"));
    EXPECT_EQ(NearestExistingFolder(dir.Path() + L"file\\below"), dir.Path());
    EXPECT_EQ(NearestExistingFolder(L"Q:\\no\\such\\drive"), L"");
}

// Replaces the free-space query for one test: drives report what `m_available` says.
class FreeSpaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_self = this;
        m_app.m_bQuiet = true; // the failures' message boxes answer 0 without showing
        g_pfnGetDiskFreeSpaceEx = Fake;
    }
    void TearDown() override
    {
        g_pfnGetDiskFreeSpaceEx = ::GetDiskFreeSpaceExW;
        s_self = nullptr;
    }

    static BOOL WINAPI Fake(LPCWSTR root, PULARGE_INTEGER forCaller, PULARGE_INTEGER total,
                            PULARGE_INTEGER free)
    {
        s_self->m_queried.push_back(root);
        const auto it = s_self->m_available.find(root);
        if (it == s_self->m_available.end())
        {
            ::SetLastError(ERROR_NOT_READY);
            return FALSE;
        }
        forCaller->QuadPart = it->second;
        total->QuadPart = it->second * 2;
        free->QuadPart = it->second * 2; // more than the caller may use: not what counts
        return TRUE;
    }

    CApp m_app;
    std::map<std::wstring, uint64_t> m_available;
    std::vector<std::wstring> m_queried;
    static inline FreeSpaceTest* s_self = nullptr;
};

TEST_F(FreeSpaceTest, NeedsStrictlyLessThanTheBytesAvailableToTheUser)
{
    plt::CTestFolder dir(L"space");
    struct Case
    {
        uint64_t available, needed;
        bool enough;
    } const cases[] = {
        {1000, 999, true},   {1000, 1000, false}, // exactly as many bytes as needed is not enough
        {1000, 1001, false}, {1, 0, true},        // an empty payload fits wherever a byte is free
        {0, 0, false},
    };
    for (const Case& c : cases)
    {
        m_available[dir.Path()] = c.available;
        EXPECT_EQ(HasEnoughFreeSpace(dir.Path(), c.needed), c.enough)
            << c.available << " available, " << c.needed << " needed";
    }
}

TEST_F(FreeSpaceTest, MeasuresAFolderToBeOnItsNearestExistingAncestor)
{
    plt::CTestFolder dir(L"space");
    m_available[dir.Path()] = 5000;
    EXPECT_TRUE(HasEnoughFreeSpace(dir.Path() + L"new\\sub\\", 10));
    ASSERT_EQ(m_queried.size(), 1u);
    EXPECT_EQ(m_queried[0], dir.Path());
}

TEST_F(FreeSpaceTest, AFailedQueryCountsAsNotEnough)
{
    plt::CTestFolder dir(L"space");
    EXPECT_FALSE(HasEnoughFreeSpace(dir.Path(), 0));
    // Nothing of the path exists: there is no drive to ask.
    EXPECT_FALSE(HasEnoughFreeSpace(L"Q:\\no\\such\\drive\\", 0));
}

TEST_F(FreeSpaceTest, DriveSearchTakesTheFixedDriveWithTheMostRoomFirstOfEquals)
{
    // Under Wine the fixed drives are C: and Z:.
    m_available = {{L"C:\\", 10}, {L"Z:\\", 20}};
    EXPECT_EQ(FindDriveWithMostFreeSpace(), L"Z:\\");
    m_available = {{L"C:\\", 20}, {L"Z:\\", 20}};
    EXPECT_EQ(FindDriveWithMostFreeSpace(), L"C:\\");
}

TEST_F(FreeSpaceTest, DriveSearchFindsNothingWhenNoDriveHasRoomOrAQueryFails)
{
    m_available = {{L"C:\\", 0}, {L"Z:\\", 0}};
    EXPECT_EQ(FindDriveWithMostFreeSpace(), L"");
    m_available = {{L"Z:\\", 20}}; // C: fails: the search stops there
    EXPECT_EQ(FindDriveWithMostFreeSpace(), L"");
    EXPECT_EQ(m_queried.back(), L"C:\\");
}

} // namespace
