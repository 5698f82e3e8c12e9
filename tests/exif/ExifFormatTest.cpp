// Tag table, display texts and formatters: value texts in English and German, the camera rule,
// comments, patterns from the text table and the date display.

#include "ExifFormat.h"
#include "ExifTestSupport.h"
#include "osal/PlDatePicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>

using namespace PlExifTest;

namespace
{

// Takes a flat list of numerator/denominator pairs, so the count passed is half the list and an
// odd last element is dropped. Because ASSERT_EQ sits in a void helper, a failed set returns only
// from this helper and the calling test carries on.
void SetRationals(CExifTag& tag, std::vector<unsigned long> pairs)
{
    ASSERT_EQ(eOk, tag.SetRationals(pairs.data(), pairs.size() / 2));
}

// One row of the value table: the language to use, the tag to set, its raw value, an optional make
// and model for the camera rule, and the expected text in UTF-8.
struct SValueCase
{
    const char* name;
    uint16_t language;
    EExifTagId id;
    std::vector<long> value; // rational pairs, shorts, bytes or (as chars) an ASCII text
    // A null make or model leaves that tag without a value.
    const char* make;
    const char* model;
    const char* expected;
};

class ExifFormatValue : public testing::TestWithParam<SValueCase>
{
};

TEST_P(ExifFormatValue, GivesTheDisplayText)
{
    const SValueCase& p = GetParam();
    // Held for the whole test, so the text of the tag under test is taken in the case's language.
    CLanguageScope language(p.language);
    auto c = NewContext();
    // Make and model are set before the tag under test, so its formatter can already read them
    // when the text is built.
    if (p.make != nullptr)
        Tag(*c, eTagMake)->SetString(PlOSAL::ToWide(PlOSAL::FromAscii(p.make)).c_str());
    if (p.model != nullptr)
        Tag(*c, eTagModel)->SetString(PlOSAL::ToWide(PlOSAL::FromAscii(p.model)).c_str());
    // The setter is chosen by the tag's own type, and the case's longs are converted to that
    // element type. For example, Brightness {-3, 2} goes through SetSRationals with signed values,
    // while the XResolution pair {72, 1} goes through the unsigned rational setter.
    CExifTag& tag = *Tag(*c, p.id);
    switch (tag.m_nType)
    {
    case eTypeRational:
        SetRationals(tag, std::vector<unsigned long>(p.value.begin(), p.value.end()));
        break;
    case eTypeSRational:
        // Signed rationals take the longs as they stand, with the pair count again half the list.
        ASSERT_EQ(eOk, tag.SetSRationals(p.value.data(), p.value.size() / 2));
        break;
    case eTypeShort:
    {
        std::vector<unsigned short> shorts(p.value.begin(), p.value.end());
        ASSERT_EQ(eOk, tag.SetShorts(shorts.data(), shorts.size()));
        break;
    }
    case eTypeByte:
    {
        std::vector<unsigned char> bytes(p.value.begin(), p.value.end());
        ASSERT_EQ(eOk, tag.SetBytes(bytes.data(), bytes.size()));
        break;
    }
    case eTypeAscii:
    {
        // Each long is widened to one wchar_t, which holds for the ASCII-only texts that Chars
        // builds.
        std::wstring text(p.value.begin(), p.value.end());
        ASSERT_EQ(eOk, tag.SetString(text.c_str()));
        break;
    }
    default:
        // FAIL() ends the test body here, so a row whose tag type has no branch above is reported
        // rather than formatted.
        FAIL() << "no setter for this case";
    }
    IPlExifString* text = nullptr;
    ASSERT_EQ(eOk, tag.GetValueText(text));
    // The buffer is zeroed and only 63 elements are offered to GetString, so the last slot stays a
    // terminator whatever is copied.
    wchar_t buffer[64] = {};
    text->GetString(buffer, 63);
    // The string object is released once copied; the comparison below reads only the buffer.
    text->Release();
    // The comparison is made in UTF-8, so German texts match the byte escapes or literals in the
    // table.
    EXPECT_EQ(p.expected, Utf8(PlOSAL::FromWide(buffer)));
}

// Builds the char codes of a C string without its terminating NUL, for ASCII-valued rows.
std::vector<long> Chars(const char* s)
{
    return std::vector<long>(s, s + std::strlen(s));
}

constexpr uint16_t EN = kLangEnglishUK;
constexpr uint16_t DE = kLangGerman;

// Worked traces. Exposure 5/2 is 2.5 sec but shows 2. Shutter speed 8 gives 2^-8, that is 1/256
// sec, and aperture 4 gives √2^4, that is f/4.0. GPS 5938/100 minutes become 59 minutes and 0.38 ×
// 60 = 22.80 seconds. 489900/10000 = 48.99 degrees become 48 degrees and 59.4 minutes, that is 59
// minutes 24 seconds. 105/2, 155/10 and 125/100 are 52.5°, 15.5′ and 1.25″, and the half degree
// adds 30 minutes, giving 52 45 31.25. 59.999999 minutes leave 59.99994 seconds, which round to
// 60.00 and carry into 11 0 0.00. A shortened make or model skips the camera rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExifFormatValue,
    testing::Values(
        SValueCase{"Exposure1_250", EN, eTagExposureTime, {1, 250}, nullptr, nullptr, "1/250 sec"},
        SValueCase{
            "Exposure1_60German", DE, eTagExposureTime, {1, 60}, nullptr, nullptr, "1/60 Sek."},
        SValueCase{
            "Exposure1_60English", EN, eTagExposureTime, {1, 60}, nullptr, nullptr, "1/60 sec"},
        SValueCase{"Exposure5_2", EN, eTagExposureTime, {5, 2}, nullptr, nullptr, "2 sec"},
        SValueCase{"Exposure5_2German", DE, eTagExposureTime, {5, 2}, nullptr, nullptr, "2 Sek"},
        SValueCase{
            "ShutterSpeed8", EN, eTagShutterSpeedValue, {8, 1}, nullptr, nullptr, "1/256 sec"},
        SValueCase{"Aperture4", EN, eTagApertureValue, {4, 1}, nullptr, nullptr, "f/4.0"},
        SValueCase{"FNumber28_10", EN, eTagFNumber, {28, 10}, nullptr, nullptr, "f/2.8"},
        SValueCase{"FocalLengthMinoltaDimage7",
                   EN,
                   eTagFocalLength,
                   {71, 10},
                   "Minolta Co., Ltd.",
                   "DiMAGE 7i",
                   "27mm (35mm equiv)"},
        SValueCase{"FocalLengthMinoltaDimage5",
                   EN,
                   eTagFocalLength,
                   {10, 1},
                   "Minolta",
                   "DiMAGE 5",
                   "49mm (35mm equiv)"},
        SValueCase{
            "FocalLengthOtherCamera", EN, eTagFocalLength, {71, 10}, "Minolt", "DiMAGE 7", "7.1mm"},
        SValueCase{"FocalLengthMinoltaOtherModel",
                   DE,
                   eTagFocalLength,
                   {71, 10},
                   "Minolta",
                   "DiMAGE",
                   "7.1mm"},
        SValueCase{"FocalLength35",
                   EN,
                   eTagFocalLengthIn35mmFilm,
                   {50},
                   nullptr,
                   nullptr,
                   "50mm (35mm equiv)"},
        SValueCase{"GpsLatitude",
                   EN,
                   eTagGPSLatitude,
                   {48, 1, 8, 1, 3130, 100},
                   nullptr,
                   nullptr,
                   "48 8 31.30"},
        SValueCase{"GpsLatitudeTooShort", EN, eTagGPSLatitude, {48, 1}, nullptr, nullptr, ""},
        // Fractional minutes or degrees: the same position in whole degrees and minutes.
        SValueCase{"GpsLatitudeFractionalMinutes",
                   EN,
                   eTagGPSLatitude,
                   {54, 1, 5938, 100, 0, 1},
                   nullptr,
                   nullptr,
                   "54 59 22.80"},
        SValueCase{"GpsLongitudeFractionalDegrees",
                   EN,
                   eTagGPSLongitude,
                   {489900, 10000, 0, 1, 0, 1},
                   nullptr,
                   nullptr,
                   "48 59 24.00"},
        SValueCase{"GpsLatitudeAllFractional",
                   EN,
                   eTagGPSLatitude,
                   {105, 2, 155, 10, 125, 100},
                   nullptr,
                   nullptr,
                   "52 45 31.25"},
        SValueCase{"GpsSecondsRoundUpIntoTheNextDegree",
                   EN,
                   eTagGPSLatitude,
                   {10, 1, 59999999, 1000000, 0, 1},
                   nullptr,
                   nullptr,
                   "11 0 0.00"},
        // Whole degrees and minutes keep each quotient as written, odd seconds included.
        SValueCase{"GpsLatitudeWholeOddSeconds",
                   EN,
                   eTagGPSLatitude,
                   {1, 1, 2, 1, 7550, 100},
                   nullptr,
                   nullptr,
                   "1 2 75.50"},
        SValueCase{"GpsLatitudeDividedByZero",
                   EN,
                   eTagGPSLatitude,
                   {54, 1, 5938, 0, 0, 1},
                   nullptr,
                   nullptr,
                   ""},
        SValueCase{"GpsTime",
                   EN,
                   eTagGPSTimeStamp,
                   {14, 1, 58, 1, 24, 1},
                   nullptr,
                   nullptr,
                   "14 58 24.00"},
        SValueCase{"GpsTimeFractionalMinutes",
                   EN,
                   eTagGPSTimeStamp,
                   {14, 1, 5840, 100, 0, 1},
                   nullptr,
                   nullptr,
                   "14 58 24.00"},
        SValueCase{"GpsTimeHourOnly", EN, eTagGPSTimeStamp, {14, 1}, nullptr, nullptr, "14.00"},
        SValueCase{"GpsVersion", EN, eTagGPSVersionID, {2, 2, 0, 0}, nullptr, nullptr, "2.2.0.0"},
        SValueCase{"GpsVersionTooShort", EN, eTagGPSVersionID, {2, 2}, nullptr, nullptr, ""},
        SValueCase{"ColorSpaceUncalibrated",
                   EN,
                   eTagColorSpace,
                   {0xFFFF},
                   nullptr,
                   nullptr,
                   "Uncalibrated"},
        SValueCase{"ColorSpaceUnknown", EN, eTagColorSpace, {2}, nullptr, nullptr, "Unknown"},
        SValueCase{
            "ColorSpaceUnknownGerman", DE, eTagColorSpace, {2}, nullptr, nullptr, "Unbekannt"},
        SValueCase{"LatitudeRefLowerCase", EN, eTagGPSLatitudeRef, Chars("n"), nullptr, nullptr,
                   "Unknown"},
        SValueCase{"LatitudeRefSouth", EN, eTagGPSLatitudeRef, Chars("S"), nullptr, nullptr, "S"},
        SValueCase{"LongitudeRefEastGerman", DE, eTagGPSLongitudeRef, Chars("E"), nullptr, nullptr,
                   "O"},
        SValueCase{"OrientationRightTop", EN, eTagOrientation, {6}, nullptr, nullptr, "Right-top"},
        SValueCase{
            "OrientationBottomLeft", DE, eTagOrientation, {4}, nullptr, nullptr, "Unten-links"},
        SValueCase{"YCbCrMarkedGerman",
                   DE,
                   eTagYCbCrPositioning,
                   {1},
                   nullptr,
                   nullptr,
                   "<translate>Centered"},
        SValueCase{"FlashReturnDetected",
                   EN,
                   eTagFlash,
                   {7},
                   nullptr,
                   nullptr,
                   "Strobe return light detected."},
        SValueCase{"LightSourceOther", EN, eTagLightSource, {255}, nullptr, nullptr, "Other"},
        SValueCase{
            "ExposureProgramManual", DE, eTagExposureProgram, {1}, nullptr, nullptr, "Manuell"},
        SValueCase{"ResolutionUnitInches", EN, eTagResolutionUnit, {2}, nullptr, nullptr, "inches"},
        SValueCase{"Resolution", EN, eTagXResolution, {72, 1}, nullptr, nullptr, "72.00"},
        SValueCase{"RationalDividedByZero", EN, eTagXResolution, {72, 0}, nullptr, nullptr, ""},
        SValueCase{"Brightness", EN, eTagBrightnessValue, {-3, 2}, nullptr, nullptr, "-1.50"},
        SValueCase{"Iso", EN, eTagISOSpeedRatings, {400}, nullptr, nullptr, "400"},
        SValueCase{"AltitudeRef", EN, eTagGPSAltitudeRef, {1}, nullptr, nullptr, "1"},
        SValueCase{"SubSecondsAsTheyStand", EN, eTagSubSecTime, Chars("50"), nullptr, nullptr,
                   "50"},
        SValueCase{"Text", EN, eTagArtist, Chars("Jane Roe"), nullptr, nullptr, "Jane Roe"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExifFormat, FailuresOfTheFormatters)
{
    auto c = NewContext();
    // Starts at eOk so the first check shows that ValueText leaves success in place for a rational
    // without a value.
    EError result = eOk;
    // A rational without value shows nothing; a text without value has none to show.
    EXPECT_EQ("", ValueText(*Tag(*c, eTagXResolution), &result));
    EXPECT_EQ(eOk, result);
    // Only the error written through the pointer is checked; the returned text is ignored.
    ValueText(*Tag(*c, eTagMake), &result);
    EXPECT_EQ(eErrNoValue, result);
    IPlExifString* text = nullptr;
    EXPECT_EQ(eErrNoValue, Tag(*c, eTagMake)->GetValueText(text));
    EXPECT_EQ(eErrNoValue, Tag(*c, eTagMake)->GetString(text));
    EXPECT_EQ(eErrNoValue, Tag(*c, eTagOrientation)->GetValueText(text));

    // A zero denominator fails outright for exposure time and f-number, unlike XResolution, whose
    // value-table row with {72, 0} gives an empty text.
    CExifTag* exposure = Tag(*c, eTagExposureTime);
    SetRationals(*exposure, {1, 0});
    EXPECT_EQ(eErrFailed, exposure->GetValueText(text));
    CExifTag* fnumber = Tag(*c, eTagFNumber);
    SetRationals(*fnumber, {1, 0});
    EXPECT_EQ(eErrFailed, fnumber->GetValueText(text));

    // A tag the table does not know has no name and no formatter.
    CExifTag plain(eTypeShort, 0xA405, c.get(), eIfdExif, 0, nullptr);
    // FindRow has a row for this tag number only in IFD0 (see RowsAndLookupByDirectory), so a tag
    // built for the Exif directory has no row and both calls fail.
    EXPECT_EQ(eErrFailed, plain.GetValueText(text));
    EXPECT_EQ(eErrFailed, plain.GetDisplayName(text));
}

TEST(ExifFormat, UserCommentCharacterCodes)
{
    struct SCase
    {
        const char* name;
        std::vector<uint8_t> value;
        bool bigEndian;
        const char* expected;
    };
    // The first eight bytes name the character code and the rest is the text. An ASCII text stops
    // at its first NUL, so the trailing 'x' is dropped. A UNICODE text is read in whichever byte
    // order its bytes show, so both orders give "Hi" whatever the file's order. Where both
    // readings fit, as with 0x30 0xC6, the file's order decides. JIS, an undefined code and
    // anything under eight bytes all give the unreadable-comment text.
    const SCase cases[] = {
        {"AsciiUpToNul", {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'e', 'y', 0, 'x'}, false, "Hey"},
        {"UnicodeHighByteFirst",
         {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 0, 'H', 0, 'i'},
         false,
         "Hi"},
        {"UnicodeLittleEndianAsWritten",
         {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 'H', 0, 'i', 0, 0, 0},
         true,
         "Hi"},
        {"UnicodeTieFollowsTheFile",
         {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 0x30, 0xC6},
         true,
         "\xE3\x83\x86"},
        {"Jis", {'J', 'I', 'S', 0, 0, 0, 0, 0, 1, 2}, false, "Comment not readable"},
        {"Undefined", {0, 0, 0, 0, 0, 0, 0, 0, 'x'}, false, "Comment not readable"},
        {"TooShort", {'A', 'S', 'C'}, false, "Comment not readable"},
    };
    CLanguageScope language(kLangEnglishUK);
    for (const SCase& tc : cases)
    {
        SCOPED_TRACE(tc.name);
        // The flag picks the byte order of the file, which only the tie case depends on.
        auto c = NewContext(tc.bigEndian);
        CExifTag* comment = Tag(*c, eTagUserComment);
        // The raw bytes are stored as given, with their code prefix.
        ASSERT_EQ(eOk, comment->SetUndefined(tc.value.data(), tc.value.size()));
        EXPECT_EQ(tc.expected, ValueText(*comment));
    }
    // The setter's own comment reads back as it was given.
    auto c = NewContext();
    CExifTag* comment = Tag(*c, eTagUserComment);
    // SetString writes a comment with a prefix of its own choosing, which the reader must
    // understand.
    ASSERT_EQ(eOk, comment->SetString(L"Hi"));
    EXPECT_EQ("Hi", ValueText(*comment));
}

TEST(ExifFormat, PatternsFromTheTextTableTakeOneNumber)
{
    // A pattern is accepted with exactly one conversion of the expected kind. A doubled % is a
    // literal, a precision such as %.01f is allowed, and non-ASCII text outside the conversion
    // passes through unchanged.
    EXPECT_EQ("1/60 sec", Utf8(ApplyIntPattern(u"1/%d sec", 60)));
    EXPECT_EQ("7.1mm", Utf8(ApplyDoublePattern(u"%.1lfmm", 7.1)));
    EXPECT_EQ("100% f/2.8", Utf8(ApplyDoublePattern(u"100%% f/%.01f", 2.8)));
    EXPECT_EQ("\xC3\xA9 5", Utf8(ApplyIntPattern(u"\u00e9 %i", 5)));
    // Anything but exactly one conversion of the expected kind is not handed to printf.
    EXPECT_EQ("", Utf8(ApplyIntPattern(u"%s sec", 60)));
    EXPECT_EQ("", Utf8(ApplyIntPattern(u"%d/%d", 60)));
    EXPECT_EQ("", Utf8(ApplyIntPattern(u"%.1f", 60)));
    EXPECT_EQ("", Utf8(ApplyDoublePattern(u"%d", 1.5)));
    EXPECT_EQ("", Utf8(ApplyIntPattern(u"no number", 1)));
    EXPECT_EQ("", Utf8(ApplyIntPattern(u"%n", 1)));
}

TEST(ExifTagTable, RowsAndLookupByDirectory)
{
    // Collects every (directory, tag) key to prove that no two rows share one.
    std::set<std::pair<uint32_t, uint32_t>> keys;
    for (uint32_t id = 0; id < kTagIdCount; ++id)
    {
        const SExifTagDef* row = GetRow(id);
        ASSERT_NE(nullptr, row);
        // A row's position in the table is its id, so GetRow can index directly.
        EXPECT_EQ(id, row->id);
        EXPECT_TRUE(keys.emplace(row->ifd, row->tag).second) << "row " << id;
        EXPECT_EQ(row, FindRow(row->ifd, row->tag));
    }
    // An id outside the table gives no row instead of reading past it.
    EXPECT_EQ(nullptr, GetRow(86));
    // Tag number 0x0001 maps to different ids in the GPS and Interop directories, so a lookup
    // needs both the directory and the number.
    EXPECT_EQ(eTagGPSLatitudeRef, static_cast<int>(FindRow(eIfdGps, 0x0001)->id));
    EXPECT_EQ(eTagInteroperabilityIndex, static_cast<int>(FindRow(eIfdInterop, 0x0001)->id));
    EXPECT_EQ(eTagFocalLengthIn35mmFilm, static_cast<int>(FindRow(eIfd0, 0xA405)->id));
    EXPECT_EQ(nullptr, FindRow(eIfdExif, 0xA405));
    // A tag number listed only for other directories, or not at all, finds nothing.
    EXPECT_EQ(nullptr, FindRow(eIfd1, 0x0100));
}

TEST(ExifText, EveryIdInEveryLanguage)
{
    const uint16_t languages[] = {kLangEnglishUK, kLangGerman,  kLangSpanish,
                                  kLangFrench,    kLangItalian, kLangDutch};
    for (uint16_t language : languages)
    {
        // Ids 101 to 254 must each have a text in each of the six tables; 255 must have none.
        for (uint32_t id = 101; id <= 254; ++id)
        {
            PlOSAL::PlWString text;
            EXPECT_TRUE(LookupText(language, id, text)) << language << " " << id;
        }
        PlOSAL::PlWString none;
        EXPECT_FALSE(LookupText(language, 255, none));
    }
}

TEST(ExifText, QuotedTextsAndFallbacks)
{
    struct SCase
    {
        uint16_t language;
        uint32_t id;
        const char* expected;
    };
    // Texts keep their quotes, doubled spaces and leading blanks or commas exactly. The German row
    // 242 is an untranslated English text with its marker. 0x0807 and 0x0C0A fall back to the
    // German and Spanish tables, and 0x0411 to English, as the expected texts show.
    const SCase cases[] = {
        {kLangEnglishUK, 101, "d MMM yyyy'  '"},
        {kLangGerman, 101, "dddd','d'.'MMMM yyyy','"},
        {kLangGerman, 119, "Belichtungszeit (sec.)"},
        {kLangGerman, 112,
         "Thumbnailgr\xC3\xB6\xC3\x9F"
         "e"},
        {kLangGerman, 242, "<translate>One-chip color area sensor"},
        {kLangEnglishUK, 141, "Creation time  (digital)"},
        {kLangSpanish, 232, " ,sin retorno de luz de flash"},
        {kLangFrench, 210, "O"},
        {kLangDutch, 194, "onbekend"},
        // A sublanguage without a table of its own: its primary language.
        {0x0807, 194, "Unbekannt"},
        {0x0C0A, 194, "desconocido"},
        // A language the library does not have: English.
        {0x0411, 194, "Unknown"},
    };
    for (const SCase& tc : cases)
    {
        CLanguageScope language(tc.language);
        EXPECT_EQ(tc.expected, Utf8(LoadTextOrEmpty(tc.id))) << tc.language << " " << tc.id;
    }
    // A failed lookup leaves the output string as it was.
    PlOSAL::PlWString kept = u"kept";
    EXPECT_FALSE(LoadText(300, kept));
    EXPECT_EQ(u"kept", kept);
}

#ifndef _WIN32
// The user's language is kept between lookups; every way of changing the environment is seen.
TEST(ExifText, LanguageZeroFollowsTheUsersLocale)
{
    const char* const kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // A bool is kept beside each value so an unset variable is restored as unset, not as an empty
    // string.
    std::vector<std::pair<std::string, bool>> saved;
    for (const char* name : kNames)
    {
        const char* value = std::getenv(name);
        saved.emplace_back(value ? value : "", value != nullptr);
        unsetenv(name);
    }
    // Language 0 makes lookups follow the locale named in the environment.
    CLanguageScope language(0);
    // Static because putenv keeps this very array in the environment. It must outlive the call,
    // and a change made to it in place is a change to the environment. Offset 7 is the first
    // character after "LC_ALL=".
    static char entry[] = "LC_ALL=es_ES.UTF-8";
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. de_CH maps to German and ja_JP, with no
    // table, to English. Each step's expected text follows from the variables left set by the
    // steps before it.
    const std::pair<std::function<void()>, const char*> steps[] = {
        {[] { setenv("LC_ALL", "de_CH.UTF-8", 1); }, "Unbekannt"},
        {[] { setenv("LC_ALL", "nl_NL", 1); }, "onbekend"},
        {[] { setenv("LC_ALL", "ja_JP.UTF-8", 1); }, "Unknown"},
        {[]
         {
             unsetenv("LC_ALL");
             setenv("LANG", "fr_FR", 1);
         },
         "inconnu"},
        // One entry removed and another added: an array of the same length.
        {[] { setenv("PLEXIF_TEST_FILLER", "1", 1); }, "inconnu"},
        {[]
         {
             unsetenv("PLEXIF_TEST_FILLER");
             // With LC_ALL gone, LC_MESSAGES now wins over the LANG set earlier.
             setenv("LC_MESSAGES", "it_IT", 1);
         },
         "sconosciuto"},
        {[] { putenv(entry); }, "desconocido"},
        // A string handed to putenv and then changed in place.
        {[] { std::memcpy(entry + 7, "de", 2); }, "Unbekannt"},
        {[] { unsetenv("LC_ALL"); }, "sconosciuto"},
    };
    for (const auto& [change, expected] : steps)
    {
        change();
        EXPECT_EQ(expected, Utf8(LoadTextOrEmpty(194)));
        // Asked twice so that a cached answer must agree with a fresh one after each change.
        EXPECT_EQ(expected, Utf8(LoadTextOrEmpty(194))) << "asked again";
    }
    // Restores the three variables as saved; the filler variable was already removed by its own
    // step.
    for (size_t i = 0; i < std::size(kNames); ++i)
    {
        if (saved[i].second)
            setenv(kNames[i], saved[i].first.c_str(), 1);
        else
            unsetenv(kNames[i]);
    }
}
#endif

TEST(ExifDatePicture, ElementsLiteralsAndRoom)
{
    PlOSAL::SPlDateTime when;
    when.wYear = 2010;
    when.wMonth = 9;
    when.wDay = 7;
    when.wHour = 20;
    when.wMinute = 5;
    when.wSecond = 3;
    const PlOSAL::SPlLocaleNames& names = PlOSAL::CLocaleNames();
    struct SCase
    {
        bool date;
        const char16_t* pattern;
        size_t room;
        const char* expected;
    };
    // d and dd give 7 and 07, ddd and dddd the short and full day name, MMM and MMMM the month
    // names, and yy and yyyy 10 and 2010. A doubled quote inside quotes is an apostrophe. hh gives
    // 08 in 12-hour time and HH gives 20; h, m and s are unpadded. tt gives PM and t gives P. The
    // room counts the terminator: "20:05:03" has 8 characters and needs 9, and the long date,
    // "Tuesday," 8 + "7." 2 + "September" 9 + " 2010," 6 = 25, fails in room 25.
    const SCase cases[] = {
        {true, u"d MMM yyyy'  '", 30, "7 Sep 2010  "},
        {true, u"dddd','d'.'MMMM yyyy','", 255, "Tuesday,7.September 2010,"},
        {true, u"dd'/'MM'/'yy ddd", 30, "07/09/10 Tue"},
        {true, u"'It''s' d", 30, "It's 7"},
        {false, u"hh':'mmtt", 9, "08:05PM"},
        {false, u"HH':'mm':'ss", 9, "20:05:03"},
        {false, u"h:m:s t", 30, "8:5:3 P"},
        // The text and its terminator must fit the room.
        {false, u"HH':'mm':'ss", 8, ""},
        {true, u"dddd','d'.'MMMM yyyy','", 25, ""},
    };
    for (const SCase& tc : cases)
    {
        // Starts non-empty so that a failed format is seen to leave an empty string.
        PlOSAL::PlWString out = u"x";
        const bool ok = tc.date ? FormatDatePicture(when, tc.pattern, names, tc.room, out)
                                : FormatTimePicture(when, tc.pattern, names, tc.room, out);
        EXPECT_EQ(tc.expected, Utf8(out)) << Utf8(tc.pattern);
        // Success is expected exactly when the expected text is non-empty.
        EXPECT_EQ(*tc.expected != 0, ok);
    }
    PlOSAL::SPlDateTime invalid = when;
    // Month 13 and the 31st of September are refused.
    invalid.wMonth = 13;
    PlOSAL::PlWString out;
    EXPECT_FALSE(FormatDatePicture(invalid, u"d", names, 30, out));
    invalid = when;
    invalid.wDay = 31;
    EXPECT_FALSE(FormatDatePicture(invalid, u"d", names, 30, out));
    // 29 February 2012 is valid in a leap year. The day name is worked out from the date itself,
    // since no weekday field is set.
    invalid.wYear = 2012;
    invalid.wMonth = 2;
    invalid.wDay = 29;
    EXPECT_TRUE(FormatDatePicture(invalid, u"dddd", names, 30, out));
    EXPECT_EQ("Wednesday", Utf8(out));
}

TEST(ExifFormat, DateTimeInTheUsersLocale)
{
    CLanguageScope language(kLangEnglishUK);
    auto c = NewContext();
    CExifTag* taken = Tag(*c, eTagDateTimeOriginal);
    ASSERT_EQ(eOk, taken->SetString(L"2010:09:17 08:11:07"));
    // Only the parts are checked, since names, digits and order details come from the platform's
    // locale.
    const std::string text = ValueText(*taken);
    // Names and digits come from the platform's locale; the parts are there in pattern order.
    EXPECT_NE(std::string::npos, text.find("2010")) << text;
    EXPECT_NE(std::string::npos, text.find("08:11")) << text;
    EXPECT_LT(text.find("2010"), text.find("08:11")) << text;
    IPlExifString* string = nullptr;
    ASSERT_EQ(eOk, taken->GetString(string));
    // The length is compared in wide units after converting the UTF-8 text back, so GetString must
    // give a text as long as the value text.
    EXPECT_EQ(static_cast<long>(PlOSAL::FromUtf8(text).size()), string->GetLength());
    string->Release();

    // The fixed patterns of the sub-second rows, for a value that holds a whole date.
    CExifTag* subSeconds = Tag(*c, eTagSubSecTimeOriginal);
    ASSERT_EQ(eOk, subSeconds->SetString(L"2010:09:17 08:11:07"));
    const std::string fixed = ValueText(*subSeconds);
    // The day's name is followed by ",17.", and the text ends with the year and the time.
    const size_t day = fixed.find(",17.");
    ASSERT_NE(std::string::npos, day) << fixed;
    EXPECT_GT(day, 0u) << fixed; // the day's name
    const std::string tail = " 2010,08:11:07";
    ASSERT_GE(fixed.size(), tail.size());
    EXPECT_EQ(tail, fixed.substr(fixed.size() - tail.size())) << fixed;

    // A value that is no date shows no date part.
    CExifTag* changed = Tag(*c, eTagDateTime);
    ASSERT_EQ(eOk, changed->SetString(L"0000:00:00 00:00:00"));
    // An all-zero date shows none of its digits.
    EXPECT_EQ(std::string::npos, ValueText(*changed).find("0000"));
}

TEST(ExifFormat, ArbitraryValuesAreReadWithinTheirBytes)
{
    // Every row with every small count of random bytes, each value the last bytes of its APP1
    // copy, so that a read beyond the value is a read beyond the block.
    std::mt19937 random(20100917);
    const uint16_t languages[] = {kLangEnglishUK, kLangGerman};
    for (uint32_t id = 0; id < kTagIdCount; ++id)
    {
        for (uint32_t count = 0; count <= 24; ++count)
        {
            // The value size is the element count times the size of the row's type, so count 0
            // gives a tag with no value.
            const uint32_t size = count * ElementSize(GetRow(id)->type);
            std::vector<uint8_t> bytes(size);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
            // User comments of eight bytes or more get a known code prefix, so the text decoders
            // run instead of stopping at the code.
            if (id == eTagUserComment && size >= 8)
                std::memcpy(bytes.data(), random() % 2 ? "UNICODE\0" : "ASCII\0\0\0", 8);
            // The context's byte order is random, and its block is sized so that the value's bytes
            // end it.
            auto c = NewContext(random() % 2 == 0, size);
            CExifTag* tag = size ? AddFileTag(*c, static_cast<EExifTagId>(id), GetRow(id)->type,
                                              count, 0, bytes)
                                 : Tag(*c, static_cast<EExifTagId>(id));
            // Alternates English and German by the parity of the count.
            CLanguageScope language(languages[count % 2]);
            IPlExifString* text = nullptr;
            // Results are not checked: each call only has to return, whatever the bytes.
            if (tag->GetValueText(text) == eOk)
                text->Release();
            if (tag->GetString(text) == eOk)
                text->Release();
            PlExif::SYSTEMTIME st;
            tag->GetDateTime(st);
        }
    }
}

} // namespace
