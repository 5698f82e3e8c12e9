// The stub's icon on its own windows' title bars and taskbar buttons. User-interface thread.
#pragma once

#include <windows.h>

namespace stub
{

// Sets the small icon (at the system's small-icon size) and the large one (default size) of
// `hWnd` from the program's icon resource `iconId`, loaded shared.
void SetWindowIcons(HWND hWnd, UINT iconId);

} // namespace stub
