// The held files under Wine, which enforces the sharing rules: what others may still do with a
// held file, letting go of one by its identity, and giving way when handles run out.
#include "plcore/win32/HeldFiles.h"
#include "tests/support/win/TestFolder.h"
#include "tests/support/win/TryOpen.h"

#include <gtest/gtest.h>

using namespace plcore;

namespace
{

using plt::TryOpen;

TEST(HeldFiles, OthersMayReadButNotWriteRenameOrDeleteUntilLetGo)
{
    // Path() ends with a separator, so file names are appended directly.
    plt::CTestFolder dir(L"held");
    const std::wstring a = dir.Path() + L"a.txt", b = dir.Path() + L"b.txt";
    ASSERT_TRUE(plt::WriteWholeFile(a, "a"));
    ASSERT_TRUE(plt::WriteWholeFile(b, "b"));
    CHeldFiles held;
    // Hold returns 0 on success and otherwise the Windows error code, as the next test shows.
    ASSERT_EQ(held.Hold(a), 0u);
    ASSERT_EQ(held.Hold(b), 0u);
    EXPECT_EQ(held.Count(), 2u);

    // TryOpen returns 0 when the open succeeds and otherwise the error it failed with.
    EXPECT_EQ(TryOpen(a, GENERIC_READ), 0u);
    EXPECT_EQ(TryOpen(a, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Renaming and deleting are refused with the same sharing violation as writing.
    EXPECT_FALSE(::MoveFileW(a.c_str(), (a + L".moved").c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::DeleteFileW(a.c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // By identity: another spelling of the same file.
    EXPECT_TRUE(held.LetGo(dir.Path() + L"A.TXT"));
    // The upper-case spelling let go of a.txt, so the original spelling finds nothing held:
    // matching is by file identity, not path text.
    EXPECT_FALSE(held.LetGo(a));
    EXPECT_EQ(held.Count(), 1u);
    EXPECT_EQ(TryOpen(a, GENERIC_WRITE), 0u);
    EXPECT_EQ(TryOpen(b, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // Release lets go of every remaining file at once.
    held.Release();
    EXPECT_EQ(held.Count(), 0u);
    EXPECT_TRUE(::DeleteFileW(b.c_str()));
}

TEST(HeldFiles, AFileOpenForWritingElsewhereCannotBeHeld)
{
    plt::CTestFolder dir(L"held");
    const std::wstring a = dir.Path() + L"a.txt";
    ASSERT_TRUE(plt::WriteWholeFile(a, "a"));
    const HANDLE writer =
        ::CreateFileW(a.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    CHeldFiles held;
    // Neither failure adds an entry: the file open for writing fails with a sharing violation, and
    // the missing one with not-found.
    EXPECT_EQ(held.Hold(a), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(held.Hold(dir.Path() + L"missing.txt"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(held.Count(), 0u);
    ::CloseHandle(writer);
}

TEST(HeldFiles, GivingWayLetsGoOfTheLastQuarterAndHoldsNoMore)
{
    plt::CTestFolder dir(L"held");
    CHeldFiles held;
    // Eight files are held in the order 0 to 7, so the last quarter is files 6 and 7.
    for (int i = 0; i < 8; ++i)
    {
        const std::wstring path = dir.Path() + std::to_wstring(i) + L".txt";
        ASSERT_TRUE(plt::WriteWholeFile(path, "x"));
        ASSERT_EQ(held.Hold(path), 0u);
    }
    EXPECT_TRUE(CHeldFiles::IsOutOfResources(ERROR_TOO_MANY_OPEN_FILES));
    EXPECT_FALSE(CHeldFiles::IsOutOfResources(ERROR_SHARING_VIOLATION));
    // 8 / 4 = 2 files are let go, leaving 6; 7.txt becomes writable while 5.txt stays held.
    EXPECT_TRUE(held.GiveWay());
    EXPECT_EQ(held.Count(), 6u);
    EXPECT_EQ(TryOpen(dir.Path() + L"7.txt", GENERIC_WRITE), 0u);
    EXPECT_EQ(TryOpen(dir.Path() + L"5.txt", GENERIC_WRITE),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // GiveWay succeeds only the first time; every later call returns false.
    EXPECT_FALSE(held.GiveWay()) << "only once";
    // Written but not held any more: success, and nothing kept.
    EXPECT_EQ(held.Hold(dir.Path() + L"7.txt"), 0u);
    // Once given way, Hold reports success but keeps no handle, so the count stays 6.
    EXPECT_EQ(held.Count(), 6u);
}

} // namespace
