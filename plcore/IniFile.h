// CIniFile: reads a setup-information file (sections of "key = value" lines) that comes with the
// payload, and DecodeIniText, which turns its bytes into text. The parser is portable and safe on
// any input; loading from a path is Windows only. One object per thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plcore
{

// Decodes the bytes of a setup-information file by their first bytes: EF BB BF is UTF-8, FF FE
// UTF-16 little-endian, FE FF UTF-16 big-endian (the mark itself is not part of the text; an odd
// last byte of UTF-16 is ignored); anything else is 8-bit text in the ANSI code page, handed up to
// its first zero byte to `decodeAnsi`. Malformed UTF-8 becomes U+FFFD. Where wchar_t is 32 bits
// wide, UTF-16 surrogate pairs are joined into one character.
std::wstring DecodeIniText(std::span<const uint8_t> bytes,
                           const std::function<std::wstring(std::string_view)>& decodeAnsi);

// Orders names without regard to the case of the ASCII letters A-Z (folded to a-z, as the C
// runtime's case-insensitive compare does in the "C" locale); every other character compares by
// its code. Locale-free, so the order is the same on every system.
struct IniNameLess
{
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

class CIniFile
{
public:
    using KeyMap = std::map<std::wstring, std::wstring, IniNameLess>;
    using SectionMap = std::map<std::wstring, KeyMap, IniNameLess>;

    CIniFile() = default;

    // Reads `text` line by line into the maps, which are emptied first. Lines end at CR or LF
    // (CR LF and LF CR count as one line end); ";" as a line's first character makes a comment;
    // "key = value" lines go to the current section, "[name]" lines start one. Never fails;
    // lines of no known shape are skipped. Time and memory grow linearly with the text.
    void Parse(const std::wstring& text);

    // The names of all sections, in the maps' order (see IniNameLess). A section exists only
    // once it holds a key.
    std::vector<std::wstring> GetSectionNames() const;

    // The stored value (also an empty one) when both the section and the key exist, else
    // `defaultValue`.
    std::wstring GetString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& defaultValue) const;

    // `defaultValue` when the key is missing or empty; otherwise its value read as a decimal
    // integer like "%d": leading white space and one sign allowed, reading stops at the first
    // non-digit, 0 when there is no digit. Values beyond the 32-bit range are clamped to
    // INT32_MIN or INT32_MAX.
    int32_t GetInt(const std::wstring& section, const std::wstring& key,
                   int32_t defaultValue) const;

#ifdef _WIN32
    // Opens `path` for reading, denying writes by others, reads it whole (ReadTextFile) and
    // parses it. False, with the reader left empty, when the file cannot be opened or read.
    bool Load(const std::wstring& path);
    explicit CIniFile(const std::wstring& path)
    {
        Load(path);
    }
#endif

private:
    SectionMap m_sections;
};

} // namespace plcore
