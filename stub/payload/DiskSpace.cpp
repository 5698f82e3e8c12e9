/*
 * Measures free space and formats sizes for the destination checks. HasEnoughFreeSpace walks up
 * through ParentFolder to an existing folder and asks QueryAvailable, which calls the replaceable
 * g_pfnGetDiskFreeSpaceEx and shows an error box on failure; FindDriveWithMostFreeSpace runs the
 * same query for each drive root.
 */
#include "stub/payload/DiskSpace.h"

#include "framework/WinApp.h"
#include "plcore/win32/FileSystem.h"

#include <shlwapi.h>

#include <cwchar>

namespace stub
{

GetDiskFreeSpaceExFn g_pfnGetDiskFreeSpaceEx = ::GetDiskFreeSpaceExW;

namespace
{

// Bytes available to the calling user on the drive of `root`; reports a failed query.
bool QueryAvailable(const std::wstring& root, uint64_t& available)
{
    ULARGE_INTEGER forCaller{}, total{}, free{};
    if (!root.empty() && g_pfnGetDiskFreeSpaceEx(root.c_str(), &forCaller, &total, &free))
    {
        available = forCaller.QuadPart;
        return true;
    }
    // With no existing ancestor there is nothing to ask: the path's drive does not exist.
    const DWORD error = root.empty() ? ERROR_PATH_NOT_FOUND : ::GetLastError();
    const std::wstring text = plcore::FormatSystemError(error) + L"\n\n" + root;
    AfxMessageBox(text.c_str(), MB_ICONERROR | MB_OK);
    return false;
}

} // namespace

bool HasEnoughFreeSpace(const std::wstring& folder, uint64_t needed)
{
    // For C:\a\b where only C:\a exists, the query asks about C:\a\.
    const std::wstring root = plcore::AddTrailingBackslash(NearestExistingFolder(folder));
    uint64_t available = 0;
    if (!QueryAvailable(root, available))
        return false;
    // Strictly more: free space equal to the need counts as not enough.
    return needed < available;
}

std::wstring NearestExistingFolder(const std::wstring& path)
{
    std::wstring p = path;
    while (!p.empty() && !plcore::DirectoryExists(p))
        p = ParentFolder(p);
    return p;
}

std::wstring ParentFolder(const std::wstring& path)
{
    // A root has no parent, which ends the walk in NearestExistingFolder.
    if (::PathIsRootW(path.c_str()))
        return {};
    std::wstring p = path;
    if (!p.empty() && p.back() == L'\\')
        p.pop_back();
    const size_t slash = p.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

std::wstring FindDriveWithMostFreeSpace()
{
    // Room for every drive letter; a buffer that is too small is sized anew.
    std::vector<wchar_t> roots(128);
    DWORD n = ::GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data());
    // A buffer too small yields a count above its size; one element more is allowed for the final
    // zero.
    if (n > roots.size())
    {
        roots.resize(n + 1);
        n = ::GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data());
    }
    // Zero is failure, and a second too-small answer gives up as well.
    if (n == 0 || n > roots.size())
        return {};

    std::wstring best;
    uint64_t bestAvailable = 0;
    // Zero-terminated roots lie one after another, ended by an empty string.
    for (const wchar_t* root = roots.data(); *root != L'\0'; root += std::wcslen(root) + 1)
    {
        const UINT type = ::GetDriveTypeW(root);
        if (type == DRIVE_REMOVABLE || type == DRIVE_REMOTE || type == DRIVE_CDROM)
            continue;
        uint64_t available = 0;
        // One failed query abandons the whole search, after its error box.
        if (!QueryAvailable(root, available))
            return {};
        // Strictly greater, so ties keep the first root and drives with 0 bytes never qualify.
        if (available > bestAvailable)
        {
            bestAvailable = available;
            best = root;
        }
    }
    return best;
}

std::wstring FormatByteSize(uint64_t size, std::vector<std::wstring> units)
{
    // Short lists are padded with empty texts so that indices up to 3 exist.
    units.resize(4);
    struct Scale
    {
        double limit;
        const wchar_t* format;
        double divisor;
    };
    static const Scale scales[] = {
        {1048576.0, L"%.1f ", 1024.0},
        {1073741824.0, L"%.1f ", 1048576.0},
        {1099511627776.0, L"%.2f ", 1073741824.0},
    };
    const double v = static_cast<double>(size);
    const wchar_t* format = L"%.2f ";
    double divisor = 1099511627776.0;
    size_t unit = 3;
    // The first limit above the size wins: 5,000,000 bytes is not below 1048576 but below
    // 1073741824, so it shows as 4.8 with the MB unit.
    for (size_t i = 0; i < 3; ++i)
    {
        if (v < scales[i].limit)
        {
            format = scales[i].format;
            divisor = scales[i].divisor;
            unit = i;
            break;
        }
    }
    wchar_t number[64] = {};
    // The system C runtime formats with the decimal separator of the locale set at start-up.
    _snwprintf(number, 63, format, v / divisor);
    return number + units[unit];
}

} // namespace stub
