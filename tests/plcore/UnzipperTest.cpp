/*
 * Tests CUnzipper on ZIP archives written by sfxpack::CZipWriter after a few leading bytes, in a
 * temporary folder made per test. It covers walking entries, extracting under a target folder or
 * to an explicit path, chunked extraction, and lookup by name. It also covers the ZipException
 * code and detail thrown for damaged, hostile or closed archives and for system failures, and the
 * texts FormatZipError builds from those codes. Most tests build the archive first with
 * MakeArchive and then open it with a fresh CUnzipper.
 */
#include "plcore/win32/Unzipper.h"
#include "plcore/ByteOrder.h"
#include "plcore/win32/ZipErrorText.h"
#include "tools/sfxpack/ZipWriter.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <vector>

using namespace plcore;

namespace
{

// One archive member as written by MakeArchive. folder writes a folder entry and ignores data.
struct Entry
{
    std::string name;
    std::string data;
    bool folder = false;
    // utf8 asks the writer to flag the name as UTF-8. Without it the name is read in the ANSI code
    // page.
    bool utf8 = false;
    // DOS date in the high word, time in the low: 0x0021 is 1 January 1980, and the time is
    // midnight.
    uint32_t dosTime = 0x00210000;
};

class UnzipperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        // Process id and tick count keep folders of parallel or repeated runs apart.
        m_dir = JoinPath(temp, L"unzipper-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(::GetTickCount()));
        // CreateFolderPath returns 0 on success.
        ASSERT_EQ(CreateFolderPath(nullptr, m_dir), 0);
        m_archive = JoinPath(m_dir, L"setup.exe");
        // The target does not exist yet and lies two levels down, so extraction must create it.
        m_target = JoinPath(m_dir, L"out\\deeper");
    }
    void TearDown() override
    {
        // pFrom must end in two null characters. The added one plus the string's own terminator
        // give both.
        std::wstring from = m_dir + L'\0';
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        ::SHFileOperationW(&op);
    }

    // An archive after a few bytes of "image", as in a setup file.
    void MakeArchive(const std::vector<Entry>& entries)
    {
        std::FILE* f = _wfopen(m_archive.c_str(), L"wb+");
        ASSERT_NE(f, nullptr);
        // Leading bytes stand in for the program image, so the reader must find the archive behind
        // a prefix.
        std::fputs("MZ image bytes before the archive", f);
        sfxpack::CZipWriter zip(f);
        for (const Entry& e : entries)
        {
            sfxpack::ZipEntryOptions options{e.dosTime, e.utf8};
            // The writer reports failure with false. Asserting keeps a broken archive from being
            // tested.
            ASSERT_TRUE(e.folder ? zip.AddFolder(e.name, options)
                                 : zip.AddData(e.name, e.data, options));
        }
        ASSERT_TRUE(zip.Finish());
        std::fclose(f);
    }
    std::vector<uint8_t> ArchiveBytes()
    {
        std::ifstream in(std::filesystem::path(m_archive), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void WriteArchiveBytes(const std::vector<uint8_t>& bytes)
    {
        std::ofstream(std::filesystem::path(m_archive), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::string FileText(const std::wstring& path)
    {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool FileExists(const std::wstring& path)
    {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    void ExtractAll(CUnzipper& zip)
    {
        zip.SetTargetFolder(m_target);
        ZipEntryInfo info;
        for (bool more = zip.MoveToFirstEntry(); more; more = zip.MoveToNextEntry())
        {
            // An empty path extracts under the target folder. Files then need ExtractRest for
            // their data, and folders have none.
            zip.ExtractCurrentEntry(info, L"");
            if (!info.isFolder)
                zip.ExtractRest();
        }
    }

    std::wstring m_dir;
    std::wstring m_archive;
    std::wstring m_target;
};

// Returns the thrown ZipException, or (-1, -1) when none was thrown, so the expected code fails
// visibly.
ZipException Caught(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const ZipException& e)
    {
        return e;
    }
    return ZipException(-1, -1);
}

// The statement runs inside a lambda so that it may declare a variable, as the opening tests do.
#define EXPECT_ZIP_ERROR(statement, code, detail)                                                  \
    do                                                                                             \
    {                                                                                              \
        const ZipException e_ = Caught([&] { statement; });                                        \
        EXPECT_EQ(e_.m_code, code) << #statement;                                                  \
        EXPECT_EQ(e_.m_detail, detail) << #statement;                                              \
    } while (0)

TEST_F(UnzipperTest, EmptyArchiveHasNoEntriesAndSizeZero)
{
    MakeArchive({});
    CUnzipper zip(m_archive);
    EXPECT_FALSE(zip.MoveToFirstEntry());
    EXPECT_EQ(zip.GetTotalUncompressedSize(), 0u);
    EXPECT_FALSE(zip.FindEntry(L"SetupInfo.ini"));
}

TEST_F(UnzipperTest, ExtractsIntoSubfoldersWithAndWithoutFolderEntries)
{
    const std::string big(200000, 'x');
    MakeArchive({{"SetupInfo.ini", "[main]"},
                 {"nofolder/entry/deep.txt", "deep"},
                 {"withfolder/", "", true},
                 {"withfolder/big.bin", big},
                 {"withfolder/empty/", "", true}});
    CUnzipper zip(m_archive);
    // Folder entries add nothing: 6 + 4 + 200000.
    EXPECT_EQ(zip.GetTotalUncompressedSize(), 6u + 4u + big.size());
    ExtractAll(zip);
    EXPECT_EQ(FileText(m_target + L"\\SetupInfo.ini"), "[main]");
    EXPECT_EQ(FileText(m_target + L"\\nofolder\\entry\\deep.txt"), "deep");
    EXPECT_EQ(FileText(m_target + L"\\withfolder\\big.bin"), big);
    EXPECT_TRUE(DirectoryExists(m_target + L"\\withfolder\\empty"));

    // Chunks of at most 64 KiB, the last call returning 0.
    ASSERT_TRUE(zip.FindEntry(L"withfolder\\big.bin"));
    ZipEntryInfo info;
    // An explicit path overrides the target folder for this entry.
    zip.ExtractCurrentEntry(info, m_dir + L"\\copy.bin");
    EXPECT_EQ(info.name, L"withfolder\\big.bin");
    // Method 8 is deflate.
    EXPECT_EQ(info.compressionMethod, 8u);
    EXPECT_FALSE(info.isFolder);
    uint64_t total = 0;
    // Each call returns the bytes just written.
    for (uint64_t n; (n = zip.ExtractChunk()) != 0;)
    {
        EXPECT_LE(n, CUnzipper::kChunkSize);
        total += n;
    }
    EXPECT_EQ(total, big.size());
    EXPECT_EQ(FileText(m_dir + L"\\copy.bin"), big);
}

TEST_F(UnzipperTest, FindEntryIgnoresAsciiCaseAndRefusesLongNames)
{
    MakeArchive({{"a.txt", "a"}, {"Product/Product_SetupInfo.ini", "[main]"}});
    CUnzipper zip(m_archive);
    EXPECT_TRUE(zip.FindEntry(L"PRODUCT/product_setupinfo.INI"));
    EXPECT_TRUE(zip.FindEntry(L"product\\Product_SetupInfo.ini"));
    ZipEntryInfo info;
    zip.GetEntryInfo(info);
    // Entry info gives the stored spelling with backslashes, not the spelling asked for.
    EXPECT_EQ(info.name, L"Product\\Product_SetupInfo.ini");
    EXPECT_FALSE(zip.FindEntry(L"missing.ini"));
    EXPECT_FALSE(zip.FindEntry(std::wstring(255, L'a')));
    // 255 characters are looked up and simply not found. 256 are refused as a bad parameter.
    EXPECT_ZIP_ERROR(zip.FindEntry(std::wstring(256, L'a')), ZipErrorBadParameter, 0);
}

TEST_F(UnzipperTest, CrcMismatchThrowsAfterTheLastChunkAndLeavesTheFile)
{
    MakeArchive({{"data.txt", "payload data"}});
    std::vector<uint8_t> bytes = ArchiveBytes();
    // The CRC sits in the local header (offset 14) and the central record (offset 16).
    const size_t local = 33;
    const size_t central = bytes.size() - 22 - (46 + 8);
    ASSERT_EQ(ReadLe32(&bytes[local]), 0x04034b50u);
    ASSERT_EQ(ReadLe32(&bytes[central]), 0x02014b50u);
    bytes[local + 14] ^= 0xFF;
    // Both CRCs are changed alike, so the headers agree and only the data reveals the mismatch.
    bytes[central + 16] ^= 0xFF;
    WriteArchiveBytes(bytes);

    CUnzipper zip(m_archive);
    zip.SetTargetFolder(m_target);
    ASSERT_TRUE(zip.MoveToFirstEntry());
    ZipEntryInfo info;
    zip.ExtractCurrentEntry(info, L"");
    EXPECT_ZIP_ERROR(zip.ExtractRest(), ZipErrorCrc, 0);
    // The failure comes after writing, and the written file is left in place.
    EXPECT_EQ(FileText(m_target + L"\\data.txt"), "payload data");
}

// A stored entry whose packed size was lowered in both headers: the unzip layer hands out the
// 1,000 bytes it has and would close the entry without a CRC check. The whole-entry rule makes it
// the same failure as a CRC mismatch, for the extraction and for a lookup by name alike.
TEST_F(UnzipperTest, EntryShorterThanItsRecordedSizeIsACrcError)
{
    const std::string full(4096, 'd');
    {
        std::FILE* f = _wfopen(m_archive.c_str(), L"wb+");
        ASSERT_NE(f, nullptr);
        std::fputs("MZ image", f);
        sfxpack::CZipWriter zip(f);
        // The CRC and size describe all 4096 bytes, but only the first 1000 are stored.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(full.data()), static_cast<uInt>(full.size())));
        ASSERT_TRUE(zip.AddFile("short.bin", {}, sfxpack::kMethodStored, crc, full.size(),
                                std::span(reinterpret_cast<const uint8_t*>(full.data()), 1000)));
        ASSERT_TRUE(zip.Finish());
        std::fclose(f);
    }
    CUnzipper zip(m_archive);
    zip.SetTargetFolder(m_target);
    ASSERT_TRUE(zip.MoveToFirstEntry());
    ZipEntryInfo info;
    zip.ExtractCurrentEntry(info, L"");
    EXPECT_EQ(info.uncompressedSize, 4096u);
    EXPECT_ZIP_ERROR(zip.ExtractRest(), ZipErrorCrc, 0);
    // The 1000 bytes that were there are still written before the error.
    EXPECT_EQ(FileText(m_target + L"\\short.bin"), full.substr(0, 1000));

    // Extracting after a lookup by name to a separate file fails the same way.
    ASSERT_TRUE(zip.FindEntry(L"short.bin"));
    zip.ExtractCurrentEntry(info, m_dir + L"\\copy.bin");
    EXPECT_ZIP_ERROR(zip.ExtractRest(), ZipErrorCrc, 0);
}

// Two entries that claim 2^63 bytes each would sum to 0 and pass any space check.
TEST_F(UnzipperTest, RecordedSizesAreSummedWithoutWrapping)
{
    {
        std::FILE* f = _wfopen(m_archive.c_str(), L"wb+");
        ASSERT_NE(f, nullptr);
        sfxpack::CZipWriter zip(f);
        const uint8_t byte = 'x';
        for (const char* name : {"a.bin", "b.bin", "c.bin"})
            ASSERT_TRUE(zip.AddFile(name, {}, sfxpack::kMethodStored, 0, uint64_t(1) << 63,
                                    std::span(&byte, 1)));
        ASSERT_TRUE(zip.Finish());
        std::fclose(f);
    }
    CUnzipper zip(m_archive);
    // The total saturates at UINT64_MAX.
    EXPECT_EQ(zip.GetTotalUncompressedSize(), UINT64_MAX);
}

TEST_F(UnzipperTest, OpeningFailuresCarryTheSystemError)
{
    std::ofstream(std::filesystem::path(m_archive), std::ios::binary) << "MZ not an archive at all";
    // A file with no archive gives a system error with detail 0.
    EXPECT_ZIP_ERROR(CUnzipper zip(m_archive), ZipErrorSystem, 0);
    // A missing file carries the system error 2, file not found.
    EXPECT_ZIP_ERROR(CUnzipper zip(m_dir + L"\\missing.exe"), ZipErrorSystem, 2);
}

TEST_F(UnzipperTest, TargetThatCannotBeWrittenGivesAccessDenied)
{
    MakeArchive({{"data.txt", "new"}});
    CUnzipper zip(m_archive);
    ASSERT_TRUE(zip.MoveToFirstEntry());
    ZipEntryInfo info;
    // A folder where the file should go.
    const std::wstring folder = m_dir + L"\\folder.txt";
    ASSERT_EQ(CreateFolderPath(nullptr, folder), 0);
    // A folder in the file's place gives system error 5, access denied.
    EXPECT_ZIP_ERROR(zip.ExtractCurrentEntry(info, folder), ZipErrorSystem, 5);

    const std::wstring target = m_dir + L"\\readonly.txt";
    std::ofstream(std::filesystem::path(target)) << "old";
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    // Wine keeps the attribute as Unix permissions, which the superuser may ignore.
    CHandle probe(
        ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // If a write handle can be opened, the read-only case cannot be tested here.
    if (probe.IsValid())
        GTEST_SKIP() << "this file system lets us write a read-only file (Wine run as root)";
    EXPECT_ZIP_ERROR(zip.ExtractCurrentEntry(info, target), ZipErrorSystem, 5);
    // The refused extraction leaves the old content untouched.
    EXPECT_EQ(FileText(target), "old");
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(UnzipperTest, FileTimesAreTheEntrysDosTimeReadAsLocalTime)
{
    // 15 June 2020, 10:20:30. DOS times store seconds halved, so 15 means 30.
    const uint32_t dos = (((2020u - 1980) << 9 | 6 << 5 | 15) << 16) | (10u << 11 | 20 << 5 | 15);
    MakeArchive({{"dated.txt", "x", false, false, dos}});
    CUnzipper zip(m_archive);
    ExtractAll(zip);
    FILETIME local, expected;
    ASSERT_TRUE(
        ::DosDateTimeToFileTime(static_cast<WORD>(dos >> 16), static_cast<WORD>(dos), &local));
    // The entry's time is taken as local time and converted to UTC, and it sets both the write and
    // creation times.
    ASSERT_TRUE(::LocalFileTimeToFileTime(&local, &expected));
    CHandle file(::CreateFileW((m_target + L"\\dated.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr));
    FILETIME creation, access, write;
    ASSERT_TRUE(::GetFileTime(file.Get(), &creation, &access, &write));
    EXPECT_EQ(::CompareFileTime(&write, &expected), 0);
    EXPECT_EQ(::CompareFileTime(&creation, &expected), 0);
}

TEST_F(UnzipperTest, Utf8FlaggedNamesAreUtf8AndOthersTheAnsiCodePage)
{
    // The first name is flagged UTF-8. The second holds byte 0xE9, é in code page 1252.
    MakeArchive({{"\xC3\xA4rger/\xE2\x82\xAC.txt", "euro", false, true},
                 {"caf\xE9.txt", "cp1252", false, false}});
    CUnzipper zip(m_archive);
    ASSERT_TRUE(zip.MoveToFirstEntry());
    ZipEntryInfo info;
    zip.GetEntryInfo(info);
    EXPECT_EQ(info.name, L"\u00e4rger\\\u20ac.txt");
    EXPECT_TRUE(zip.FindEntry(L"\u00c4RGER/\u20ac.txt") == false); // non-ASCII case is significant
    // The ASCII part of a non-ASCII name still matches ignoring case.
    EXPECT_TRUE(zip.FindEntry(L"\u00e4rger/\u20ac.TXT"));
    // The unflagged name is checked only where the ANSI code page is 1252.
    if (::GetACP() == 1252)
    {
        ASSERT_TRUE(zip.MoveToNextEntry());
        zip.GetEntryInfo(info);
        EXPECT_EQ(info.name, L"caf\u00e9.txt");
    }
    ExtractAll(zip);
    EXPECT_EQ(FileText(m_target + L"\\\u00e4rger\\\u20ac.txt"), "euro");
}

TEST_F(UnzipperTest, HostileNamesAreRefusedAsDamagedBeforeAnythingIsWritten)
{
    // Parent references, absolute and drive paths, a stream name, a trailing dot, a blank before a
    // separator, and device names with or without an extension.
    const char* names[] = {
        "../escape.txt",    "sub/../../escape.txt",
        "/absolute.txt",    "\\absolute.txt",
        "C:/Windows/x.dll", "file.txt:stream",
        "trailing.",        "blank /x.txt",
        "sub/CON",          "nul.txt",
        "COM1.log",
    };
    for (const char* name : names)
    {
        MakeArchive({{"fine.txt", "fine"}, {name, "evil"}});
        CUnzipper zip(m_archive);
        // The size sum checks every name, so one hostile entry refuses the whole archive.
        EXPECT_ZIP_ERROR(zip.GetTotalUncompressedSize(), ZipErrorBadArchive, 0);
        ASSERT_TRUE(zip.MoveToFirstEntry());
        ASSERT_TRUE(zip.MoveToNextEntry());
        ZipEntryInfo info;
        zip.SetTargetFolder(m_target);
        // The first entry passes, and the refusal comes at the second before any file is created.
        EXPECT_ZIP_ERROR(zip.ExtractCurrentEntry(info, L""), ZipErrorBadArchive, 0);
        EXPECT_FALSE(FileExists(m_dir + L"\\out\\escape.txt")) << name;
        EXPECT_FALSE(FileExists(m_dir + L"\\escape.txt")) << name;
    }
    // The name buffer holds 259 bytes: a longer name would be cut.
    MakeArchive({{std::string(259, 'n'), "ok"}});
    {
        CUnzipper zip(m_archive);
        // 259 bytes fit and pass.
        EXPECT_NO_THROW(zip.GetTotalUncompressedSize());
    }
    MakeArchive({{std::string(260, 'n'), "cut"}});
    CUnzipper zip(m_archive);
    // 260 bytes would be cut, so the name is refused.
    EXPECT_ZIP_ERROR(zip.GetTotalUncompressedSize(), ZipErrorBadArchive, 0);
}

TEST_F(UnzipperTest, ClosedArchiveRefusesEntryOperations)
{
    MakeArchive({{"a.txt", "a"}});
    CUnzipper zip(m_archive);
    zip.SetTargetFolder(m_target);
    zip.CloseArchive(true);
    ZipEntryInfo info;
    // Once closed, entry operations throw bad archive.
    EXPECT_ZIP_ERROR(zip.MoveToFirstEntry(), ZipErrorBadArchive, 0);
    EXPECT_ZIP_ERROR(zip.MoveToNextEntry(), ZipErrorBadArchive, 0);
    EXPECT_ZIP_ERROR(zip.GetEntryInfo(info), ZipErrorBadArchive, 0);
    EXPECT_ZIP_ERROR(zip.ExtractCurrentEntry(info, L""), ZipErrorBadArchive, 0);
    EXPECT_ZIP_ERROR(zip.ExtractChunk(), ZipErrorBadArchive, 0);
    EXPECT_ZIP_ERROR(zip.GetTotalUncompressedSize(), ZipErrorBadArchive, 0);
    // FindEntry throws bad parameter rather than bad archive.
    EXPECT_ZIP_ERROR(zip.FindEntry(L"a.txt"), ZipErrorBadParameter, 0);
    // Closing twice and setting the target again do not throw.
    EXPECT_NO_THROW(zip.CloseArchive(true));
    EXPECT_NO_THROW(zip.SetTargetFolder(m_target));
}

TEST(FormatZipError, ComposesTheTextOfEachCode)
{
    // The loader returns "S" plus the string id, so the test sees which message was chosen.
    const auto load = [](unsigned id) { return L"S" + std::to_wstring(id); };
    struct Case
    {
        ZipException e;
        std::wstring path;
        std::wstring text;
    } cases[] = {
        {{ZipErrorCrc, 0}, L"C:\\x\\a.txt", L"S155\n\n(CRC error)\n\nC:\\x\\a.txt"},
        {{ZipErrorBadParameter, 0}, L"", L"S156\n\n(bad parameter)"},
        {{ZipErrorBadArchive, 0}, L"p", L"S155\n\np"},
        {{ZipErrorInternal, 0}, L"", L"S156"},
        {{ZipErrorSystem, 0}, L"", L"S137\n\n" + FormatSystemError(0)},
        {{ZipErrorSystem, 5}, L"f", L"S137\n\n" + FormatSystemError(5) + L"\n\nf"},
        {{ZipErrorOther, -3}, L"", L"S137\n\nError code: 0, -3"},
        {{ZipErrorEndOfList, 0}, L"", L"S137\n\nError code: 1, 0"},
        {{42, 7}, L"", L"S137\n\nError code: 42, 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatZipError(c.e, c.path, load), c.text) << c.e.m_code;
    const std::wstring runtime = FormatZipError({ZipErrorRuntime, EDOM}, L"", load);
    // The C runtime's text for the errno value is checked only by its prefix and by being
    // non-empty.
    EXPECT_EQ(runtime.rfind(L"S135\n\n", 0), 0u);
    EXPECT_GT(runtime.size(), 6u);
    // System error texts end with the number in parentheses.
    EXPECT_NE(FormatSystemError(5).find(L" (5)"), std::wstring::npos);
    EXPECT_EQ(FormatSystemError(5).back(), L')');
}

} // namespace
