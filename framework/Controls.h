// Thin control wrappers bound to a dialog's child windows by DoDataExchange. They hold only the
// window handle; the dialog owns the window. User-interface thread only.
#pragma once

#include <windows.h>

#include <commctrl.h>

class CWnd
{
public:
    HWND GetSafeHwnd() const { return m_hWnd; }
    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    BOOL EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }

    HWND m_hWnd = nullptr;
};

class CProgressCtrl : public CWnd
{
public:
    void SetRange32(int nLower, int nUpper)
    {
        ::SendMessageW(m_hWnd, PBM_SETRANGE32, nLower, nUpper);
    }
    int SetPos(int nPos) { return static_cast<int>(::SendMessageW(m_hWnd, PBM_SETPOS, nPos, 0)); }
};

class CStatic : public CWnd
{
public:
    HICON SetIcon(HICON hIcon)
    {
        return reinterpret_cast<HICON>(
            ::SendMessageW(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
    }
};

// Binds the control with id `nID` of `hDlg` to `control`.
inline void DDX_Control(HWND hDlg, int nID, CWnd& control)
{
    control.Attach(::GetDlgItem(hDlg, nID));
}
