#include "tools/common/JsonText.h"

#include <cstdio>

namespace pltools
{
namespace
{

// The length of the valid UTF-8 sequence at the start of `s`, 0 when there is none (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
size_t Utf8SequenceLength(std::string_view s)
{
    const auto byte = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07;
    else
        return 0;
    if (s.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // This table holds the lowest code point each length may encode. E0 80 80 decodes to 0, which
    // is below 0x800, so it is rejected as overlong.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    while (!text.empty())
    {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        const size_t length = Utf8SequenceLength(text);
        // Skipping a single byte retries the rest as sequence starts, so a cut three-byte sequence
        // gives two replacements.
        if (length == 0)
        {
            out += "\\ufffd";
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\')
        {
            out += {'\\', static_cast<char>(c)};
        }
        else if (c < 0x20 || c == 0x7F)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else
        {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out + "\"";
}

std::string HexDigits(std::span<const uint8_t> bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes)
        out += {kDigits[b >> 4], kDigits[b & 15]};
    return out;
}

} // namespace pltools
