/*
 * Reads sfxpack's branding options (icon, file and product version, version strings) into a
 * Branding and writes a Branding back as JSON members. ParseBrandingOption gets one option and its
 * value at a time. BrandingJson then shows what was collected, loading the icon file to list its
 * images.
 */
#include "tools/sfxpack/BrandingArgs.h"

#include "tools/common/JsonText.h"
#include "tools/sfxpack/FileIo.h"

namespace sfxpack
{
namespace
{

using pltools::JsonString;

std::string NamesList()
{
    std::string list;
    for (std::string_view name : kVersionStringNames)
        list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

std::string VersionJson(const std::optional<VersionNumber>& version)
{
    return version ? JsonString(version->Text()) : "null";
}

std::string IconJson(const std::filesystem::path& path)
{
    // No icon given, or one whose Load gives a non-empty text, shows as null.
    if (path.empty())
        return "null";
    CIconFile icon;
    if (!icon.Load(path).empty())
        return "null";
    std::string images;
    for (const IconImage& image : icon.Images())
    {
        images += images.empty() ? "" : ",";
        // An icon entry stores width or height 256 as 0, so 0 is shown as 256.
        images += "{\"width\":" + std::to_string(image.width != 0 ? image.width : 256) +
                  ",\"height\":" + std::to_string(image.height != 0 ? image.height : 256) +
                  ",\"bit_count\":" + std::to_string(image.bitCount) +
                  ",\"format\":" + JsonString(image.png ? "png" : "bmp") +
                  ",\"bytes\":" + std::to_string(image.data.size()) + "}";
    }
    return "{\"file\":" + JsonString(Shown(path)) + ",\"images\":[" + images + "]}";
}

} // namespace

bool ParseBrandingOption(const std::string& option, const std::string& value, Branding& branding,
                         std::string& problem)
{
    if (option == "--icon")
    {
        // The value's bytes are taken as UTF-8 for the path.
        branding.icon = std::filesystem::path(std::u8string(value.begin(), value.end()));
        return true;
    }
    if (option == "--file-version" || option == "--product-version")
    {
        const std::optional<VersionNumber> version = VersionNumber::Parse(value);
        // A bad version sets problem but still returns true, since the option was recognised. The
        // empty result is stored, replacing any earlier value.
        if (!version)
            problem =
                option + " needs four numbers from 0 to 65535 as A.B.C.D, not \"" + value + "\"";
        (option == "--file-version" ? branding.fileVersion : branding.productVersion) = version;
        return true;
    }
    // false means the option is not a branding option and is left to the caller.
    if (option != "--version-info")
        return false;
    // Splits at the first '=', so the text may itself hold '=': NAME=a=b gives the text "a=b".
    const size_t eq = value.find('=');
    const std::optional<std::string_view> name =
        eq == std::string::npos ? std::nullopt : VersionStringName(value.substr(0, eq));
    if (!name)
    {
        problem = "--version-info needs NAME=TEXT with NAME one of " + NamesList() + ", not \"" +
                  value + "\"";
        return true;
    }
    for (size_t i = 0; i < kVersionStringNames.size(); ++i)
    {
        if (kVersionStringNames[i] == *name)
            branding.strings[i] = value.substr(eq + 1);
    }
    return true;
}

std::string BrandingJson(const Branding& branding, const std::string& culture)
{
    std::string strings;
    for (const auto& [name, text] : branding.Strings())
    {
        if (!strings.empty())
            strings += ',';
        strings += JsonString(name);
        strings += ':';
        strings += JsonString(text);
    }
    // Starts with a comma so it can be appended to a JSON object already begun. An empty culture
    // shows as null.
    return ",\"icon\":" + IconJson(branding.icon) + ",\"version_info\":{" + strings +
           "},\"file_version\":" + VersionJson(branding.fileVersion) +
           ",\"product_version\":" + VersionJson(branding.productVersion) +
           ",\"culture\":" + (culture.empty() ? "null" : JsonString(culture));
}

} // namespace sfxpack
