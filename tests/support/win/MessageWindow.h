// A hidden window of the test thread that stands in for a dialog: it records the messages it
// gets in a given range and answers them through a handler the test sets. Header only; the
// thread that made it must serve its messages.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace plt
{

class CMessageWindow
{
public:
    struct Message
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    // Records messages from `first` to `last`.
    CMessageWindow(UINT first, UINT last) : m_first(first), m_last(last)
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PlTestMessageWindow";
        ::RegisterClassW(&wc);
        m_hWnd = ::CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;
    ~CMessageWindow() { ::DestroyWindow(m_hWnd); }

    // Serves this thread's messages until `done` holds or `timeoutMs` pass; whether it held.
    bool ServeUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000)
    {
        const DWORD start = ::GetTickCount();
        while (!done())
        {
            if (::GetTickCount() - start > timeoutMs)
                return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageW(&msg);
        }
        return true;
    }
    // Serves messages for `ms` milliseconds (to see that nothing more arrives).
    void ServeFor(DWORD ms)
    {
        const DWORD start = ::GetTickCount();
        ServeUntil([&] { return ::GetTickCount() - start > ms; }, ms + 1000);
    }

    HWND m_hWnd = nullptr;
    std::vector<Message> m_messages;
    std::function<LRESULT(const Message&)> m_handler = [](const Message&) -> LRESULT { return 0; };

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CMessageWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (self == nullptr || message < self->m_first || message > self->m_last)
            return ::DefWindowProcW(hWnd, message, wParam, lParam);
        const Message m{message, wParam, lParam};
        self->m_messages.push_back(m);
        return self->m_handler(m);
    }

    UINT m_first, m_last;
};

} // namespace plt
