// CSelfExtractingDlg: the progress dialog and the hub of a run. It decides the extraction
// folder, starts the extraction worker, and from then on reacts only to workflow messages; every
// way a run can end passes through one of its handlers, which store the exit code and end the
// dialog. It owns both workers. User-interface thread only.
#pragma once

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "plcore/win32/HeldFiles.h"
#include "stub/payload/UnzipThread.h"
#include "stub/resources/resource.h"
#include "stub/setup/SetupThread.h"

#include <shobjidl.h>

#include <string>

namespace stub
{

class CSelfExtractingDlg : public CDialog
{
public:
    CSelfExtractingDlg() : CDialog(IDD_SELF_EXTRACTING) {}
    ~CSelfExtractingDlg() override;

    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    LRESULT OnStart(WPARAM, LPARAM);
    LRESULT OnProgress(WPARAM, LPARAM lParam);
    LRESULT OnOverwriteQuery(WPARAM, LPARAM lParam);
    LRESULT OnExtracted(WPARAM, LPARAM);
    LRESULT OnExtractCancelled(WPARAM, LPARAM);
    LRESULT OnExtractError(WPARAM, LPARAM);
    LRESULT OnHide(WPARAM, LPARAM);
    LRESULT OnSetupDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskbarButtonCreated(WPARAM, LPARAM);

    // Removes the extraction folder with everything in it, except in an extract-only run.
    bool DeleteExtractionFolder();

    ITaskbarList3* m_pTaskbarList = nullptr;
    CProgressCtrl m_progress;
    std::wstring m_strFolder;
    std::wstring m_strTempName;
    std::wstring m_strSetupProgram;
    CUnzipThread m_unzipThread;
    CSetupThread m_setupThread;
    DWORD m_nExitCode = 0;

protected:
    const MessageMap* GetMessageMap() const override;

private:
    // Decides m_strFolder and makes sure it exists; 0 or the Win32 error of its creation.
    int CreateExtractionFolder();
    void SetTitleProgress(int percent);
    void StartSetup();
    void End(DWORD exitCode, INT_PTR result);

    // The folder this run made itself while it is still empty; given back when the user moves
    // the destination elsewhere.
    std::wstring m_strCreatedFolder;
    // The extracted files, kept open from their writing until setup has ended (or, extract-only,
    // until the run ends), so that no other program can swap them in between.
    plcore::CHeldFiles m_heldFiles;
};

} // namespace stub
