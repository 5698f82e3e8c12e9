/*
 * Reports the Windows version through a replaceable function pointer whose default asks
 * GetVersionExW.
 */
#include "stub/app/WindowsVersion.h"

namespace stub
{
namespace
{

DWORD QueryWindowsVersion()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&version))
        return 0;
#pragma GCC diagnostic pop
    // Major in the high word and minor in the low, so 6.1 gives 0x60001; a failed query gives 0.
    return version.dwMajorVersion * 65536 + version.dwMinorVersion;
}

} // namespace

WindowsVersionFn g_pfnWindowsVersion = QueryWindowsVersion;

DWORD WindowsVersion()
{
    return g_pfnWindowsVersion();
}

} // namespace stub
