/*
 * Starts the setup program on a worker thread and waits for it to end. IsExeFile picks the start
 * route: .exe files are started directly before Vista, and everything else goes through the shell.
 * COM is initialised only around the start. The dialog is told to hide once the program runs, and
 * after a settling pause it receives the exit code or the start error through WM_SFX_SETUP_DONE.
 */
#include "stub/setup/SetupThread.h"

#include "stub/app/WorkflowMessages.h"
#include "stub/setup/SetupLaunch.h"

#include <objbase.h>

#include <cwctype>

namespace stub
{
namespace
{

bool IsExeFile(const std::wstring& path)
{
    // Only the text after the last dot is tested, so C:\v1.2\setup yields ".2\setup" and goes
    // through the shell.
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring extension = path.substr(dot);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension == L".exe";
}

} // namespace

CSetupThread::~CSetupThread()
{
    if (IsRunning())
        Stop(true);
}

UINT CSetupThread::Run()
{
    // The shell's start may use COM (its associations and elevation run through COM objects),
    // which wants an apartment on the calling thread; a single-threaded one, as the shell's own.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const DWORD flags = IsExeFile(m_strProgram) ? 0u : static_cast<DWORD>(LAUNCH_VIA_SHELL);
    PROCESS_INFORMATION process{};
    const bool started =
        LaunchProgram(m_strProgram, m_hNotifyWnd, m_strParameters, &process, flags);
    // The error is saved before CoUninitialize runs, so COM teardown cannot replace the thread's
    // last error.
    const DWORD startError = started ? 0 : ::GetLastError();
    // A successful initialisation, including S_FALSE for an apartment that already exists, must be
    // balanced by CoUninitialize.
    if (SUCCEEDED(com))
        ::CoUninitialize();
    if (!started)
    {
        ::PostMessageW(m_hNotifyWnd, WM_SFX_SETUP_DONE, startError, 0);
        return 0;
    }
    ::PostMessageW(m_hNotifyWnd, WM_SFX_HIDE, 0, 0);
    DWORD exitCode = 0;
    // The shell may return no process handle, and in that case the exit code stays 0 and nothing
    // is waited for.
    if (process.hProcess != nullptr)
    {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        if (!::GetExitCodeProcess(process.hProcess, &exitCode))
            exitCode = 0;
    }
    ::Sleep(kSettleMs);
    ::PostMessageW(m_hNotifyWnd, WM_SFX_SETUP_DONE, exitCode, 1);
    if (process.hThread != nullptr)
        ::CloseHandle(process.hThread);
    if (process.hProcess != nullptr)
        ::CloseHandle(process.hProcess);
    return 0;
}

} // namespace stub
