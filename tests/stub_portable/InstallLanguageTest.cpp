// The automatic choice of the installation language: offered sections, display names, and the
// order of the matching steps against the interface language.
#include "stub/i18n/InstallLanguage.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

// A culture value set before each call; a case that expects kKept checks that
// DetermineInstallLanguage left the culture as it was.
const wchar_t kKept[] = L"kept";

// One row of the table: the ini text, what the tag callback answers, and the return value, culture
// and language map the call must produce.
struct Case
{
    const char* what;
    const wchar_t* ini;
    std::optional<std::wstring> tag; // none: the conversion is not available
    bool result;
    std::wstring culture; // kKept when unchanged
    // Expected map from each offered code, lowercased (e.g. "[lang_de-DE]" becomes "de-de"), to
    // its display name; the name carries a region only when another offered code shares its
    // language.
    stub::LanguageMap languages;
};

// The expectations also fix the section rules: only "lang_" sections with at least one key are
// offered, the prefix in any case ("[Lang_DE-de]" counts), "[langde-DE]" does not, and blanks stay
// in the code ("pt -pt").
const Case kCases[] = {
    {"primary language of the tag, names without region",
     L"[lang_de-DE]\nSetupFileName=de.exe\n[lang_en-US]\nSetupFileName=en.exe",
     L"de",
     true,
     L"de-de",
     {{L"de-de", L"Deutsch"}, {L"en-us", L"English"}}},
    {"first of the same language in section order; shared languages keep their region",
     L"[lang_en-US]\nk=1\n[lang_en-GB]\nk=1\n[lang_de-DE]\nk=1",
     L"en-au",
     true,
     L"en-gb",
     {{L"de-de", L"Deutsch"},
      {L"en-gb", L"English (United Kingdom)"},
      {L"en-us", L"English (United States)"}}},
    {"the tag itself, in any letter case",
     L"[lang_en-us]\nk=1\n[lang_en-gb]\nk=1",
     L"EN-US",
     true,
     L"en-us",
     {{L"en-gb", L"English (United Kingdom)"}, {L"en-us", L"English (United States)"}}},
    {"offered exactly: no substitution",
     L"[lang_zh-CN]\nk=1\n[lang_en-US]\nk=1",
     L"zh-cn",
     true,
     L"zh-cn",
     {{L"en-us", L"English"}, {L"zh-cn", L"\u4E2D\u6587"}}},
    {"simplified Chinese gets English, not traditional Chinese",
     L"[lang_en-US]\nk=1\n[lang_zh-TW]\nk=1",
     L"zh-cn",
     true,
     L"en-us",
     {{L"en-us", L"English"}, {L"zh-tw", L"\u4E2D\u6587"}}},
    {"the substitute's language, not the tag's, is looked for",
     L"[lang_zh-TW]\nk=1\n[lang_de-DE]\nk=1\n[main]\nCulture=de-DE",
     L"zh-cn",
     true,
     L"de-de",
     {{L"de-de", L"Deutsch"}, {L"zh-tw", L"\u4E2D\u6587"}}},
    {"traditional Chinese gets simplified Chinese",
     L"[lang_zh-CN]\nk=1",
     L"zh-tw",
     true,
     L"zh-cn",
     {{L"zh-cn", L"\u4E2D\u6587"}}},
    {"Hong Kong gets traditional Chinese",
     L"[lang_zh-CN]\nk=1\n[lang_zh-TW]\nk=1",
     L"zh-hk",
     true,
     L"zh-tw",
     {{L"zh-cn", L"\u4E2D\u6587(\u7B80\u4F53)"}, {L"zh-tw", L"\u4E2D\u6587(\u7E41\u9AD4)"}}},
    {"Norwegian gets Bokmal",
     L"[lang_nb-NO]\nk=1\n[lang_en-US]\nk=1",
     L"no",
     true,
     L"nb-no",
     {{L"en-us", L"English"}, {L"nb-no", L"Norsk, bokm\u00e5l"}}},
    {"no match: the file's own culture",
     L"[lang_de-DE]\nk=1\n[lang_en-US]\nk=1\n[MAIN]\nculture=EN-us",
     L"fr-fr",
     true,
     L"en-us",
     {{L"de-de", L"Deutsch"}, {L"en-us", L"English"}}},
    {"no match, the file's culture not offered: unchanged, still offered",
     L"[lang_de-DE]\nk=1\n[main]\nCulture=fr-FR",
     L"fr-fr",
     true,
     kKept,
     {{L"de-de", L"Deutsch"}}},
    {"a language section with only its header is not offered",
     L"[lang_fr-FR]\n[lang_de-DE]\nk=1",
     L"fr-fr",
     true,
     kKept,
     {{L"de-de", L"Deutsch"}}},
    {"empty tag: the file's culture",
     L"[lang_de-DE]\nk=1\n[lang_en-US]\nk=1\n[main]\nCulture=de-DE",
     L"",
     true,
     L"de-de",
     {{L"de-de", L"Deutsch"}, {L"en-us", L"English"}}},
    {"a code the stub has no texts for is offered with an empty name",
     L"[lang_xx-YY]\nk=1\n[Lang_DE-de]\nk=1",
     L"xx-yy",
     true,
     L"xx-yy",
     {{L"de-de", L"Deutsch"}, {L"xx-yy", L""}}},
    {"blanks around the primary part",
     L"[lang_pt -PT]\nk=1",
     L"pt-br",
     true,
     L"pt -pt",
     {{L"pt -pt", L""}}},
    {"no language section", L"[main]\nCulture=de-DE\n[langde-DE]\nk=1", L"de", false, kKept, {}},
    {"conversion not available",
     L"[lang_de-DE]\nk=1",
     std::nullopt,
     false,
     kKept,
     {{L"de-de", L"Deutsch"}}},
};

// Each case gets a fresh ini and map, and the culture starts at kKept, so an output that was never
// written shows up as kKept.
TEST(InstallLanguage, ChoosesFromTheOfferedLanguages)
{
    for (const Case& c : kCases)
    {
        // Failures name the case by its description, since all cases share one test.
        SCOPED_TRACE(c.what);
        plcore::CIniFile ini;
        ini.Parse(c.ini);
        // Counts the callback's calls, checked after the call.
        int calls = 0;
        const stub::UiLanguageTagFn tag = [&](std::wstring& out)
        {
            ++calls;
            // When the conversion is not available the callback still writes "ignored", so the
            // function must rely on the returned false and not on the text.
            out = c.tag.value_or(L"ignored");
            return c.tag.has_value();
        };
        stub::LanguageMap languages;
        std::wstring culture = kKept;
        EXPECT_EQ(stub::DetermineInstallLanguage(ini, languages, culture, tag), c.result);
        EXPECT_EQ(culture, c.culture);
        EXPECT_EQ(languages, c.languages);
        // The tag is asked for exactly once when any language is offered and never otherwise; "no
        // language section" expects 0 calls, while "conversion not available" offers de-de and
        // expects 1 call yet a false result.
        EXPECT_EQ(calls, c.languages.empty() ? 0 : 1);
    }
}

// Many codes of one language: finding out which languages are offered once must not compare
// every code with every other.
TEST(InstallLanguage, ManyCodesOfOneLanguageStayLinear)
{
    // One de-DE section followed by 100000 en-N sections, 100001 in all; a comparison of every
    // code with every other would take about 10^10 steps here.
    std::wstring text = L"[lang_de-DE]\nk=1\n";
    for (int i = 0; i < 100000; ++i)
        text += L"[lang_en-" + std::to_wstring(i) + L"]\nk=1\n";
    plcore::CIniFile ini;
    ini.Parse(text);
    stub::LanguageMap languages;
    std::wstring culture;
    // "en-au" itself is not offered, so the match falls to its primary language "en", and the
    // expected result is the first en section, en-0.
    ASSERT_TRUE(stub::DetermineInstallLanguage(ini, languages, culture,
                                               [](std::wstring& tag)
                                               {
                                                   tag = L"en-au";
                                                   return true;
                                               }));
    EXPECT_EQ(culture, L"en-0");
    // Every section is kept; none is merged with another of the same language.
    EXPECT_EQ(languages.size(), 100001u);
    // de-de is alone in its language, so it keeps the name without region however many en codes
    // there are.
    EXPECT_EQ(languages[L"de-de"], L"Deutsch");
}

} // namespace
