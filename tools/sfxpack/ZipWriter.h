// CZipWriter: writes a standard ZIP archive (deflate, or stored for what deflate does not shrink;
// Zip64 where a size, an offset or the entry count needs it) into an open file, after whatever
// the file already holds. Offsets stored in the archive are absolute from the start of the file.
// The data of an entry comes compressed already (see CChunkDeflater), whole or in pieces; only
// AddData deflates here. One object per thread; the file stays owned by the caller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace sfxpack
{

struct ZipEntryOptions
{
    uint32_t dosDateTime = 0x00210000; // 1980-01-01 00:00
    bool utf8 = false;                 // sets flag bit 11
};

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

class CZipWriter
{
public:
    // Entries are written from the current end of `file`.
    explicit CZipWriter(std::FILE* file);

    // `name` is the stored name, "/" separated; a folder's ends with "/". Each call is false on
    // a write error.
    bool AddFolder(const std::string& name, const ZipEntryOptions& options);
    // A file whose data is at hand: its `size` bytes of content with CRC `crc`, as `data`
    // holds them (deflated, or as they are).
    bool AddFile(const std::string& name, const ZipEntryOptions& options, uint16_t method,
                 uint32_t crc, uint64_t size, std::span<const uint8_t> data);
    // A file whose data comes in pieces: BeginFile, WriteData for each piece, EndFile.
    // RewindData goes back to the start of the data, to write it again stored.
    bool BeginFile(const std::string& name, uint64_t size, const ZipEntryOptions& options);
    bool WriteData(std::span<const uint8_t> data);
    uint64_t DataWritten() const { return m_nPosition - m_nDataStart; }
    bool RewindData();
    bool EndFile(uint16_t method, uint32_t crc);
    // Deflates `data` here, the same bytes a pack of it makes at the default level, or stores it
    // when deflate does not shrink it.
    bool AddData(const std::string& name, const std::string& data, const ZipEntryOptions& options);
    // Writes the central directory and the end records (empty comment). False on a write error.
    bool Finish();

    uint64_t EntryCount() const { return m_entries.size(); }

private:
    struct Entry
    {
        std::string name;
        uint16_t flags = 0;
        uint16_t method = 0;
        uint32_t dosDateTime = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        uint64_t localHeaderOffset = 0;
        uint32_t externalAttributes = 0;
        bool zip64Local = false;
    };
    static Entry NewFile(const std::string& name, uint64_t size, const ZipEntryOptions& options);
    // Writes the local header with what `entry` knows so far.
    bool WriteLocalHeader(Entry& entry);
    // Rewrites method, CRC and sizes in the local header once the data is written.
    bool FixLocalHeader(const Entry& entry);
    bool Write(const void* data, size_t size);

    std::FILE* m_file;
    uint64_t m_nPosition = 0;
    uint64_t m_nEnd = 0; // the furthest byte written, beyond m_nPosition after a rewound entry
    uint64_t m_nDataStart = 0; // of the file entry begun last
    Entry m_open;              // the file entry begun and not yet ended
    std::vector<Entry> m_entries;
};

// The MS-DOS date-time (date in the high 16 bits) of a broken-down time.
uint32_t ToDosDateTime(int year, int month, int day, int hour, int minute, int second);

} // namespace sfxpack
