// pl-run.exe [--env NAME=VALUE]... RESULT_FILE PROGRAM [ARGS...]: runs PROGRAM, waits for it and
// writes its full 32-bit exit code in decimal to RESULT_FILE. A Linux shell sees only the low 8
// bits of a Windows exit code, so the end-to-end tests read it here, on the Windows side.
// --env sets a variable in the Windows environment PROGRAM starts with: Wine fills some variables
// (TMP, TEMP) from its registry whatever the Linux environment says.
#include "CommandLine.h"

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    int first = 1;
    for (; first + 1 < argc && std::wstring(argv[first]) == L"--env"; first += 2)
    {
        std::wstring assignment = argv[first + 1];
        const size_t eq = assignment.find(L'=');
        if (eq == std::wstring::npos || eq == 0)
        {
            fwprintf(stderr, L"pl-run: --env needs NAME=VALUE\n");
            return 2;
        }
        SetEnvironmentVariableW(assignment.substr(0, eq).c_str(), assignment.c_str() + eq + 1);
    }
    if (argc - first < 2)
    {
        fwprintf(stderr, L"usage: pl-run [--env NAME=VALUE]... RESULT_FILE PROGRAM [ARGS...]\n");
        return 2;
    }
    const wchar_t* resultFile = argv[first];
    const wchar_t* program = argv[first + 1];
    std::vector<std::wstring> args(argv + first + 1, argv + argc);
    std::wstring line = BuildCommandLine(args);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
    {
        fwprintf(stderr, L"pl-run: cannot start %ls (error %lu)\n", program, GetLastError());
        return 3;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    FILE* f = _wfopen(resultFile, L"w");
    if (f == nullptr)
        return 4;
    fprintf(f, "%lu\n", static_cast<unsigned long>(code));
    fclose(f);
    return 0;
}
