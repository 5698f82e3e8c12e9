// ExifFormat.cpp - turning tag values into display text.

#include "ExifFormat.h"

#include "ExifContext.h"
#include "ExifNumberText.h"
#include "ExifTagDef.h"
#include "ExifText.h"
#include "osal/PlPlatform.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

namespace PlExif
{

namespace
{

// Room passed to FormatLocaleDate for the date part of FormatDateTime; kTimeRoom below is the room
// of every time part.
constexpr size_t kDateRoom = 30;
constexpr size_t kTimeRoom = 9;
// Rooms of FormatDateTimeFixed: the date part gets kFixedDateRoom, and the joined text is cut to
// kFixedJoinRoom - 1 = 254 characters.
constexpr size_t kFixedDateRoom = 255;
constexpr size_t kFixedJoinRoom = 255;

// Text ids of the formatters.
constexpr uint32_t kTextDatePattern = 101;
// The pattern texts go through ApplyIntPattern or ApplyDoublePattern, so each must hold exactly
// one %d, %i or %f conversion of the matching kind, or the formatted text comes out empty.
constexpr uint32_t kTextTimePattern = 102;
constexpr uint32_t kTextFocalPattern = 123;
constexpr uint32_t kTextFocal35Pattern = 124;
constexpr uint32_t kTextFractionSecondsPattern = 126;
constexpr uint32_t kTextSecondsPattern = 127;
constexpr uint32_t kTextFNumberPattern = 128;
constexpr uint32_t kTextUnknown = 194;
constexpr uint32_t kTextCommentNotReadable = 248;

// Used by FormatDateTimeFixed in place of loaded texts, so that form does not depend on the text
// table; the date and time parts are joined with nothing between them.
const char16_t kFixedDatePattern[] = u"dddd','d'.'MMMM yyyy','";
const char16_t kFixedTimePattern[] = u"HH':'mm':'ss";

PlWString Printf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Output is bounded by the 128-byte buffer; only a negative result from vsnprintf gives an empty
// text.
PlWString Printf(const char* pattern, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, pattern);
    const int n = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    if (n < 0)
        return {};
    return PlOSAL::FromAscii(buffer);
}

// A whole number in decimal, as "%i" and "%u" print it, without going through the C library's
// formatter (the most common value text).
PlWString Decimal(int64_t value)
{
    // Twenty digits of the largest 64-bit magnitude plus a sign fit in 24 units.
    char16_t digits[24];
    char16_t* end = digits + std::size(digits);
    char16_t* p = end;
    // Negating in unsigned arithmetic keeps INT64_MIN exact: its magnitude 9223372036854775808 has
    // no signed form.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Digits are written backwards from the end, and the do-while gives "0" for zero; for -305 it
    // writes 5, 0, 3 and then '-'.
    do
    {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = u'-';
    return PlWString(p, end);
}

// v with `decimals` digits after the point, as "%.Nf" prints it.
PlWString Fixed(double v, int decimals)
{
    char buffer[32];
    // FixedText answers 0 when it has not written the digits, and printf's "%.*f" does them
    // instead.
    if (FixedText(v, decimals, buffer) != 0)
        return PlOSAL::FromAscii(buffer);
    return Printf("%.*f", decimals, v);
}

// The integer part of v as an int; false for a value that has none (infinite, NaN, too large).
bool IntegerPart(double v, int& out)
{
    // The bounds keep the truncated value inside int: -2147483648.7 truncates to -2147483648 and
    // is taken, while 2147483648.0 is refused.
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0)
        return false;
    out = static_cast<int>(v);
    return true;
}

// The value bytes of an ASCII tag up to the first NUL, as a wide text.
PlWString AsciiValue(const CExifTag& tag)
{
    const size_t size = static_cast<size_t>(tag.GetValueSize());
    const void* nul = std::memchr(tag.m_pValue, 0, size);
    // Without a NUL the whole value is used: "Canon\0\0" of size 7 gives "Canon", and "Canon" of
    // size 5 gives the same.
    const size_t length = nul ? static_cast<const uint8_t*>(nul) - tag.m_pValue : size;
    return PlOSAL::FromAnsi(tag.m_pValue, length);
}

bool HasValue(const CExifTag& tag)
{
    // A tag with a buffer but a count of zero counts as having no value.
    return tag.m_pValue != nullptr && tag.m_nCount != 0;
}

// The conversion of a pattern: [flags][width][.precision][length]conversion.
struct SConversion
{
    // Index of the '%', one past the conversion letter, and the letter itself.
    size_t begin = 0;
    size_t end = 0;
    char16_t kind = 0;
};

// True only for exactly one d, i or f conversion: "1/%d s" gives begin 2, end 4, kind 'd'; "%s",
// two conversions, or none give false.
bool FindSingleConversion(const PlWString& pattern, SConversion& conv)
{
    int found = 0;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] != u'%')
            continue;
        // "%%" is a literal percent, skipped whole so its second '%' does not start a conversion.
        if (i + 1 < pattern.size() && pattern[i + 1] == u'%')
        {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < pattern.size() &&
               std::u16string_view(u"-+ #0").find(pattern[j]) != std::u16string_view::npos)
            ++j;
        while (j < pattern.size() && pattern[j] >= u'0' && pattern[j] <= u'9')
            ++j;
        if (j < pattern.size() && pattern[j] == u'.')
        {
            ++j;
            while (j < pattern.size() && pattern[j] >= u'0' && pattern[j] <= u'9')
                ++j;
        }
        if (j < pattern.size() && pattern[j] == u'l')
            ++j;
        // A pattern ending inside a conversion, or one whose letter lies more than 12 units past
        // the '%', is refused.
        if (j >= pattern.size() || j - i > 12)
            return false;
        const char16_t kind = pattern[j];
        if (kind != u'd' && kind != u'i' && kind != u'f')
            return false;
        conv.begin = i;
        conv.end = j + 1;
        conv.kind = kind;
        ++found;
        // The scan goes on after the letter, so a further conversion is counted and makes the
        // result false.
        i = j;
    }
    return found == 1;
}

// The literal text of a pattern part, with "%%" standing for '%'.
PlWString Literal(const PlWString& part)
{
    // "100%% of" becomes "100% of"; a lone '%' is kept as it stands.
    PlWString out;
    for (size_t i = 0; i < part.size(); ++i)
    {
        out.push_back(part[i]);
        if (part[i] == u'%' && i + 1 < part.size() && part[i + 1] == u'%')
            ++i;
    }
    return out;
}

// The precision of a plain conversion ("%d", "%ld", "%f", "%.1lf", "%.01f": no flags, no
// width), 6 for "%f" and 0 for the integer ones; -1 for any other.
int PlainPrecision(const PlWString& pattern, const SConversion& conv)
{
    // i is the first unit after '%' and end is the letter, moved back over an 'l'; for "%.2lf" the
    // span between them is ".2", giving precision 2.
    size_t i = conv.begin + 1, end = conv.end - 1;
    if (end > i && pattern[end - 1] == u'l')
        --end;
    if (i == end)
        return conv.kind == u'f' ? 6 : 0;
    // Flags, a width, or a precision on d or i all give -1, leaving those to snprintf; ".01" is
    // the longest span taken.
    if (pattern[i] != u'.' || conv.kind != u'f' || end - i > 3)
        return -1;
    int precision = 0;
    // Leading zeros add nothing, so ".01" gives 1 and "." gives 0.
    for (++i; i < end; ++i)
        precision = precision * 10 + (pattern[i] - u'0');
    return precision;
}

template <class T> PlWString ApplyPattern(const PlWString& pattern, bool integer, T value)
{
    SConversion conv;
    // A %f pattern with an integer value, or %d or %i with a double, gives an empty text.
    if (!FindSingleConversion(pattern, conv) || (conv.kind == u'f') == integer)
        return {};
    // The common plain conversions are written here; printf does the rest.
    const int precision = PlainPrecision(pattern, conv);
    PlWString number;
    if constexpr (std::is_integral_v<T>)
    {
        // PlainPrecision is only non-negative here for plain "%d", "%i" or "%ld", so Decimal
        // writes exactly what printf would.
        if (precision >= 0)
            number = Decimal(value);
    }
    else
    {
        char digits[32];
        if (precision >= 0 && FixedText(value, precision, digits) != 0)
            number = PlOSAL::FromAscii(digits);
    }
    if (!number.empty())
        return Literal(pattern.substr(0, conv.begin)) + number + Literal(pattern.substr(conv.end));
    // Only the conversion is handed to snprintf, and the literal parts are joined around it, so
    // "%%" in the text and units outside ASCII never reach the C formatter.
    std::string conversion;
    for (size_t i = conv.begin; i < conv.end; ++i)
        conversion.push_back(static_cast<char>(pattern[i]));
    char buffer[400];
    // ApplyIntPattern passes a long for an 'l' conversion and an int otherwise, so the argument
    // matches the conversion.
    const int n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
    // Output that does not fit the 400-byte buffer gives an empty text rather than a cut one.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer)
        return {};
    return Literal(pattern.substr(0, conv.begin)) + PlOSAL::FromAscii(buffer) +
           Literal(pattern.substr(conv.end));
}

// Loads the pattern by id and applies it; an empty result leaves the caller's text empty.
PlWString PatternInt(uint32_t textId, int value)
{
    return ApplyIntPattern(LoadTextRef(textId), value);
}

PlWString PatternDouble(uint32_t textId, double value)
{
    return ApplyDoublePattern(LoadTextRef(textId), value);
}

// One row of a value-to-text map used by FormatEnumerated.
struct SValueText
{
    uint32_t value;
    uint32_t textId;
};

// Read errors of the short are returned unchanged; values missing from the map give the
// kTextUnknown text. The scan does not stop at a match, so a repeated value takes its last row.
template <size_t N>
EError FormatEnumerated(const CExifTag& tag, PlWString& text, const SValueText (&map)[N])
{
    unsigned short value = 0;
    const EError result = tag.GetShort(value);
    if (result != eOk)
        return result;
    uint32_t textId = kTextUnknown;
    for (const SValueText& entry : map)
    {
        if (entry.value == value)
            textId = entry.textId;
    }
    LoadText(textId, text);
    return eOk;
}

// The text of another tag of IFD0 through its row's formatter, or empty.
PlWString Ifd0Text(const CExifTag& tag, uint16_t number)
{
    // Formats a neighbouring IFD0 tag with the formatter of its own table row; a missing context,
    // tag or row, or a formatter error, gives an empty text.
    PlWString text;
    const CExifContext* context = tag.m_pContext;
    const CExifTag* other = context ? context->FindTag(eIfd0, number) : nullptr;
    const SExifTagDef* row = FindRow(eIfd0, number);
    if (other != nullptr && row != nullptr && row->formatter(*other, text) != eOk)
        text.clear();
    return text;
}

// Factor from a camera's focal length to its 35 mm equivalent, for cameras that do not write one.
double CameraFocalFactor(const CExifTag& tag)
{
    // Only makes beginning with "Minolta" have a factor, and a return of 0 means the plain focal
    // length is shown.
    const PlWString make = Ifd0Text(tag, kTagMake);
    if (make.compare(0, 7, u"Minolta") != 0 || make.size() < 7)
        return 0;
    // With 3.9, a focal length of 72/10 gives 28.08, shown as 28 through IntegerPart.
    const PlWString model = Ifd0Text(tag, kTagModel);
    if (model.size() >= 8 && model.compare(0, 8, u"DiMAGE 7") == 0)
        return 3.9;
    if (model.size() >= 8 && model.compare(0, 8, u"DiMAGE 5") == 0)
        return 4.9;
    return 0;
}

EError FormatRefWith(const CExifTag& tag, PlWString& text, const char16_t* first,
                     uint32_t firstText, const char16_t* second, uint32_t secondText)
{
    // The whole value up to its NUL must equal first or second: "N" matches, while "N " or "n"
    // gives the unknown text.
    if (!HasValue(tag))
        return eErrNoValue;
    if (tag.m_nType != eTypeAscii)
        return eErrFailed;
    const PlWString value = AsciiValue(tag);
    LoadText(value == first ? firstText : value == second ? secondText : kTextUnknown, text);
    return eOk;
}

void FormatDateParts(const CExifTag& tag, const PlWString& datePattern, size_t dateRoom,
                     const PlWString& timePattern, PlWString& text)
{
    PlOSAL::SPlDateTime when;
    // The date and time are each formatted into their own room and appended directly, so any
    // separator between them must come from the patterns.
    tag.ParseDateTime(when);
    PlWString date, time;
    // A part that is not a valid date or does not fit its room stays empty.
    PlOSAL::FormatLocaleDate(when, datePattern, dateRoom, date);
    PlOSAL::FormatLocaleTime(when, timePattern, kTimeRoom, time);
    text = std::move(date);
    text += time;
}

// The first rational of the tag; a denominator of 0 is refused with eErrFailed.
EError GetDividableRational(const CExifTag& tag, unsigned long& num, unsigned long& den)
{
    // num and den are still set on the zero-denominator refusal; callers return before using them.
    const EError result = tag.GetRational(num, den);
    if (result == eOk && den == 0)
        return eErrFailed;
    return result;
}

} // namespace

PlWString ApplyIntPattern(const PlWString& pattern, long long value)
{
    // Values outside 32 bits give an empty text before any pattern is read.
    if (value < INT32_MIN || value > INT32_MAX)
        return {};
    SConversion conv;
    // "%ld" takes a long, the others an int.
    if (FindSingleConversion(pattern, conv) && pattern[conv.end - 2] == u'l')
        return ApplyPattern(pattern, true, static_cast<long>(value));
    return ApplyPattern(pattern, true, static_cast<int>(value));
}

PlWString ApplyDoublePattern(const PlWString& pattern, double value)
{
    // Infinities and NaN never reach FixedText or snprintf; they give an empty text.
    if (!std::isfinite(value))
        return {};
    return ApplyPattern(pattern, false, value);
}

EError FormatText(const CExifTag& tag, PlWString& text)
{
    // A value that is present but not of ASCII type gives eErrFailed.
    if (!HasValue(tag))
        return eErrNoValue;
    if (tag.m_nType != eTypeAscii)
        return eErrFailed;
    text = AsciiValue(tag);
    return eOk;
}

EError FormatLong(const CExifTag& tag, PlWString& text)
{
    unsigned long value = 0;
    const EError result = tag.GetLong(value);
    // Printed through unsigned, so only the low 32 bits show where unsigned long is wider.
    if (result == eOk)
        text = Decimal(static_cast<unsigned>(value));
    return result;
}

EError FormatShort(const CExifTag& tag, PlWString& text)
{
    unsigned short value = 0;
    const EError result = tag.GetShort(value);
    if (result == eOk)
        text = Decimal(value);
    return result;
}

EError FormatByte(const CExifTag& tag, PlWString& text)
{
    uint8_t value = 0;
    const EError result = tag.GetByte(value);
    if (result == eOk)
        text = Decimal(value);
    return result;
}

EError FormatGpsVersion(const CExifTag& tag, PlWString& text)
{
    uint8_t b[4] = {};
    const EError result = tag.GetByteAt(b[0], 0);
    if (result != eOk)
        return result;
    for (uint32_t i = 1; i < 4; ++i)
    {
        if (tag.GetByteAt(b[i], i) != eOk)
        {
            text.clear();
            return eOk;
        }
    }
    text = Decimal(b[0]) + u'.' + Decimal(b[1]) + u'.' + Decimal(b[2]) + u'.' + Decimal(b[3]);
    return eOk;
}

EError FormatRational(const CExifTag& tag, PlWString& text)
{
    unsigned long num = 0, den = 0;
    // A read failure returns eOk and leaves the text as it was.
    if (tag.GetRational(num, den) != eOk)
        return eOk;
    // A zero denominator gives an infinity or NaN, which is not shown; 72/1 gives "72.00".
    const double q = double(num) / double(den);
    if (std::isfinite(q))
        text = Fixed(q, 2);
    return eOk;
}

EError FormatSRational(const CExifTag& tag, PlWString& text)
{
    int32_t num = 0, den = 0;
    if (tag.GetSRational(num, den) != eOk)
        return eOk;
    // Signed, so -1/3 gives "-0.33".
    const double q = double(num) / double(den);
    if (std::isfinite(q))
        text = Fixed(q, 2);
    return eOk;
}

namespace
{

// Three rationals read as a sexagesimal value (degrees or hours, minutes, seconds). Where the
// first two are whole numbers, each quotient is shown on its own, as cameras write them. Many
// phones write fractional minutes (54/1 5938/100 0/1) and some fractional degrees: those are
// shown as the same position in whole units, whole minutes and seconds with two decimals, so
// that the text neither drops the fraction nor rounds it away.
EError FormatSexagesimal(const CExifTag& tag, PlWString& text)
{
    double q[3] = {};
    bool whole = true;
    for (uint32_t i = 0; i < 3; ++i)
    {
        uint32_t num = 0, den = 0;
        if (tag.GetRationalAt(num, den, i) != eOk)
            return eOk;
        // The finiteness check comes before num % den, so a zero denominator returns before the
        // modulo could divide by zero.
        q[i] = double(num) / double(den);
        if (!std::isfinite(q[i]))
            return eOk;
        if (i < 2 && num % den != 0)
            whole = false;
    }
    // 35/1 41/1 2424/100 is whole and gives "35 41 24.24".
    if (whole)
    {
        text = Fixed(q[0], 0) + u' ' + Fixed(q[1], 0) + u' ' + Fixed(q[2], 2);
        return eOk;
    }
    // In hundredths of a second, rounded once; the carries into minutes and units follow.
    // Extended precision keeps the sum exact enough for every 32-bit rational.
    const long double hundredths =
        (static_cast<long double>(q[0]) * 3600 + static_cast<long double>(q[1]) * 60 +
         static_cast<long double>(q[2])) *
        100;
    // Bounds the value so llround's long long result cannot overflow.
    if (hundredths >= 9.0e18L)
        return eOk;
    const auto total = static_cast<uint64_t>(std::llround(hundredths));
    // For 54/1 5938/100 0/1 the total is 19796280 hundredths: 54 units, 59 minutes and 2280
    // hundredths, giving "54 59 22.80".
    const uint64_t units = total / 360000;
    const uint64_t minutes = total % 360000 / 6000;
    const uint64_t seconds = total % 6000;
    const char16_t fraction[] = {u'.', static_cast<char16_t>(u'0' + seconds % 100 / 10),
                                 static_cast<char16_t>(u'0' + seconds % 10), 0};
    text = Decimal(static_cast<int64_t>(units)) + u' ' + Decimal(static_cast<int64_t>(minutes)) +
           u' ' + Decimal(static_cast<int64_t>(seconds / 100)) + fraction;
    return eOk;
}

} // namespace

EError FormatGpsCoordinate(const CExifTag& tag, PlWString& text)
{
    return FormatSexagesimal(tag, text);
}

// Hours, minutes and seconds by the coordinates' rule ("14 58 24.00"); a value of fewer than
// three rationals keeps the plain text of its first one.
EError FormatGpsTime(const CExifTag& tag, PlWString& text)
{
    uint32_t num = 0, den = 0;
    // Probing the third rational picks the form: when it is present all three are read.
    if (tag.GetRationalAt(num, den, 2) != eOk)
        return FormatRational(tag, text);
    return FormatSexagesimal(tag, text);
}

EError FormatLatitudeRef(const CExifTag& tag, PlWString& text)
{
    // Any value other than exactly "N" or "S" gives the unknown text.
    return FormatRefWith(tag, text, u"N", 207, u"S", 208);
}

EError FormatLongitudeRef(const CExifTag& tag, PlWString& text)
{
    return FormatRefWith(tag, text, u"E", 209, u"W", 210);
}

EError FormatExposureTime(const CExifTag& tag, PlWString& text)
{
    unsigned long num = 0, den = 0;
    const EError result = GetDividableRational(tag, num, den);
    if (result != eOk)
        return result;
    // A zero numerator makes 1 / t infinite, which IntegerPart refuses, so the text is left as it
    // was.
    const double t = double(num) / double(den);
    int value = 0;
    if (t < 1)
    {
        // Below a second the reciprocal is rounded: 1/250 gives 250.5, then 250, under the
        // fraction pattern; 5/2 seconds truncates to 2.
        if (IntegerPart(1 / t + 0.5, value))
            text = PatternInt(kTextFractionSecondsPattern, value);
    }
    else if (IntegerPart(t, value))
    {
        text = PatternInt(kTextSecondsPattern, value);
    }
    return eOk;
}

EError FormatShutterSpeed(const CExifTag& tag, PlWString& text)
{
    int32_t num = 0, den = 0;
    // A read failure returns eOk, where FormatExposureTime returns the error.
    if (tag.GetSRational(num, den) != eOk)
        return eOk;
    const double v = double(num) / double(den);
    int value = 0;
    if (v >= 1)
    {
        // The value is a power of two, truncated: 697/100 gives 2^6.97, about 125.4, then 125
        // under the fraction pattern; -1 gives 2 under the seconds pattern.
        if (IntegerPart(std::pow(2.0, v), value))
            text = PatternInt(kTextFractionSecondsPattern, value);
    }
    else if (IntegerPart(std::pow(2.0, -v), value))
    {
        text = PatternInt(kTextSecondsPattern, value);
    }
    return eOk;
}

EError FormatFNumber(const CExifTag& tag, PlWString& text)
{
    unsigned long num = 0, den = 0;
    const EError result = GetDividableRational(tag, num, den);
    if (result != eOk)
        return result;
    text = PatternDouble(kTextFNumberPattern, double(num) / double(den));
    return eOk;
}

EError FormatAperture(const CExifTag& tag, PlWString& text)
{
    unsigned long num = 0, den = 0;
    const EError result = GetDividableRational(tag, num, den);
    if (result != eOk)
        return result;
    // Two to the half of the value: 497/100 gives 2^2.485, about 5.6.
    text = PatternDouble(kTextFNumberPattern, std::pow(2.0, double(num) / double(den) * 0.5));
    return eOk;
}

EError FormatFocalLength(const CExifTag& tag, PlWString& text)
{
    unsigned long num = 0, den = 0;
    const EError result = GetDividableRational(tag, num, den);
    if (result != eOk)
        return result;
    const double factor = CameraFocalFactor(tag);
    int value = 0;
    // The factor path shows the truncated equivalent under the 35 mm pattern instead of the plain
    // length.
    if (factor == 0)
        text = PatternDouble(kTextFocalPattern, double(num) / double(den));
    else if (IntegerPart(double(num) * factor / double(den), value))
        text = PatternInt(kTextFocal35Pattern, value);
    return eOk;
}

EError FormatFocalLength35(const CExifTag& tag, PlWString& text)
{
    unsigned short value = 0;
    // Read errors of the short are returned; the text is only set on success.
    const EError result = tag.GetShort(value);
    if (result == eOk)
        text = PatternInt(kTextFocal35Pattern, value);
    return result;
}

EError FormatDateTime(const CExifTag& tag, PlWString& text)
{
    if (!HasValue(tag))
        return eErrNoValue;
    // Uses the loaded patterns, so the shown form follows the text table; parts that do not fit
    // stay empty.
    FormatDateParts(tag, LoadTextRef(kTextDatePattern), kDateRoom, LoadTextRef(kTextTimePattern),
                    text);
    return eOk;
}

EError FormatDateTimeFixed(const CExifTag& tag, PlWString& text)
{
    if (!HasValue(tag))
        return eErrNoValue;
    // Sub-second values ("50", "123") are not dates: shown as they stand.
    if (tag.m_nType == eTypeAscii && AsciiValue(tag).size() < 19)
    {
        text = AsciiValue(tag);
        return eOk;
    }
    FormatDateParts(tag, kFixedDatePattern, kFixedDateRoom, kFixedTimePattern, text);
    // The joined date and time are cut to 254 characters.
    if (text.size() >= kFixedJoinRoom)
        text.resize(kFixedJoinRoom - 1);
    return eOk;
}

EError FormatComment(const CExifTag& tag, PlWString& text)
{
    if (!HasValue(tag))
        return eErrNoValue;
    const uint8_t* v = tag.m_pValue;
    const size_t size = static_cast<size_t>(tag.GetValueSize());
    // The first 8 bytes are the character code; only 6 are compared for ASCII, and the text runs
    // from byte 8 up to the first NUL or the end.
    if (size >= 8 && std::memcmp(v, "ASCII\0", 6) == 0)
    {
        const void* nul = std::memchr(v + 8, 0, size - 8);
        const size_t length = nul ? static_cast<const uint8_t*>(nul) - (v + 8) : size - 8;
        text = PlOSAL::FromAnsi(v + 8, length);
        return eOk;
    }
    if (size >= 8 && std::memcmp(v, "UNICODE\0", 8) == 0)
    {
        // The character code does not say the byte order. Cameras write big-endian and
        // little-endian files alike, and the comment setter writes little-endian: take the order
        // in which more characters look like Latin text, the file's order when it is a tie.
        const size_t units = (size - 8) / 2;
        // A unit 00 41 counts as big-endian-like and 41 00 as little-endian-like; units with both
        // bytes zero or both nonzero count for neither.
        size_t beLike = 0, leLike = 0;
        for (size_t i = 0; i < units; ++i)
        {
            const uint8_t b0 = v[8 + 2 * i], b1 = v[9 + 2 * i];
            beLike += b0 == 0 && b1 != 0;
            leLike += b1 == 0 && b0 != 0;
        }
        const bool bigEndian = beLike != leLike ? beLike > leLike : tag.IsBigEndian();
        text.clear();
        // An odd trailing byte is dropped by the halving above, and the text stops at the first
        // zero unit.
        for (size_t i = 0; i < units; ++i)
        {
            const char16_t unit = static_cast<char16_t>(ReadU16(v + 8 + 2 * i, bigEndian));
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        return eOk;
    }
    // Any other character code, or a value shorter than 8 bytes, gives the not-readable text with
    // eOk.
    LoadText(kTextCommentNotReadable, text);
    return eOk;
}

EError FormatCompression(const CExifTag& tag, PlWString& text)
{
    // Each map below is matched on the tag's short value; values not listed give the unknown text.
    static const SValueText kMap[] = {{1, 249}, {6, 250}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatPhotometric(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{2, 251}, {6, 252}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatOrientation(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{1, 197}, {2, 198}, {3, 200}, {4, 199},
                                      {5, 201}, {6, 202}, {7, 204}, {8, 203}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatPlanar(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{1, 253}, {2, 254}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatResolutionUnit(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{2, 240}, {3, 241}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatYCbCrPositioning(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{1, 195}, {2, 196}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatExposureProgram(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{0, 211}, {1, 212}, {2, 213}, {3, 214}, {4, 215},
                                      {5, 216}, {6, 217}, {7, 218}, {8, 219}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatMeteringMode(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{1, 234}, {2, 235}, {3, 236},  {4, 237},
                                      {5, 238}, {6, 239}, {255, 229}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatLightSource(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{1, 220},  {2, 221},  {3, 222},  {17, 223}, {18, 224},
                                      {19, 225}, {20, 226}, {21, 227}, {22, 228}, {255, 229}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatFlash(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{0, 230}, {1, 231}, {5, 232}, {7, 233}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatColorSpace(const CExifTag& tag, PlWString& text)
{
    static const SValueText kMap[] = {{1, 205}, {65535, 206}};
    return FormatEnumerated(tag, text, kMap);
}

EError FormatSensingMethod(const CExifTag& tag, PlWString& text)
{
    // Value 1 shares text id 211 with the first entry of the exposure program's map.
    static const SValueText kMap[] = {{1, 211}, {2, 242}, {3, 243}, {4, 244},
                                      {5, 245}, {7, 246}, {8, 247}};
    return FormatEnumerated(tag, text, kMap);
}

} // namespace PlExif
