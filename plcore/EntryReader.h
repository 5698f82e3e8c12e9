// CEntryReader: reads the open entry of an archive through the unzip layer, chunk by chunk, and
// holds it to its record: an entry is whole only when it yields exactly its recorded uncompressed
// size and its CRC matches. The layer itself stops early without complaint when a deflate stream
// or a stored entry's packed data ends before the recorded size, and checks the CRC only when
// every recorded byte was read. One thread at a time, like the archive it reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plcore
{

class CEntryReader
{
public:
    // Begins an entry that the layer has just opened (unzOpenCurrentFile) on `archive`.
    void Begin(void* archive, uint64_t recordedSize);

    // The next piece of the entry, at most `capacity` bytes: its length, or 0 when the entry
    // ended whole and the layer has closed it. Throws ZipException for the layer's failures
    // (the CRC mismatch among them) and ZipErrorCrc when the entry yields fewer or more bytes than
    // recorded, closing the entry first; errno stays as the layer left it.
    size_t Read(void* buffer, size_t capacity);

    // Closes an entry given up for a failure elsewhere (result ignored).
    void Abandon();

    uint64_t BytesRead() const { return m_done; }

private:
    [[noreturn]] void Fail(int result);

    void* m_archive = nullptr;
    uint64_t m_recorded = 0;
    uint64_t m_done = 0;
};

} // namespace plcore
