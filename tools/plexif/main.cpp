// plexif: shows, sets and removes the EXIF tags of JPEG files, single photos or whole folder
// trees on every processor, and gets, sets or removes their thumbnail, through the PlEXIF
// library. Exit codes: 0 success, 1 a file could not be read or changed, 2 the command line is
// wrong.
#include "CommandLine.h"
#include "Commands.h"
#include "TextCodec.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>
#endif

namespace
{

int Run(const std::vector<std::string>& argv)
{
    using namespace plexif;
    if (argv.empty())
        return Usage("no command given");
    const std::string& cmd = argv[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help")
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::vector<std::string> rest(argv.begin() + 1, argv.end());
    if (cmd == "show")
        return Show(rest);
    if (cmd == "set")
        return Set(rest);
    if (cmd == "rm")
        return Remove(rest);
    if (cmd == "thumb")
        return Thumb(rest);
    return Usage("unknown command " + cmd);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
#ifdef _WIN32
    // The wide command line keeps every file name intact; the console gets UTF-8.
    (void)argv;
    int wargc = 0;
    LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    for (int i = 1; wargv && i < wargc; ++i)
        args.push_back(plexif::WideToUtf8(wargv[i]));
    LocalFree(wargv);
    SetConsoleOutputCP(CP_UTF8);
#else
    args.assign(argv + 1, argv + argc);
#endif
    (void)argc;
    const int status = Run(args);
    // Everything shown is out before the process ends, however it ends.
    std::fflush(stdout);
    return status;
}
