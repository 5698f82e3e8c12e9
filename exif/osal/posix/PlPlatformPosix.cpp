// PlPlatformPosix.cpp - the POSIX side of the OS layer: code pages, the user's language and date
// display from the C library's locale data.

#include "osal/PlDatePicture.h"
#include "osal/PlPlatform.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

extern char** environ;

namespace PlOSAL
{

namespace
{

PlWString FromLocaleText(const char* text, bool utf8)
{
    if (text == nullptr)
        return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const size_t length = std::strlen(text);
    if (utf8 || IsValidUtf8(bytes, length))
        return FromUtf8(text, length);
    return FromWindows1252(bytes, length);
}

// Day and month names of the user's default locale (LC_TIME of the environment), read once.
const SPlLocaleNames& UserLocaleNames()
{
    static const SPlLocaleNames names = []
    {
        SPlLocaleNames n = CLocaleNames();
        locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (loc == static_cast<locale_t>(0))
            return n;
        const char* codeset = nl_langinfo_l(CODESET, loc);
        const bool utf8 = codeset != nullptr &&
                          (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
        for (int i = 0; i < 7; ++i)
        {
            n.days[i] = FromLocaleText(nl_langinfo_l(DAY_1 + i, loc), utf8);
            n.abbrevDays[i] = FromLocaleText(nl_langinfo_l(ABDAY_1 + i, loc), utf8);
        }
        for (int i = 0; i < 12; ++i)
        {
            n.months[i] = FromLocaleText(nl_langinfo_l(MON_1 + i, loc), utf8);
            n.abbrevMonths[i] = FromLocaleText(nl_langinfo_l(ABMON_1 + i, loc), utf8);
        }
        n.am = FromLocaleText(nl_langinfo_l(AM_STR, loc), utf8);
        n.pm = FromLocaleText(nl_langinfo_l(PM_STR, loc), utf8);
        freelocale(loc);
        return n;
    }();
    return names;
}

bool StartsWith(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
    {
        if (*text != *prefix)
            return false;
    }
    return true;
}

} // namespace

PlWString FromAnsi(const uint8_t* bytes, size_t length)
{
    if (IsValidUtf8(bytes, length))
        return FromUtf8(reinterpret_cast<const char*>(bytes), length);
    return FromWindows1252(bytes, length);
}

bool WideToCodePage(const PlWString& text, uint32_t codePage, std::string& out)
{
    switch (codePage)
    {
    case 0:     // the ANSI code page, UTF-8 on Linux
    case 65001: // UTF-8
        out = ToUtf8(text);
        return true;
    case 1252:
        return ToWindows1252(text, out);
    default:
        return false;
    }
}

bool FormatLocaleDate(const SPlDateTime& when, const PlWString& pattern, size_t room,
                      PlWString& out)
{
    return FormatDatePicture(when, pattern, UserLocaleNames(), room, out);
}

bool FormatLocaleTime(const SPlDateTime& when, const PlWString& pattern, size_t room,
                      PlWString& out)
{
    return FormatTimePicture(when, pattern, UserLocaleNames(), room, out);
}

namespace
{

// The language named by the environment, read in one pass.
uint16_t ScanUserLanguage()
{
    // The same order of precedence as the C library's message catalogues: LC_ALL, LC_MESSAGES,
    // LANG, an empty one counting as unset. One pass over the environment finds all three (the
    // first entry of a name, as getenv answers).
    static const char* const kVars[] = {"LC_ALL=", "LC_MESSAGES=", "LANG="};
    static const size_t kLengths[] = {7, 12, 5};
    const char* found[3] = {nullptr, nullptr, nullptr};
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        // Only names starting "LA" or "LC" can match; most entries fail on the first bytes.
        const char* e = *entry;
        if (e[0] != 'L' || (e[1] != 'A' && e[1] != 'C'))
            continue;
        for (int i = 0; i < 3; ++i)
        {
            if (found[i] == nullptr && StartsWith(e, kVars[i]))
                found[i] = e + kLengths[i];
        }
        // A non-empty LC_ALL decides, whatever follows.
        if (found[0] != nullptr && *found[0] != 0)
            break;
    }
    const char* value = nullptr;
    for (const char* candidate : found)
    {
        if (candidate != nullptr && *candidate != 0)
        {
            value = candidate;
            break;
        }
    }
    if (value == nullptr || std::strlen(value) < 2)
        return 0;
    struct SPrimary
    {
        const char* code;
        uint16_t primary;
    };
    static const SPrimary kPrimaries[] = {{"de", 0x07}, {"en", 0x09}, {"es", 0x0A},
                                          {"fr", 0x0C}, {"it", 0x10}, {"nl", 0x13}};
    for (const SPrimary& p : kPrimaries)
    {
        if (std::strncmp(value, p.code, 2) == 0 &&
            (value[2] == 0 || value[2] == '_' || value[2] == '.' || value[2] == '@'))
            return static_cast<uint16_t>(0x0400 | p.primary);
    }
    return 0;
}

// The last answer of this thread with the environment it came from. setenv, putenv and unsetenv
// change the array of entries (a new, moved or removed pointer, or a new array), so an array
// holding the very same pointers is the same environment, unless a string handed to putenv was
// changed in place: for that the entries of the three language variables are compared by their
// text too. (A string changed in place into a language variable from another name goes
// unnoticed.) Plain data, so that a thread reaches it without an initialisation check; an
// environment larger than the cache holds is scanned every time.
struct SLanguageCache
{
    static constexpr size_t kEntries = 384;
    static constexpr size_t kTextRoom = 48;
    char** environment;
    size_t count;
    char* entries[kEntries];
    size_t languageCount;
    size_t languageIndex[3];
    char languageText[3][kTextRoom];
    bool valid;
    uint16_t language;
};

// Kept apart from the caller, so that the compiler looks the thread's cache up once rather than
// on every step of the loop.
__attribute__((noipa)) bool SameEnvironment(const SLanguageCache& cache)
{
    char** const env = environ;
    if (!cache.valid || env != cache.environment)
        return false;
    // Compared pointer by pointer: a shorter array ends in a null that no cached entry equals,
    // so nothing past its end is read.
    const size_t count = cache.count;
    char* const* const entries = cache.entries;
    for (size_t i = 0; i < count; ++i)
    {
        if (env[i] != entries[i])
            return false;
    }
    if (env[count] != nullptr)
        return false;
    for (size_t i = 0; i < cache.languageCount; ++i)
    {
        if (std::strcmp(env[cache.languageIndex[i]], cache.languageText[i]) != 0)
            return false;
    }
    return true;
}

bool IsLanguageEntry(const char* entry)
{
    return entry[0] == 'L' && (StartsWith(entry, "LC_ALL=") || StartsWith(entry, "LC_MESSAGES=") ||
                               StartsWith(entry, "LANG="));
}

// Takes a picture of the environment; false when it does not fit the cache.
bool Remember(SLanguageCache& cache)
{
    cache.valid = false;
    cache.environment = environ;
    cache.count = 0;
    cache.languageCount = 0;
    if (environ == nullptr)
        return false;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (cache.count == SLanguageCache::kEntries)
            return false;
        if (IsLanguageEntry(*entry))
        {
            if (cache.languageCount == 3 || std::strlen(*entry) >= SLanguageCache::kTextRoom)
                return false;
            cache.languageIndex[cache.languageCount] = cache.count;
            std::strcpy(cache.languageText[cache.languageCount++], *entry);
        }
        cache.entries[cache.count++] = *entry;
    }
    return true;
}

} // namespace

uint16_t UserLanguage()
{
    // Every text looked up asks for the language while none is set: the scan runs only when the
    // environment has changed since this thread's last answer.
    static thread_local SLanguageCache cache;
    if (SameEnvironment(cache))
        return cache.language;
    const uint16_t language = ScanUserLanguage();
    cache.language = language;
    cache.valid = Remember(cache);
    return language;
}

void* LibraryModule()
{
    return nullptr;
}

} // namespace PlOSAL
