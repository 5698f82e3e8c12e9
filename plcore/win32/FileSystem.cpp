/*
 * Small Win32 helpers: they join paths with exactly one backslash between parts, check whether a
 * directory exists, create a folder path through a shell32 export, and turn system error codes
 * into text.
 */
#include "plcore/win32/FileSystem.h"

#include <cwchar>
#include <cwctype>

namespace plcore
{

std::wstring AddTrailingBackslash(const std::wstring& path)
{
    // An empty path stays empty, so JoinPath(L"", name) returns name as it is.
    if (path.empty() || path.back() == L'\\')
        return path;
    return path + L'\\';
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    return AddTrailingBackslash(folder) + name;
}

bool DirectoryExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Any failure, such as a missing path or denied access, counts as the directory not existing.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int CreateFolderPath(HWND owner, const std::wstring& path)
{
    using CreateDirectoryFn = int(WINAPI*)(HWND, LPCWSTR);
    // shell32 is a KnownDLL; taken from the system folder when the program has not loaded it.
    static const CreateDirectoryFn create = []
    {
        HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
        if (shell == nullptr)
            shell = ::LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return reinterpret_cast<CreateDirectoryFn>(reinterpret_cast<void*>(
            shell != nullptr ? ::GetProcAddress(shell, MAKEINTRESOURCEA(165)) : nullptr));
    }();
    // The export is looked up by ordinal only once; when it cannot be found, every call returns
    // ERROR_PROC_NOT_FOUND instead of calling it.
    if (create == nullptr)
        return ERROR_PROC_NOT_FOUND;
    return create(owner, path.c_str());
}

std::wstring SystemMessageText(DWORD code)
{
    wchar_t text[1024] = {};
    // Language 0 leaves the choice of language to the system; longer messages fail and leave n at
    // 0, which gives an empty text.
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               code, 0, text, 1024, nullptr);
    // Trailing whitespace, such as a closing line break, is dropped.
    while (n > 0 && std::iswspace(text[n - 1]))
        --n;
    return std::wstring(text, n);
}

std::wstring FormatSystemError(DWORD code)
{
    wchar_t number[24];
    // Example: code 5 gives the message followed by " (5)".
    std::swprintf(number, 24, L" (%d)", static_cast<int>(code));
    return SystemMessageText(code) + number;
}

} // namespace plcore
