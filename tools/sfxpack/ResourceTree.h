// CResourceTree: every resource of a PE image (type, name, language, data), read out of its
// resource section so that resources can be replaced, added and removed, and built back into a
// resource section of its own. What is not changed comes back byte for byte. Reading checks every
// offset against the image. Portable; one object per thread.
#pragma once

#include "plcore/PeImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sfxpack
{

// The fields of a resource directory table that describe it rather than its entries.
struct ResourceDirectoryInfo
{
    uint32_t characteristics = 0;
    uint32_t timeDateStamp = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
};

struct ResourceLanguage
{
    plcore::PeResourceKey key; // the language id, as a rule
    uint32_t codePage = 0;
    uint32_t reserved = 0;
    std::vector<uint8_t> data;
};

struct ResourceName
{
    plcore::PeResourceKey key;
    ResourceDirectoryInfo directory;
    std::vector<ResourceLanguage> languages;
};

struct ResourceType
{
    plcore::PeResourceKey key;
    ResourceDirectoryInfo directory;
    std::vector<ResourceName> names;
};

class CResourceTree
{
public:
    // Reads the resources of `image` (parsed into `pe`). Returns an empty text when they were
    // read, otherwise what is wrong with them. An image without resources gives an empty tree.
    std::string Read(std::span<const uint8_t> image, const plcore::CPeImage& pe);

    // The resource section for the address `rva`: the directory tables, the data entries, the
    // names, then the data, each level sorted as the system's lookup expects (names in the order
    // of their UTF-16 units before ids in ascending order).
    std::vector<uint8_t> Build(uint32_t rva) const;

    ResourceType* FindType(const plcore::PeResourceKey& type);
    ResourceName* FindName(const plcore::PeResourceKey& type, const plcore::PeResourceKey& name);
    // The resource's first language, as the stub's own lookups take it; null when absent.
    ResourceLanguage* FindFirst(const plcore::PeResourceKey& type,
                                const plcore::PeResourceKey& name);
    // The entry of `name`, made (without languages) when it is not there yet.
    ResourceName& AddName(const plcore::PeResourceKey& type, const plcore::PeResourceKey& name);
    void RemoveName(const plcore::PeResourceKey& type, const plcore::PeResourceKey& name);

    ResourceDirectoryInfo root;
    std::vector<ResourceType> types;
};

} // namespace sfxpack
