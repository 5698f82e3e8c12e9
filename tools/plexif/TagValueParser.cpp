/*
 * Turns a command-line value into the form its tag's TIFF type takes, then sets it on a tag. Split
 * cuts lists at blanks, commas and tabs. Each piece is checked against the type's range, and the
 * results fill the vectors that ApplyTagValue hands to the matching setter. Text tags keep the
 * whole value, and UNDEFINED tags take hex: bytes, except tag 0x9286, which takes text.
 */
#include "TagValueParser.h"

#include "PlexifTags.h"
#include "TextCodec.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace PlExif;

namespace plexif
{

namespace
{

std::vector<std::string> Split(const std::string& value)
{
    std::vector<std::string> parts;
    std::string cur;
    // A trailing blank flushes the last piece, and runs of separators give no empty pieces, so "1,
    // 2" splits into "1" and "2".
    for (char c : value + " ")
    {
        if (c == ' ' || c == ',' || c == '\t')
        {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        }
        else
            cur += c;
    }
    return parts;
}

bool ParseInteger(const std::string& s, long long lo, long long hi, long long& out)
{
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 0);
    // The whole string must be a number. "12a" stops at 'a' and fails, and an empty string is
    // refused even though strtoll would give 0.
    return errno == 0 && end && *end == '\0' && !s.empty() && out >= lo && out <= hi;
}

// A fraction n/d or a decimal number, turned into a fraction.
bool ParseRational(const std::string& s, bool isSigned, long long& num, long long& den)
{
    const long long lo = isSigned ? INT32_MIN : 0;
    const long long hi = isSigned ? INT32_MAX : UINT32_MAX;
    const size_t slash = s.find('/');
    if (slash != std::string::npos)
        return ParseInteger(s.substr(0, slash), lo, hi, num) &&
               ParseInteger(s.substr(slash + 1), isSigned ? 1 : 0, hi, den);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || errno || !end || *end || !std::isfinite(v) || v < double(lo) || v > double(hi))
        return false;
    den = 1;
    // Scales by tens until v*den is whole, up to 1000000, or until one more step would leave the
    // range. Example: 0.125 tries 1, 10 and 100, then stops at 1000, giving 125/1000.
    while (den < 1000000 && std::fabs(v * den - std::round(v * den)) > 1e-9 &&
           std::fabs(v * den * 10) <= double(hi))
        den *= 10;
    num = std::llround(v * den);
    return num >= lo && num <= hi;
}

} // namespace

bool ParseTagValue(unsigned id, const std::string& value, SParsedValue& parsed,
                   std::string& problem)
{
    const unsigned type = TagName(id).nType;
    parsed = SParsedValue();
    parsed.nType = type;
    const std::vector<std::string> parts = Split(value);
    switch (type)
    {
    // The case numbers match TypeName: 2 ASCII, 7 UNDEFINED, 1 BYTE, 3 SHORT, 4 LONG, 5 RATIONAL,
    // 10 SRATIONAL. Every other type is refused.
    case 2:
        parsed.bText = true;
        parsed.text = Utf8ToWide(value);
        return true;
    case 7:
        if (value.rfind("hex:", 0) == 0)
        {
            const std::string hex = value.substr(4);
            for (size_t i = 0; i < hex.size(); i += 2)
            {
                long long b = 0;
                // Digits are taken two at a time and read as 0x.., so ParseInteger checks that
                // they are hex. An odd count leaves a lone digit and fails.
                if (i + 2 > hex.size() || !ParseInteger("0x" + hex.substr(i, 2), 0, 255, b))
                {
                    problem = "hex: needs pairs of hex digits";
                    return false;
                }
                parsed.bytes.push_back(static_cast<unsigned char>(b));
            }
            return true;
        }
        if (TagName(id).wTag == 0x9286)
        {
            parsed.bText = true;
            parsed.text = Utf8ToWide(value);
            return true;
        }
        problem = "give the bytes as hex:...";
        return false;
    case 1:
    case 3:
    case 4:
    {
        // Each value is checked against its type's range and kept in all three vectors.
        // ApplyTagValue then uses only the vector for the type.
        const long long hi = type == 1 ? 255 : type == 3 ? 65535 : UINT32_MAX;
        for (const std::string& p : parts)
        {
            long long v = 0;
            if (!ParseInteger(p, 0, hi, v))
            {
                problem = "'" + p + "' is not a number from 0 to " + std::to_string(hi);
                return false;
            }
            parsed.bytes.push_back(static_cast<unsigned char>(v));
            parsed.shorts.push_back(static_cast<unsigned short>(v));
            parsed.longs.push_back(static_cast<unsigned long>(v));
        }
        break;
    }
    case 5:
    case 10:
        for (const std::string& p : parts)
        {
            long long num = 0, den = 0;
            if (!ParseRational(p, type == 10, num, den))
            {
                problem = "'" + p + "' is not a fraction (such as 1/125) or a decimal number";
                return false;
            }
            // Each fraction adds its numerator, then its denominator, to both the unsigned and
            // signed vectors, so the pair count is half the size.
            parsed.longs.push_back(static_cast<unsigned long>(num));
            parsed.longs.push_back(static_cast<unsigned long>(den));
            parsed.signedPairs.push_back(static_cast<long>(num));
            parsed.signedPairs.push_back(static_cast<long>(den));
        }
        break;
    default:
        problem = "the tag's type cannot be set from the command line";
        return false;
    }
    // Numeric types need at least one piece. Text and hex values returned earlier and may be
    // empty.
    if (parts.empty())
    {
        problem = "no number given";
        return false;
    }
    return true;
}

EError ApplyTagValue(IPlExifTag* tag, const SParsedValue& parsed)
{
    // Text goes through SetString whatever the type, which covers ASCII tags and the 0x9286 text.
    if (parsed.bText)
        return tag->SetString(parsed.text.c_str());
    switch (parsed.nType)
    {
    case 7:
        return tag->SetUndefined(parsed.bytes.data(),
                                 static_cast<unsigned long>(parsed.bytes.size()));
    case 1:
        return tag->SetBytes(parsed.bytes.data(), static_cast<unsigned long>(parsed.bytes.size()));
    case 3:
        return tag->SetShorts(parsed.shorts.data(),
                              static_cast<unsigned long>(parsed.shorts.size()));
    case 4:
        return tag->SetLongs(parsed.longs.data(), static_cast<unsigned long>(parsed.longs.size()));
    case 5:
        return tag->SetRationals(parsed.longs.data(),
                                 static_cast<unsigned long>(parsed.longs.size() / 2));
    case 10:
        return tag->SetSRationals(parsed.signedPairs.data(),
                                  static_cast<unsigned long>(parsed.signedPairs.size() / 2));
    default:
        return eErrWrongType;
    }
}

} // namespace plexif
