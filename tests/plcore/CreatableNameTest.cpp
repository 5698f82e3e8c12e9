/*
 * Checks UncreatableNameReason on names Windows can and cannot create. An acceptable name gives an
 * empty reason. A rejected name gives text holding the quoted character, its U+ code, or the rule
 * it breaks. Names with "/" are judged part by part, so "sub/nul.txt" fails on its second part.
 */
#include "plcore/CreatableName.h"

#include <gtest/gtest.h>

using namespace plcore;

namespace
{

TEST(CreatableName, NamesWindowsCanCreate)
{
    // CONSOLE and nul_x pass, while COM¹.log and Aux fail: only the device names themselves count,
    // with or without an extension and in any case.
    for (const char16_t* name :
         {u"setup.exe", u"docs/Read Me.txt", u"folder/", u"\uff53.txt", u"ABCDEF~1.TXT", u"a.b.c",
          u"CONSOLE", u"nul_x", u"[x]+{y}", u"\u00e4\U0001F600"})
        EXPECT_EQ(UncreatableNameReason(name), "") << std::u16string(name).size();
}

TEST(CreatableName, NamesWindowsCannotCreateSayWhy)
{
    struct Case
    {
        std::u16string name;
        const char* reason;
    } cases[] = {
        {u"a?b.txt", "\"?\""},
        {u"a|b.txt", "\"|\""},
        {u"sub/a<b", "\"<\""},
        {u"a>b", "\">\""},
        {u"a\"b", "\"\"\""},
        {u"a*b", "\"*\""},
        {u"a:b", "\":\""},
        {u"a\\b.txt", "\"\\\""},
        {std::u16string(u"a\0b", 3), "U+0000"},
        {u"tab\there", "U+0009"},
        {u"x/\x1f", "U+001F"},
        {u"name.", "ends in a dot or a blank"},
        {u"name /x", "ends in a dot or a blank"},
        {u"sub/nul.txt", "device name"},
        {u"COM\u00b9.log", "device name"},
        {u"Aux", "device name"},
    };
    // The reason is matched as a substring, so the wording around it may change.
    for (const Case& c : cases)
        EXPECT_NE(UncreatableNameReason(c.name).find(c.reason), std::string::npos)
            << c.reason << ": " << UncreatableNameReason(c.name);
}

} // namespace
