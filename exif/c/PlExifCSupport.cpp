// PlExifCSupport.cpp - UTF-8 conversions and the copy-out convention of the C interface.

#include "c/PlExifCSupport.h"

#include <cstring>
#include <vector>

namespace PlExif::CApi
{

// Sequences are decoded one at a time, with the length taken from the lead byte; on a false
// return, out keeps the text decoded up to the bad sequence.
bool Utf8ToWide(const char* text, std::wstring& out)
{
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        const unsigned char b = *p;
        // For example, 0xE2 >> 4 is 14, so it starts a 3-byte sequence; continuation bytes
        // (10xxxxxx) and bytes from 0xF8 up give 0 and are rejected.
        const int len = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        if (len == 0)
            return false;
        // Keeps only the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
        uint32_t c = len == 1 ? b : b & (0x7Fu >> len);
        for (int k = 1; k < len; ++k)
        {
            if ((p[k] >> 6) != 2) // also stops at the terminating NUL
                return false;
            c = (c << 6) | (p[k] & 0x3Fu);
        }
        // Rejects overlong forms, such as C0 80 decoding to 0, which is below 0x80, as well as
        // values past U+10FFFF and encoded surrogates.
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000)
        {
            // U+1F600 gives 0xF600 after the subtraction, hence the high unit 0xD83D and the low
            // unit 0xDE00.
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += static_cast<wchar_t>(c);
        p += len;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
        out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
        out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    else
        out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

std::string TakeText(IPlExifString* text)
{
    if (text == nullptr)
        return {};
    // The reference is given back on every return, the empty results included.
    const CReleaseAtEnd<IPlExifString> release(text);
    const long length = text->GetLength();
    if (length <= 0)
        return {};
    std::vector<wchar_t> units(static_cast<size_t>(length));
    text->GetString(units.data(), length);
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        uint32_t c = static_cast<uint32_t>(units[i]) & 0x1FFFFF;
        if (c < 0x80)
        {
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size())
        {
            const auto low = static_cast<uint32_t>(units[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A high surrogate without a following low one, or a lone low surrogate, ends up here as
        // U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

void SetSize(size_t* size, size_t value)
{
    if (size != nullptr)
        *size = value;
}

// *size always receives the needed length first; a null buffer with zero capacity is a size query;
// a null buffer with capacity fails with size 0; a too-small buffer gets nothing but keeps the
// size.
EError CopyOut(const void* data, size_t length, void* buffer, size_t capacity, size_t* size)
{
    SetSize(size, length);
    if (buffer == nullptr && capacity == 0)
        return eOk;
    if (buffer == nullptr)
    {
        SetSize(size, 0);
        return eErrFailed;
    }
    if (capacity < length)
        return eErrTooLarge;
    if (length > 0)
        std::memcpy(buffer, data, length);
    return eOk;
}

EError CopyText(const std::string& text, char* buffer, size_t capacity, size_t* size)
{
    // The NUL terminator is part of the length, so "abc" needs a capacity of 4.
    const EError e = CopyOut(text.c_str(), text.size() + 1, buffer, capacity, size);
    if (e != eOk && buffer != nullptr && capacity > 0)
        buffer[0] = '\0';
    return e;
}

EError Failed(EError e, char* buffer, size_t capacity, size_t* size)
{
    SetSize(size, 0);
    if (buffer != nullptr && capacity > 0)
        buffer[0] = '\0';
    return e;
}

EError Failed(EError e, size_t* size)
{
    SetSize(size, 0);
    return e;
}

} // namespace PlExif::CApi
