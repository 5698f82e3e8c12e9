#include "stub/i18n/InstallLanguage.h"

#include "stub/i18n/LanguageTable.h"

#include <cwctype>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace stub
{
namespace
{

constexpr std::wstring_view kLanguagePrefix = L"lang_";

// Lower case with the C runtime's locale, as the language table compares codes.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring Trim(std::wstring_view text)
{
    constexpr std::wstring_view kWhiteSpace = L" \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::wstring_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kWhiteSpace);
    return std::wstring(text.substr(first, last - first + 1));
}

// The language of a code or tag: "de" of "de-de"; the whole text when it has no "-".
std::wstring PrimaryPart(const std::wstring& code)
{
    return Trim(std::wstring_view(code).substr(0, code.find(L'-')));
}

// Interface languages that setup does not come in, and the offered language that stands in.
// Only the first matching row applies.
struct STagSubstitute
{
    const wchar_t* pszTag;
    const wchar_t* pszReplacement;
};
constexpr STagSubstitute kTagSubstitutes[] = {
    {L"zh-cn", L"en-us"}, {L"zh-tw", L"zh-cn"}, {L"zh-hk", L"zh-tw"},
    {L"zh-mo", L"zh-tw"}, {L"zh-sg", L"zh-cn"}, {L"no", L"nb-no"},
};

} // namespace

bool DetermineInstallLanguage(const plcore::CIniFile& ini, LanguageMap& languageMap,
                              std::wstring& culture, const UiLanguageTagFn& uiTag)
{
    std::set<std::wstring> offered;
    std::multimap<std::wstring, std::wstring> byPrimary;               // primary part → code
    std::vector<std::pair<std::wstring, std::wstring>> inSectionOrder; // (primary part, code)
    for (const std::wstring& name : ini.GetSectionNames())
    {
        const std::wstring lower = Lower(name);
        if (lower.compare(0, kLanguagePrefix.size(), kLanguagePrefix) != 0)
            continue;
        const std::wstring code = lower.substr(kLanguagePrefix.size());
        offered.insert(code);
        languageMap[code] = GetLanguageDisplayName(code);
        const std::wstring primary = PrimaryPart(code);
        byPrimary.emplace(primary, code);
        inSectionOrder.emplace_back(primary, code);
    }
    if (offered.empty())
        return false;

    // A language offered once is named without its region: "Deutsch (Deutschland)" → "Deutsch".
    // Codes of one language are neighbours in the multimap.
    for (auto it = byPrimary.begin(); it != byPrimary.end(); ++it)
    {
        const auto next = std::next(it);
        if ((it != byPrimary.begin() && std::prev(it)->first == it->first) ||
            (next != byPrimary.end() && next->first == it->first))
            continue;
        std::wstring& text = languageMap[it->second];
        text = Trim(std::wstring_view(text).substr(0, text.find(L'(')));
    }

    std::wstring tag;
    if (!uiTag(tag))
        return false;
    tag = Lower(tag);
    if (offered.count(tag) != 0)
    {
        culture = tag;
        return true;
    }

    for (const STagSubstitute& row : kTagSubstitutes)
    {
        if (tag != row.pszTag)
            continue;
        tag = row.pszReplacement;
        if (offered.count(tag) != 0)
        {
            culture = tag;
            return true;
        }
        break;
    }

    const std::wstring primary = PrimaryPart(tag);
    for (const auto& [entryPrimary, code] : inSectionOrder)
    {
        if (entryPrimary == primary)
        {
            culture = code;
            return true;
        }
    }

    const std::wstring fallback = Lower(ini.GetString(L"main", L"Culture", L""));
    if (offered.count(fallback) != 0)
        culture = fallback;
    return true;
}

} // namespace stub
