// Fuzz target: the PE, resource-tree and version-block readers, the entry-name checks, the rules
// by which Windows tells file names apart, the setup-information reader and the archive's entry
// reader, over untrusted bytes (what a setup file or its archive could hold); and sfxpack's
// readers of what a product team hands it: a stub's resources built anew into its image, a
// version block changed and written back, an icon file.
#include "FuzzArchive.h"
#include "plcore/CreatableName.h"
#include "plcore/EntryName.h"
#include "plcore/FileNameCase.h"
#include "plcore/IniFile.h"
#include "plcore/PeImage.h"
#include "plcore/SetupHeaders.h"
#include "plcore/ShortNameAlias.h"
#include "plcore/VersionBlock.h"
#include "tools/sfxpack/IconFile.h"
#include "tools/sfxpack/ResourceSection.h"
#include "tools/sfxpack/ResourceTree.h"
#include "tools/sfxpack/VersionInfo.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The bytes as the entry names of an archive, one a line (a name ending in "/" is a folder): each
// goes into the set that finds two entries for one file, and is held against the one before it
// as Windows compares names and short names. A conflict must name an earlier entry that compares
// equal to the new one or to one of its folders.
void CheckNameRules(std::string_view text)
{
    std::u16string all;
    if (!plcore::DecodeUtf8(text, all))
        return;
    std::vector<std::u16string> names;
    plcore::CFileNameSet set;
    for (size_t start = 0; start <= all.size();)
    {
        size_t end = all.find(u'\n', start);
        if (end == all.npos)
            end = all.size();
        std::u16string name = all.substr(start, end - start);
        start = end + 1;
        plcore::UncreatableNameReason(name);
        const size_t conflict = set.Add(name, name.ends_with(u'/'));
        if (conflict != plcore::CFileNameSet::npos)
        {
            const std::u16string earlier = plcore::FileNameKey(names.at(conflict));
            const std::u16string key = plcore::FileNameKey(name);
            if (!key.starts_with(earlier) && !earlier.starts_with(key))
                std::abort();
        }
        if (!names.empty())
        {
            if (plcore::SameFileName(name, names.back()) !=
                plcore::SameFileName(names.back(), name))
                std::abort();
            plcore::IsShortNameAliasOf(name, names.back());
        }
        names.push_back(std::move(name));
    }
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
    CheckNameRules(std::string_view(reinterpret_cast<const char*>(data), size));

    // The same bytes as a setup-information file.
    const std::wstring text = plcore::DecodeIniText(bytes, Latin1);
    plcore::CIniFile ini;
    ini.Parse(text);
    for (const std::wstring& section : ini.GetSectionNames())
        ini.GetString(section, L"SetupFileName", L"");
    ini.GetInt(L"main", L"ShowUnzipLanguageDlg", 1);
    ini.GetString(L"main", L"Culture", L"");

    FuzzArchive(bytes);
    return 0;
}
