// The setup-information reader: decoding by byte-order mark, line splitting, the line shapes,
// case-insensitive names and integer values.
#include "plcore/IniFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plcore;

namespace
{

using Bytes = std::vector<uint8_t>;

// 8-bit text as ISO 8859-1, standing in for the system's ANSI code page.
std::wstring Latin1(std::string_view text)
{
    // Each byte becomes the code point with the same value, as in ISO 8859-1, so the results do
    // not depend on the system code page.
    std::wstring out;
    for (char c : text)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::wstring Decode(const Bytes& bytes)
{
    // DecodeIniText picks the decoding from a byte-order mark and hands bytes without a mark to
    // the given 8-bit converter.
    return DecodeIniText(bytes, Latin1);
}

CIniFile Parsed(const std::wstring& text)
{
    // Parse fills a fresh reader; tests call it directly so they need no file on disk.
    CIniFile ini;
    ini.Parse(text);
    return ini;
}

enum class Encoding
{
    Utf8,
    Utf16Le,
    Utf16Be,
    Ansi
};

// `text` (code points below U+10000) encoded with its byte-order mark.
Bytes Encode(const std::u16string& text, Encoding encoding)
{
    Bytes out;
    switch (encoding)
    {
    case Encoding::Utf8:
        out = {0xEF, 0xBB, 0xBF};
        for (char16_t c : text)
        {
            // Worked example: U+00F6 is below 0x800, so it gives 0xC0 | (0xF6 >> 6) = 0xC3, then
            // 0x80 | (0xF6 & 0x3F) = 0xB6.
            if (c < 0x80)
                out.push_back(static_cast<uint8_t>(c));
            else if (c < 0x800)
                out.insert(out.end(), {static_cast<uint8_t>(0xC0 | (c >> 6)),
                                       static_cast<uint8_t>(0x80 | (c & 0x3F))});
            else
                out.insert(out.end(), {static_cast<uint8_t>(0xE0 | (c >> 12)),
                                       static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)),
                                       static_cast<uint8_t>(0x80 | (c & 0x3F))});
        }
        break;
    case Encoding::Utf16Le:
        out = {0xFF, 0xFE};
        for (char16_t c : text)
            out.insert(out.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
        break;
    case Encoding::Utf16Be:
        out = {0xFE, 0xFF};
        for (char16_t c : text)
            out.insert(out.end(), {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
        break;
    // The ANSI form has no mark, so the decoder falls back to the Latin1 converter.
    case Encoding::Ansi:
        for (char16_t c : text)
            out.push_back(static_cast<uint8_t>(c)); // the sample stays within Latin-1
        break;
    }
    return out;
}

TEST(IniFile, EveryEncodingAndLineEndGivesTheSameSectionsAndKeys)
{
    // The lines cover a key before any header, a comment, a quoted value with a blank inside its
    // closing quote, and an empty value.
    const std::vector<std::u16string> lines = {
        u"top = level",     u"; Comment=ignored",       u"[main]",
        u"Culture = de-DE", u"ShowUnzipLanguageDlg=1",  u"Title=\"Gr\u00f6\u00dfe \u00e9t\u00e9 \"",
        u"[lang_de-DE]",    u"SetupFileName=setup.exe", u"Empty=",
    };
    const struct
    {
        Encoding encoding;
        const char* name;
    } encodings[] = {{Encoding::Utf8, "UTF-8"},
                     {Encoding::Utf16Le, "UTF-16 LE"},
                     {Encoding::Utf16Be, "UTF-16 BE"},
                     {Encoding::Ansi, "ANSI"}};
    const struct
    {
        const char16_t* lineEnd;
        const char* name;
    } lineEnds[] = {{u"\r", "CR"}, {u"\n", "LF"}, {u"\r\n", "CR LF"}, {u"\n\r", "LF CR"}};

    for (const auto& encoding : encodings)
        for (const auto& lineEnd : lineEnds)
            for (const bool endsWithLineEnd : {true, false})
            {
                SCOPED_TRACE(std::string(encoding.name) + ", " + lineEnd.name +
                             (endsWithLineEnd ? "" : ", last line without line end"));
                std::u16string text;
                for (size_t i = 0; i < lines.size(); ++i)
                {
                    text += lines[i];
                    // Without a trailing line end, the last line "Empty=" must still be read.
                    if (i + 1 < lines.size() || endsWithLineEnd)
                        text += lineEnd.lineEnd;
                }
                // Each combination goes the whole way: encoded with its mark, decoded, then
                // parsed.
                const CIniFile ini = Parsed(Decode(Encode(text, encoding.encoding)));

                // "" is the unnamed section that holds "top"; names come back sorted without
                // regard to case.
                EXPECT_EQ(ini.GetSectionNames(),
                          (std::vector<std::wstring>{L"", L"lang_de-DE", L"main"}));
                EXPECT_EQ(ini.GetString(L"", L"top", L"-"), L"level");
                // The comment line must not have become a key named "; Comment".
                EXPECT_EQ(ini.GetString(L"", L"; Comment", L"-"), L"-");
                EXPECT_EQ(ini.GetString(L"main", L"Culture", L"-"), L"de-DE");
                EXPECT_EQ(ini.GetInt(L"main", L"ShowUnzipLanguageDlg", 7), 1);
                // The enclosing quotes are removed but the blank inside them stays.
                EXPECT_EQ(ini.GetString(L"main", L"Title", L"-"),
                          L"Gr\u00f6\u00dfe \u00e9t\u00e9 ");
                EXPECT_EQ(ini.GetString(L"lang_de-DE", L"SetupFileName", L"-"), L"setup.exe");
                EXPECT_EQ(ini.GetString(L"lang_de-DE", L"Empty", L"-"), L"");
            }
}

TEST(IniFile, DecodesByTheFirstBytes)
{
    const struct
    {
        Bytes bytes;
        std::wstring text;
        const char* what;
    } cases[] = {
        {{}, L"", "empty file"},
        {{0xEF, 0xBB, 0xBF}, L"", "UTF-8 mark only"},
        {{0xEF, 0xBB, 0xBF, 'a', 0, 'b'}, std::wstring(L"a\0b", 3), "UTF-8 keeps zero bytes"},
        {{0xEF, 0xBB, 0xBF, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80},
         L"\u4E2D\U0001F600",
         "UTF-8 beyond the BMP"},
        {{0xEF, 0xBB, 0xBF, 'a', 0xC3, 'b', 0xFF, 0xED, 0xA0, 0x80, 0xE4, 0xB8},
         L"a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD",
         "malformed UTF-8 becomes U+FFFD"},
        {{0xFF, 0xFE, 'a', 0, 'b', 0, 'c'}, L"ab", "UTF-16 LE drops an odd last byte"},
        {{0xFE, 0xFF, 0, 'a', 0x4E, 0x2D, 0}, L"a\u4E2D", "UTF-16 BE swaps each unit"},
        {{0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, L"\U0001F600", "UTF-16 surrogate pair"},
        {{0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0}, std::wstring(L"a\0b", 3), "UTF-16 keeps zeros"},
        {{0xFF}, L"\u00ff", "a lone FF is ANSI"},
        {{0xEF, 0xBB}, L"\u00ef\u00bb", "a cut UTF-8 mark is ANSI"},
        {{'a', '=', 0xE4, 0, 'x'}, L"a=\u00e4", "ANSI ends at the first zero byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.text) << c.what;
}

struct ValueCase
{
    const wchar_t* text;    // the file's text
    const wchar_t* section; // asked for
    const wchar_t* key;
    const wchar_t* value; // expected; "<default>" when not found
    const char* what;
};

void ExpectValues(const std::vector<ValueCase>& cases)
{
    // Each case is parsed on its own and looked up with "<default>" as the fallback.
    for (const ValueCase& c : cases)
        EXPECT_EQ(Parsed(c.text).GetString(c.section, c.key, L"<default>"), c.value) << c.what;
}

TEST(IniFile, CommentsNeedASemicolonAsTheVeryFirstCharacter)
{
    // Only a semicolon in the very first column makes a comment; after a blank or a tab it starts
    // a key ";a", and after a value it is part of the value.
    ExpectValues({
        {L"[s]\n;a=1", L"s", L";a", L"<default>", "comment line"},
        {L"[s]\n;a=1", L"s", L"a", L"<default>", "comment line, key without the semicolon"},
        {L"[s]\n ;a=1", L"s", L";a", L"1", "semicolon after a blank is part of the key"},
        {L"[s]\n\t;a=1", L"s", L";a", L"1", "semicolon after a tab is part of the key"},
        {L";[s]\na=1", L"", L"a", L"1", "commented header starts no section"},
        {L"[s]\na=1 ; note", L"s", L"a", L"1 ; note", "no comment after a value"},
    });
}

TEST(IniFile, OnePairOfEnclosingQuotesIsRemoved)
{
    // The value is trimmed first; then a value that starts and ends with a quote loses those two
    // characters. A lone quote counts as both ends and gives empty text, and inner quotes stay.
    ExpectValues({
        {L"a=\"x y\"", L"", L"a", L"x y", "quoted"},
        {L"a =  \" x \"  ", L"", L"a", L" x ", "blanks inside the quotes stay"},
        {L"a=\"\"x\"\"", L"", L"a", L"\"x\"", "only one pair"},
        {L"a=\"x", L"", L"a", L"\"x", "opening quote only"},
        {L"a=x\"", L"", L"a", L"x\"", "closing quote only"},
        {L"a=\"", L"", L"a", L"", "a single quote"},
        {L"a=\"\"", L"", L"a", L"", "an empty pair"},
        {L"a=\"x\"y\"", L"", L"a", L"x\"y", "quote inside"},
        {L"a=x=\"y\"", L"", L"a", L"x=\"y\"", "the first equals sign splits"},
    });
}

TEST(IniFile, KeyLinesAndHeaders)
{
    // Any line with an equals sign is a key line, split at its first one, even "[s=1]", which
    // gives key "[s" and value "1]". Otherwise a header runs from the first "[" to the last "]",
    // trimmed, and a repeated header continues the same section.
    ExpectValues({
        {L"[s]\na=1\na=2", L"s", L"a", L"2", "a repeated key keeps the last value"},
        {L"[s]\nKey=1\nKEY=2", L"s", L"key", L"2", "keys compare without case"},
        {L"[s]\na=1\n[t]\nb=2\n[S]\na=3", L"s", L"a", L"3", "a repeated header continues"},
        {L"[s]\na=1\n[t]\nb=2\n[S]\nc=3", L"s", L"a", L"1", "continued section keeps keys"},
        {L"a=1\n[s]\nb=2", L"", L"a", L"1", "keys before any header"},
        {L"a=1\n[]\nb=2", L"", L"b", L"2", "an empty header names the unnamed section"},
        {L"[ s ]\na=1", L"s", L"a", L"1", "header name trimmed"},
        {L"x [s] y\na=1", L"s", L"a", L"1", "text around the brackets"},
        {L"[a]b]\nk=1", L"a]b", L"k", L"1", "up to the last closing bracket"},
        {L"[a[b]\nk=1", L"a[b", L"k", L"1", "from the first opening bracket"},
        {L"[s]\n]t[\nk=1", L"s", L"k", L"1", "brackets in the wrong order are no header"},
        {L"[s]\n[t\nk=1", L"s", L"k", L"1", "an unclosed header is no header"},
        {L"[s=1]\nk=2", L"", L"[s", L"1]", "a line with an equals sign is a key line"},
        {L"[s]\n = v", L"s", L"", L"v", "an empty key"},
        {L"[s]\n\t key \t=\t value \t", L"s", L"key", L"value", "blanks and tabs trimmed"},
        {L"[s]\nno equals sign\nk=1", L"s", L"k", L"1", "other lines are skipped"},
        {L"[s]\na=1", L"t", L"a", L"<default>", "missing section"},
        {L"[s]\na=1", L"s", L"b", L"<default>", "missing key"},
    });
}

TEST(IniFile, SectionsExistOnlyWithKeys)
{
    const struct
    {
        const wchar_t* text;
        std::vector<std::wstring> sections;
        const char* what;
    } cases[] = {
        {L"", {}, "empty text"},
        {L"[lang_fr-FR]\n[main]\nk=1", {L"main"}, "a header with no key lines"},
        {L"[lang_fr-FR]\n; k=1\nno key\n[main]\nk=1", {L"main"}, "only comments and noise"},
        {L"[lang_fr-FR]", {}, "header at the end"},
        {L"[MAIN]\na=1\n[main]\nb=2", {L"MAIN"}, "one section, first spelling"},
        {L"[b]\nk=1\n[A]\nk=1\n[c]\nk=1", {L"A", L"b", L"c"}, "alphabetical without case"},
        {L"[langA]\nk=1\n[lang_x]\nk=1", {L"lang_x", L"langA"}, "letters fold to lower case"},
    };
    // Only sections with at least one key are listed, under their first spelling. Names sort after
    // folding to lower case: "lang_x" comes before "langA" because '_' (0x5F) is below 'a' (0x61),
    // though it is above 'A' (0x41).
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.text).GetSectionNames(), c.sections) << c.what;
}

TEST(IniFile, SectionAndKeyIgnoreCase)
{
    // Both spellings of the file must answer every spelling of the section and key.
    for (const wchar_t* text : {L"[MAIN]\nculture = de-DE", L"[main]\nCulture=de-DE"})
    {
        const CIniFile ini = Parsed(text);
        for (const wchar_t* section : {L"main", L"MAIN", L"Main"})
            for (const wchar_t* key : {L"Culture", L"culture", L"CULTURE"})
                EXPECT_EQ(ini.GetString(section, key, L""), L"de-DE") << section << key;
    }
}

TEST(IniFile, IntegersReadLikePercentD)
{
    const struct
    {
        const wchar_t* line; // in section "main"; none when null
        int32_t expected;    // with default 1
    } cases[] = {
        {nullptr, 1},
        {L"ShowUnzipLanguageDlg=", 1},
        {L"ShowUnzipLanguageDlg=\"\"", 1},
        {L"ShowUnzipLanguageDlg=0", 0},
        {L"ShowUnzipLanguageDlg=1", 1},
        {L"ShowUnzipLanguageDlg=yes", 0},
        {L"ShowUnzipLanguageDlg=\" 12abc\"", 12},
        {L"ShowUnzipLanguageDlg=\"\t\v\f12\"", 12},
        {L"ShowUnzipLanguageDlg=-3", -3},
        {L"ShowUnzipLanguageDlg=+4", 4},
        {L"ShowUnzipLanguageDlg=-", 0},
        {L"ShowUnzipLanguageDlg=- 5", 0},
        {L"ShowUnzipLanguageDlg=0x10", 0},
        {L"ShowUnzipLanguageDlg=007", 7},
        {L"ShowUnzipLanguageDlg=2147483647", 2147483647},
        {L"ShowUnzipLanguageDlg=2147483648", 2147483647},
        {L"ShowUnzipLanguageDlg=-2147483648", INT32_MIN},
        {L"ShowUnzipLanguageDlg=-2147483649", INT32_MIN},
        {L"ShowUnzipLanguageDlg=99999999999999999999999999999", 2147483647},
        {L"ShowUnzipLanguageDlg=-99999999999999999999999999999x", INT32_MIN},
    };
    for (const auto& c : cases)
    {
        // With no line, the section has no key, so GetInt must return the default.
        const std::wstring text = std::wstring(L"[main]\n") + (c.line ? c.line : L"");
        // Reading follows %d: leading blanks, tabs, \v and \f are skipped and one sign is allowed,
        // then decimal digits are read up to the first non-digit. No digits gives 0, and overflow
        // clamps to the int32 limits. An empty value, even "\"\"" once its quotes are removed,
        // gives the default.
        EXPECT_EQ(Parsed(text).GetInt(L"main", L"ShowUnzipLanguageDlg", 1), c.expected)
            << (c.line ? c.line : L"(absent)");
    }
}

TEST(IniFile, ParseStartsAfresh)
{
    CIniFile ini;
    ini.Parse(L"[a]\nk=1");
    // The second Parse drops everything from the first, so section "a" is gone.
    ini.Parse(L"[b]\nk=2");
    EXPECT_EQ(ini.GetSectionNames(), std::vector<std::wstring>{L"b"});
    EXPECT_EQ(ini.GetString(L"a", L"k", L"-"), L"-");
}

// A megabyte-long section name above a hundred thousand key lines: each key line must not
// compare the name again, or this takes hours instead of moments.
TEST(IniFile, LongNamesAndManyLinesStayLinear)
{
    // 1 << 20 = 1,048,576 characters in the section name.
    const std::wstring name(1 << 20, L'n');
    std::wstring text = L"[" + name + L"]\n";
    for (int i = 0; i < 100000; ++i)
        text += L"k=" + std::to_wstring(i) + L"\n";
    // A megabyte of "[" with no "]" is no header. The line of "=" is a key line with an empty key,
    // split at its first "=", and it lands in the same section, so the count stays 1.
    text += std::wstring(1 << 20, L'[') + L"\n" + std::wstring(1 << 20, L'=') + L"\n";
    const CIniFile ini = Parsed(text);
    // The last of the repeated "k" lines wins.
    EXPECT_EQ(ini.GetString(name, L"k", L""), L"99999");
    EXPECT_EQ(ini.GetSectionNames().size(), 1u);
}

} // namespace
