/*
 * Tests the case rules for file names. Single UTF-16 code units are upcased the way Windows
 * upcases file names: letters of many scripts map to their capitals, while letters whose Unicode
 * capital belongs to another letter stay as they are, and so do non-letters. Upcasing is checked
 * to be idempotent over every code unit. Whole paths are compared component by component, with
 * either slash as the separator. A name set reports which earlier file or folder entry a new entry
 * would become one file with.
 */
#include "plcore/FileNameCase.h"

#include <gtest/gtest.h>

using namespace plcore;

namespace
{

TEST(FileNameCase, UpcasesLettersOfEveryScriptAsWindowsDoes)
{
    // Each pair is checked both ways: the small letter must upcase to the capital, and the capital
    // must stay itself.
    struct Case
    {
        char16_t small;
        char16_t capital;
        const char* what;
    } cases[] = {
        {u'a', u'A', "ASCII"},
        {u'\u00e4', u'\u00c4', "Latin-1"},
        {u'\u00ff', u'\u0178', "y with diaeresis, whose capital is in Latin Extended-A"},
        {u'\u0101', u'\u0100', "Latin Extended-A pair"},
        {u'\u01c6', u'\u01c4', "dz with caron to its capital digraph"},
        {u'\u1ea1', u'\u1ea0', "a with dot below (Latin Extended Additional)"},
        {u'\uff53', u'\uff33', "fullwidth s"},
        {u'\u03b1', u'\u0391', "Greek alpha"},
        {u'\u03c2', u'\u03a3', "Greek final sigma"},
        {u'\u1f80', u'\u1f88', "Greek alpha with psili and ypogegrammeni"},
        {u'\u0434', u'\u0414', "Cyrillic de"},
        {u'\u0451', u'\u0401', "Cyrillic io"},
        {u'\u0561', u'\u0531', "Armenian ayb"},
        {u'\u2d00', u'\u10a0', "Georgian nuskhuri an"},
        {u'\u24d0', u'\u24b6', "circled a"},
        {u'\u2170', u'\u2160', "small roman numeral one"},
        {u'\u2c30', u'\u2c00', "Glagolitic"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UpcaseForFileName(c.small), c.capital) << c.what;
        EXPECT_EQ(UpcaseForFileName(c.capital), c.capital) << c.what;
    }
    // Letters whose Unicode capital is another letter's: Windows keeps them apart.
    for (const char16_t same :
         {u'\u0131' /* dotless i */, u'\u017f' /* long s */, u'\u00b5' /* micro */,
          u'\u01c5' /* title-case Dz */, u'\u03d0' /* beta symbol */, u'\u00df' /* sharp s */, u'1',
          u'\u4e00', char16_t(0xD83D), char16_t(0xDC00), u'\uffff', u'\0'})
        EXPECT_EQ(UpcaseForFileName(same), same) << int(same);
}

TEST(FileNameCase, UpcasingTwiceChangesNothing)
{
    // The counter is a uint32_t because a char16_t counter would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (uint32_t c = 0; c <= 0xFFFF; ++c)
    {
        const char16_t once = UpcaseForFileName(static_cast<char16_t>(c));
        // ASSERT stops at the first failing code unit, so a bad table gives one message instead of
        // thousands.
        ASSERT_EQ(UpcaseForFileName(once), once) << c;
    }
}

TEST(FileNameCase, ComparesPathsComponentByComponent)
{
    // Both separators are accepted and mean the same, and case is ignored in every component.
    EXPECT_TRUE(SameFileName(u"docs/Read Me.txt", u"DOCS\\read me.TXT"));
    // Doubled and trailing separators add no empty components: both paths are the two components a
    // and b.
    EXPECT_TRUE(SameFileName(u"a//b/", u"A\\B"));
    EXPECT_TRUE(SameFileName(u"\u1ea1.txt", u"\u1ea0.TXT"));
    // The letters are the same but the component counts differ, one against two, so the paths are
    // not the same.
    EXPECT_FALSE(SameFileName(u"ab", u"a/b"));
    // Sharp s upcases to itself, so "straße" becomes "STRAßE" and never "STRASSE"; no letter
    // expands into two.
    EXPECT_FALSE(SameFileName(u"stra\u00dfe", u"STRASSE"));
    // The key is the upcased path with every separator written as a backslash.
    EXPECT_EQ(FileNameKey(u"x/y\\z.txt"), u"X\\Y\\Z.TXT");
}

TEST(FileNameCase, FindsEntriesThatWouldBeOneFile)
{
    // npos from Add means the entry conflicts with nothing already in the set.
    constexpr size_t kNone = CFileNameSet::npos;
    struct Entry
    {
        const char16_t* name;
        bool folder;
    };
    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        size_t conflict; // with which earlier entry the last one conflicts
    } cases[] = {
        {"case of ASCII letters", {{u"aa.txt", false}, {u"AA.txt", false}}, 0},
        {"case beyond ASCII", {{u"\u1ea1.txt", false}, {u"\u1ea0.txt", false}}, 0},
        {"fullwidth", {{u"\uff53.txt", false}, {u"\uff33.txt", false}}, 0},
        {"in a folder of another case",
         {{u"a/x.txt", false}, {u"b.txt", false}, {u"A\\X.TXT", false}},
         0},
        {"file where a file's folder is", {{u"a/b/c.txt", false}, {u"A/B", false}}, 0},
        {"folder where a file is", {{u"A", false}, {u"x", false}, {u"a/b.txt", false}}, 0},
        {"file where a folder entry is", {{u"a/", true}, {u"A", false}}, 0},
        {"folder entry where a file is", {{u"a", false}, {u"A/", true}}, 0},
        {"two folder entries of one folder", {{u"a/", true}, {u"A/", true}}, kNone},
        {"folder entry beside its files", {{u"a/x.txt", false}, {u"a/", true}}, kNone},
        {"two files in one folder spelled twice",
         {{u"a/x.txt", false}, {u"A/y.txt", false}},
         kNone},
        {"sharp s and SS", {{u"\u00df.txt", false}, {u"SS.txt", false}}, kNone},
        {"dotless i and I", {{u"\u0131", false}, {u"I", false}}, kNone},
        {"a name and a longer one", {{u"ab", false}, {u"ab.txt", false}}, kNone},
    };
    for (const Case& c : cases)
    {
        // Each case starts with an empty set, so entries from one case cannot conflict with
        // another case.
        CFileNameSet names;
        size_t result = kNone;
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            // Add returns the index of the earlier entry the new one would be one file with, or
            // npos.
            result = names.Add(c.entries[i].name, c.entries[i].folder);
            if (i + 1 < c.entries.size())
            {
                // Only the last entry of a case may conflict; every earlier entry must be
                // accepted.
                ASSERT_EQ(result, kNone) << c.what << ": entry " << i;
            }
        }
        // Example: in "folder where a file is", "a/b.txt" needs a folder "a", but entry 0 "A" is a
        // file, so the result is 0; two folder entries "a/" and "A/" are one folder and give npos.
        EXPECT_EQ(result, c.conflict) << c.what;
    }
}

} // namespace
