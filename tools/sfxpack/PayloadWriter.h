// Writes the payload's archive into the setup file being made: the entries in the order given,
// files deflated on worker threads (CParallelCompressor) and written in that order, each kept
// deflated only when that made it smaller. Called on one thread; reports progress on it.
#pragma once

#include "tools/sfxpack/SetupPacker.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace sfxpack
{

struct PayloadItem
{
    std::filesystem::path source;
    std::string name; // stored name, "/" separated
    bool folder = false;
    uint64_t size = 0;
};

// Appends the archive of `items` at the end of `out`; throws CPackError.
void WritePayload(std::FILE* out, const std::vector<PayloadItem>& items,
                  const PackOptions& options);

} // namespace sfxpack
