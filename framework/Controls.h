// Thin control wrappers bound to a dialog's child windows by DoDataExchange. They hold only the
// window handle; the dialog owns the window. User-interface thread only.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

// Holds a window handle it does not own: neither Attach nor the end of the wrapper closes the
// window.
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
    // PBM_SETRANGE32 takes both bounds as full ints. SetPos answers the previous position.
    void SetRange32(int nLower, int nUpper)
    {
        ::SendMessageW(m_hWnd, PBM_SETRANGE32, nLower, nUpper);
    }
    int SetPos(int nPos) { return static_cast<int>(::SendMessageW(m_hWnd, PBM_SETPOS, nPos, 0)); }
};

class CStatic : public CWnd
{
public:
    // Answers the handle of the icon shown before, or null.
    HICON SetIcon(HICON hIcon)
    {
        return reinterpret_cast<HICON>(
            ::SendMessageW(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
    }
};

class CComboBox : public CWnd
{
public:
    // Answers the new item's zero-based index, which is its sorted place when the box has
    // CBS_SORT, or CB_ERR or CB_ERRSPACE.
    int AddString(const std::wstring& text)
    {
        return static_cast<int>(
            ::SendMessageW(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    int GetCount() const { return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0)); }
    int SetCurSel(int index)
    {
        return static_cast<int>(
            ::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
    }
    int GetCurSel() const { return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0)); }
    std::wstring GetLBText(int index) const
    {
        const LRESULT length =
            ::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length == CB_ERR)
            return {};
        // The extra element leaves room for the terminating null that CB_GETLBTEXT writes. The
        // string is then cut to the length it reports, or emptied on CB_ERR.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT got = ::SendMessageW(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                           reinterpret_cast<LPARAM>(text.data()));
        text.resize(got == CB_ERR ? 0 : static_cast<size_t>(got));
        return text;
    }
};

// Binds the control with id `nID` of `hDlg` to `control`.
inline void DDX_Control(HWND hDlg, int nID, CWnd& control)
{
    // GetDlgItem answers null for an unknown id, which leaves the control bound to no window.
    control.Attach(::GetDlgItem(hDlg, nID));
}
