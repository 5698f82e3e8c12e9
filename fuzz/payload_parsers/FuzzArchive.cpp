// The fuzz body's archive part: the bytes as a ZIP archive, every entry read through the entry
// reader as the stub extracts it. An entry the reader lets through whole must have yielded
// exactly its recorded size and CRC; anything else has to end in a ZipException.
#include "FuzzArchive.h"

#include "plcore/EntryReader.h"
#include "plcore/MemoryArchive.h"
#include "plcore/MinizipApi.h"
#include "plcore/ZipException.h"

#include <zlib.h>

#include <cstdlib>

namespace
{

// Keeps a hostile archive from making one input take minutes: a few entries, a few MiB each.
constexpr int kMaxEntries = 64;
constexpr uint64_t kMaxEntryBytes = 4u << 20;

void ReadEntry(unzFile zip)
{
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK)
        return;
    plcore::CEntryReader reader;
    reader.Begin(zip, info.uncompressed_size);
    uLong crc = crc32(0, nullptr, 0);
    try
    {
        static unsigned char piece[65536];
        size_t n;
        while ((n = reader.Read(piece, sizeof piece)) != 0)
        {
            crc = crc32(crc, piece, static_cast<uInt>(n));
            if (reader.BytesRead() > kMaxEntryBytes)
            {
                reader.Abandon();
                return;
            }
        }
    }
    catch (const plcore::ZipException&)
    {
        return;
    }
    // Whole: exactly the recorded bytes, with the recorded CRC.
    if (reader.BytesRead() != info.uncompressed_size || crc != info.crc)
        std::abort();
}

} // namespace

void FuzzArchive(std::span<const uint8_t> bytes)
{
    plcore::MemoryArchiveSource source{bytes};
    const unzFile zip = static_cast<unzFile>(plcore::OpenMemoryArchive(source));
    if (zip == nullptr)
        return;
    int entries = 0;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && entries < kMaxEntries;
         rc = unzGoToNextFile(zip), ++entries)
        ReadEntry(zip);
    unzClose(zip);
}
