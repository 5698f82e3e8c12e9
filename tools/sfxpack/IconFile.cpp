/*
 * Checks an icon file's bytes and keeps its images. Parse validates the header, then each
 * directory entry's size and offset, then the image itself as a PNG or a bitmap, and stops at the
 * first problem with a message that names the image. Only a file that passes in full replaces the
 * kept images; any failure leaves them empty. Load reads a file under the same size limit and
 * hands it to Parse. GroupResource writes the directory back out in group form, with resource ids
 * in place of offsets, and IconIdsOfGroup reads those ids back.
 */
#include "tools/sfxpack/IconFile.h"

#include "plcore/ByteOrder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace sfxpack
{
namespace
{

using plcore::InRange;
using plcore::ReadLe16;
using plcore::ReadLe32;

// The header holds reserved, type and count, two bytes each. A file directory entry is 16 bytes
// and ends in the image's size and offset; a group entry is 14 bytes and ends in its size and a
// two-byte id.
constexpr size_t kHeaderBytes = 6;
constexpr size_t kFileEntryBytes = 16;
constexpr size_t kGroupEntryBytes = 14;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr int64_t kMaxBitmapSide = 65535;

bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::string ImageName(size_t index, size_t count)
{
    return "image " + std::to_string(index + 1) + " of " + std::to_string(count);
}

int32_t ReadLe32Signed(const uint8_t* p)
{
    return static_cast<int32_t>(ReadLe32(p));
}

// What is wrong with a PNG image, or an empty text.
std::string PngProblem(std::span<const uint8_t> data)
{
    // The signature, then the IHDR chunk: its length 13 (big-endian) and its type.
    constexpr uint8_t kIhdr[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The data needs at least 33 bytes: the 8-byte signature, the IHDR length and type, its 13
    // data bytes and its 4-byte CRC. Only the chunk's presence is checked, not its fields.
    if (data.size() < 8 + 8 + 13 + 4 || !StartsWith(data.subspan(8), kIhdr))
        return "is a PNG image without its header chunk";
    return {};
}

// What is wrong with a device-independent bitmap of an icon (colour rows, then the transparency
// mask rows, together twice the icon's height), or an empty text.
std::string BitmapProblem(std::span<const uint8_t> data)
{
    if (data.size() < 40)
        return "is neither a PNG image nor a bitmap (" + std::to_string(data.size()) + " bytes)";
    const uint32_t headerSize = ReadLe32(data.data());
    // Only header sizes 40, 108 and 124 are accepted. Anything else, or fewer than 40 bytes, is
    // taken to be no image at all.
    if (headerSize != 40 && headerSize != 108 && headerSize != 124)
        return "is neither a PNG image nor a bitmap";
    if (data.size() < headerSize)
        return "is cut short inside its bitmap header";
    const int64_t width = ReadLe32Signed(data.data() + 4);
    // The stored height counts the colour rows and the mask rows together, so half of it is the
    // icon's height. A non-positive result, as from a negative stored height, is refused below.
    const int64_t height = ReadLe32Signed(data.data() + 8) / 2;
    const uint16_t bitCount = ReadLe16(data.data() + 14);
    const uint32_t compression = ReadLe32(data.data() + 16);
    const uint32_t colorsUsed = ReadLe32(data.data() + 32);
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return "has a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels";
    static constexpr uint16_t kBitCounts[] = {1, 4, 8, 16, 24, 32};
    if (std::find(std::begin(kBitCounts), std::end(kBitCounts), bitCount) == std::end(kBitCounts))
        return "has a bitmap of " + std::to_string(bitCount) + " bits per pixel";
    if (compression != kBiRgb && compression != kBiBitfields)
        return {}; // the system judges other encodings; their size is not in the header
    uint64_t need = headerSize;
    // Up to 8 bits per pixel, a palette of 4-byte entries follows the header: colorsUsed of them,
    // or 2^bitCount when colorsUsed is 0. At 8 bits that is 1024 bytes.
    if (bitCount <= 8)
        need += 4 * uint64_t{colorsUsed != 0 ? colorsUsed : (1u << bitCount)};
    // With a 40-byte header, the three 4-byte masks of BI_BITFIELDS follow it; the larger headers
    // hold them inside.
    if (compression == kBiBitfields && headerSize == 40)
        need += 12;
    // Each row is padded to a multiple of 4 bytes. For 32 x 32 pixels at 32 bits, a colour row is
    // 128 bytes and a one-bit mask row is 4 bytes, so need = 40 + 132 * 32 = 4264.
    const uint64_t colorRow = (uint64_t(width) * bitCount + 31) / 32 * 4;
    const uint64_t maskRow = (uint64_t(width) + 31) / 32 * 4;
    need += (colorRow + maskRow) * uint64_t(height);
    if (data.size() < need)
        return "is cut short: its bitmap needs " + std::to_string(need) + " bytes, it has " +
               std::to_string(data.size());
    return {};
}

std::string TooLarge()
{
    return "it is larger than " + std::to_string(CIconFile::kMaxFileBytes >> 20) +
           " MiB, more than any icon file holds";
}

} // namespace

std::string CIconFile::Parse(std::span<const uint8_t> file)
{
    m_images.clear();
    if (file.size() > kMaxFileBytes)
        return TooLarge();
    if (StartsWith(file, kPngSignature))
        return "it is a PNG image, not an icon file (.ico)";
    if (file.size() < kHeaderBytes)
        return "it is " + std::to_string(file.size()) +
               " bytes long, shorter than the header of an icon file";
    const uint16_t reserved = ReadLe16(file.data());
    const uint16_t type = ReadLe16(file.data() + 2);
    const size_t count = ReadLe16(file.data() + 4);
    // Type 2 marks a cursor file, which shares this layout. It is told apart before the general
    // header check so that it gets its own message.
    if (reserved == 0 && type == 2)
        return "it is a cursor file, not an icon file";
    if (reserved != 0 || type != 1)
        return "it does not begin with the header of an icon file";
    if (count == 0)
        return "it holds no images";
    // This is computed in 64 bits. With count at most 65535 it stays small, and the whole
    // directory must fit in the file before any entry is read.
    const uint64_t directoryEnd = kHeaderBytes + uint64_t{count} * kFileEntryBytes;
    if (directoryEnd > file.size())
        return "its directory of " + std::to_string(count) +
               " images runs past the end of the file";

    // The images are filled into a local vector and moved into m_images only at the end, so a
    // failing image leaves m_images as empty as the clear above made it.
    std::vector<IconImage> images(count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* e = file.data() + kHeaderBytes + kFileEntryBytes * i;
        IconImage& image = images[i];
        image.width = e[0];
        image.height = e[1];
        image.colorCount = e[2];
        image.reserved = e[3];
        image.planes = ReadLe16(e + 4);
        image.bitCount = ReadLe16(e + 6);
        const uint32_t size = ReadLe32(e + 8);
        const uint32_t offset = ReadLe32(e + 12);
        const std::string name = ImageName(i, count);
        if (size == 0)
            return name + " is empty";
        // InRange checks the entry's byte range against the file's size. The offset check below
        // keeps image data out of the header and the directory.
        if (!InRange(file.size(), offset, size))
            return name + " (" + std::to_string(size) + " bytes at offset " +
                   std::to_string(offset) + ") runs past the end of the file (" +
                   std::to_string(file.size()) + " bytes)";
        if (offset < directoryEnd)
            return name + " overlaps the directory of images";
        const std::span<const uint8_t> data = file.subspan(offset, size);
        image.png = StartsWith(data, kPngSignature);
        const std::string problem = image.png ? PngProblem(data) : BitmapProblem(data);
        if (!problem.empty())
            return name + " " + problem;
        image.data.assign(data.begin(), data.end());
    }
    m_images = std::move(images);
    return {};
}

std::string CIconFile::Load(const std::filesystem::path& path)
{
    m_images.clear();
    std::error_code ec;
    // The size is taken from the file system first, so an oversized file is refused before any
    // buffer is allocated. A size error and a failed open give the same message, with the system's
    // reason when there is one.
    const uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in)
        return "it cannot be read" + (ec ? ": " + ec.message() : std::string());
    if (size > kMaxFileBytes)
        return TooLarge();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return "it cannot be read";
    return Parse(bytes);
}

std::vector<uint8_t> CIconFile::GroupResource(std::span<const uint16_t> ids) const
{
    // Every byte starts at zero, which leaves the two reserved header bytes at 0.
    std::vector<uint8_t> group(kHeaderBytes + kGroupEntryBytes * m_images.size(), 0);
    plcore::WriteLe16(group.data() + 2, 1);
    plcore::WriteLe16(group.data() + 4, static_cast<uint16_t>(m_images.size()));
    for (size_t i = 0; i < m_images.size(); ++i)
    {
        const IconImage& image = m_images[i];
        uint8_t* e = group.data() + kHeaderBytes + kGroupEntryBytes * i;
        e[0] = image.width;
        e[1] = image.height;
        e[2] = image.colorCount;
        e[3] = image.reserved;
        plcore::WriteLe16(e + 4, image.planes);
        plcore::WriteLe16(e + 6, image.bitCount);
        plcore::WriteLe32(e + 8, static_cast<uint32_t>(image.data.size()));
        // The id takes the place of the file's offset. An image beyond the end of `ids` gets id 0.
        plcore::WriteLe16(e + 12, i < ids.size() ? ids[i] : 0);
    }
    return group;
}

std::vector<uint16_t> IconIdsOfGroup(std::span<const uint8_t> group)
{
    std::vector<uint16_t> ids;
    if (group.size() < kHeaderBytes)
        return ids;
    // The count is the group's own claim. Reading stops at the first entry that does not fit, so a
    // cut group yields fewer ids than it states, and one shorter than its header yields none.
    const size_t count = ReadLe16(group.data() + 4);
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t at = kHeaderBytes + uint64_t{kGroupEntryBytes} * i;
        if (!InRange(group.size(), at, kGroupEntryBytes))
            break;
        ids.push_back(ReadLe16(group.data() + at + 12));
    }
    return ids;
}

} // namespace sfxpack
