// Opens an archive held in memory through the unzip layer, with the same calls the stub makes on
// its own file: for the portable tests and the fuzz target of the entry reader. The bytes must
// outlive the archive; one thread at a time.
#pragma once

#include <cstdint>
#include <span>

namespace plcore
{

struct MemoryArchiveSource
{
    std::span<const uint8_t> bytes;
    uint64_t position = 0;
};

// The layer's handle (unzFile), or null when the bytes hold no archive. `source` serves the
// reads until unzClose.
void* OpenMemoryArchive(MemoryArchiveSource& source);

} // namespace plcore
