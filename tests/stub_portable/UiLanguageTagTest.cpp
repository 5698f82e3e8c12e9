// The interface language as mlang.dll names it, under the test prefix's locale.
#include "stub/i18n/InstallLanguage.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <string>

namespace
{

TEST(UiLanguageTag, NamesTheInterfaceLanguageInLowerCase)
{
    ASSERT_EQ(::GetModuleHandleW(L"mlang.dll"), nullptr);
    std::wstring tag = L"previous";
    ASSERT_TRUE(stub::SystemUiLanguageTag(tag));
    EXPECT_FALSE(tag.empty());
    for (wchar_t c : tag)
        EXPECT_FALSE(std::iswupper(c)) << tag;
    // Wine takes the interface language from the locale of the test run.
    const char* lang = std::getenv("LANG");
    if (lang != nullptr && std::string(lang).rfind("en_US", 0) == 0)
    {
        EXPECT_EQ(tag, L"en-us");
    }
    // Loaded for the call only.
    EXPECT_EQ(::GetModuleHandleW(L"mlang.dll"), nullptr);
}

} // namespace
