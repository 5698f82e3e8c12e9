/*
 * Builds command lines and starts the setup program. QuoteArgument, AppendArgument and
 * AppendRawArguments assemble a line piece by piece. GetCommandLineTail strips the stub's own
 * program name. SplitArguments splits a line as the C runtime does, so WithoutLanguageOption can
 * drop the "l" option and its value while keeping every other argument as written. LaunchProgram
 * uses CreateProcessW before Vista unless the shell is asked for, and ShellExecuteEx through
 * g_pfnShellExecuteEx otherwise.
 */
#include "stub/setup/SetupLaunch.h"

#include "stub/app/App.h"
#include "stub/app/WindowsVersion.h"

#include <shellapi.h>

#include <vector>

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
    // The blank is added only between pieces, so a line never starts with a blank.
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
    // Example: "C:\a b\x.exe" -l de gives "-l de", because closing + 2 skips the closing quote and
    // the one blank after it. A quote that closes at the end of the line gives an empty tail.
    if (line[0] == L'"')
    {
        const size_t closing = line.find(L'"', 1);
        if (closing == std::wstring::npos || closing + 1 >= line.size())
            return {};
        return line.substr(closing + 2);
    }
    const size_t blank = line.find(L' ');
    // Without quotes the program name ends at the first blank, so a name with a tab and no blank
    // counts as the whole line.
    return blank == std::wstring::npos ? std::wstring() : line.substr(blank + 1);
}

namespace
{

// One argument of a command line: where it stands, and its text after the C runtime's rules
// (blanks and tabs separate outside quotes; 2n backslashes before a quote give n and the quote
// opens or closes, 2n+1 give n and a literal quote; "" inside quotes is a literal quote).
struct ArgumentSpan
{
    // begin and end are offsets into the original line, so the argument can be copied exactly as
    // written, including its quotes and backslashes.
    size_t begin;
    size_t end;
    std::wstring text;
};

std::vector<ArgumentSpan> SplitArguments(const std::wstring& line)
{
    std::vector<ArgumentSpan> spans;
    size_t i = 0;
    for (;;)
    {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t'))
            ++i;
        if (i >= line.size())
            return spans;
        ArgumentSpan span{i, i, {}};
        bool quoted = false;
        // Blanks and tabs inside quotes belong to the argument, so the span ends only at white
        // space outside quotes or at the end of the line.
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t')))
        {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\')
            {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"')
            {
                // Example: three backslashes and then a quote give one backslash and a literal
                // quote. Two backslashes and a quote give one backslash and toggle quoting.
                span.text.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1)
                    span.text += L'"';
                else if (quoted && i + 1 < line.size() && line[i + 1] == L'"')
                {
                    span.text += L'"';
                    ++i;
                }
                else
                    quoted = !quoted;
                ++i;
            }
            else
            {
                // Backslashes that are not followed by a quote are kept as they are, whatever
                // their count.
                span.text.append(backslashes, L'\\');
                if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t')))
                    span.text += line[i++];
            }
        }
        span.end = i;
        spans.push_back(std::move(span));
    }
}

bool IsLanguageOption(const std::wstring& argument)
{
    return argument.size() == 2 && (argument[0] == L'-' || argument[0] == L'/') &&
           (argument[1] == L'l' || argument[1] == L'L');
}

} // namespace

std::wstring WithoutLanguageOption(const std::wstring& arguments)
{
    const std::vector<ArgumentSpan> spans = SplitArguments(arguments);
    std::wstring kept;
    bool removed = false;
    // Example: /qn -l de-DE /norestart gives /qn /norestart. A trailing "-l" with no value ends
    // the loop through ++i.
    for (size_t i = 0; i < spans.size(); ++i)
    {
        // The stub takes whatever follows "l" as its culture, even "-?" or a path.
        if (IsLanguageOption(spans[i].text))
        {
            removed = true;
            ++i;
            continue;
        }
        if (!kept.empty())
            kept += L' ';
        // Kept arguments are joined with a single blank, so the original spacing between them is
        // not preserved.
        kept += arguments.substr(spans[i].begin, spans[i].end - spans[i].begin);
    }
    // The untouched input is returned when nothing was removed, so its spacing stays exactly as
    // written.
    return removed ? kept : arguments;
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
        // CreateProcessW may write into its command-line buffer, which is why a mutable string is
        // used.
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
    // SEE_MASK_FLAG_NO_UI keeps the shell from showing its own error dialogs. The process handle
    // is requested only when the caller wants it.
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
