// pl-setup.exe: a stand-in for a product's setup program that records what it was given.
// It writes, to the file named by the environment variable PL_SETUP_REPORT (UTF-8, one record a
// line, fields separated by tabs; \n, \r, \t and \\ escaped):
//   line     its whole command line         cwd      its working folder
//   arg      each argument, in order        exe      its own path
//   values   the text of the file after "-m", when there is one (or "missing")
//   tamper   with PL_SETUP_TAMPER=1, for each file in its own folder tree (itself included): the
//            path relative to that folder and the Win32 errors (0: it worked) of opening it for
//            writing, renaming it, deleting it and opening it for reading, as another program
//            of the same user would; what was renamed is renamed back
// then, with PL_SETUP_SHOW=1, shows the same in a message box, and ends with the exit code
// given in PL_SETUP_EXIT_CODE (decimal; 0 without it).
#include "tests/support/win/TryOpen.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{

std::wstring Env(const wchar_t* name)
{
    wchar_t value[4096] = {};
    const DWORD n = ::GetEnvironmentVariableW(name, value, 4096);
    return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

std::string Utf8(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                              nullptr, nullptr);
    return out;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string ReadBytes(const std::wstring& path, bool& ok)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

DWORD ErrorOf(BOOL ok)
{
    return ok ? 0 : ::GetLastError();
}

using plt::TryOpen;

// Tries to change every file below `folder` (`relative` its path from the top).
void Tamper(const std::wstring& folder, const std::wstring& relative,
            const std::function<void(const std::string&)>& record)
{
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> files, folders;
    do
    {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? folders : files)
            .push_back(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    for (const std::wstring& name : files)
    {
        const std::wstring path = folder + L"\\" + name;
        const DWORD write = TryOpen(path, GENERIC_WRITE);
        const std::wstring moved = path + L".moved";
        const DWORD rename = ErrorOf(::MoveFileW(path.c_str(), moved.c_str()));
        if (rename == 0)
            ::MoveFileW(moved.c_str(), path.c_str());
        const DWORD remove = ErrorOf(::DeleteFileW(path.c_str()));
        const DWORD read = TryOpen(path, GENERIC_READ);
        record(Utf8(relative + name) + " write=" + std::to_string(write) +
               " rename=" + std::to_string(rename) + " delete=" + std::to_string(remove) +
               " read=" + std::to_string(read));
    }
    for (const std::wstring& name : folders)
        Tamper(folder + L"\\" + name, relative + name + L"\\", record);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    std::string report;
    auto record = [&](const char* kind, const std::string& value)
    { report += std::string(kind) + "\t" + Escape(value) + "\n"; };

    const wchar_t* line = ::GetCommandLineW();
    record("line", Utf8(line));
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(line, &argc);
    for (int i = 1; argv != nullptr && i < argc; ++i)
    {
        record("arg", Utf8(argv[i]));
        if (std::wstring(argv[i]) == L"-m" && i + 1 < argc)
        {
            bool ok = false;
            const std::string values = ReadBytes(argv[i + 1], ok);
            record("values", ok ? values : "missing");
        }
    }
    ::LocalFree(argv);
    wchar_t cwd[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, cwd);
    record("cwd", Utf8(cwd));
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    record("exe", Utf8(exe));
    if (Env(L"PL_SETUP_TAMPER") == L"1")
    {
        std::wstring own(exe);
        own.resize(own.rfind(L'\\'));
        Tamper(own, L"", [&](const std::string& line) { record("tamper", line); });
    }

    const std::wstring reportPath = Env(L"PL_SETUP_REPORT");
    if (!reportPath.empty())
        std::ofstream(reportPath.c_str(), std::ios::binary) << report;
    if (Env(L"PL_SETUP_SHOW") == L"1")
    {
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, report.data(),
                                            static_cast<int>(report.size()), nullptr, 0);
        std::wstring text(static_cast<size_t>(n), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, report.data(), static_cast<int>(report.size()),
                              text.data(), n);
        ::MessageBoxW(nullptr, text.c_str(), L"Sample product setup", MB_OK | MB_ICONINFORMATION);
    }
    return static_cast<int>(std::wcstoul(Env(L"PL_SETUP_EXIT_CODE").c_str(), nullptr, 10));
}
