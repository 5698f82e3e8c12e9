/*
 * Runs Pack, Verify and List from end to end. Each test builds a fixture stub and a payload folder
 * under a temp directory of its own, packs them into setup.exe, and inspects the result with the
 * PE parser, minizip and, where available, Windows APIs or POSIX tools. The packed file is the
 * stub's image followed by a zip archive whose offsets count from the file's start. The checks
 * cover the resources Pack fills in (_PLN_VERIFY with the final size, _PLN_SETUPINFO, forwarded
 * PLN values, icon and version block), entry order and method, identical output for identical
 * input, what Verify reports, and payloads or options that are refused.
 */
#include "tools/sfxpack/SetupPacker.h"

#include "plcore/ByteOrder.h"
#include "plcore/PeImage.h"
#include "plcore/VersionBlock.h"
#include "tests/fixtures/IconBuilder.h"
#include "tests/fixtures/PeBuilder.h"
#include "tools/sfxpack/FileIo.h"
#include "tools/sfxpack/ZipWriter.h"

#include "plcore/MinizipApi.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <imagehlp.h>
#else
#include <sys/wait.h>
#endif

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

namespace fs = std::filesystem;
using namespace sfxpack;
using pltest::Bytes;

namespace
{

// Reads the whole file; a missing file yields empty bytes.
Bytes ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Creates any missing parent folders first, so payload names may contain subfolders.
void WriteAll(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Reads one archive entry with minizip. On Windows the wide-char file functions let paths with
// non-ASCII characters open. Name matching is case-sensitive, since the third argument of
// unzLocateFile is 1, so a name that differs only in case counts as a failure.
std::string ReadEntry(const fs::path& zipPath, const std::string& name)
{
#ifdef _WIN32
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    unzFile z = unzOpen2_64(zipPath.c_str(), &functions);
#else
    unzFile z = unzOpen64(zipPath.c_str());
#endif
    EXPECT_NE(z, nullptr);
    std::string data;
    if (unzLocateFile(z, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK)
    {
        char buf[4096];
        int n;
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0)
            data.append(buf, n);
        EXPECT_EQ(unzCloseCurrentFile(z), UNZ_OK) << name;
    }
    else
    {
        ADD_FAILURE() << "no entry " << name;
    }
    unzClose(z);
    return data;
}

class SetupPackerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // A random folder name keeps runs apart; SetUp and TearDown are also called by hand
        // between cases below, to get a clean folder each time.
        m_dir =
            fs::temp_directory_path() / ("sfxpack-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "payload");
        WriteStub(pltest::BuildPeImage(pltest::StubResources()));
        // The options are reset so that changes made by an earlier case do not carry over.
        m_options = {};
        m_options.stub = m_dir / "stub.exe";
        m_options.payload = m_dir / "payload";
        m_options.output = m_dir / "setup.exe";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void WriteStub(const Bytes& image)
    {
        std::ofstream(m_dir / "stub.exe", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), image.size());
    }
    // `name` is UTF-8, as the archive stores it.
    void Payload(const std::string& name, const std::string& text)
    {
        // Converting through std::u8string makes fs::path read the bytes as UTF-8 on both systems.
        WriteAll(m_dir / "payload" / fs::path(std::u8string(name.begin(), name.end())), text);
    }
    // Options with the product's icon (returned) and version information, a stub with
    // relocations behind its resources, and a payload.
    Bytes Brand()
    {
        // This stub has 100 bytes of relocations behind its resources, so the larger resources
        // must move them.
        WriteStub(pltest::BuildPeImage(pltest::StubResources(), Bytes(100, 0x5A)));
        Payload("SetupInfo.ini", "[main]");
        const Bytes ico = pltest::BuildIconFile({{16, 0x00C000}, {32, 0xFF00FF}, {0, 0, true}});
        std::ofstream(m_dir / "product.ico", std::ios::binary)
            .write(reinterpret_cast<const char*>(ico.data()), ico.size());
        m_options.branding.icon = m_dir / "product.ico";
        // The UTF-8 text in strings[0] turns up as the CompanyName of the version block.
        m_options.branding.strings[0] = "Firma M\xC3\xBCller GmbH";
        m_options.branding.fileVersion = VersionNumber::Parse("2.3.4.5");
        m_options.values = {{"PLNID", "id=1"}};
        return ico;
    }
    // Returns Pack's error message, or "packed" when it succeeds. A refused pack must not leave an
    // output file behind.
    std::string PackError()
    {
        try
        {
            Pack(m_options);
        }
        catch (const CPackError& e)
        {
            EXPECT_FALSE(fs::exists(m_options.output));
            return e.what();
        }
        return "packed";
    }
    // The bytes of resource `name` in the packed file.
    Bytes Resource(const std::u16string& name, uint16_t type = 10, uint16_t id = 0)
    {
        const Bytes file = ReadAll(m_options.output);
        plcore::CPeImage pe;
        EXPECT_EQ(pe.Parse(file), plcore::PeError::None);
        const auto r = pe.FindResourceData({type, {}}, {id, name});
        if (!r)
            return {};
        return Bytes(file.begin() + r->fileOffset, file.begin() + r->fileOffset + r->size);
    }

    fs::path m_dir;
    PackOptions m_options;
};

TEST_F(SetupPackerTest, PacksTheSetupInfoFirstAndRecordsTheFileSize)
{
    Payload("product/setup.exe", "MZ program");
    Payload("product/Product_SetupInfo.ini", "[main]\r\n");
    Payload("a.txt", std::string(200000, 'a'));
    Payload("\xC3\xA4rger/\xE2\x82\xAC.txt", "euro");
    fs::create_directories(m_dir / "payload" / "empty");
    m_options.setupInfo = "product/Product_SetupInfo.ini";

    const uint64_t size = Pack(m_options);
    EXPECT_EQ(size, fs::file_size(m_options.output));
    // _PLN_VERIFY holds the final file size as a little-endian 64-bit number, the value Pack
    // returned.
    EXPECT_EQ(plcore::ReadLe64(Resource(u"_PLN_VERIFY").data()), size);
    const Bytes setupInfo = Resource(u"_PLN_SETUPINFO");
    // The setup info path is stored with backslashes and ends in a zero byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(setupInfo.data()), "product\\Product_SetupInfo.ini");
    EXPECT_EQ(Verify(m_options.output), "");

    const auto entries = List(m_options.output);
    // Four files plus the folders empty/, product/ and ärger/ make seven entries.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].name, "product/Product_SetupInfo.ini");
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    // The setup info comes first, and the rest follow in byte order of their names, each folder as
    // an entry ending in "/".
    EXPECT_EQ(names, (std::vector<std::string>{"product/Product_SetupInfo.ini", "a.txt", "empty/",
                                               "product/", "product/setup.exe", "\xC3\xA4rger/",
                                               "\xC3\xA4rger/\xE2\x82\xAC.txt"}));
    for (const auto& e : entries)
        EXPECT_EQ((e.flags & 0x800) != 0, static_cast<unsigned char>(e.name[0]) >= 0x80) << e.name;
    // 200,000 repeated bytes deflate to less than 1000, which shows the entry was deflated.
    EXPECT_LT(entries[1].compressedSize, 1000u);
    EXPECT_EQ(ReadEntry(m_options.output, "a.txt"), std::string(200000, 'a'));
    EXPECT_EQ(ReadEntry(m_options.output, "\xC3\xA4rger/\xE2\x82\xAC.txt"), "euro");

    // The archive's offsets count from the start of the whole file: its first local header
    // begins right after the image.
    const Bytes file = ReadAll(m_options.output);
    plcore::CPeImage pe;
    ASSERT_EQ(pe.Parse(file), plcore::PeError::None);
    // The local file header signature sits right at the end of the image, so the archive begins
    // there.
    EXPECT_EQ(plcore::ReadLe32(&file[pe.ImageEnd()]), 0x04034b50u);
    // An end record with no comment is 22 bytes, so its signature is 22 bytes from the end.
    EXPECT_EQ(plcore::ReadLe32(&file[file.size() - 22]), 0x06054b50u); // no comment
}

TEST_F(SetupPackerTest, StoresWhatDeflateDoesNotShrink)
{
    std::mt19937 random(7);
    auto noise = [&random](size_t size)
    {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    };
    auto notes = [](size_t size)
    {
        std::string text;
        for (int i = 0; text.size() < size; ++i)
            text += "line " + std::to_string(i) + " of the release notes\n";
        return text;
    };
    // Files of one chunk are settled before they are written; larger ones are written in pieces
    // and, when deflate did not shrink them, written again stored.
    struct Case
    {
        const char* name;
        std::string content;
        // These are the zip method numbers: 0 is stored, 8 is deflated.
        uint32_t method; // 0 stored, 8 deflated
    } cases[] = {
        {"empty.bin", "", 0},
        {"notes.txt", notes(60000), 8},
        {"random.bin", noise(1 << 20), 0},
        {"release-notes.txt", notes(5 << 19), 8},
        // Last, so that the longer deflated data it replaces reached beyond the archive's end.
        {"zz-media.bin", noise(5 << 19), 0},
    };
    for (const Case& c : cases)
        Payload(c.name, c.content);

    // The checks below go through Verify, List, minizip and, off Windows, Info-ZIP, so the entries
    // must agree for all these readers.
    const uint64_t size = Pack(m_options);
    EXPECT_EQ(fs::file_size(m_options.output), size);
    EXPECT_EQ(Verify(m_options.output), "");
    const auto entries = List(m_options.output);
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(entries[i].name, c.name);
        EXPECT_EQ(entries[i].method, c.method) << c.name;
        EXPECT_EQ(entries[i].uncompressedSize, c.content.size()) << c.name;
        // A stored entry has equal compressed and uncompressed sizes; a deflated one must shrink
        // the notes to under a quarter.
        if (c.method == 0)
            EXPECT_EQ(entries[i].compressedSize, c.content.size()) << c.name;
        else
            EXPECT_LT(entries[i].compressedSize, c.content.size() / 4) << c.name;
        EXPECT_TRUE(ReadEntry(m_options.output, c.name) == c.content) << c.name;
    }
#ifndef _WIN32
    // Info-ZIP's reader agrees on every entry's data and CRC.
    EXPECT_EQ(std::system(("unzip -tqq " + m_options.output.string() + " >/dev/null 2>&1").c_str()),
              0);
#endif

    // The same payload packs into the same bytes.
    const Bytes first = ReadAll(m_options.output);
    // Packing again over the existing output must reproduce it byte for byte.
    Pack(m_options);
    EXPECT_EQ(ReadAll(m_options.output), first);
}

TEST_F(SetupPackerTest, EmptyPayloadMakesAnEmptyArchive)
{
    // With no payload at all, the archive is still well formed and holds no entries.
    Pack(m_options);
    EXPECT_TRUE(List(m_options.output).empty());
    EXPECT_EQ(Verify(m_options.output), "");
}

#ifdef _WIN32
// Packs with growing setup info lengths until both an odd and an even file size have been seen, up
// to 39 tries. Each time the checksum stored in the header must equal the one the system computes.
TEST_F(SetupPackerTest, ImageChecksumCoversTheWholeFile)
{
    // The system's own checksum routine is the judge, for files of odd and even length.
    bool seen[2] = {false, false};
    for (int length = 1; length < 40 && !(seen[0] && seen[1]); ++length)
    {
        Payload("SetupInfo.ini", std::string(static_cast<size_t>(length), 'i'));
        const uint64_t size = Pack(m_options);
        seen[size % 2] = true;
        DWORD stored = 0;
        DWORD computed = 0;
        ASSERT_EQ(::MapFileAndCheckSumW(m_options.output.c_str(), &stored, &computed), 0u);
        EXPECT_EQ(stored, computed) << size;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}
#endif

// The default setup info is found whatever its case and goes first. The _PLN_SETUPINFO resource
// then stays as 256 zero bytes.
TEST_F(SetupPackerTest, DefaultSetupInfoGoesFirstWhenPresent)
{
    Payload("a.txt", "a");
    Payload("setupinfo.INI", "[main]");
    Pack(m_options);
    EXPECT_EQ(List(m_options.output)[0].name, "setupinfo.INI");
    EXPECT_EQ(Resource(u"_PLN_SETUPINFO"), Bytes(256, 0));
}

TEST_F(SetupPackerTest, SetsCultureAndForwardedValues)
{
    Payload("SetupInfo.ini", "[main]");
    // The culture is longer than the stub's own string; it is stored anyway, read back from the
    // version block below.
    m_options.culture = "zh-CHS-with-more-room-than-the-stub-has";
    m_options.values = {{"PLNID", "abc=1"}, {"PLN_UPGRADEDELAY", "7"}};
    Pack(m_options);
    Bytes id = Resource(u"PLNID");
    // The value is followed by a zero byte in the resource.
    EXPECT_EQ(std::string(id.begin(), id.begin() + 6), std::string("abc=1\0", 6));
    Bytes delay = Resource(u"PLN_UPGRADEDELAY");
    // PLN_UPGRADEDELAY is a 16-byte resource; "7" is padded with zeros to its full size.
    EXPECT_EQ(delay, Bytes({'7', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Resource type 16, id 1, is the version block.
    const Bytes version = Resource(u"", 16, 1);
    plcore::CVersionBlock block;
    ASSERT_TRUE(block.Parse(version));
    EXPECT_EQ(block.FindString(block.Translation(), u"PL_Culture")->text,
              u"zh-CHS-with-more-room-than-the-stub-has");
    EXPECT_EQ(block.FindString(block.Translation(), u"PL_StubVersion")->text, u"1.0.0.0");
}

// The product's icon and version information change the size of the resources; the file stays
// whole, and the same inputs give the same bytes.
TEST_F(SetupPackerTest, CarriesTheProductsIconAndVersionInformation)
{
    const Bytes ico = Brand();
    const uint64_t size = Pack(m_options);
    EXPECT_EQ(Verify(m_options.output), "");
    EXPECT_EQ(plcore::ReadLe64(Resource(u"_PLN_VERIFY").data()), size);
    EXPECT_EQ(Resource(u"PLNID")[0], 'i');
    CIconFile icon;
    ASSERT_EQ(icon.Parse(ico), "");
    const uint16_t ids[] = {1, 2, 3};
    // The icon images get ids 1 to 3, so the group must equal GroupResource built with those ids.
    EXPECT_EQ(Resource(u"", 14, kApplicationIconId), icon.GroupResource(ids));
    // Icon id 3 carries the third image, the PNG, unchanged.
    EXPECT_EQ(Resource(u"", 3, 3), icon.Images()[2].data);
    plcore::CVersionBlock block;
    const Bytes version = Resource(u"", 16, 1);
    ASSERT_TRUE(block.Parse(version));
    EXPECT_EQ(block.FindString(block.Translation(), u"CompanyName")->text,
              u"Firma M\u00fcller GmbH");
    EXPECT_EQ(block.FindString(block.Translation(), u"FileVersion")->text, u"2.3.4.5");
    // With no culture given, the version block says en-US.
    EXPECT_EQ(block.FindString(block.Translation(), u"PL_Culture")->text, u"en-US");
    // Only SetupInfo.ini is in the payload, so the archive holds one entry.
    EXPECT_EQ(List(m_options.output).size(), 1u);

    const Bytes first = ReadAll(m_options.output);
    Pack(m_options);
    EXPECT_TRUE(ReadAll(m_options.output) == first);
}

#ifdef _WIN32
// The system's own lookups find what was built: resources by name and by id, version strings.
TEST_F(SetupPackerTest, TheSystemFindsTheBuiltResources)
{
    Brand();
    Pack(m_options);
    const wchar_t* path = m_options.output.c_str();
    HMODULE module = ::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    for (const wchar_t* name : {L"_PLN_VERIFY", L"_PLN_SETUPINFO", L"PLNID", L"PLNID9"})
        EXPECT_NE(::FindResourceW(module, name, MAKEINTRESOURCEW(10)), nullptr) << name;
    // Type 14 is a group icon and type 3 an icon; the system must find both by id.
    EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(14)), nullptr);
    EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(3)), nullptr);
    ::FreeLibrary(module);

    DWORD handle = 0;
    std::vector<BYTE> info(::GetFileVersionInfoSizeW(path, &handle));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(path, 0, static_cast<DWORD>(info.size()), info.data()));
    void* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(
        ::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\CompanyName", &text, &length));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(text)), L"Firma M\u00fcller GmbH");
}
#endif

TEST_F(SetupPackerTest, VerifyReportsBothSizesOfAFileThatIsNotWhole)
{
    Payload("SetupInfo.ini", "[main]");
    const uint64_t size = Pack(m_options);
    const std::string expected = "Expected file size: " + std::to_string(size);

    // One byte short, and below one byte too many: either way, Verify must give both the expected
    // and the actual size.
    fs::resize_file(m_options.output, size - 1);
    std::string message = Verify(m_options.output);
    EXPECT_NE(message.find("The setup file is corrupted."), std::string::npos) << message;
    EXPECT_NE(message.find(expected + "\nActual file size: " + std::to_string(size - 1) + "."),
              std::string::npos)
        << message;

    fs::resize_file(m_options.output, size + 1);
    message = Verify(m_options.output);
    EXPECT_NE(message.find("Actual file size: " + std::to_string(size + 1) + "."),
              std::string::npos)
        << message;

    // A zip file without an image is refused as not being an EXE.
    WriteAll(m_dir / "notexe", "PK\x03\x04");
    EXPECT_EQ(Verify(m_dir / "notexe"), "File does not have EXE format.");
    // A missing file is reported with a message that begins this way.
    EXPECT_EQ(Verify(m_dir / "missing").rfind("The compressed setup file could not be read. (", 0),
              0u);
}

#ifndef _WIN32
// Needs openssl and osslsigncode, or names that a Windows file system cannot hold.
TEST_F(SetupPackerTest, SignedFileIsJudgedByItsCertificateTable)
{
    Payload("SetupInfo.ini", "[main]");
    const uint64_t unsignedSize = Pack(m_options);
    const fs::path signedFile = m_dir / "signed.exe";
    const std::string dir = m_dir.string();
    ASSERT_EQ(
        std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Test -keyout " +
                     dir + "/key.pem -out " + dir + "/cert.pem >/dev/null 2>&1")
                        .c_str()),
        0);
    ASSERT_EQ(std::system(("osslsigncode sign -certs " + dir + "/cert.pem -key " + dir +
                           "/key.pem -in " + m_options.output.string() + " -out " +
                           signedFile.string() + " >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_EQ(Verify(signedFile), "");
    EXPECT_EQ(List(signedFile).size(), 1u);

    const Bytes file = ReadAll(signedFile);
    plcore::CPeImage pe;
    ASSERT_EQ(pe.Parse(file), plcore::PeError::None);
    const auto security = pe.DataDirectory(plcore::CPeImage::kDirectorySecurity);
    // The table starts at the unsigned size rounded up to 8, for example 5429 → 5432, and it ends
    // the file.
    EXPECT_EQ(security.address, (unsignedSize + 7) / 8 * 8);
    EXPECT_EQ(security.address + security.size, file.size());

    // One byte appended after the certificate makes the file one byte longer than the table says.
    std::ofstream(signedFile, std::ios::binary | std::ios::app) << 'x';
    const std::string message = Verify(signedFile);
    EXPECT_NE(message.find("Expected file size: " + std::to_string(file.size()) +
                           "\nActual file size: " + std::to_string(file.size() + 1) + "."),
              std::string::npos)
        << message;
}

TEST_F(SetupPackerTest, RefusesWhatTheStubCouldNotUse)
{
    struct Case
    {
        const char* why;
        std::function<void(SetupPackerTest&)> arrange;
        const char* message;
    } cases[] = {
        {"stub not an image", [](SetupPackerTest& t) { WriteAll(t.m_options.stub, "PK"); },
         "is not a PE32 i386 image"},
        {"stub without _PLN_VERIFY",
         [](SetupPackerTest& t)
         {
             auto r = pltest::StubResources();
             r.erase(r.begin());
             t.WriteStub(pltest::BuildPeImage(r));
         },
         "has no RCDATA resource _PLN_VERIFY"},
        {"stub already signed",
         [](SetupPackerTest& t)
         {
             Bytes image = pltest::BuildPeImage(pltest::StubResources());
             // A nonzero byte in the security directory field makes the stub count as already
             // signed.
             image[64 + plcore::CPeImage::kSecurityDirectoryField] = 1;
             t.WriteStub(image);
         },
         "is signed"},
        {"payload missing", [](SetupPackerTest& t) { t.m_options.payload = t.m_dir / "none"; },
         "is not a readable folder"},
        {"trailing dot", [](SetupPackerTest& t) { t.Payload("bad./x", ""); },
         "would be refused by the stub"},
        {"device name", [](SetupPackerTest& t) { t.Payload("sub/NUL.txt", ""); },
         "would be refused by the stub"},
        {"colon", [](SetupPackerTest& t) { t.Payload("a:b", ""); }, "would be refused by the stub"},
        {"not UTF-8", [](SetupPackerTest& t) { t.Payload("\xFF.txt", ""); }, "not valid UTF-8"},
        {"name too long",
         [](SetupPackerTest& t)
         { t.Payload(std::string(200, 'a') + "/" + std::string(59, 'b'), ""); },
         "longer than 259 bytes"},
        {"names differing in case",
         [](SetupPackerTest& t)
         {
             t.Payload("Readme.txt", "");
             t.Payload("README.txt", "");
         },
         "differ only in letter case"},
        {"names differing in case beyond ASCII",
         [](SetupPackerTest& t)
         {
             t.Payload("\xC3\x84rger.txt", ""); // Ärger.txt
             t.Payload("\xC3\xA4rger.txt", ""); // ärger.txt
         },
         "differ only in letter case"},
        {"Cyrillic names differing in case",
         [](SetupPackerTest& t)
         {
             t.Payload("\xD0\x94\xD0\xB0.txt", ""); // Да.txt
             t.Payload("\xD0\xB4\xD0\x90.txt", ""); // дА.txt
         },
         "differ only in letter case"},
        {"file and folder differing in case",
         [](SetupPackerTest& t)
         {
             t.Payload("Docs/guide.txt", "");
             t.Payload("docs", "");
         },
         "differ only in letter case"},
        {"setup info absent", [](SetupPackerTest& t) { t.m_options.setupInfo = "x.ini"; },
         "is not in the payload"},
        {"setup info not ASCII", [](SetupPackerTest& t) { t.m_options.setupInfo = "\xC3\xA4.ini"; },
         "must be ASCII text"},
        {"culture not ASCII", [](SetupPackerTest& t) { t.m_options.culture = "\xC3\xA4"; },
         "must be ASCII"},
        {"icon damaged",
         [](SetupPackerTest& t)
         {
             WriteAll(t.m_dir / "bad.ico", std::string("\0\0\1\0\0\0", 6));
             t.m_options.branding.icon = t.m_dir / "bad.ico";
         },
         "bad.ico: it holds no images"},
        {"icon missing", [](SetupPackerTest& t) { t.m_options.branding.icon = t.m_dir / "no.ico"; },
         "no.ico: it cannot be read"},
        {"version block too large",
         [](SetupPackerTest& t) { t.m_options.branding.strings[5] = std::string(40000, 'c'); },
         "does not fit into the 64 KiB of a version block"},
        {"value too long",
         [](SetupPackerTest& t) {
             t.m_options.values = {{"PLN_UPGRADEDELAY", std::string(17, '1')}};
         },
         "does not fit into its 16 bytes"},
        {"value not forwarded",
         [](SetupPackerTest& t) {
             t.m_options.values = {{"_PLN_VERIFY", "1"}};
         },
         "only resources named PLN"},
        {"value of no resource",
         [](SetupPackerTest& t) {
             t.m_options.values = {{"PLNX", "1"}};
         },
         "no resource of that name"},
    };
    // Each case starts again from a fresh folder and a default setup info, and its change alone
    // must cause the refusal.
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        Payload("SetupInfo.ini", "[main]");
        c.arrange(*this);
        // PackError is called a second time only to print the message when the check fails.
        EXPECT_NE(PackError().find(c.message), std::string::npos) << c.why << ": " << PackError();
    }
}

// Names that Windows would write to one file, or cannot create at all: refused with a message
// that names the entries concerned, and no file is left behind.
TEST_F(SetupPackerTest, RefusesNamesThatAreNotOneFileOnWindows)
{
    struct Case
    {
        const char* why;
        std::vector<std::string> names; // UTF-8; a name ending in "/" is an empty folder
        std::vector<std::string> message;
    } cases[] = {
        {"case beyond the common scripts",
         {"\xE1\xBA\xA1.txt", "\xE1\xBA\xA0.txt"}, // a and A with dot below
         {"\"\xE1\xBA\xA0.txt\" and \"\xE1\xBA\xA1.txt\"", "one file"}},
        {"fullwidth letters",
         {"\xEF\xBD\x93.txt", "\xEF\xBC\xB3.txt"}, // fullwidth s and S
         {"\"\xEF\xBC\xB3.txt\" and \"\xEF\xBD\x93.txt\"", "one file"}},
        {"Armenian", {"\xD5\xA1", "\xD4\xB1"}, {"\"\xD4\xB1\" and \"\xD5\xA1\""}},
        {"same file in folders of another case",
         {"Docs/a.txt", "docs/A.TXT"},
         {"\"Docs/a.txt\" and \"docs/A.TXT\"", "one file"}},
        {"file where a deeper folder is",
         {"x/y/z.txt", "X/Y"},
         {"\"X/Y\" and \"x/y/\"", "a file and a folder"}},
        {"short name of a long one",
         {"ABCDEFGHIJ.txt", "ABCDEF~1.TXT"},
         {"\"ABCDEF~1.TXT\" is spelled like the short name", "\"ABCDEFGHIJ.txt\""}},
        {"short name of a folder",
         {"Program Files/", "progra~1/x.dll"},
         {"\"progra~1/\" is spelled like the short name", "\"Program Files/\""}},
        {"question mark", {"a?b.txt"}, {"\"a?b.txt\" cannot be created", "\"?\""}},
        {"vertical bar", {"sub/a|b.txt"}, {"\"sub/a|b.txt\" cannot be created", "\"|\""}},
        {"angle bracket", {"a<b"}, {"\"<\""}},
        {"double quote", {"a\"b"}, {"\"\"\""}},
        {"asterisk", {"*.txt"}, {"\"*\""}},
        {"backslash", {"a\\b.txt"}, {"\"\\\""}},
        {"control character", {"a\x01z.txt"}, {"U+0001"}},
        {"escape", {"x\x1B"}, {"U+001B"}},
    };
    // Folder names ending in "/" are created empty; every other name becomes a file holding "x".
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        Payload("SetupInfo.ini", "[main]");
        for (const std::string& name : c.names)
        {
            if (name.ends_with('/'))
                fs::create_directories(m_dir / "payload" /
                                       fs::path(std::u8string(name.begin(), name.end())));
            else
                Payload(name, "x");
        }
        const std::string message = PackError();
        for (const std::string& part : c.message)
            EXPECT_NE(message.find(part), std::string::npos) << c.why << ": " << message;
        // Only stub.exe and payload remain in the folder, so the refused pack left no output or
        // temporary file.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), {}), 2) << c.why; // stub, payload
    }
    // Names that only look alike stay apart, as on Windows.
    TearDown();
    SetUp();
    // None of these pairs is refused, so packing them succeeds.
    for (const char* name : {"\xC3\x9F.txt", "SS.txt", "a/x.txt", "A/y.txt", "ABCDEF~1.TXT",
                             "abcdef.txt", "backup~", "ab~1.txt"})
        Payload(name, "x");
    EXPECT_EQ(PackError(), "packed");

    // The command line ends with exit code 1 and names both entries.
    TearDown();
    SetUp();
    Payload("aa.txt", "x");
    Payload("AA.txt", "y");
    // SFXPACK_PATH is the built tool; its stderr is saved to a file to check the message.
    const std::string command = std::string(SFXPACK_PATH) + " pack --quiet --stub " +
                                m_options.stub.string() + " --payload " +
                                m_options.payload.string() + " -o " + m_options.output.string() +
                                " 2>" + (m_dir / "err").string();
    // WEXITSTATUS extracts the exit code from std::system's status.
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    std::ifstream err(m_dir / "err");
    const std::string said(std::istreambuf_iterator<char>(err), {});
    EXPECT_NE(said.find("\"AA.txt\" and \"aa.txt\""), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(m_options.output));
}

#endif

#ifndef _WIN32
// The same writer on both systems; under Wine its 140,000 seeks take half a minute.
TEST(ZipWriter, ManyEntriesUseZip64EndRecords)
{
    // With 70,000 entries the count no longer fits the 16-bit field of the classic end record, so
    // Zip64 end records are needed. The "MZ prefix" shows the archive's offsets being counted from
    // the start of the file.
    const fs::path path = fs::temp_directory_path() / "sfxpack-zip64-test.zip";
    std::FILE* f = OpenFile(path, "wb+").release();
    ASSERT_NE(f, nullptr);
    std::fputs("MZ prefix", f);
    CZipWriter zip(f);
    constexpr int kCount = 70000;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(zip.AddData("f" + std::to_string(i), i == 69999 ? "last" : "", {}));
    ASSERT_TRUE(zip.Finish());
    std::fclose(f);
    const auto entries = List(path);
    ASSERT_EQ(entries.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(ReadEntry(path, "f69999"), "last");
    fs::remove(path);
}

#endif

TEST(ZipWriter, DosDateTimeOfALocalTime)
{
    // The date is (year − 1980) << 9 | month << 5 | day, and the time is hour << 11 | minute << 5
    // | seconds / 2, so 59 seconds become 29.
    EXPECT_EQ(ToDosDateTime(2024, 2, 29, 13, 45, 59),
              (((44u << 9) | (2 << 5) | 29) << 16) | ((13u << 11) | (45 << 5) | 29));
    // 1970 lies before the DOS epoch. The result 0x0021 is 1 January 1980 at midnight.
    EXPECT_EQ(ToDosDateTime(1970, 1, 1, 0, 0, 0), 0x00210000u);
}

#ifndef _WIN32
TEST(SfxpackCommand, ExitCodesAndMessages)
{
    const std::string tool = SFXPACK_PATH;
    const fs::path out = fs::temp_directory_path() / "sfxpack-cli.txt";
    auto run = [&](const std::string& args)
    {
        const int status = std::system((tool + " " + args + " >" + out.string() + " 2>&1").c_str());
        std::ifstream in(out);
        return std::make_pair(WEXITSTATUS(status),
                              std::string(std::istreambuf_iterator<char>(in), {}));
    };
    // Bad usage exits with 2: no arguments, a missing option or an unknown command.
    EXPECT_EQ(run("").first, 2);
    EXPECT_EQ(run("pack --stub x").first, 2);
    EXPECT_EQ(run("frobnicate a").first, 2);
    // A stub that cannot be read exits with 1 and names the path after "sfxpack:".
    const auto missing = run("pack --stub /nonexistent.exe --payload /tmp -o /tmp/x.exe");
    EXPECT_EQ(missing.first, 1);
    EXPECT_NE(missing.second.find("sfxpack: cannot read /nonexistent.exe"), std::string::npos)
        << missing.second;
    EXPECT_EQ(run("verify /nonexistent.exe").first, 1);
    fs::remove(out);
}

#endif

} // namespace
