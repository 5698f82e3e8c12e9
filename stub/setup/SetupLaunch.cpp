#include "stub/setup/SetupLaunch.h"

#include "stub/app/App.h"
#include "stub/app/WindowsVersion.h"

#include <shellapi.h>

namespace stub
{

ShellExecuteExFn g_pfnShellExecuteEx = ::ShellExecuteExW;

std::wstring QuoteArgument(const std::wstring& text)
{
    if (text.empty())
        return L"\"\"";
    std::wstring quoted;
    for (wchar_t c : text)
    {
        if (c == L'"')
            quoted += L'\\';
        quoted += c;
    }
    if (quoted.find_first_of(L" \t\r\n") == std::wstring::npos)
        return quoted;
    if (quoted.back() == L'\\')
        quoted += L'\\';
    return L'"' + quoted + L'"';
}

void AppendArgument(std::wstring& commandLine, const std::wstring& option,
                    const std::wstring& value)
{
    if (!commandLine.empty())
        commandLine += L' ';
    commandLine += QuoteArgument(option);
    if (!value.empty())
        commandLine += L' ' + QuoteArgument(value);
}

void AppendRawArguments(std::wstring& commandLine, const std::wstring& text)
{
    if (!commandLine.empty())
        commandLine += L' ';
    commandLine += text;
}

std::wstring GetCommandLineTail(const std::wstring& line)
{
    if (line.empty())
        return {};
    if (line[0] == L'"')
    {
        const size_t closing = line.find(L'"', 1);
        if (closing == std::wstring::npos || closing + 1 >= line.size())
            return {};
        return line.substr(closing + 2);
    }
    const size_t blank = line.find(L' ');
    return blank == std::wstring::npos ? std::wstring() : line.substr(blank + 1);
}

std::wstring GetCommandLineTail()
{
    const wchar_t* line = ::GetCommandLineW();
    return GetCommandLineTail(line != nullptr ? line : L"");
}

bool LaunchProgram(const std::wstring& program, HWND parent, const std::wstring& parameters,
                   PROCESS_INFORMATION* processInfo, DWORD flags)
{
    std::wstring folder;
    if (!IsRelativePath(program))
        folder = program.substr(0, program.rfind(L'\\') + 1);
    const wchar_t* directory = folder.empty() ? nullptr : folder.c_str();

    if (WindowsVersion() < kWindowsVista && (flags & LAUNCH_VIA_SHELL) == 0)
    {
        std::wstring commandLine = L'"' + program + L"\" " + parameters;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              directory, &startup, &started))
            return false;
        if (processInfo != nullptr)
        {
            *processInfo = started;
        }
        else
        {
            ::CloseHandle(started.hThread);
            ::CloseHandle(started.hProcess);
        }
        return true;
    }

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | (processInfo != nullptr ? SEE_MASK_NOCLOSEPROCESS : 0);
    info.hwnd = parent;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = directory;
    info.nShow = SW_SHOWNORMAL;
    if (processInfo != nullptr)
        *processInfo = PROCESS_INFORMATION{};
    if (!g_pfnShellExecuteEx(&info))
        return false;
    if (processInfo != nullptr)
        processInfo->hProcess = info.hProcess;
    return true;
}

} // namespace stub
