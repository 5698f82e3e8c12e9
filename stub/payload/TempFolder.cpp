/*
 * Builds the name of a run's private extraction folder and creates it under a parent folder, and
 * finds the user's temporary folder to serve as that parent. MakeTempFolderName supplies the first
 * name and every replacement. CreateFreshFolder creates the parent path when it is missing, then
 * makes the folder exclusively with CPrivateFolderSecurity's descriptor. On a name clash it draws
 * a new name and tries again, and on success it leaves the name it actually made in `name`.
 */
#include "stub/payload/TempFolder.h"

#include "plcore/win32/FileSystem.h"
#include "stub/payload/PrivateFolder.h"

#include <windows.h>

#include <ntsecapi.h>

#include <cstdlib>
#include <ctime>

namespace stub
{
namespace
{

constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kAlphabetSize = 36;
constexpr size_t kRandomChars = 10;
// Bytes of 252 and above are drawn again, so every character is equally likely.
constexpr unsigned kUnbiasedLimit = 256 - 256 % kAlphabetSize;

} // namespace

// Fills the name ten characters past the prefix, taking each byte under kUnbiasedLimit modulo 36.
// For example, byte 200 gives 200 % 36 = 20, which is 'u', and byte 30 gives '4'. Rejected bytes
// are replaced by a fresh batch of 32 on the next pass of the loop.
std::wstring MakeTempFolderName()
{
    std::wstring name = L"pln";
    while (name.size() < 3 + kRandomChars)
    {
        unsigned char bytes[32];
        if (!RtlGenRandom(bytes, sizeof(bytes)))
        {
            // Not seen on any Windows; the exclusive creation keeps runs apart all the same.
            static const bool seeded = (std::srand(static_cast<unsigned>(std::time(nullptr)) ^
                                                   ::GetCurrentProcessId() ^ ::GetTickCount()),
                                        true);
            (void)seeded;
            // This path is reached only when RtlGenRandom fails. The seed is set once per process
            // by the static initialiser, and only the low bits of rand() are kept.
            for (unsigned char& b : bytes)
                b = static_cast<unsigned char>(std::rand());
        }
        for (unsigned char b : bytes)
        {
            if (b < kUnbiasedLimit && name.size() < 3 + kRandomChars)
                name += kAlphabet[b % kAlphabetSize];
        }
    }
    return name;
}

int CreateFreshFolder(const std::wstring& parent, std::wstring& name)
{
    // The folder may already exist by the time CreateFolderPath runs, so ERROR_ALREADY_EXISTS
    // counts as success and not as a failure.
    if (!plcore::DirectoryExists(parent))
    {
        const int result = plcore::CreateFolderPath(nullptr, parent);
        if (result != 0 && result != ERROR_ALREADY_EXISTS)
            return result;
    }
    CPrivateFolderSecurity security;
    // 36^10 names: a thousand taken in a row means something else answers "exists".
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        // The caller's name is tried first, and CreateDirectoryW fails when the folder already
        // exists, so an existing folder is never taken over.
        if (::CreateDirectoryW(plcore::JoinPath(parent, name).c_str(), security.Attributes()))
            return 0;
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return static_cast<int>(error);
        name = MakeTempFolderName();
    }
    return ERROR_ALREADY_EXISTS;
}

std::wstring UserTempFolder()
{
    // GetTempPathW can return up to MAX_PATH + 1 characters with the trailing backslash, hence the
    // larger buffer.
    wchar_t temp[MAX_PATH + 1] = {};
    if (::GetTempPathW(MAX_PATH + 1, temp) == 0)
        return {};
    wchar_t longForm[MAX_PATH] = {};
    const DWORD n = ::GetLongPathNameW(temp, longForm, MAX_PATH);
    // When the long form cannot be had or does not fit in MAX_PATH, the path exactly as
    // GetTempPathW gave it is used instead.
    return plcore::AddTrailingBackslash(n > 0 && n < MAX_PATH ? longForm : temp);
}

} // namespace stub
