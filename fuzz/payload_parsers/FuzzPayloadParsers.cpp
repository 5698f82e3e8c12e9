// Fuzz target: the PE, resource-tree and version-block readers, the entry-name checks, the
// setup-information reader and the archive's entry reader, over untrusted bytes (what a setup
// file or its archive could hold).
#include "FuzzArchive.h"
#include "plcore/EntryName.h"
#include "plcore/IniFile.h"
#include "plcore/PeImage.h"
#include "plcore/SetupHeaders.h"
#include "plcore/VersionBlock.h"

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
    }

    // The same bytes as a bare version block and as an entry name.
    plcore::CVersionBlock block;
    if (block.Parse(bytes))
        block.FindString(block.Translation(), u"PL_Culture");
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

    FuzzArchive(bytes);
    return 0;
}
