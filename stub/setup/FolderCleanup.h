// Removes the extraction folder with everything in it, silently and for good (no recycle bin).
// User-interface thread: the shell's operation blocks it until done.
#pragma once

#include <windows.h>

#include <string>

namespace stub
{

// True when the shell reported no error; what cannot be deleted stays, without a message.
bool DeleteFolderTree(HWND owner, const std::wstring& folder);

} // namespace stub
