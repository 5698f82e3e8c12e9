/*
 * Reads the setup-information file out of the stub's own archive at start-up, before anything is
 * extracted. The entry is written to a new temporary file, loaded as an ini file, and deleted
 * again on every path. A read failure is shown to the user through ReportConfigurationError and
 * returns SETUP_CONFIG_FAILED. A file that is missing from disk or offers no languages returns
 * SETUP_CONFIG_NOT_USABLE.
 */
#include "stub/setup/SetupConfiguration.h"

#include "plcore/IniFile.h"
#include "plcore/win32/FileSystem.h"
#include "plcore/win32/Unzipper.h"
#include "stub/app/App.h"
#include "stub/i18n/LocalizedString.h"
#include "stub/payload/ModulePath.h"
#include "stub/payload/TempFolder.h"

#include <cwchar>

namespace stub
{
namespace
{

// The start-up's own wording for an unreadable payload: the system's text for system errors,
// the two numbers otherwise, and the file concerned.
void ReportConfigurationError(const plcore::ZipException& e, const std::wstring& path)
{
    std::wstring text = LoadLocalizedString(IDS_CANNOT_EXTRACT) + L"\n\n";
    if (e.m_code == plcore::ZipErrorSystem)
    {
        text += plcore::FormatSystemError(static_cast<DWORD>(e.m_detail));
    }
    else
    {
        wchar_t codes[64] = {};
        // Non-system errors show both numbers, for example "Error code: 3, -1".
        std::swprintf(codes, 64, L"Error code: %d, %d", e.m_code, e.m_detail);
        text += codes;
    }
    text += L"\n\n" + path;
    AfxMessageBox(text.c_str(), MB_ICONERROR | MB_OK);
}

// A new empty file "pln..." in the user's temporary folder; empty when none can be made.
std::wstring MakeTempCopyPath()
{
    wchar_t path[MAX_PATH] = {};
    // With 0 as the unique number, GetTempFileNameW creates the file itself, so the name is
    // reserved before the entry is written into it.
    if (::GetTempFileNameW(UserTempFolder().c_str(), L"pln", 0, path) == 0)
        return {};
    return path;
}

} // namespace

int ReadSetupConfiguration(std::wstring& culture, LanguageMap& languages, bool& showLanguageDialog)
{
    const CApp& app = GetApp();
    const std::wstring ownPath = GetOwnModulePath();
    const std::wstring copy = MakeTempCopyPath();
    std::wstring concerned = ownPath;
    try
    {
        if (copy.empty())
            throw plcore::ZipException(plcore::ZipErrorSystem,
                                       static_cast<int32_t>(::GetLastError()));
        plcore::CUnzipper archive(ownPath);
        // From this point on, errors name the entry instead of the stub, which tells the user that
        // the archive opened but its content failed.
        concerned = app.m_strSetupInfoPath;
        if (!archive.FindEntry(app.m_strSetupInfoPath))
            throw plcore::ZipException(plcore::ZipErrorSystem, ERROR_FILE_NOT_FOUND);
        plcore::ZipEntryInfo info;
        // The entry is written to the temporary copy. ExtractRest then finishes that entry before
        // the archive is closed.
        archive.ExtractCurrentEntry(info, copy);
        archive.ExtractRest();
        archive.CloseArchive(true);
    }
    catch (const plcore::ZipException& e)
    {
        ReportConfigurationError(e, concerned);
        if (!copy.empty())
            ::DeleteFileW(copy.c_str());
        return SETUP_CONFIG_FAILED;
    }

    int result = SETUP_CONFIG_NOT_USABLE;
    plcore::CIniFile ini;
    if (ini.Load(copy))
    {
        // When the key is absent the value defaults to 1, so the language dialog is allowed unless
        // the product turns it off.
        showLanguageDialog = ini.GetInt(L"main", L"ShowUnzipLanguageDlg", 1) == 1;
        // `culture` is changed only through DetermineInstallLanguage, and only SETUP_CONFIG_READ
        // says that languages were found.
        if (DetermineInstallLanguage(ini, languages, culture, SystemUiLanguageTag))
            result = SETUP_CONFIG_READ;
    }
    ::DeleteFileW(copy.c_str());
    return result;
}

} // namespace stub
