// CSetupThread: the setup worker. It starts the product's setup program, posts WM_SFX_HIDE once
// it runs, waits for its end and posts WM_SFX_SETUP_DONE with its exit code (lParam 1), or with
// the Windows error of a failed start (lParam 0). The dialog sets the fields before Start.
#pragma once

#include "plcore/win32/MfcWorkerThread.h"

#include <windows.h>

#include <string>

namespace stub
{

class CSetupThread : public plcore::CMfcWorkerThread
{
public:
    CSetupThread() = default;
    ~CSetupThread() override;

    // Always waits for the program: a setup that runs is never left behind.
    UINT Run() override;

    HWND m_hNotifyWnd = nullptr;
    std::wstring m_strProgram;
    std::wstring m_strParameters;

    // Setup programs may leave helpers that finish their work shortly after the main process.
    static constexpr DWORD kSettleMs = 1000;
};

} // namespace stub
