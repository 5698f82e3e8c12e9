#include "stub/ui/SelfExtractingDlg.h"

#include "plcore/win32/FileSystem.h"
#include "stub/app/App.h"
#include "stub/app/WorkflowMessages.h"
#include "stub/i18n/LocalizedString.h"
#include "stub/payload/Destination.h"
#include "stub/payload/ModulePath.h"
#include "stub/payload/ReportZipError.h"
#include "stub/payload/TempFolder.h"
#include "stub/setup/FolderCleanup.h"
#include "stub/setup/SetupCommand.h"
#include "stub/ui/WindowIcons.h"

#include "framework/File.h"
#include "stub/ui/OverwriteDlg.h"
#include "stub/ui/ShellGuids.h"

namespace stub
{
namespace
{

constexpr int kProgressMax = 1000;

// Registered when the program starts; the shell sends it once the taskbar button exists.
const UINT g_uTaskbarButtonCreated = ::RegisterWindowMessageW(L"TaskbarButtonCreated");

// Lets the shell's message through the window's privilege filter where the system has one.
void AllowTaskbarMessage(HWND hWnd)
{
    using FilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    auto filter = reinterpret_cast<FilterFn>(reinterpret_cast<void*>(
        user32 != nullptr ? ::GetProcAddress(user32, "ChangeWindowMessageFilterEx") : nullptr));
    if (filter != nullptr)
        filter(hWnd, g_uTaskbarButtonCreated, 1 /* MSGFLT_ALLOW */, nullptr);
}

// The file name of the stub without its extension: "C:\dl\setup.exe" gives "setup".
std::wstring StubBaseName()
{
    std::wstring path = GetOwnModulePath();
    const size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos)
        path.resize(dot);
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring CurrentDirectory()
{
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(n, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(n, dir.data());
    dir.resize(got < n ? got : 0);
    return dir;
}

} // namespace

const CDialog::MessageMap* CSelfExtractingDlg::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        {WM_SFX_START, static_cast<Handler>(&CSelfExtractingDlg::OnStart)},
        {WM_SFX_PROGRESS, static_cast<Handler>(&CSelfExtractingDlg::OnProgress)},
        {WM_SFX_OVERWRITE, static_cast<Handler>(&CSelfExtractingDlg::OnOverwriteQuery)},
        {WM_SFX_EXTRACTED, static_cast<Handler>(&CSelfExtractingDlg::OnExtracted)},
        {WM_SFX_CANCELLED, static_cast<Handler>(&CSelfExtractingDlg::OnExtractCancelled)},
        {WM_SFX_ERROR, static_cast<Handler>(&CSelfExtractingDlg::OnExtractError)},
        {WM_SFX_HIDE, static_cast<Handler>(&CSelfExtractingDlg::OnHide)},
        {WM_SFX_SETUP_DONE, static_cast<Handler>(&CSelfExtractingDlg::OnSetupDone)},
        {g_uTaskbarButtonCreated,
         static_cast<Handler>(&CSelfExtractingDlg::OnTaskbarButtonCreated)},
        {0, nullptr},
    };
    static const MessageMap map = {CDialog::GetMessageMap(), entries};
    return &map;
}

CSelfExtractingDlg::~CSelfExtractingDlg()
{
    // A worker may still be sending to this window: it ends before the window goes.
    m_unzipThread.Stop(true);
    m_setupThread.Stop(true);
    m_heldFiles.Release();
    if (m_pTaskbarList != nullptr)
        m_pTaskbarList->Release();
}

void CSelfExtractingDlg::DoDataExchange()
{
    DDX_Control(m_hWnd, IDC_PROGRESS, m_progress);
}

BOOL CSelfExtractingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    AllowTaskbarMessage(m_hWnd);

    SetWindowIcons(m_hWnd, IDI_APP);

    SetDlgItemText(IDCANCEL, LoadLocalizedString(IDS_CANCEL));
    SetDlgItemText(IDC_STATUS, LoadLocalizedString(IDS_PREPARING));
    SetTitleProgress(0);
    m_progress.SetRange32(0, kProgressMax);

    m_strTempName = MakeTempFolderName();
    const int error = CreateExtractionFolder();
    if (error != 0)
    {
        m_nExitCode = SFX_ERROR_CREATE_FOLDER;
        const std::wstring text =
            plcore::FormatSystemError(static_cast<DWORD>(error)) + L"\n\n" + m_strFolder;
        AfxMessageBox(text.c_str(), MB_ICONERROR | MB_OK);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    ::PostMessageW(m_hWnd, WM_SFX_START, 0, 0);
    return TRUE;
}

int CSelfExtractingDlg::CreateExtractionFolder()
{
    const CApp& app = GetApp();
    m_strFolder = app.m_strExtractFolder;
    if (m_strFolder.empty() && app.m_bExtractOnly)
        m_strFolder = plcore::JoinPath(CurrentDirectory(), StubBaseName());
    if (m_strFolder.empty())
    {
        // A folder of its own, made exclusively: another run's folder is never taken over.
        const std::wstring temp = UserTempFolder();
        const int error = CreateFreshFolder(temp, m_strTempName);
        m_strFolder = temp + m_strTempName;
        if (error == 0)
            m_strCreatedFolder = m_strFolder;
        return error;
    }
    if (plcore::DirectoryExists(m_strFolder))
        return 0;
    const int error = plcore::CreateFolderPath(nullptr, m_strFolder);
    if (error == 0)
        m_strCreatedFolder = m_strFolder;
    return error;
}

LRESULT CSelfExtractingDlg::OnStart(WPARAM, LPARAM)
{
    DestinationRun run;
    run.owner = m_hWnd;
    run.archivePath = GetOwnModulePath();
    run.folder = m_strFolder;
    run.tempName = m_strTempName;
    run.createdFolder = m_strCreatedFolder;
    const bool ready = PrepareDestination(run);
    m_strFolder = run.folder;
    m_strTempName = run.tempName;
    m_strCreatedFolder = run.createdFolder;
    if (!ready)
    {
        DeleteExtractionFolder();
        // An extract-only run keeps what it extracted, but nothing was: the folder it made for
        // it is still empty and goes again.
        if (!m_strCreatedFolder.empty())
            ::RemoveDirectoryW(m_strCreatedFolder.c_str());
        End(run.exitCode, IDCANCEL);
        return 0;
    }

    m_unzipThread.m_hNotifyWnd = m_hWnd;
    m_unzipThread.m_strArchivePath = run.archivePath;
    m_unzipThread.m_strTargetFolder = m_strFolder;
    // Only an extract-only run that shows windows asks before replacing a file; every other run
    // replaces without asking, so the worker need not look for existing files at all.
    const CApp& app = GetApp();
    m_unzipThread.m_bOverwriteAll = !app.m_bExtractOnly || app.m_bQuiet;
    m_unzipThread.m_pHeldFiles = &m_heldFiles;
    if (!m_unzipThread.Start())
    {
        // Without a worker nothing would ever end the run: report it as a failed extraction.
        const plcore::ZipException failure(plcore::ZipErrorSystem,
                                           static_cast<int32_t>(::GetLastError()));
        ReportZipError(failure, m_strFolder, m_hWnd);
        DeleteExtractionFolder();
        End(SFX_ERROR_PAYLOAD, IDCANCEL);
    }
    return 0;
}

LRESULT CSelfExtractingDlg::OnProgress(WPARAM, LPARAM lParam)
{
    ::ReplyMessage(0); // the worker goes on while this window draws
    const int perMille = static_cast<int>(lParam);
    m_progress.SetPos(perMille);
    SetTitleProgress(perMille / 10);
    if (m_pTaskbarList != nullptr)
        m_pTaskbarList->SetProgressValue(m_hWnd, static_cast<ULONGLONG>(perMille), kProgressMax);
    return 0;
}

LRESULT CSelfExtractingDlg::OnOverwriteQuery(WPARAM, LPARAM lParam)
{
    const CApp& app = GetApp();
    if (!app.m_bExtractOnly)
        return SFX_OVERWRITE_WITHOUT_ASKING;
    if (app.m_bQuiet)
        return SFX_OVERWRITE_ALL;
    const std::wstring path = reinterpret_cast<const wchar_t*>(lParam);
    if (m_pTaskbarList != nullptr)
        m_pTaskbarList->SetProgressState(m_hWnd, TBPF_PAUSED);
    ::SetForegroundWindow(m_hWnd);
    // The worker waits for this answer: a cancel now (a click sent to the button by a tool, say)
    // would wait for the worker in turn. The question's own Cancel is the way to stop here.
    const HWND hCancel = GetDlgItem(IDCANCEL);
    const bool cancelWasEnabled = hCancel != nullptr && ::IsWindowEnabled(hCancel);
    if (cancelWasEnabled)
        ::EnableWindow(hCancel, FALSE);
    COverwriteDlg question(path);
    const INT_PTR answer = question.DoModal();
    if (cancelWasEnabled)
        ::EnableWindow(hCancel, TRUE);
    if (answer != IDOK)
        return SFX_OVERWRITE_STOP;
    if (m_pTaskbarList != nullptr)
        m_pTaskbarList->SetProgressState(m_hWnd, TBPF_NORMAL);
    return SFX_OVERWRITE_ALL;
}

LRESULT CSelfExtractingDlg::OnExtracted(WPARAM, LPARAM)
{
    if (GetApp().m_bExtractOnly)
    {
        OnProgress(0, kProgressMax);
        const std::wstring text =
            L"Installation files successfully extracted into folder:\n" + m_strFolder;
        AfxMessageBox(text.c_str(), MB_OK);
        EndDialog(IDOK);
        return 0;
    }
    SetDlgItemText(IDC_STATUS, LoadLocalizedString(IDS_STARTING_INSTALLATION));
    OnProgress(0, kProgressMax);
    ::EnableWindow(GetDlgItem(IDCANCEL), FALSE);
    StartSetup();
    return 0;
}

void CSelfExtractingDlg::StartSetup()
{
    SetupCommand command;
    try
    {
        command = BuildSetupCommand(m_strFolder, &m_heldFiles);
    }
    catch (const CFileException& e)
    {
        // SetupValues.dat could not be written: setup would miss its values.
        e.ReportError(MB_OK);
        OnExtractCancelled(0, 0);
        return;
    }
    m_strSetupProgram = command.program;
    m_setupThread.m_hNotifyWnd = m_hWnd;
    m_setupThread.m_strProgram = command.program;
    m_setupThread.m_strParameters = command.parameters;
    // Without a worker nothing would ever end the run: reported as a start that failed.
    if (!m_setupThread.Start())
    {
        const DWORD error = ::GetLastError();
        OnSetupDone(error != 0 ? error : ERROR_NOT_ENOUGH_MEMORY, 0);
    }
}

LRESULT CSelfExtractingDlg::OnExtractCancelled(WPARAM, LPARAM)
{
    DeleteExtractionFolder();
    End(SFX_EXIT_USER_CANCELLED, IDCANCEL);
    return 0;
}

LRESULT CSelfExtractingDlg::OnExtractError(WPARAM, LPARAM)
{
    ReportZipError(m_unzipThread.m_lastError, m_unzipThread.m_strCurrentFile, m_hWnd);
    DeleteExtractionFolder();
    End(SFX_ERROR_PAYLOAD, IDCANCEL);
    return 0;
}

LRESULT CSelfExtractingDlg::OnHide(WPARAM, LPARAM)
{
    ::ShowWindow(m_hWnd, SW_HIDE);
    return 0;
}

LRESULT CSelfExtractingDlg::OnSetupDone(WPARAM wParam, LPARAM lParam)
{
    const DWORD code = static_cast<DWORD>(wParam);
    if (lParam != 0)
    {
        m_nExitCode = code;
    }
    else if (code == ERROR_CANCELLED) // the user declined the elevation prompt
    {
        m_nExitCode = SFX_EXIT_USER_CANCELLED;
    }
    else
    {
        // A start that failed without a reason is still no success.
        const std::wstring text = plcore::FormatSystemError(code) + L"\n\n" + m_strSetupProgram;
        AfxMessageBox(text.c_str(), MB_ICONERROR | MB_OK);
        m_nExitCode = SFX_ERROR_START_SETUP;
    }
    DeleteExtractionFolder();
    EndDialog(IDOK);
    return 0;
}

LRESULT CSelfExtractingDlg::OnTaskbarButtonCreated(WPARAM, LPARAM)
{
    if (m_pTaskbarList != nullptr)
        return 0;
    ITaskbarList3* pList = nullptr;
    if (SUCCEEDED(::CoCreateInstance(kClsidTaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                     kIidTaskbarList3, reinterpret_cast<void**>(&pList))))
    {
        if (SUCCEEDED(pList->HrInit()))
            m_pTaskbarList = pList;
        else
            pList->Release();
    }
    return 0;
}

void CSelfExtractingDlg::OnCancel()
{
    // After a confirmed cancel, or once setup is being started, there is nothing left to cancel.
    HWND hCancel = GetDlgItem(IDCANCEL);
    if (hCancel != nullptr && !::IsWindowEnabled(hCancel))
        return;
    if (AfxMessageBox(LoadLocalizedString(IDS_CONFIRM_CANCEL).c_str(),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_unzipThread.Stop(true);
    ::EnableWindow(GetDlgItem(IDCANCEL), FALSE);
}

bool CSelfExtractingDlg::DeleteExtractionFolder()
{
    // Every caller runs before the worker starts or after it has posted its outcome, which it
    // does after its last file: nothing adds to the held files any more.
    m_heldFiles.Release();
    if (GetApp().m_bExtractOnly)
        return true;
    return DeleteFolderTree(m_hWnd, m_strFolder);
}

void CSelfExtractingDlg::SetTitleProgress(int percent)
{
    SetWindowText(FormatPattern(LoadLocalizedString(IDS_EXTRACTING_PERCENT), percent));
}

void CSelfExtractingDlg::End(DWORD exitCode, INT_PTR result)
{
    m_nExitCode = exitCode;
    EndDialog(result);
}

} // namespace stub
