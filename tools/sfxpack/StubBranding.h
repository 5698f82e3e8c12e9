// The product's own face on a setup file: the icon the dialogs and Explorer show and the version
// information of the file's properties, set in the stub's resources before they are built anew.
// Portable; any thread (per object).
#pragma once

#include "tools/sfxpack/IconFile.h"
#include "tools/sfxpack/ResourceTree.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sfxpack
{

// A version A.B.C.D, each part 0 to 65535.
struct VersionNumber
{
    std::array<uint16_t, 4> parts{};

    // Nothing unless `text` is exactly four numbers separated by dots.
    static std::optional<VersionNumber> Parse(std::string_view text);
    std::string Text() const;
    uint64_t Packed() const; // as the fixed file information holds it
};

// The version strings a setup file may set: what Explorer shows in the file's properties.
inline constexpr std::array<std::string_view, 8> kVersionStringNames = {
    "CompanyName", "ProductName",    "ProductVersion",   "FileDescription",
    "FileVersion", "LegalCopyright", "OriginalFilename", "InternalName"};

// The name as listed above, for a name given in any letter case; nothing for other names.
std::optional<std::string_view> VersionStringName(std::string_view name);

struct Branding
{
    std::filesystem::path icon; // empty: the stub's own icon stays
    // UTF-8 texts by the index of their name in kVersionStringNames.
    std::array<std::optional<std::string>, kVersionStringNames.size()> strings;
    std::optional<VersionNumber> fileVersion;
    std::optional<VersionNumber> productVersion;

    bool ChangesVersionBlock() const;
    // The strings written: those given, and the FileVersion and ProductVersion texts of the
    // numeric versions when those strings were not given, so that both forms agree.
    std::vector<std::pair<std::string_view, std::string>> Strings() const;
};

// The stub's application icon: the icon group the dialogs, the taskbar and Explorer show.
inline constexpr uint16_t kApplicationIconId = 128;

// Replaces the application icon group and its images by `icon`'s images. Returns an empty text,
// or what went wrong.
std::string ApplyIcon(CResourceTree& tree, const CIconFile& icon);

// Sets the version strings, the numeric versions and, when not empty, PL_Culture (the stub's
// default installation language) in the stub's version block. Returns an empty text, or what
// went wrong.
std::string ApplyVersionInfo(CResourceTree& tree, const Branding& branding,
                             const std::string& culture);

} // namespace sfxpack
