/*
 * Tests HasShortNameShape and IsShortNameAliasOf. The first checks whether a name has the 8.3
 * basis~N.ext form; the second checks whether that alias is one Windows could generate for a given
 * long name.
 */
#include "plcore/ShortNameAlias.h"

#include <gtest/gtest.h>

using namespace plcore;

namespace
{

TEST(ShortNameAlias, RecognisesTheShape)
{
    // Accepted: a basis of at least one character, "~", and a number without a leading zero,
    // together at most 8 characters, plus an optional extension of 1 to 3 characters.
    for (const char16_t* name : {u"A~1", u"ABCDEF~1.TXT", u"abcde~12.t", u"X~123456"})
        EXPECT_TRUE(HasShortNameShape(name)) << std::u16string(name).size();
    // Refused: empty basis, missing or non-digit number, 0 or leading zero, more than 8 characters
    // before the dot ("ABCDEFG~1" has 9), a 4-character or empty extension, and trailing text.
    for (const char16_t* name : {u"~1", u"A~", u"A~B", u"A~0", u"A~01", u"ABCDEFG~1", u"ABCDEF~10",
                                 u"AB~1.TEXT", u"AB~1.", u"backup~", u"a~1b"})
        EXPECT_FALSE(HasShortNameShape(name)) << std::u16string(name).size();
}

TEST(ShortNameAlias, MatchesTheShortNameWindowsWouldGenerate)
{
    struct Case
    {
        const char16_t* alias;
        const char16_t* longName;
        bool expected;
        const char* what;
    } cases[] = {
        {u"ABCDEF~1.TXT", u"ABCDEFGHIJ.txt", true, "the first alias"},
        {u"abcdef~3.txt", u"ABCDEFGHIJ.txt", true, "another number, other case"},
        {u"ABCDE~10.TXT", u"ABCDEFGHIJ.txt", true, "two digits leave five characters"},
        {u"PROGRA~1", u"Program Files", true, "blank removed, no extension"},
        {u"READ_M~1.TXT", u"read+me file.txt", true, "+ becomes _"},
        {u"ABC~1.D", u"a.b.c.d", true, "dots before the last removed"},
        {u"GITIGN~1", u".gitignore", true, "leading dot skipped"},
        {u"ABC~1.TXT", u"ab c.txt", true, "a short basis taken whole"},
        {u"ABCDEF~1.HTM", u"abcdefghij.html", true, "extension cut to three"},
        {u"_BERSI~1.TXT", u"\u00dcbersicht.txt", true, "a letter beyond ASCII may become _"},
        {u"UBERSI~1.TXT", u"\u00dcbersicht.txt", true, "or a letter"},
        {u"ABCDEF~1.DOC", u"ABCDEFGHIJ.txt", false, "other extension"},
        {u"ABCDEF~1", u"ABCDEFGHIJ.txt", false, "extension missing"},
        {u"ABC~1.TXT", u"ABCDEFGHIJ.txt", false, "basis cut too short"},
        {u"ABCDEF~1.TXT", u"abcdef.txt", false, "a name that fits 8.3 gets no alias"},
        {u"ABCDEF~1.TXT", u"ABCDEF~1.TXT", false, "itself"},
        {u"XBCDEF~1.TXT", u"ABCDEFGHIJ.txt", false, "other basis"},
        {u"AB~1", u"...", false, "nothing to build a basis from"},
    };
    // what names the case in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(IsShortNameAliasOf(c.alias, c.longName), c.expected) << c.what;
}

} // namespace
