// CIconFile: the images of an icon file (.ico) as a product team hands it to sfxpack, and the
// icon-group resource that names them. The file is untrusted input: every size and offset is
// checked against the file, and a damaged file is refused with what is wrong with it.
// Portable; one object per thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace sfxpack
{

struct IconImage
{
    // As the file's directory describes the image (a width or height of 0 means 256).
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t colorCount = 0;
    uint8_t reserved = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    bool png = false; // a PNG image; otherwise a device-independent bitmap
    std::vector<uint8_t> data;
};

class CIconFile
{
public:
    static constexpr size_t kMaxFileBytes = 16u << 20;

    // Reads the images of `file`. Returns an empty text when it is a sound icon file, otherwise
    // what is wrong with it ("image 2 runs past the end of the file ...").
    std::string Parse(std::span<const uint8_t> file);
    // Reads and parses the file at `path`, with the same answer.
    std::string Load(const std::filesystem::path& path);

    const std::vector<IconImage>& Images() const { return m_images; }

    // The RT_GROUP_ICON resource that lists the images under the RT_ICON ids `ids` (one per
    // image, in order).
    std::vector<uint8_t> GroupResource(std::span<const uint16_t> ids) const;

private:
    std::vector<IconImage> m_images;
};

// The RT_ICON ids an RT_GROUP_ICON resource names; nothing of a damaged group is trusted beyond
// its bounds.
std::vector<uint16_t> IconIdsOfGroup(std::span<const uint8_t> group);

} // namespace sfxpack
