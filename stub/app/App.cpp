#include "stub/app/App.h"

#include "plcore/win32/FontOccManager.h"
#include "stub/app/DllSearchPath.h"
#include "stub/payload/EntryNameCheck.h"
#include "stub/payload/ModulePath.h"
#include "stub/payload/VerifySetupFile.h"
#include "stub/setup/SetupConfiguration.h"
#include "stub/setup/StubDefaults.h"
#include "stub/ui/SelfExtractingDlg.h"
#include "stub/ui/UnzipLanguageDlg.h"

#include <clocale>
#include <commctrl.h>
#include <objbase.h>

namespace
{

// comctl32 is a side-by-side DLL, not a KnownDLL: it is loaded only after the DLL search path has
// been restricted, and reached through GetProcAddress instead of the import table.
void RegisterCommonControls()
{
    HMODULE hComCtl = LoadLibraryW(L"comctl32.dll");
    if (hComCtl == nullptr)
        return;
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = reinterpret_cast<InitFn>(
        reinterpret_cast<void*>(GetProcAddress(hComCtl, "InitCommonControlsEx")));
    if (init == nullptr)
        return;
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = 8;
    icc.dwICC = 0xFF; // list view, tree view, bars, tabs, up-down, progress, hot key, animation
    init(&icc);
}

} // namespace

CApp::CApp() : CWinApp(L"Setup Self-Extractor") {}

CApp::~CApp() = default;

CApp& GetApp()
{
    return *static_cast<CApp*>(AfxGetApp());
}

BOOL CApp::InitInstance()
{
    // The stub runs from download folders where anyone may have left a DLL of a system name:
    // before anything can load a DLL, only the system folder is searched.
    stub::RestrictDllSearchPath();

    setlocale(LC_ALL, "");
    RegisterCommonControls();
    CWinApp::InitInstance();
    CoInitialize(nullptr);
    AfxEnableControlContainer(new plcore::CFontOccManager);

    stub::ReadStubDefaults(*this);

    if (!ParseCommandLine())
    {
        m_nExitCode = SFX_EXIT_HELP_SHOWN;
        return FALSE;
    }

    // Nothing more is read from a file that is not whole, and nothing is written for one whose
    // archive names a place outside the extraction folder.
    const std::wstring ownPath = stub::GetOwnModulePath();
    std::wstring damage = stub::VerifySetupFile(ownPath);
    if (damage.empty())
        damage = stub::CheckEntryNames(ownPath);
    if (!damage.empty())
    {
        AfxMessageBox(damage.c_str(), MB_ICONERROR | MB_OK);
        m_nExitCode = SFX_ERROR_PAYLOAD;
        return FALSE;
    }

    std::wstring culture;
    stub::LanguageMap languages;
    switch (stub::ReadSetupConfiguration(culture, languages, m_bShowLanguageDialog))
    {
    case stub::SETUP_CONFIG_FAILED:
        m_nExitCode = SFX_ERROR_PAYLOAD;
        return FALSE;
    case stub::SETUP_CONFIG_READ:
        m_bSetupInfoRead = true;
        if (!SettleInstallLanguage(culture, languages))
            return FALSE;
        break;
    default:
        break;
    }

    RunExtractionDialog();
    return FALSE;
}

bool CApp::SettleInstallLanguage(const std::wstring& culture,
                                 const std::map<std::wstring, std::wstring>& languages)
{
    // A culture given on the command line wins over everything the payload says.
    if (m_bLanguageFromCommandLine)
        return true;
    if (!culture.empty())
        SetLanguageFromCulture(culture);
    if (m_bQuiet || !m_bShowLanguageDialog)
        return true;
    stub::CUnzipLanguageDlg dialog(languages, culture);
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK)
        return true;
    if (result == -1)
    {
        // No dialog could be shown at all: not the user's choice, and no success either.
        const DWORD error = ::GetLastError();
        m_nExitCode = error != 0 ? error : ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    m_nExitCode = SFX_EXIT_USER_CANCELLED;
    return false;
}

void CApp::RunExtractionDialog()
{
    stub::CSelfExtractingDlg dialog;
    bool bRan;
    if (m_bQuiet)
    {
        // Hidden: the template is not visible and the loop never shows the window.
        bRan = dialog.Create(nullptr) != FALSE;
        if (bRan)
            dialog.RunModalLoop();
    }
    else
    {
        bRan = dialog.DoModal() != -1;
    }
    // A dialog that cannot even be created (no desktop to show it on) must not pass for success.
    const DWORD error = ::GetLastError();
    m_nExitCode = bRan ? dialog.m_nExitCode : (error != 0 ? error : ERROR_INVALID_WINDOW_HANDLE);
}

int CApp::ExitInstance()
{
    CoUninitialize();
    CWinApp::ExitInstance();
    return static_cast<int>(m_nExitCode);
}

int CApp::DoMessageBox(LPCWSTR pszPrompt, UINT nType, UINT nIdPrompt)
{
    if (m_bQuiet)
        return 0;
    return CWinApp::DoMessageBox(pszPrompt, nType, nIdPrompt);
}
