// Free space of drives and folders, and sizes as the user reads them. The free-space query and
// the drive search show their own error boxes (none in a quiet run). User-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stub
{

// True when the drive of `folder` (measured on its nearest existing ancestor) has more than
// `needed` bytes available to this user. A failed query is reported and counts as not enough.
bool HasEnoughFreeSpace(const std::wstring& folder, uint64_t needed);

// `path` itself when it is a folder, else its nearest ancestor that is; empty when none is.
std::wstring NearestExistingFolder(const std::wstring& path);

// The folder above `path`, ending with "\"; empty for a root and for a name without "\".
std::wstring ParentFolder(const std::wstring& path);

// The root (such as C:\) of the fixed drive with the most bytes available, skipping removable,
// network and CD-ROM drives; empty when no drive has any, or when a query fails (reported).
std::wstring FindDriveWithMostFreeSpace();

// `size` in KB below 1 MiB, else MB, GB or TB, with one decimal (two from GB on) in the decimal
// format of the process locale, then a blank and the unit from `units` (KB, MB, GB, TB).
std::wstring FormatByteSize(uint64_t size, std::vector<std::wstring> units);

// The one platform call behind both free-space queries. Tests replace it to see a query fail,
// which no real drive does on demand.
using GetDiskFreeSpaceExFn = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER,
                                           PULARGE_INTEGER);
extern GetDiskFreeSpaceExFn g_pfnGetDiskFreeSpaceEx;

} // namespace stub
