// The entry reader over archives made in memory: whole entries read back, and entries whose data
// ends before (or runs past) their recorded size refused like a CRC mismatch.
#include "plcore/EntryReader.h"
#include "plcore/MemoryArchive.h"
#include "plcore/MinizipApi.h"
#include "plcore/ZipException.h"
#include "tools/sfxpack/ZipWriter.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace plcore;

namespace
{

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

uint32_t Crc(const std::string& text)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// A raw deflate stream (as ZIP stores it) of `text`.
std::vector<uint8_t> Deflated(const std::string& text)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// One entry "e" as the writer records it: method, CRC and size given, data as it is stored.
std::vector<uint8_t> OneEntryArchive(uint16_t method, uint32_t crc, uint64_t size,
                                     const std::vector<uint8_t>& data)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("entry-reader-" +
         std::to_string(std::hash<std::string>()(
             testing::UnitTest::GetInstance()->current_test_info()->name())) +
         ".zip");
    std::FILE* f = std::fopen(path.string().c_str(), "wb+");
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return {};
    sfxpack::CZipWriter zip(f);
    EXPECT_TRUE(zip.AddFile("e", {}, method, crc, size, data));
    EXPECT_TRUE(zip.Finish());
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    std::filesystem::remove(path);
    return bytes;
}

struct ReadResult
{
    std::string data;               // what the entry yielded
    std::optional<int32_t> failure; // the ZipException's code, when one was thrown
};

// Reads the first entry in small pieces, as the extraction does in its chunks.
ReadResult ReadFirstEntry(const std::vector<uint8_t>& archive)
{
    MemoryArchiveSource source{archive};
    void* zip = OpenMemoryArchive(source);
    EXPECT_NE(zip, nullptr);
    ReadResult result;
    if (zip == nullptr)
        return result;
    unz_file_info64 info{};
    EXPECT_EQ(unzGoToFirstFile(static_cast<unzFile>(zip)), UNZ_OK);
    EXPECT_EQ(unzGetCurrentFileInfo64(static_cast<unzFile>(zip), &info, nullptr, 0, nullptr, 0,
                                      nullptr, 0),
              UNZ_OK);
    EXPECT_EQ(unzOpenCurrentFile(static_cast<unzFile>(zip)), UNZ_OK);
    CEntryReader reader;
    reader.Begin(zip, info.uncompressed_size);
    try
    {
        char piece[777];
        for (size_t n = reader.Read(piece, sizeof piece); n != 0;
             n = reader.Read(piece, sizeof piece))
            result.data.append(piece, n);
    }
    catch (const ZipException& e)
    {
        result.failure = e.m_code;
    }
    unzClose(static_cast<unzFile>(zip));
    return result;
}

std::string Text(size_t n)
{
    std::string text;
    for (size_t i = 0; text.size() < n; ++i)
        text += "line " + std::to_string(i) + " of a text\r\n";
    text.resize(n);
    return text;
}

TEST(EntryReader, WholeEntriesAreReadBack)
{
    const std::string text = Text(10000);
    const struct
    {
        const char* name;
        uint16_t method;
        std::vector<uint8_t> data;
    } cases[] = {
        {"Stored", sfxpack::kMethodStored, Bytes(text)},
        {"Deflated", sfxpack::kMethodDeflated, Deflated(text)},
    };
    for (const auto& c : cases)
    {
        const ReadResult r =
            ReadFirstEntry(OneEntryArchive(c.method, Crc(text), text.size(), c.data));
        EXPECT_FALSE(r.failure.has_value()) << c.name;
        EXPECT_EQ(r.data, text) << c.name;
    }
    const ReadResult empty = ReadFirstEntry(OneEntryArchive(sfxpack::kMethodStored, 0, 0, {}));
    EXPECT_FALSE(empty.failure.has_value());
    EXPECT_EQ(empty.data, "");
}

// The unzip layer returns the short data without complaint and skips the CRC check: the reader
// alone stands between such an entry and a file that claims to be whole.
TEST(EntryReader, DataThatEndsBeforeTheRecordedSizeIsACrcError)
{
    const std::string full = Text(4096);
    const std::string text = Text(3000);
    const struct
    {
        const char* name;
        uint16_t method;
        uint32_t crc;
        uint64_t size;
        std::vector<uint8_t> data;
        size_t yielded;
    } cases[] = {
        // A stored entry whose packed size was lowered in both headers.
        {"StoredPackedSizeLowered", sfxpack::kMethodStored, Crc(full), 4096,
         Bytes(full.substr(0, 1000)), 1000},
        // A deflate stream that ends one byte before the recorded size, CRC of what it holds.
        {"DeflatedOneByteShort", sfxpack::kMethodDeflated, Crc(text), text.size() + 1,
         Deflated(text), text.size()},
        {"EmptyDataForARecordedByte", sfxpack::kMethodStored, Crc("x"), 1, {}, 0},
        // The layer stops at the record; the CRC of the part read does not match.
        {"DeflatedStreamRunsPastTheRecord", sfxpack::kMethodDeflated, Crc(text), text.size() - 1,
         Deflated(text), text.size() - 1},
    };
    for (const auto& c : cases)
    {
        const ReadResult r = ReadFirstEntry(OneEntryArchive(c.method, c.crc, c.size, c.data));
        EXPECT_EQ(r.failure, std::optional<int32_t>(ZipErrorCrc)) << c.name;
        EXPECT_EQ(r.data.size(), c.yielded) << c.name;
    }
}

TEST(EntryReader, ReadingWithoutAnEntryIsABadArchive)
{
    CEntryReader reader;
    char piece[16];
    try
    {
        reader.Read(piece, sizeof piece);
        ADD_FAILURE() << "no exception";
    }
    catch (const ZipException& e)
    {
        EXPECT_EQ(e.m_code, ZipErrorBadArchive);
    }
}

} // namespace
