// The run's own temporary folder: its name, and a creation that never takes an existing folder.
#include "stub/payload/TempFolder.h"
#include "tests/support/win/TestFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using namespace stub;

// True only for 13 characters: "pln" followed by ten lowercase ASCII letters or digits.
// "plntaken00000" passes; an uppercase letter, any other symbol or a 12-character name fails.
bool IsTempFolderName(const std::wstring& name)
{
    if (name.size() != 13 || name.compare(0, 3, L"pln") != 0)
        return false;
    for (size_t i = 3; i < name.size(); ++i)
    {
        const wchar_t c = name[i];
        if (!((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')))
            return false;
    }
    return true;
}

TEST(TempFolder, NamesArePlnAndTenRandomLettersOrDigits)
{
    std::set<std::wstring> names;
    std::set<wchar_t> seen;
    // The ten characters after the prefix from every draw, used to check that the alphabet is
    // fully covered.
    for (int i = 0; i < 200; ++i)
    {
        const std::wstring name = MakeTempFolderName();
        ASSERT_TRUE(IsTempFolderName(name)) << name;
        names.insert(name);
        seen.insert(name.begin() + 3, name.end());
    }
    // 200 draws of ten characters each give 2,000 characters, so all 200 names must differ and all
    // 36 of a–z and 0–9 must appear.
    EXPECT_EQ(names.size(), 200u);
    EXPECT_EQ(seen.size(), 36u); // every letter and digit turns up in 2,000 draws
}

TEST(TempFolder, AnExistingNameIsDrawnAgainAndTheFolderIsNew)
{
    plt::CTestFolder dir(L"fresh");
    // The name goes in and out: CreateFreshFolder replaces it with a new draw when a folder of
    // that name already exists.
    std::wstring name = L"plntaken00000";
    ASSERT_TRUE(::CreateDirectoryW((dir.Path() + name).c_str(), nullptr));
    // A file inside the taken folder shows that the existing folder is left as it was and not
    // reused.
    ASSERT_TRUE(plt::WriteWholeFile(dir.Path() + name + L"\\theirs.txt", "another run's"));

    // Zero means success; the test below shows a nonzero result when the folder cannot be made.
    ASSERT_EQ(CreateFreshFolder(dir.Path(), name), 0);
    EXPECT_NE(name, L"plntaken00000");
    EXPECT_TRUE(IsTempFolderName(name));
    EXPECT_TRUE(plt::PathExists(dir.Path() + name));
    EXPECT_TRUE(plt::PathExists(dir.Path() + L"plntaken00000\\theirs.txt"));
}

TEST(TempFolder, AMissingParentIsMadeFirst)
{
    plt::CTestFolder dir(L"fresh");
    std::wstring name = MakeTempFolderName();
    // Both "a" and "b" are missing, so two levels of parent are made before the new folder.
    ASSERT_EQ(CreateFreshFolder(dir.Path() + L"a\\b\\", name), 0);
    EXPECT_TRUE(plt::PathExists(dir.Path() + L"a\\b\\" + name));
}

TEST(TempFolder, AParentThatCannotBeMadeGivesTheSystemsError)
{
    plt::CTestFolder dir(L"fresh");
    ASSERT_TRUE(plt::WriteWholeFile(dir.Path() + L"file", "x"));
    std::wstring name = MakeTempFolderName();
    // "file" is a file, so "file\" cannot become a folder and the result is nonzero.
    EXPECT_NE(CreateFreshFolder(dir.Path() + L"file\\", name), 0);
}

TEST(TempFolder, TheUsersTemporaryFolderEndsWithABackslash)
{
    const std::wstring temp = UserTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'\\');
    EXPECT_TRUE(plt::PathExists(temp));
    EXPECT_EQ(temp.find(L'~'), std::wstring::npos); // the long form
}

} // namespace
