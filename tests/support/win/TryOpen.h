// TryOpen: what the system answers another program that opens a file with every sharing right
// granted, for the tests that check which opens held files allow. Header only; any thread.
#pragma once

#include <windows.h>

#include <string>

namespace plt
{

// 0 when `path` opens with `access`, else the Win32 error (a sharing violation for a held file).
inline DWORD TryOpen(const std::wstring& path, DWORD access)
{
    const HANDLE h =
        ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    ::CloseHandle(h);
    return 0;
}

} // namespace plt
