/*
 * Turns library results into the short reasons plexif prints for a photo it could not read or
 * change. When a file cannot be opened for writing, WriteFailureReason checks the file's
 * attributes, so a read-only file is named as such.
 */
#include "Failures.h"

#include "TextCodec.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using namespace PlExif;

namespace plexif
{

const char* ErrorText(EError e)
{
    switch (e)
    {
    case eErrFileOpen:
        return "cannot open the file (missing, or in use by another program)";
    case eErrFileType:
        return "not a JPEG file name (.jpg, .jpeg, .jpe or .jfif)";
    case eErrNoExif:
        return "the file holds no EXIF data";
    case eErrNoTags:
        return "no tags left to write";
    case eErrNotFound:
        return "not found";
    case eErrWrongType:
        return "the value does not fit the tag's type";
    case eErrOutOfMemory:
        return "out of memory";
    case eErrTooLarge:
        return "the EXIF data would grow past 64 KiB";
    case eErrReadOnlyTag:
        return "the tag is managed by the library and cannot be changed";
    case eErrNoValue:
        return "the tag holds no value";
    // Every other result, including any without a case above, falls back to this general reason.
    default:
        return "the file or its EXIF data is damaged, or it cannot be read or written";
    }
}

std::string FailureLine(const std::string& file, const std::string& what, const std::string& reason)
{
    // With file a.jpg, what Make and reason not found, the line reads "plexif: a.jpg: Make: not
    // found" and then a newline.
    std::string line = "plexif: " + file + ": ";
    if (!what.empty())
        line += what + ": ";
    return line + reason + "\n";
}

std::string WriteFailureReason(const std::string& file, EError e)
{
    if (e == eErrFileOpen)
    {
#ifdef _WIN32
        const DWORD attributes = GetFileAttributesW(Utf8ToWide(file).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return "the file is read-only";
#else
        struct stat st;
        // Read-only here means a regular file with no write bit for owner, group or others. If
        // stat fails, the library's text is used.
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
            return "the file is read-only";
#endif
    }
    return ErrorText(e);
}

} // namespace plexif
