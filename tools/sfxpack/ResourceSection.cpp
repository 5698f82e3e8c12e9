/*
 * Rewrites a PE32 image around a rebuilt resource section. It first finds the section that starts
 * exactly at the resource directory. It refuses layouts where anything behind that section cannot
 * move. It then copies the file head, the new section padded to the file alignment, and the
 * unchanged tail. Afterwards it patches the resource section header and shifts the address and
 * file offset of every section behind it. Last, it updates the image size, the initialized-data
 * size, the resource and base-relocation directories, and the symbol table pointer.
 */
#include "tools/sfxpack/ResourceSection.h"

#include "plcore/ByteOrder.h"

#include <algorithm>

namespace sfxpack
{
namespace
{

using plcore::CPeImage;
using plcore::PeSection;
using plcore::ReadLe16;
using plcore::ReadLe32;
using plcore::WriteLe32;

constexpr uint32_t kDiscardable = 0x02000000;     // IMAGE_SCN_MEM_DISCARDABLE
constexpr uint32_t kInitializedData = 0x00000040; // IMAGE_SCN_CNT_INITIALIZED_DATA
constexpr int kDirectoryBaseRelocation = 5;
constexpr uint64_t kMaxSectionBytes = 0x40000000u;
// Offsets from the start of the optional header.
constexpr uint32_t kSizeOfInitializedData = 8;
constexpr uint32_t kSectionAlignment = 32;
constexpr uint32_t kFileAlignment = 36;
constexpr uint32_t kSizeOfImage = 56;
constexpr uint32_t kSizeOfHeaders = 60;
constexpr uint32_t kDataDirectories = 96;
// Offsets inside a section header.
constexpr uint32_t kSectionVirtualSize = 8;
constexpr uint32_t kSectionAddress = 12;
constexpr uint32_t kSectionRawSize = 16;
constexpr uint32_t kSectionRawOffset = 20;

uint64_t AlignUp(uint64_t n, uint64_t alignment)
{
    // Rounds up to a multiple; for example 0x1234 with alignment 0x200 gives 0x1400. All
    // alignments passed here were checked as powers of two at the top of ReplaceResourceSection.
    return (n + alignment - 1) / alignment * alignment;
}

bool IsPowerOfTwo(uint32_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// The address range a section takes once loaded.
uint64_t VirtualEnd(const PeSection& s)
{
    // A virtual size of zero falls back to the raw size, so such a section still counts toward the
    // image size.
    return uint64_t{s.virtualAddress} + (s.virtualSize != 0 ? s.virtualSize : s.rawSize);
}

} // namespace

std::string ReplaceResourceSection(std::span<const uint8_t> image, const CPeImage& pe,
                                   const CResourceTree& tree, std::vector<uint8_t>& out)
{
    // The optional header follows the 4-byte PE signature and the 20-byte file header. The section
    // table follows the optional header, whose size is the 16-bit field at offset 16 of the file
    // header.
    const uint64_t optional = uint64_t{pe.PeOffset()} + 24;
    const uint64_t sectionTable = optional + ReadLe16(image.data() + pe.PeOffset() + 4 + 16);
    const uint32_t sectionAlignment = ReadLe32(image.data() + optional + kSectionAlignment);
    const uint32_t fileAlignment = ReadLe32(image.data() + optional + kFileAlignment);
    if (!IsPowerOfTwo(sectionAlignment) || !IsPowerOfTwo(fileAlignment))
        return "its section or file alignment is not a power of two";

    const std::vector<PeSection>& sections = pe.Sections();
    const plcore::PeDataDirectory resources = pe.DataDirectory(CPeImage::kDirectoryResource);
    const auto own =
        std::find_if(sections.begin(), sections.end(),
                     [&](const PeSection& s)
                     { return s.rawSize != 0 && s.virtualAddress == resources.address; });
    if (resources.address == 0 || own == sections.end())
        return "its resources do not begin a section of their own";
    const PeSection rsrc = *own;
    const size_t rsrcIndex = static_cast<size_t>(own - sections.begin());
    // Section headers are 40 bytes each. The resource data must therefore begin after the whole
    // table and end inside the image.
    if (rsrc.rawOffset < sectionTable + 40 * uint64_t{sections.size()} ||
        uint64_t{rsrc.rawOffset} + rsrc.rawSize > image.size())
        return "its resource section lies outside its image";
    // tailStart is where the bytes that move begin. It is the end of the old resource data rounded
    // up to the file alignment, but never past the image size.
    const uint64_t tailStart = std::min<uint64_t>(
        AlignUp(uint64_t{rsrc.rawOffset} + rsrc.rawSize, fileAlignment), image.size());

    // What lies behind the resources moves; only what nothing points into may.
    std::optional<uint32_t> firstBehind;
    for (const PeSection& s : sections)
    {
        if (&s == &*own)
            continue;
        // Each later section must meet four rules. It must be discardable. It must lie after the
        // resources in the file exactly when it lies after them in memory. It must not overlap the
        // resources. It must not overrun the image.
        const bool behind = s.virtualAddress > rsrc.virtualAddress;
        if (behind && (s.characteristics & kDiscardable) == 0)
            return "section " + s.name + " follows the resources and cannot move";
        if (s.rawSize != 0 && behind != (s.rawOffset >= tailStart))
            return "section " + s.name + " lies in the file out of the order of its addresses";
        if (s.rawSize != 0 && !behind && uint64_t{s.rawOffset} + s.rawSize > rsrc.rawOffset)
            return "section " + s.name + " overlaps the resources in the file";
        if (s.rawSize != 0 && uint64_t{s.rawOffset} + s.rawSize > image.size())
            return "section " + s.name + " lies outside the image";
        if (behind)
            firstBehind = std::min(firstBehind.value_or(s.virtualAddress), s.virtualAddress);
    }
    // Among the 16 data directories, only the base relocations may point at or behind the
    // resources, and only when they lie in a moving section. The resource directory is rewritten,
    // and the security directory is skipped because it holds a file offset, not an address.
    for (int i = 0; i < 16; ++i)
    {
        const plcore::PeDataDirectory d = pe.DataDirectory(i);
        if (i == CPeImage::kDirectoryResource || i == CPeImage::kDirectorySecurity ||
            d.address == 0 || d.size == 0 || d.address < rsrc.virtualAddress)
            continue;
        if (i != kDirectoryBaseRelocation || !firstBehind || d.address < *firstBehind)
            return "data directory " + std::to_string(i) + " lies in or behind the resources";
    }

    const std::vector<uint8_t> section = tree.Build(rsrc.virtualAddress);
    if (section.size() > kMaxSectionBytes)
        return "its resources would take more than 1 GiB";
    const uint64_t rawSize = AlignUp(section.size(), fileAlignment);
    const uint64_t newEnd =
        AlignUp(uint64_t{rsrc.virtualAddress} + section.size(), sectionAlignment);
    // moveAddress is how far the sections behind shift in memory. Example: resources at 0x5000 of
    // 0x1800 bytes with section alignment 0x1000 give newEnd 0x7000, so a section at 0x6000 moves
    // by 0x1000. moveRaw is the matching shift in the file and is negative when the section
    // shrinks.
    const int64_t moveAddress = firstBehind ? int64_t(newEnd) - int64_t(*firstBehind) : 0;
    const int64_t moveRaw = int64_t(rsrc.rawOffset + rawSize) - int64_t(tailStart);

    out.assign(image.begin(), image.begin() + rsrc.rawOffset);
    out.insert(out.end(), section.begin(), section.end());
    // The resize pads the new section with zeros up to rawSize, its size rounded up to the file
    // alignment.
    out.resize(rsrc.rawOffset + rawSize, 0);
    out.insert(out.end(), image.begin() + static_cast<ptrdiff_t>(tailStart), image.end());
    if (out.size() > 0xFFFFFFFFu)
        return "its image would grow beyond 4 GiB";

    uint8_t* const o = out.data() + optional;
    // SizeOfImage is computed again from scratch. It is the largest aligned end among the headers
    // and every section, using the updated values.
    uint64_t imageSize = AlignUp(ReadLe32(o + kSizeOfHeaders), sectionAlignment);
    for (size_t i = 0; i < sections.size(); ++i)
    {
        PeSection s = sections[i];
        uint8_t* header = out.data() + sectionTable + 40 * i;
        if (i == rsrcIndex)
        {
            s.virtualSize = static_cast<uint32_t>(section.size());
            s.rawSize = static_cast<uint32_t>(rawSize);
            WriteLe32(header + kSectionVirtualSize, s.virtualSize);
            WriteLe32(header + kSectionRawSize, s.rawSize);
        }
        else if (s.virtualAddress > rsrc.virtualAddress)
        {
            // Adding a signed shift to the unsigned address also lets sections move down when the
            // resources shrink.
            const uint64_t moved = uint64_t(int64_t{s.virtualAddress} + moveAddress);
            if (moved + s.virtualSize > 0xFFFFFFFFu)
                return "its image would grow beyond 4 GiB";
            s.virtualAddress = static_cast<uint32_t>(moved);
            WriteLe32(header + kSectionAddress, s.virtualAddress);
            if (s.rawSize != 0)
                WriteLe32(header + kSectionRawOffset, static_cast<uint32_t>(s.rawOffset + moveRaw));
        }
        imageSize = std::max(imageSize, AlignUp(VirtualEnd(s), sectionAlignment));
    }
    if (imageSize > 0xFFFFFFFFu)
        return "its image would grow beyond 4 GiB";
    WriteLe32(o + kSizeOfImage, static_cast<uint32_t>(imageSize));
    if (rsrc.characteristics & kInitializedData)
    {
        // SizeOfInitializedData changes by the difference between the new and old aligned raw
        // sizes. Modular 32-bit arithmetic also covers the case where the section shrinks.
        const uint32_t before = ReadLe32(o + kSizeOfInitializedData);
        WriteLe32(o + kSizeOfInitializedData,
                  static_cast<uint32_t>(before + rawSize - AlignUp(rsrc.rawSize, fileAlignment)));
    }
    // Only the size field of the resource directory changes; its address stays that of the
    // section.
    WriteLe32(o + kDataDirectories + 8 * CPeImage::kDirectoryResource + 4,
              static_cast<uint32_t>(section.size()));
    const plcore::PeDataDirectory relocations = pe.DataDirectory(kDirectoryBaseRelocation);
    if (firstBehind && relocations.address >= *firstBehind)
        WriteLe32(o + kDataDirectories + 8 * kDirectoryBaseRelocation,
                  static_cast<uint32_t>(relocations.address + moveAddress));
    // A symbol table behind the resources is not carried along (a setup stub has none).
    uint8_t* symbols = out.data() + pe.PeOffset() + 4 + 8;
    // The pointer and the symbol count after it (8 bytes together) are cleared when the table
    // started at or after the resource data.
    if (ReadLe32(symbols) >= rsrc.rawOffset)
        std::fill_n(symbols, 8, 0);
    return {};
}

} // namespace sfxpack
