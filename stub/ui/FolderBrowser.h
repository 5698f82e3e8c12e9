// BrowseForFolder: lets the user pick a folder, with the folder-picking file dialog from Windows
// 6.0 on and the shell's folder browser before. User-interface thread (COM initialised).
#pragma once

#include <windows.h>

#include <string>

namespace stub
{

// The chosen folder with a trailing "\", or empty when the user cancelled or the choice is no
// file-system folder. `initialFolder` is shown first when not empty; `title` names the window
// (`legacyTitle` is the older browser's instruction text).
std::wstring BrowseForFolder(HWND owner, const std::wstring& initialFolder,
                             const std::wstring& title, const std::wstring& legacyTitle);

} // namespace stub
