// Loading a setup-information file from disk: the encodings as saved by editors, the file's
// sharing, and failures that leave the reader empty.
#include "plcore/win32/IniFileLoad.h"
#include "plcore/IniFile.h"
#include "plcore/win32/FileSystem.h"
#include "tests/support/win/TestFolder.h"

#include <gtest/gtest.h>

using namespace plcore;

namespace
{

// The product's own file: UTF-16 little-endian with CR LF line ends.
std::string Utf16File(const std::u16string& text)
{
    // FF FE is the byte-order mark for little-endian UTF-16.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text)
    {
        // Low byte first, then high byte; every character in these tests is one UTF-16 unit.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

TEST(IniFileLoad, ReadsAUtf16File)
{
    plt::CTestFolder folder(L"ini");
    const std::wstring path = folder.Path() + L"SetupInfo.ini";
    ASSERT_TRUE(plt::WriteWholeFile(
        path, Utf16File(u"[main]\r\nCulture=de-DE\r\nProductName=\"Gr\u00f6\u00dfe \u4E2D\"\r\n"
                        u"[LANG_de-DE]\r\nSetupFileName=setup.exe\r\n")));

    const CIniFile ini(path);
    // Section names come back sorted without regard to case, so "LANG_de-DE" comes before "main".
    EXPECT_EQ(ini.GetSectionNames(), (std::vector<std::wstring>{L"LANG_de-DE", L"main"}));
    EXPECT_EQ(ini.GetString(L"main", L"culture", L""), L"de-DE");
    EXPECT_EQ(ini.GetString(L"main", L"ProductName", L""), L"Gr\u00f6\u00dfe \u4E2D");
    // The section and key lookups ignore case, so "lang_de-de" finds "LANG_de-DE".
    EXPECT_EQ(ini.GetString(L"lang_de-de", L"SetupFileName", L""), L"setup.exe");
}

TEST(IniFileLoad, ReadsAnsiTextInTheSystemCodePage)
{
    plt::CTestFolder folder(L"ini");
    const std::wstring path = folder.Path() + L"ansi.ini";
    ASSERT_TRUE(plt::WriteWholeFile(path, "[main]\nName=\xC4nderung\n"));
    wchar_t converted[16] = {};
    // The expected text is converted with the system's ANSI code page, so the test holds whatever
    // that code page is.
    ASSERT_GT(::MultiByteToWideChar(CP_ACP, 0, "\xC4nderung", -1, converted, 16), 0);

    CIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.GetString(L"main", L"Name", L""), converted);
}

TEST(IniFileLoad, FailureLeavesTheReaderEmpty)
{
    plt::CTestFolder folder(L"ini");
    const std::wstring good = folder.Path() + L"good.ini";
    const std::wstring locked = folder.Path() + L"locked.ini";
    ASSERT_TRUE(plt::WriteWholeFile(good, "[main]\nk=1\n"));
    ASSERT_TRUE(plt::WriteWholeFile(locked, "[main]\nk=2\n"));
    // Someone writing to the file: reading it while denying writes is refused.
    plcore::CHandle writer(::CreateFileW(locked.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(writer.Get(), INVALID_HANDLE_VALUE);

    // Three failures: a file that does not exist, a folder, and a file another handle has open for
    // writing.
    for (const std::wstring& path : {folder.Path() + L"missing.ini", folder.Path(), locked})
    {
        CIniFile ini;
        // A good file is loaded first, so the failing Load must clear what it held, not just add
        // nothing.
        ASSERT_TRUE(ini.Load(good));
        EXPECT_FALSE(ini.Load(path));
        EXPECT_TRUE(ini.GetSectionNames().empty());
        EXPECT_EQ(ini.GetString(L"main", L"k", L"-"), L"-");
        // Constructing from the path fails the same way and also leaves the reader empty.
        EXPECT_TRUE(CIniFile(path).GetSectionNames().empty());
    }
}

TEST(IniFileLoad, ReadTextFileStartsAtTheBeginning)
{
    plt::CTestFolder folder(L"ini");
    const std::wstring path = folder.Path() + L"a.ini";
    // UTF-8 with its mark; the euro sign takes the three bytes E2 82 AC.
    ASSERT_TRUE(plt::WriteWholeFile(path, "\xEF\xBB\xBF[s]\r\nk=\xE2\x82\xAC\r\n"));
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead | CFile::shareDenyWrite));
    char skipped[4];
    // Four bytes are read, moving the position past the mark and "[", so the expected text shows
    // that ReadTextFile reads from the file's beginning, not from where the position was left.
    ASSERT_EQ(file.Read(skipped, 4), 4u);

    std::wstring text;
    ReadTextFile(file, text);
    EXPECT_EQ(text, L"[s]\r\nk=\u20AC\r\n");
}

} // namespace
