/*
 * Builds the program and command line that start the product's setup, from the extracted
 * setup-information file. The setup file name and its parameters are read from the current
 * culture's section first and then from "main". The program is looked up at the top of the folder
 * and otherwise under "product\". An installer package is turned into an msiexec call, and any
 * other program may get "-m" with a freshly written SetupValues.dat and "/l" with the culture. The
 * product's parameters and the stub's own arguments follow last.
 */
#include "stub/setup/SetupCommand.h"

#include "framework/File.h"
#include "plcore/IniFile.h"
#include "plcore/win32/FileSystem.h"
#include "stub/app/App.h"
#include "stub/setup/SetupLaunch.h"
#include "stub/setup/SetupValuesFile.h"

#include <cwctype>

namespace stub
{
namespace
{

std::wstring Lower(std::wstring text)
{
    // Lowering uses the C runtime's towlower, which depends on the current C locale.
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    // An empty result means the system folder could not be read or did not fit in the buffer.
    return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

SetupCommand BuildSetupCommand(const std::wstring& folder, plcore::CHeldFiles* held)
{
    const CApp& app = GetApp();
    const plcore::CIniFile ini(plcore::JoinPath(folder, app.m_strSetupInfoPath));

    // The current language's section wins over "main", key by key.
    const std::wstring languageSection = L"LANG_" + app.m_strCulture;
    std::wstring fileName = ini.GetString(languageSection, L"SetupFileName", L"");
    std::wstring params = ini.GetString(languageSection, L"SetupParams", L"");
    if (fileName.empty())
        fileName = ini.GetString(L"main", L"SetupFileName", L"setup.exe");
    if (params.empty())
        params = ini.GetString(L"main", L"SetupParams", L"");

    SetupCommand command;
    command.program = plcore::JoinPath(folder, fileName);
    // The fallback under "product\" is not checked, so a missing file shows up only when the
    // program is started.
    if (!IsFile(command.program))
        command.program = plcore::JoinPath(folder, L"product\\" + fileName);

    const size_t dot = fileName.rfind(L'.');
    // The comparison ignores case, so "Setup.MSI" gives ".msi" and is treated as a package. A name
    // without a dot has no extension and is never a package.
    const std::wstring extension = dot == std::wstring::npos ? L"" : Lower(fileName.substr(dot));
    std::wstring& line = command.parameters;
    const bool package = extension == L".msi" || extension == L".ms_";
    if (package)
    {
        // The package path goes on the command line before the program is switched to msiexec, so
        // "/i" carries the package itself.
        AppendArgument(line, L"/i", command.program);
        command.program = plcore::JoinPath(SystemFolder(), L"msiexec.exe");
    }
    else if (ini.GetInt(L"main", L"ForwardResourceDataFromSFX", 0) == 1)
    {
        if (!app.m_bSkipResourceForwarding)
        {
            // A SetupValues.dat that was extracted with the payload is held open, so it is
            // released first so that it can be written over.
            if (held != nullptr)
                held->LetGo(plcore::JoinPath(folder, L"SetupValues.dat"));
            const std::wstring values = WriteSetupValuesFile(folder);
            if (!values.empty() && held != nullptr)
            {
                const DWORD error = held->Hold(values);
                // If the new file cannot be held, the build stops with a CFileException that
                // carries the Windows error and the file's path.
                if (error != 0)
                    throw CFileException(
                        CFileException::OsErrorToException(static_cast<LONG>(error)),
                        static_cast<LONG>(error), values);
            }
            if (!values.empty())
                AppendArgument(line, L"-m", values);
        }
        // "/l" is added only when the setup information was read and the language dialog is
        // enabled, even when forwarding itself is skipped.
        if (app.m_bSetupInfoRead && app.m_bShowLanguageDialog)
            AppendArgument(line, L"/l", app.m_strCulture);
    }
    if (!params.empty())
        AppendRawArguments(line, params);
    // msiexec gets the quiet option and whatever else the user gave for it, not the language.
    const std::wstring tail =
        package ? WithoutLanguageOption(GetCommandLineTail()) : GetCommandLineTail();
    if (!tail.empty())
        AppendRawArguments(line, tail);
    return command;
}

} // namespace stub
