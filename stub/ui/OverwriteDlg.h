// COverwriteDlg: asks once per extract-only run whether files that exist already may be
// replaced ("Overwrite all") or the extraction stops (Cancel, which has the focus). Modal, on the
// user-interface thread.
#pragma once

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "stub/resources/resource.h"

#include <string>

namespace stub
{

class COverwriteDlg : public CDialog
{
public:
    explicit COverwriteDlg(const std::wstring& path) : CDialog(IDD_OVERWRITE), m_strPath(path) {}
    ~COverwriteDlg() override = default;

    void DoDataExchange() override;
    BOOL OnInitDialog() override;

    // The question for `path`: the system's text for an existing file, the file's name in
    // quotation marks, and whether to overwrite all.
    static std::wstring Question(const std::wstring& path);

    std::wstring m_strPath;
    CStatic m_icon;

protected:
    const MessageMap* GetMessageMap() const override;
};

} // namespace stub
