// Ends at once: the cost of starting and ending a Windows program under Wine, nothing more.
// Built a second time as bench-idle-window, which first creates and destroys one hidden
// dialog-class window: what any program with a user interface pays on top (user32 and the X11
// driver loaded, Wine's desktop process started).
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
#ifdef BENCH_IDLE_WINDOW
    HWND hWnd = ::CreateWindowExW(0, L"#32770", L"idle", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    if (hWnd == nullptr)
        return 1;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    ::DestroyWindow(hWnd);
#endif
    return 0;
}
