// Splits a JPEG image into its header segments for the EXIF tests: each marker segment from SOI
// up to SOS or EOI with its bytes, and the rest of the file as it is. Header-only test support;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pltest
{

struct SJpegParts
{
    std::vector<uint8_t> lead;                  // bytes before SOI, and SOI
    std::vector<std::vector<uint8_t>> segments; // each marker segment, marker and length included
    std::vector<uint8_t> rest;                  // from SOS or EOI (or the first damage) on
};

inline bool IsExifSegment(const std::vector<uint8_t>& s)
{
    static const uint8_t kId[] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    if (s.size() < sizeof kId)
        return false;
    for (size_t i = 0; i < sizeof kId; ++i)
        if ((i < 2 || i > 3) && s[i] != kId[i])
            return false;
    return true;
}

inline SJpegParts SplitJpeg(const std::vector<uint8_t>& file)
{
    SJpegParts parts;
    size_t p = 0;
    while (p + 1 < file.size() && p < 28 && !(file[p] == 0xFF && file[p + 1] == 0xD8))
        ++p;
    p = p + 2 < file.size() ? p + 2 : file.size();
    parts.lead.assign(file.begin(), file.begin() + static_cast<long>(p));
    while (p + 4 <= file.size() && file[p] == 0xFF && file[p + 1] != 0xDA && file[p + 1] != 0xD9)
    {
        const size_t size = 2 + ((size_t(file[p + 2]) << 8) | file[p + 3]);
        if (size < 4 || p + size > file.size())
            break;
        parts.segments.emplace_back(file.begin() + static_cast<long>(p),
                                    file.begin() + static_cast<long>(p + size));
        p += size;
    }
    parts.rest.assign(file.begin() + static_cast<long>(p), file.end());
    return parts;
}

inline size_t CountExifSegments(const SJpegParts& parts)
{
    size_t n = 0;
    for (const auto& s : parts.segments)
        n += IsExifSegment(s) ? 1 : 0;
    return n;
}

} // namespace pltest
