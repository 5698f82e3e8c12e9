/*
 * Builds the overwrite question for an existing file and sets its texts, icon and initial focus
 * before the dialog is shown.
 */
#include "stub/ui/OverwriteDlg.h"

#include "plcore/win32/FileSystem.h"
#include "stub/i18n/LocalizedString.h"

namespace stub
{

const CDialog::MessageMap* COverwriteDlg::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {{0, nullptr}};
    static const MessageMap map = {CDialog::GetMessageMap(), entries};
    return &map;
}

void COverwriteDlg::DoDataExchange()
{
    DDX_Control(m_hWnd, IDC_OVERWRITE_ICON, m_icon);
}

std::wstring COverwriteDlg::Question(const std::wstring& path)
{
    // The name after the last backslash; with no backslash, rfind gives npos, npos + 1 wraps to 0,
    // and the whole path is kept. For example, "C:\a\b.txt" gives "b.txt".
    const std::wstring name = path.substr(path.rfind(L'\\') + 1);
    // The system's own words for a file that exists already, without the code.
    return plcore::SystemMessageText(ERROR_FILE_EXISTS) + L"\n\n\"" + name + L"\"\n\n" +
           LoadLocalizedString(IDS_OVERWRITE_ALL_QUESTION);
}

BOOL COverwriteDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_OVERWRITE_TEXT, Question(m_strPath));
    SetDlgItemText(IDOK, LoadLocalizedString(IDS_OVERWRITE_ALL));
    SetDlgItemText(IDCANCEL, LoadLocalizedString(IDS_CANCEL));
    SetWindowText(LoadLocalizedString(IDS_TITLE));
    m_icon.SetIcon(::LoadIconW(nullptr, IDI_QUESTION));
    // Enter or Space pressed at once answers Cancel.
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(IDCANCEL)), TRUE);
    // FALSE because focus was already set by WM_NEXTDLGCTL; TRUE would let the dialog move it to
    // its default control.
    return FALSE;
}

} // namespace stub
