#include "tools/sfxpack/StubBranding.h"

#include "plcore/EntryName.h"
#include "tools/sfxpack/VersionInfo.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace sfxpack
{
namespace
{

using plcore::PeResourceKey;

constexpr uint16_t kTypeIcon = 3;
constexpr uint16_t kTypeGroupIcon = 14;

std::u16string Widened(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

// The RT_ICON ids named by the icon groups of `tree`, but for the group `except`.
std::set<uint16_t> IconIdsInGroups(CResourceTree& tree, const ResourceName* except)
{
    std::set<uint16_t> ids;
    if (const ResourceType* groups = tree.FindType({kTypeGroupIcon, {}}))
    {
        for (const ResourceName& group : groups->names)
        {
            if (&group == except)
                continue;
            for (const ResourceLanguage& language : group.languages)
                for (uint16_t id : IconIdsOfGroup(language.data))
                    ids.insert(id);
        }
    }
    return ids;
}

} // namespace

std::optional<VersionNumber> VersionNumber::Parse(std::string_view text)
{
    VersionNumber version;
    for (size_t i = 0; i < version.parts.size(); ++i)
    {
        const size_t dot = i + 1 < version.parts.size() ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const std::string_view part = text.substr(0, dot);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value > 0xFFFF)
            return std::nullopt;
        version.parts[i] = static_cast<uint16_t>(value);
        text.remove_prefix(std::min(text.size(), dot + 1));
    }
    return version;
}

std::string VersionNumber::Text() const
{
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
           std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

uint64_t VersionNumber::Packed() const
{
    return uint64_t{parts[0]} << 48 | uint64_t{parts[1]} << 32 | uint64_t{parts[2]} << 16 |
           parts[3];
}

std::optional<std::string_view> VersionStringName(std::string_view name)
{
    for (std::string_view known : kVersionStringNames)
    {
        if (EqualsIgnoringAsciiCase(known, name))
            return known;
    }
    return std::nullopt;
}

bool Branding::ChangesVersionBlock() const
{
    return fileVersion || productVersion ||
           std::any_of(strings.begin(), strings.end(), [](const auto& s) { return s.has_value(); });
}

std::vector<std::pair<std::string_view, std::string>> Branding::Strings() const
{
    std::vector<std::pair<std::string_view, std::string>> result;
    for (size_t i = 0; i < kVersionStringNames.size(); ++i)
    {
        const std::string_view name = kVersionStringNames[i];
        if (strings[i])
            result.emplace_back(name, *strings[i]);
        else if (name == "FileVersion" && fileVersion)
            result.emplace_back(name, fileVersion->Text());
        else if (name == "ProductVersion" && productVersion)
            result.emplace_back(name, productVersion->Text());
    }
    return result;
}

std::string ApplyIcon(CResourceTree& tree, const CIconFile& icon)
{
    const PeResourceKey groupKey{kApplicationIconId, {}};
    ResourceName* group = tree.FindName({kTypeGroupIcon, {}}, groupKey);
    ResourceLanguage groupLeaf; // language 0 (neutral) for a stub that has no icon yet
    std::set<uint16_t> replaced;
    if (group != nullptr && !group->languages.empty())
    {
        groupLeaf.key = group->languages.front().key;
        groupLeaf.codePage = group->languages.front().codePage;
        for (const ResourceLanguage& language : group->languages)
            for (uint16_t id : IconIdsOfGroup(language.data))
                replaced.insert(id);
    }
    // The group's images go with it, unless another group shows them too.
    const std::set<uint16_t> kept = IconIdsInGroups(tree, group);
    for (uint16_t id : replaced)
    {
        if (!kept.contains(id))
            tree.RemoveName({kTypeIcon, {}}, {id, {}});
    }

    std::vector<uint16_t> ids;
    for (uint32_t id = 1; ids.size() < icon.Images().size() && id <= 0xFFFF; ++id)
    {
        if (tree.FindName({kTypeIcon, {}}, {static_cast<uint16_t>(id), {}}) == nullptr)
            ids.push_back(static_cast<uint16_t>(id));
    }
    if (ids.size() < icon.Images().size())
        return "the stub has no room for " + std::to_string(icon.Images().size()) + " more icons";
    for (size_t i = 0; i < ids.size(); ++i)
    {
        ResourceName& image = tree.AddName({kTypeIcon, {}}, {ids[i], {}});
        ResourceLanguage& leaf = image.languages.emplace_back();
        leaf.key = groupLeaf.key;
        leaf.codePage = groupLeaf.codePage;
        leaf.data = icon.Images()[i].data;
    }
    groupLeaf.data = icon.GroupResource(ids);
    tree.AddName({kTypeGroupIcon, {}}, groupKey).languages = {std::move(groupLeaf)};
    return {};
}

std::string ApplyVersionInfo(CResourceTree& tree, const Branding& branding,
                             const std::string& culture)
{
    if (!branding.ChangesVersionBlock() && culture.empty())
        return {};
    ResourceLanguage* resource = tree.FindFirst({plcore::CPeImage::kTypeVersion, {}}, {1, {}});
    CVersionInfo info;
    if (resource == nullptr || !info.Parse(resource->data))
        return "the stub has no version block";
    std::vector<std::pair<std::string_view, std::string>> strings = branding.Strings();
    if (!culture.empty())
        strings.emplace_back("PL_Culture", culture);
    for (const auto& [name, text] : strings)
    {
        std::u16string wide;
        if (!plcore::DecodeUtf8(text, wide))
            return std::string(name) + " is not valid UTF-8 text";
        if (!info.SetString(Widened(name), wide))
            return "the stub's version block has no string table for its translation";
    }
    if (branding.fileVersion && !info.SetFileVersion(branding.fileVersion->Packed()))
        return "the stub's version block has no fixed file information";
    if (branding.productVersion && !info.SetProductVersion(branding.productVersion->Packed()))
        return "the stub's version block has no fixed file information";
    std::optional<std::vector<uint8_t>> block = info.Build();
    if (!block)
        return "the version information does not fit into the 64 KiB of a version block";
    resource->data = std::move(*block);
    return {};
}

} // namespace sfxpack
