#include "plcore/IniFile.h"

#include <algorithm>

namespace plcore
{
namespace
{

constexpr wchar_t kReplacement = 0xFFFD;

// White space trimmed from keys, values and section names, and skipped before a number: the
// "C" locale's isspace set, so the result does not depend on the system's locale.
constexpr std::wstring_view kWhiteSpace = L" \t\r\n\v\f";

bool IsWhiteSpace(wchar_t c)
{
    return kWhiteSpace.find(c) != std::wstring_view::npos;
}

std::wstring_view Trim(std::wstring_view text)
{
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::wstring_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

wchar_t FoldCase(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

void AppendCodePoint(std::wstring& out, char32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2)
    {
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(cp);
}

// Each maximal ill-formed subsequence becomes one U+FFFD, as the Unicode standard recommends.
std::wstring DecodeUtf8(std::span<const uint8_t> bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size())
    {
        const uint8_t lead = bytes[i++];
        if (lead < 0x80)
        {
            out += static_cast<wchar_t>(lead);
            continue;
        }
        size_t need = 0;
        char32_t cp = 0;
        uint8_t low = 0x80;  // range of the first continuation byte, which rules out overlong
        uint8_t high = 0xBF; // forms, surrogates and code points above U+10FFFF
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            need = 1;
            cp = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            need = 2;
            cp = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            need = 3;
            cp = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
        {
            out += kReplacement;
            continue;
        }
        size_t got = 0;
        while (got < need && i < bytes.size() && bytes[i] >= low && bytes[i] <= high)
        {
            cp = (cp << 6) | (bytes[i] & 0x3F);
            ++i;
            ++got;
            low = 0x80;
            high = 0xBF;
        }
        if (got == need)
            AppendCodePoint(out, cp);
        else
            out += kReplacement;
    }
    return out;
}

std::wstring DecodeUtf16(std::span<const uint8_t> bytes, bool bigEndian)
{
    std::wstring out;
    const size_t count = bytes.size() / 2;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t first = bytes[2 * i];
        const uint8_t second = bytes[2 * i + 1];
        const char16_t unit =
            static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
        if constexpr (sizeof(wchar_t) == 2)
        {
            out += static_cast<wchar_t>(unit);
        }
        else
        {
            // Where wchar_t holds whole code points, a pair becomes one character; a surrogate
            // without its partner has no code point and becomes U+FFFD.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count)
            {
                const uint8_t third = bytes[2 * i + 2];
                const uint8_t fourth = bytes[2 * i + 3];
                const char16_t next = static_cast<char16_t>(bigEndian ? (third << 8) | fourth
                                                                      : (fourth << 8) | third);
                if (next >= 0xDC00 && next <= 0xDFFF)
                {
                    AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                    ++i;
                    continue;
                }
            }
            out += unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : static_cast<wchar_t>(unit);
        }
    }
    return out;
}

} // namespace

std::wstring DecodeIniText(std::span<const uint8_t> bytes,
                           const std::function<std::wstring(std::string_view)>& decodeAnsi)
{
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return DecodeUtf8(bytes.subspan(3));
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return DecodeUtf16(bytes.subspan(2), false);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return DecodeUtf16(bytes.subspan(2), true);
    const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    const size_t length = static_cast<size_t>(zero - bytes.begin());
    return decodeAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()), length));
}

bool IniNameLess::operator()(const std::wstring& a, const std::wstring& b) const
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](wchar_t x, wchar_t y)
        { return static_cast<uint32_t>(FoldCase(x)) < static_cast<uint32_t>(FoldCase(y)); });
}

void CIniFile::Parse(const std::wstring& text)
{
    m_sections.clear();
    const std::wstring_view all(text);
    std::wstring sectionName; // key lines before any header belong to the unnamed section
    // The current section once it holds a key; looked up once per header, so that a long
    // section name is not compared again for every key line below it.
    KeyMap* section = nullptr;

    size_t start = 0;
    for (;;)
    {
        size_t end = all.find_first_of(L"\r\n", start);
        if (end == std::wstring_view::npos)
            end = all.size();
        const std::wstring_view line = all.substr(start, end - start);

        if (!line.empty() && line.front() != L';')
        {
            const size_t equals = line.find(L'=');
            if (equals != std::wstring_view::npos)
            {
                const std::wstring_view key = Trim(line.substr(0, equals));
                std::wstring_view value = Trim(line.substr(equals + 1));
                if (!value.empty() && value.front() == L'"' && value.back() == L'"')
                    value =
                        value.size() >= 2 ? value.substr(1, value.size() - 2) : std::wstring_view();
                if (section == nullptr)
                    section = &m_sections[sectionName];
                (*section)[std::wstring(key)] = std::wstring(value);
            }
            else
            {
                const size_t open = line.find(L'[');
                const size_t close = line.rfind(L']');
                if (open != std::wstring_view::npos && close != std::wstring_view::npos &&
                    close > open)
                {
                    sectionName = Trim(line.substr(open + 1, close - open - 1));
                    section = nullptr;
                }
            }
        }

        if (end == all.size())
            break;
        start = end + 1;
        // CR LF and LF CR end one line; CR CR or LF LF end two.
        if (start < all.size() && (all[start] == L'\r' || all[start] == L'\n') &&
            all[start] != all[end])
            ++start;
    }
}

std::vector<std::wstring> CIniFile::GetSectionNames() const
{
    std::vector<std::wstring> names;
    names.reserve(m_sections.size());
    for (const auto& entry : m_sections)
        names.push_back(entry.first);
    return names;
}

std::wstring CIniFile::GetString(const std::wstring& section, const std::wstring& key,
                                 const std::wstring& defaultValue) const
{
    const auto s = m_sections.find(section);
    if (s == m_sections.end())
        return defaultValue;
    const auto k = s->second.find(key);
    return k != s->second.end() ? k->second : defaultValue;
}

int32_t CIniFile::GetInt(const std::wstring& section, const std::wstring& key,
                         int32_t defaultValue) const
{
    const std::wstring text = GetString(section, key, L"");
    if (text.empty())
        return defaultValue;
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    // Accumulated up to one past INT32_MAX, so that INT32_MIN is exact and longer digit runs
    // cannot overflow; the sign then clamps to the 32-bit range.
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min(kLimit, value * 10 + (text[i] - L'0'));
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace plcore
