/*
 * Writes a ZIP archive after a file's existing bytes. Each entry's local header and data go out at
 * once, its central-directory details collect in m_entries, and Finish writes the directory and
 * end records from them. m_nPosition follows the file position through every Write, so local
 * header offsets are absolute in the file, and m_nEnd remembers the furthest byte so that Finish
 * can cut off data left behind by RewindData. A file added in pieces goes BeginFile, WriteData,
 * optionally RewindData, then EndFile, which seeks back to patch the local header and returns to
 * m_nPosition. Only one such entry can be open, held in m_open, and Finish comes after every
 * entry.
 */
#include "tools/sfxpack/ZipWriter.h"

#include "plcore/ByteOrder.h"
#include "plcore/EntryName.h"
#include "tools/sfxpack/ChunkDeflater.h"
#include "tools/sfxpack/FileIo.h"

#include <zlib.h>

#include <algorithm>

namespace sfxpack
{
namespace
{

using plcore::WriteLe16;
using plcore::WriteLe32;
using plcore::WriteLe64;

// The 32-bit slot value that marks a field as carried in the Zip64 extra instead.
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
// Entries from this size on carry Zip64 sizes in their local header, decided before the data is
// written. An entry's packed size never exceeds its size (what deflate does not shrink is stored).
constexpr uint64_t kZip64LocalThreshold = 0xFFFF0000u;

} // namespace

// Packs year-1980 in 7 bits, month in 4 and day in 5, then hour in 5, minute in 6 and seconds/2 in
// 5; e.g. 2024-03-15 10:30:45 gives date (44 << 9) | (3 << 5) | 15 = 22639 and time (10 << 11) |
// (30 << 5) | 22 = 21462. Month, day, hour and minute are not range-checked.
uint32_t ToDosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Years before 1980 cannot be encoded and become 1980-01-01 00:00, the same value as
    // ZipEntryOptions' default.
    if (year < 1980)
        return 0x00210000;
    // 2107 is the last year the 7-bit field holds (1980 + 127).
    year = std::min(year, 2107);
    const uint32_t date = ((year - 1980) << 9) | (month << 5) | day;
    const uint32_t time = (hour << 11) | (minute << 5) | (second / 2);
    return (date << 16) | time;
}

// Starts at the file's end, so entries follow whatever it holds, and both positions begin there.
CZipWriter::CZipWriter(std::FILE* file) : m_file(file)
{
    SeekToEnd(m_file);
    m_nPosition = Tell(m_file);
    m_nEnd = m_nPosition;
}

bool CZipWriter::Write(const void* data, size_t size)
{
    // A zero-length write skips fwrite and still succeeds.
    if (size != 0 && std::fwrite(data, 1, size, m_file) != size)
        return false;
    m_nPosition += size;
    // After RewindData m_nPosition drops back, so m_nEnd keeps the largest position reached.
    m_nEnd = std::max(m_nEnd, m_nPosition);
    return true;
}

bool CZipWriter::WriteLocalHeader(Entry& entry)
{
    // The offset is absolute in the file, counting everything written before the archive.
    entry.localHeaderOffset = m_nPosition;
    // The header is 30 fixed bytes and the name, plus, for Zip64, a 20-byte extra made of a 4-byte
    // header and the two 64-bit sizes.
    std::vector<uint8_t> h(30 + entry.name.size() + (entry.zip64Local ? 20 : 0));
    WriteLe32(&h[0], 0x04034b50);
    // Version needed is 45 with Zip64 sizes and 20 otherwise.
    WriteLe16(&h[4], entry.zip64Local ? 45 : 20);
    WriteLe16(&h[6], entry.flags);
    WriteLe16(&h[8], entry.method);
    WriteLe32(&h[10], entry.dosDateTime);
    WriteLe32(&h[14], entry.crc);
    // For an entry begun by BeginFile, the CRC and compressed size are still 0 here;
    // FixLocalHeader rewrites them in the same places.
    WriteLe32(&h[18], entry.zip64Local ? kMax32 : static_cast<uint32_t>(entry.compressedSize));
    WriteLe32(&h[22], entry.zip64Local ? kMax32 : static_cast<uint32_t>(entry.uncompressedSize));
    WriteLe16(&h[26], static_cast<uint16_t>(entry.name.size()));
    WriteLe16(&h[28], entry.zip64Local ? 20 : 0);
    std::copy(entry.name.begin(), entry.name.end(), h.begin() + 30);
    if (entry.zip64Local)
    {
        uint8_t* x = &h[30 + entry.name.size()];
        WriteLe16(x, 0x0001);
        WriteLe16(x + 2, 16);
        // The local Zip64 extra holds the uncompressed size before the compressed size.
        WriteLe64(x + 4, entry.uncompressedSize);
        WriteLe64(x + 12, entry.compressedSize);
    }
    return Write(h.data(), h.size());
}

bool CZipWriter::FixLocalHeader(const Entry& entry)
{
    // The method too, as a file is stored only once deflate has shown that it does not shrink.
    uint8_t fields[18];
    // Rewrites the 18 bytes from offset 8 of the header: method, date-time, CRC and both 32-bit
    // sizes.
    WriteLe16(fields, entry.method);
    WriteLe32(fields + 2, entry.dosDateTime);
    WriteLe32(fields + 6, entry.crc);
    WriteLe32(fields + 10, entry.zip64Local ? kMax32 : static_cast<uint32_t>(entry.compressedSize));
    WriteLe32(fields + 14,
              entry.zip64Local ? kMax32 : static_cast<uint32_t>(entry.uncompressedSize));
    if (Seek(m_file, entry.localHeaderOffset + 8) != 0 || std::fwrite(fields, 1, 18, m_file) != 18)
        return false;
    if (entry.zip64Local)
    {
        uint8_t sizes[16];
        WriteLe64(sizes, entry.uncompressedSize);
        WriteLe64(sizes + 8, entry.compressedSize);
        // Skips the 30 fixed bytes, the name and the extra's 4-byte header to reach the two 64-bit
        // sizes.
        if (Seek(m_file, entry.localHeaderOffset + 30 + entry.name.size() + 4) != 0 ||
            std::fwrite(sizes, 1, 16, m_file) != 16)
            return false;
    }
    // Returns to the end of the entry's data so that the next write continues there.
    return Seek(m_file, m_nPosition) == 0;
}

bool CZipWriter::AddFolder(const std::string& name, const ZipEntryOptions& options)
{
    // A folder has no data: its method, CRC and sizes stay 0, and its local header is final as
    // written.
    Entry e;
    e.name = name;
    e.flags = options.utf8 ? plcore::kZipFlagUtf8 : 0;
    e.dosDateTime = options.dosDateTime;
    e.externalAttributes = 0x10;
    if (!WriteLocalHeader(e))
        return false;
    m_entries.push_back(std::move(e));
    return true;
}

CZipWriter::Entry CZipWriter::NewFile(const std::string& name, uint64_t size,
                                      const ZipEntryOptions& options)
{
    Entry e;
    e.name = name;
    e.flags = options.utf8 ? plcore::kZipFlagUtf8 : 0;
    e.dosDateTime = options.dosDateTime;
    e.externalAttributes = 0x20;
    e.uncompressedSize = size;
    // Decided from the declared size, because the header is written before any data and its extra
    // cannot grow later.
    e.zip64Local = size >= kZip64LocalThreshold;
    return e;
}

bool CZipWriter::AddFile(const std::string& name, const ZipEntryOptions& options, uint16_t method,
                         uint32_t crc, uint64_t size, std::span<const uint8_t> data)
{
    Entry e = NewFile(name, size, options);
    e.method = method;
    e.crc = crc;
    // compressedSize is the byte count of data, whichever method it was written with.
    e.compressedSize = data.size();
    if (!WriteLocalHeader(e) || !Write(data.data(), data.size()))
        return false;
    m_entries.push_back(std::move(e));
    return true;
}

bool CZipWriter::BeginFile(const std::string& name, uint64_t size, const ZipEntryOptions& options)
{
    m_open = NewFile(name, size, options);
    if (!WriteLocalHeader(m_open))
        return false;
    // Marks where the data begins, for DataWritten and RewindData.
    m_nDataStart = m_nPosition;
    return true;
}

bool CZipWriter::WriteData(std::span<const uint8_t> data)
{
    return Write(data.data(), data.size());
}

bool CZipWriter::RewindData()
{
    // What the longer data leaves beyond the archive's end is cut off by Finish.
    if (Seek(m_file, m_nDataStart) != 0)
        return false;
    // Bytes already written beyond here stay in the file until they are overwritten or truncated
    // by Finish.
    m_nPosition = m_nDataStart;
    return true;
}

bool CZipWriter::EndFile(uint16_t method, uint32_t crc)
{
    m_open.method = method;
    m_open.crc = crc;
    // The compressed size is what lies between the data start and the current position, so after a
    // rewind only the second writing counts.
    m_open.compressedSize = DataWritten();
    if (!FixLocalHeader(m_open))
        return false;
    m_entries.push_back(std::move(m_open));
    return true;
}

bool CZipWriter::AddData(const std::string& name, const std::string& data,
                         const ZipEntryOptions& options)
{
    const std::span<const uint8_t> content(reinterpret_cast<const uint8_t*>(data.data()),
                                           data.size());
    CChunkDeflater deflater(kDefaultDeflateLevel);
    std::vector<uint8_t> deflated;
    std::vector<uint8_t> piece;
    uint32_t crc = 0;
    // The loop runs once even for empty data, so an empty string still gets one final Deflate
    // call; each later pass starts kDeflateChunk bytes further on.
    for (size_t at = 0; at == 0 || at < content.size(); at += kDeflateChunk)
    {
        // Up to kDeflateWindow bytes before the chunk are passed along with it as the data that
        // precedes it.
        const size_t window = std::min(at, kDeflateWindow);
        const auto chunk = content.subspan(at, std::min(kDeflateChunk, content.size() - at));
        if (!deflater.Deflate(content.subspan(at - window, window), chunk,
                              at + chunk.size() == content.size(), piece))
            return false;
        deflated.insert(deflated.end(), piece.begin(), piece.end());
        // The CRC of the whole content is built from each chunk's own CRC, combined by CombineCrc
        // with that chunk's length.
        crc = CombineCrc(
            crc, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))),
            chunk.size());
    }
    // Equal size counts as not shrunk; e.g. empty content can never be shrunk below 0 bytes, so it
    // is stored with no data.
    const bool shrunk = deflated.size() < content.size();
    return AddFile(name, options, shrunk ? kMethodDeflated : kMethodStored, crc, content.size(),
                   shrunk ? std::span<const uint8_t>(deflated) : content);
}

bool CZipWriter::Finish()
{
    // The directory starts right after the last entry's data.
    const uint64_t directoryOffset = m_nPosition;
    for (const Entry& e : m_entries)
    {
        // Zip64 extra: only the fields whose 32-bit slot is saturated, in this order.
        std::vector<uint8_t> extra;
        auto add64 = [&extra](uint64_t v)
        {
            uint8_t b[8];
            WriteLe64(b, v);
            extra.insert(extra.end(), b, b + 8);
        };
        // A value equal to 0xFFFFFFFF also goes to the extra, since that value in the slot marks
        // the field as moved. For example, an entry of 5 GiB packed to 3 GiB at offset 100 sets
        // only bigU, giving a 4 + 8 = 12-byte extra.
        const bool bigU = e.uncompressedSize >= kMax32;
        const bool bigC = e.compressedSize >= kMax32;
        const bool bigO = e.localHeaderOffset >= kMax32;
        if (bigU)
            add64(e.uncompressedSize);
        if (bigC)
            add64(e.compressedSize);
        if (bigO)
            add64(e.localHeaderOffset);
        if (!extra.empty())
        {
            uint8_t head[4];
            WriteLe16(head, 0x0001);
            WriteLe16(head + 2, static_cast<uint16_t>(extra.size()));
            extra.insert(extra.begin(), head, head + 4);
        }
        // Version 45 is used whenever either header carries Zip64 data, so the central and local
        // versions agree.
        const uint16_t version = extra.empty() && !e.zip64Local ? 20 : 45;
        // The comment length, disk number and internal attributes are left zero.
        std::vector<uint8_t> h(46);
        WriteLe32(&h[0], 0x02014b50);
        WriteLe16(&h[4], version); // made by MS-DOS
        WriteLe16(&h[6], version);
        WriteLe16(&h[8], e.flags);
        WriteLe16(&h[10], e.method);
        WriteLe32(&h[12], e.dosDateTime);
        WriteLe32(&h[16], e.crc);
        WriteLe32(&h[20], bigC ? kMax32 : static_cast<uint32_t>(e.compressedSize));
        WriteLe32(&h[24], bigU ? kMax32 : static_cast<uint32_t>(e.uncompressedSize));
        WriteLe16(&h[28], static_cast<uint16_t>(e.name.size()));
        WriteLe16(&h[30], static_cast<uint16_t>(extra.size()));
        WriteLe32(&h[38], e.externalAttributes);
        WriteLe32(&h[42], bigO ? kMax32 : static_cast<uint32_t>(e.localHeaderOffset));
        if (!Write(h.data(), h.size()) || !Write(e.name.data(), e.name.size()) ||
            !Write(extra.data(), extra.size()))
            return false;
    }
    const uint64_t directorySize = m_nPosition - directoryOffset;
    const uint64_t count = m_entries.size();
    // Zip64 end records are written when the count or a directory field would saturate its 16-bit
    // or 32-bit slot in the end record.
    const bool zip64 = count >= 0xFFFF || directoryOffset >= kMax32 || directorySize >= kMax32;
    if (zip64)
    {
        const uint64_t recordOffset = m_nPosition;
        // The 56-byte Zip64 end record is followed by its 20-byte locator, zero-filled so the disk
        // numbers stay 0.
        uint8_t r[56 + 20] = {};
        WriteLe32(r, 0x06064b50);
        // The record's size excludes its first 12 bytes: 56 - 12 = 44.
        WriteLe64(r + 4, 44);
        WriteLe16(r + 12, 45);
        WriteLe16(r + 14, 45);
        WriteLe64(r + 24, count);
        WriteLe64(r + 32, count);
        WriteLe64(r + 40, directorySize);
        WriteLe64(r + 48, directoryOffset);
        uint8_t* locator = r + 56;
        WriteLe32(locator, 0x07064b50);
        WriteLe64(locator + 8, recordOffset);
        // The total number of disks is one.
        WriteLe32(locator + 16, 1);
        if (!Write(r, sizeof r))
            return false;
    }
    uint8_t end[22] = {};
    WriteLe32(end, 0x06054b50);
    // With Zip64, these fields hold their saturated values and the real ones are in the Zip64
    // record.
    WriteLe16(end + 8, zip64 ? 0xFFFF : static_cast<uint16_t>(count));
    WriteLe16(end + 10, zip64 ? 0xFFFF : static_cast<uint16_t>(count));
    WriteLe32(end + 12, zip64 ? kMax32 : static_cast<uint32_t>(directorySize));
    WriteLe32(end + 16, zip64 ? kMax32 : static_cast<uint32_t>(directoryOffset));
    if (!Write(end, sizeof end))
        return false;
    // A rewound entry's longer first writing can leave bytes after the end record, and they are
    // cut off here.
    if (m_nEnd > m_nPosition)
        return Truncate(m_file, m_nPosition);
    return std::fflush(m_file) == 0;
}

} // namespace sfxpack
