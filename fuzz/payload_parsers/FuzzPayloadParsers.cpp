// Fuzz target: the PE, resource-tree and version-block readers, the entry-name checks and the
// setup-information reader, over untrusted bytes (what a setup file or its archive could hold);
// and sfxpack's readers of what a product team hands it: a stub's resources built anew into its
// image, a version block changed and written back, an icon file.
#include "plcore/EntryName.h"
#include "plcore/IniFile.h"
#include "plcore/PeImage.h"
#include "plcore/SetupHeaders.h"
#include "plcore/VersionBlock.h"
#include "tools/sfxpack/IconFile.h"
#include "tools/sfxpack/ResourceSection.h"
#include "tools/sfxpack/ResourceTree.h"
#include "tools/sfxpack/VersionInfo.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace
{

// Stands in for the ANSI code page of a Windows system.
std::wstring Latin1(std::string_view text)
{
    std::wstring wide;
    for (const unsigned char c : text)
        wide += static_cast<wchar_t>(c);
    return wide;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    plcore::ReadSetupHeaders(bytes);

    plcore::CPeImage pe;
    if (pe.Parse(bytes) == plcore::PeError::None)
    {
        for (const plcore::PeResourceKey& key : pe.ResourceNames({10, {}}))
            pe.FindResourceData({10, {}}, key);
        if (const auto version = pe.FindResourceData({16, {}}, {1, {}}))
        {
            plcore::CVersionBlock block;
            if (block.Parse(bytes.subspan(version->fileOffset, version->size)))
                block.FindString(block.Translation(), u"PL_Culture");
        }
        const std::span<const uint8_t> image =
            bytes.first(static_cast<size_t>(std::min<uint64_t>(pe.ImageEnd(), size)));
        sfxpack::CResourceTree tree;
        std::vector<uint8_t> rebuilt;
        if (tree.Read(image, pe).empty())
            sfxpack::ReplaceResourceSection(image, pe, tree, rebuilt);
    }

    // The same bytes as a bare version block and as an entry name.
    plcore::CVersionBlock block;
    if (block.Parse(bytes))
        block.FindString(block.Translation(), u"PL_Culture");
    sfxpack::CVersionInfo info;
    if (info.Parse(bytes))
    {
        info.SetString(u"CompanyName", u"Pellion");
        info.SetFileVersion(0x0001000200030004);
        info.Build();
    }
    sfxpack::CIconFile icon;
    if (icon.Parse(bytes).empty())
        icon.GroupResource(std::vector<uint16_t>(icon.Images().size(), 1));
    std::u16string name;
    if (plcore::DecodeUtf8(std::string(reinterpret_cast<const char*>(data), size), name))
        plcore::IsSafeEntryName(name);

    // The same bytes as a setup-information file.
    const std::wstring text = plcore::DecodeIniText(bytes, Latin1);
    plcore::CIniFile ini;
    ini.Parse(text);
    for (const std::wstring& section : ini.GetSectionNames())
        ini.GetString(section, L"SetupFileName", L"");
    ini.GetInt(L"main", L"ShowUnzipLanguageDlg", 1);
    ini.GetString(L"main", L"Culture", L"");
    return 0;
}
