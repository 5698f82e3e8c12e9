/*
 * Checks archive entry names for extraction on Windows: strict UTF-8 to UTF-16 decoding, a test
 * that a name stays inside the extraction folder under exactly its own name, and recognition of
 * Windows device names. IsSafeEntryName splits the name at both separators and puts every
 * non-empty component through the trailing-dot-or-blank test and then IsReservedDeviceName. Device
 * names are compared after folding only ASCII a-z, so a non-ASCII letter never matches one.
 */
#include "plcore/EntryName.h"

#include <cstdint>

namespace plcore
{
namespace
{

// Only a-z are folded; every other unit is returned unchanged.
char16_t UpperAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

} // namespace

bool IsReservedDeviceName(std::u16string_view component)
{
    // Windows resolves "NUL.txt" and "nul .log" to the device too: only the part before the first
    // dot counts, without its trailing blanks.
    std::u16string_view base = component.substr(0, component.find(u'.'));
    while (!base.empty() && base.back() == u' ')
        base.remove_suffix(1);
    std::u16string upper;
    for (char16_t c : base)
        upper.push_back(UpperAscii(c));
    if (upper == u"CON" || upper == u"PRN" || upper == u"AUX" || upper == u"NUL" ||
        upper == u"CONIN$" || upper == u"CONOUT$")
        return true;
    // Windows takes the Latin-1 superscript digits 1-3 (U+00B9, U+00B2, U+00B3) as port numbers
    // too: COM with a superscript one opens COM1.
    const auto portDigit = [](char16_t c)
    { return (c >= u'1' && c <= u'9') || c == u'\u00b9' || c == u'\u00b2' || c == u'\u00b3'; };
    // Exactly four units: "COM1" and "lpt9" match, "COM10" (five units) and "COM0" (0 is no port
    // digit) do not.
    return upper.size() == 4 && (upper.starts_with(u"COM") || upper.starts_with(u"LPT")) &&
           portDigit(upper[3]);
}

// `out` is cleared first; on false it keeps whatever was decoded before the bad sequence.
bool DecodeUtf8(std::string_view text, std::u16string& out)
{
    out.clear();
    size_t i = 0;
    while (i < text.size())
    {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        uint32_t cp = 0;
        size_t extra = 0;
        uint32_t minimum = 0;
        if (lead < 0x80)
        {
            cp = lead;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            cp = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            cp = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            cp = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        }
        else
        {
            // Continuation bytes (0x80-0xBF) and bytes 0xF8 and above cannot start a sequence.
            return false;
        }
        // Written as a subtraction, which cannot underflow because i < size. A two-byte lead as
        // the last byte gives 0 available < 1 needed, so the result is false.
        if (extra > text.size() - i - 1)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const uint8_t c = static_cast<uint8_t>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms fall below `minimum`: C0 80 decodes to 0, which is less than 0x80. ED A0
        // 80 gives 0xD800, a surrogate. F4 90 80 80 exceeds 0x10FFFF.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // A surrogate pair, for example U+1F600: 0xF600 remains, giving high unit
        // 0xD800+0x3D=0xD83D and low unit 0xDC00+0x200=0xDE00.
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return true;
}

bool IsSafeEntryName(std::u16string_view name)
{
    // A leading separator makes the name absolute.
    if (name.empty() || name.front() == u'/' || name.front() == u'\\')
        return false;
    // One check covers both a drive ("C:x") and a stream ("a:s"), anywhere in the name.
    if (name.find(u':') != std::u16string_view::npos || name.find(u'\0') != name.npos)
        return false;
    size_t start = 0;
    while (start < name.size())
    {
        // A trailing separator yields a last, empty component, so "dir/" passes as a folder.
        size_t end = name.find_first_of(u"/\\", start);
        if (end == name.npos)
            end = name.size();
        const std::u16string_view component = name.substr(start, end - start);
        // An empty component ("a//b") names nothing new; Windows folds the separators.
        if (!component.empty())
        {
            // ".." ends in a dot, so parent references are refused here without a check of their
            // own.
            if (component.back() == u'.' || component.back() == u' ')
                return false; // also "." and ".."
            if (IsReservedDeviceName(component))
                return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace plcore
