// CUnzipThread: the extraction worker. It extracts every entry of the setup file's archive, in
// archive order, into the target folder, sends the dialog progress and overwrite questions, and
// posts exactly one outcome: WM_SFX_EXTRACTED, WM_SFX_CANCELLED or WM_SFX_ERROR. The dialog sets
// the input fields before Start and reads m_lastError and m_strCurrentFile after WM_SFX_ERROR.
#pragma once

#include "plcore/ZipException.h"
#include "plcore/win32/HeldFiles.h"
#include "plcore/win32/MfcWorkerThread.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace stub
{

class CUnzipThread : public plcore::CMfcWorkerThread
{
public:
    CUnzipThread() = default;
    ~CUnzipThread() override;

    UINT Run() override;

    HWND m_hNotifyWnd = nullptr;
    std::wstring m_strArchivePath;
    std::wstring m_strTargetFolder;
    plcore::ZipException m_lastError{0, 0};
    std::wstring m_strCurrentFile;
    bool m_bOverwriteAll = false;
    // Where every file written whole is kept open until the dialog lets go (null: nowhere).
    plcore::CHeldFiles* m_pHeldFiles = nullptr;

    // Progress messages are at least this far apart.
    static constexpr DWORD kProgressIntervalMs = 50;

private:
    void Extract();
    // false when the user declined replacing `path`.
    bool MayWrite(const std::wstring& path);
    void SendProgress(uint64_t done, uint64_t total) const;
};

} // namespace stub
