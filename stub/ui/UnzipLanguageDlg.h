// CUnzipLanguageDlg: lets the user choose the installation language among those the product
// offers, with the automatic choice preselected; OK makes the choice current. Modal, on the
// user-interface thread during start-up.
#pragma once

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "stub/resources/resource.h"

#include <map>
#include <string>

namespace stub
{

class CUnzipLanguageDlg : public CDialog
{
public:
    // `languages`: lower-case culture code → display text; `selectedCulture` is preselected.
    CUnzipLanguageDlg(const std::map<std::wstring, std::wstring>& languages,
                      const std::wstring& selectedCulture)
        : CDialog(IDD_LANGUAGE), m_languages(languages), m_strSelectedCulture(selectedCulture)
    {
    }
    ~CUnzipLanguageDlg() override = default;

    void DoDataExchange() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    std::map<std::wstring, std::wstring> m_languages;
    std::wstring m_strSelectedCulture;
    CComboBox m_comboLanguage;

protected:
    const MessageMap* GetMessageMap() const override;
};

} // namespace stub
