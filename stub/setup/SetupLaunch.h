// Starting the product's setup program: its command line, and the start itself, directly or
// through the shell (which shows the elevation prompt a setup program's manifest asks for).
// Any thread.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace stub
{

// An argument as the C runtime of the started program splits it: empty gives "", inner double
// quotes get a backslash, and a text with white space is enclosed in double quotes (a trailing
// backslash doubled first, so it does not escape the closing quote).
std::wstring QuoteArgument(const std::wstring& text);
// Appends " option value", each quoted; the value only when it is not empty.
void AppendArgument(std::wstring& commandLine, const std::wstring& option,
                    const std::wstring& value);
// Appends " text" unchanged.
void AppendRawArguments(std::wstring& commandLine, const std::wstring& text);
// The stub's own command line without its program name; the second form for a given line.
std::wstring GetCommandLineTail();
std::wstring GetCommandLineTail(const std::wstring& commandLine);
// `arguments` (split as the C runtime splits them) without the stub's own "l" option and the
// culture after it: msiexec reads "-l" as its logging switch and would write a log file named
// after the culture. Every other argument stays as written; nothing removed gives `arguments`.
std::wstring WithoutLanguageOption(const std::wstring& arguments);

enum : DWORD
{
    LAUNCH_VIA_SHELL = 0x1,
};

// Starts `program` with `parameters` in the program's own folder. `processInfo`, when given,
// receives the process handle (and, when started directly, the thread's handle and the ids);
// the caller closes them. False with the Win32 error as the thread's last error.
bool LaunchProgram(const std::wstring& program, HWND parent, const std::wstring& parameters,
                   PROCESS_INFORMATION* processInfo, DWORD flags);

// The one shell call behind a start through the shell. Tests replace it to see the user refuse
// the elevation prompt, which no test system shows.
using ShellExecuteExFn = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
extern ShellExecuteExFn g_pfnShellExecuteEx;

} // namespace stub
