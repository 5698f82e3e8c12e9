/*
 * Loads the program's icon at the small and the default large sizes and sets both on a window.
 */
#include "stub/ui/WindowIcons.h"

#include "framework/WinApp.h"

namespace stub
{

void SetWindowIcons(HWND hWnd, UINT iconId)
{
    HINSTANCE hInst = AfxGetInstanceHandle();
    auto smallIcon = static_cast<HICON>(::LoadImageW(hInst, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                     ::GetSystemMetrics(SM_CXSMICON),
                                                     ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    // With LR_SHARED the system owns both icons, so they are never destroyed here.
    auto largeIcon = static_cast<HICON>(::LoadImageW(hInst, MAKEINTRESOURCEW(iconId), IMAGE_ICON, 0,
                                                     0, LR_DEFAULTSIZE | LR_SHARED));
    ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon));
}

} // namespace stub
