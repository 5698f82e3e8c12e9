// ExifJpegName.cpp - the extension test of the file operations.

#include "ExifJpegName.h"

#include "osal/PlPath.h"

#include <string_view>

namespace PlExif
{

namespace
{

bool IsJpegExtension(const char16_t* ext, size_t size)
{
    // Case-insensitive for ASCII letters only, as the extension test always was.
    char16_t lower[6];
    if (size < 4 || size > 5)
        return false;
    for (size_t i = 0; i < size; ++i)
    {
        const char16_t c = ext[i];
        lower[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    const std::u16string_view e(lower, size);
    return e == u".jpg" || e == u".jpeg" || e == u".jpe" || e == u".jfif";
}

} // namespace

bool IsJpegFileName(const PlOSAL::PlWString& path)
{
    // A plain local path (no UNC server, no URL scheme, short enough that no part of it
    // exceeds what PlPath accepts) has its extension after the last dot of its last
    // component, as PlPath splits it; the others go through PlPath itself.
    const bool plain = path.size() <= 255 &&
                       !(path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') &&
                       path.find(u"://") == PlOSAL::PlWString::npos;
    if (plain)
    {
        const size_t dot = path.find_last_of(u"./\\");
        if (dot == PlOSAL::PlWString::npos || path[dot] != u'.')
            return false;
        return IsJpegExtension(path.data() + dot, path.size() - dot);
    }
    const PlOSAL::PlPath split(path);
    const PlOSAL::PlWString ext = split.GetExt();
    return IsJpegExtension(ext.data(), ext.size());
}

} // namespace PlExif
