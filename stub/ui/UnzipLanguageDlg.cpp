#include "stub/ui/UnzipLanguageDlg.h"

#include "stub/app/App.h"
#include "stub/i18n/LocalizedString.h"
#include "stub/ui/WindowIcons.h"

namespace stub
{

const CDialog::MessageMap* CUnzipLanguageDlg::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {{0, nullptr}};
    static const MessageMap map = {CDialog::GetMessageMap(), entries};
    return &map;
}

void CUnzipLanguageDlg::DoDataExchange()
{
    DDX_Control(m_hWnd, IDC_LANGUAGE_LIST, m_comboLanguage);
}

BOOL CUnzipLanguageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowIcons(m_hWnd, IDI_APP);

    SetWindowText(LoadLocalizedString(IDS_LANGUAGE_TITLE));
    SetDlgItemText(IDC_LANGUAGE_PROMPT, LoadLocalizedString(IDS_LANGUAGE_PROMPT));
    SetDlgItemText(IDOK, LoadLocalizedString(IDS_OK));
    SetDlgItemText(IDCANCEL, LoadLocalizedString(IDS_CANCEL));

    // The list sorts itself, alphabetically and letter case aside.
    for (const auto& [code, name] : m_languages)
        m_comboLanguage.AddString(name);

    // The first entry that begins with the preselected language's name, letter case aside,
    // looking from the second entry round to the first; an unknown culture gives an empty name,
    // which the second entry matches. A match on the first entry, or none, selects the first.
    const auto selected = m_languages.find(m_strSelectedCulture);
    const std::wstring name = selected != m_languages.end() ? selected->second : L"";
    const int count = m_comboLanguage.GetCount();
    int found = 0;
    for (int step = 1; step <= count; ++step)
    {
        const int index = step % count;
        const std::wstring entry = m_comboLanguage.GetLBText(index);
        if (entry.size() >= name.size() &&
            ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, entry.c_str(),
                             static_cast<int>(name.size()), name.c_str(),
                             static_cast<int>(name.size())) == CSTR_EQUAL)
        {
            found = index;
            break;
        }
    }
    m_comboLanguage.SetCurSel(found);

    ::SetFocus(m_comboLanguage.GetSafeHwnd());
    return FALSE;
}

void CUnzipLanguageDlg::OnOK()
{
    const std::wstring chosen = m_comboLanguage.GetLBText(m_comboLanguage.GetCurSel());
    for (const auto& [code, name] : m_languages)
    {
        if (name == chosen)
        {
            GetApp().SetLanguageFromCulture(code);
            break;
        }
    }
    CDialog::OnOK();
}

} // namespace stub
