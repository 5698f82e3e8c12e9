/*
 * Keeps one current application object in g_pApp and routes the Afx free functions through it. The
 * CWinApp constructor sets g_pApp, and the destructor clears it only while it still points to that
 * object. AfxMessageBox goes to the app's DoMessageBox when an app exists, otherwise to a bare
 * MessageBoxW. AfxEnableControlContainer hands ownership of a COccManager to the app, which
 * deletes it on destruction.
 */
#include "framework/WinApp.h"

#include "framework/OccManager.h"

namespace
{
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp(const wchar_t* pszAppName) : m_pszAppName(pszAppName)
{
    g_pApp = this;
    m_hInstance = GetModuleHandleW(nullptr);
}

CWinApp::~CWinApp()
{
    delete m_pOccManager;
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::DoMessageBox(LPCWSTR pszPrompt, UINT nType, UINT)
{
    // A box that asks for no icon gets the one that fits its buttons.
    if ((nType & MB_ICONMASK) == 0)
    {
        switch (nType & MB_TYPEMASK)
        {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    // The box's owner is the active window, or the main window when the thread has none active.
    HWND hOwner = GetActiveWindow();
    if (hOwner == nullptr)
        hOwner = m_hMainWnd;
    return MessageBoxW(hOwner, pszPrompt, m_pszAppName, nType);
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_pApp != nullptr ? g_pApp->m_hInstance : GetModuleHandleW(nullptr);
}

void AfxEnableControlContainer(COccManager* pOccManager)
{
    if (g_pApp == nullptr)
    {
        // Without an app nothing would own the manager, so it is deleted at once.
        delete pOccManager;
        return;
    }
    delete g_pApp->m_pOccManager;
    g_pApp->m_pOccManager = pOccManager;
}

int AfxMessageBox(LPCWSTR pszText, UINT nType, UINT nIdHelp)
{
    if (g_pApp != nullptr)
        return g_pApp->DoMessageBox(pszText, nType, nIdHelp);
    return MessageBoxW(GetActiveWindow(), pszText, nullptr, nType);
}
