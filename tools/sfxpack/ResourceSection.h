// Puts a new resource section into a PE32 image: the section that holds the resource tree gets
// the tree built anew, whatever its size; the sections behind it (base relocations, as the linker
// places them) move with their directory; the section and image sizes and the resource directory
// follow. Nothing else of the image changes. Portable; any thread.
#pragma once

#include "plcore/PeImage.h"
#include "tools/sfxpack/ResourceTree.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sfxpack
{

// `image` is the image up to its end (plcore::CPeImage::ImageEnd), parsed into `pe`. Returns an
// empty text and the new image in `out`, or what keeps the image from taking new resources.
// The checksum field is left as it was: it covers the whole file, so it is made last.
std::string ReplaceResourceSection(std::span<const uint8_t> image, const plcore::CPeImage& pe,
                                   const CResourceTree& tree, std::vector<uint8_t>& out);

} // namespace sfxpack
