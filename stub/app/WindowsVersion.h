// The Windows version the stub runs on, read once: several steps behave differently from
// Windows 6.0 on. Any thread.
#pragma once

#include <windows.h>

namespace stub
{

// major * 65536 + minor, e.g. 0x60001 for Windows 7.
DWORD WindowsVersion();
constexpr DWORD kWindowsVista = 0x60000;

// The one platform call behind it. Tests replace it to reach what older systems do, which the
// systems they run on no longer show.
using WindowsVersionFn = DWORD (*)();
extern WindowsVersionFn g_pfnWindowsVersion;

} // namespace stub
