/*
 * Runs Windows programs under Wine from host tests by starting the wine-run script with a harness
 * program, pl-run.exe or pl-driver.exe, in front of the real one. Each run gets its own scratch
 * folder, where the harness writes its result file and Wine's output lands. RunWine forks and
 * execs the script in a new process group, polling it until it ends or the deadline passes.
 * RunWindowsProgram then reads the exit code from exit.txt, while DriveWindowsProgram parses the
 * tab-separated records of report.txt into dialogs, controls, list items, the exit code and
 * errors.
 */
#include "tests/support/WineRunner.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plt
{
namespace
{

// Runs tests/support/wine-run with the arguments; output goes to files, never to a pipe, since
// Wine's helper processes keep inherited handles open after the program ends.
bool RunWine(const std::vector<std::string>& wineArgs, const RunOptions& options,
             const fs::path& logDir)
{
    const std::string runner = (SourceDir() / "tests/support/wine-run").string();
    std::vector<std::string> argvStore = {runner};
    argvStore.insert(argvStore.end(), wineArgs.begin(), wineArgs.end());

    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        // The child leads its own process group, so the timeout kill of -pid also reaches the Wine
        // processes it starts that stay in that group.
        setpgid(0, 0);
        // A failed chdir exits with 126 and a failed execv with 127; both are normal exits, so
        // RunWine still answers true and the caller finds no result file.
        if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0)
            _exit(126);
        // These variables reach the host-side script, not the Windows environment.
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        FILE* out = freopen((logDir / "wine.out").c_str(), "w", stdout);
        FILE* err = freopen((logDir / "wine.err").c_str(), "w", stderr);
        (void)out;
        (void)err;
        freopen("/dev/null", "r", stdin);
        std::vector<char*> argv;
        for (std::string& a : argvStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    int status = 0;
    // waitpid with WNOHANG answers 0 while the child still runs; the loop checks every 20 ms.
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // True for any normal exit whatever its code; a child ended by a signal counts as a failure.
    return WIFEXITED(status);
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // Empty fields are kept: "a\t\tb" gives {"a", "", "b"}, and even an empty line gives one
    // field, so f[0] always exists.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Shared by all threads; with the process id it keeps scratch folder names distinct.
std::atomic<int> g_scratchCounter{0};

} // namespace

std::string ReadTextFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string UnescapeField(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A backslash at the very end is kept as it is; any other escaped character stands for
        // itself, e.g. "\\" gives "\" and "\q" gives "q".
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

fs::path Win32BinDir()
{
    return PL_WIN32_BIN_DIR;
}

fs::path SourceDir()
{
    return PL_SOURCE_DIR;
}

fs::path ArtifactDir()
{
    fs::path dir = PL_ARTIFACT_DIR;
    // Created on every call, so callers need no setup step.
    fs::create_directories(dir);
    return dir;
}

fs::path MakeScratchDir(const std::string& name)
{
    // E.g. scratch/run-4242-3; remove_all clears what an earlier process with the same id and
    // counter left.
    fs::path dir =
        fs::path(PL_ARTIFACT_DIR) / "scratch" /
        (name + "-" + std::to_string(getpid()) + "-" + std::to_string(++g_scratchCounter));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path WinePrefix()
{
    const char* chosen = std::getenv("PL_WINEPREFIX");
    // An empty PL_WINEPREFIX counts as unset.
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : SourceDir() / "build/wine";
}

std::string ToWindowsPath(const fs::path& path)
{
    // A relative "out/a.txt" with the working folder /home/x becomes "Z:\home\x\out\a.txt".
    std::string text = "Z:" + fs::absolute(path).lexically_normal().string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

std::optional<uint32_t> RunWindowsProgram(const fs::path& exe, const std::vector<std::string>& args,
                                          const RunOptions& options)
{
    fs::path dir = MakeScratchDir("run");
    fs::path result = dir / "exit.txt";
    // The --env pairs come first, then the result file and the program as Windows paths; the
    // program's own args are passed unchanged.
    std::vector<std::string> wineArgs = {(Win32BinDir() / "pl-run.exe").string()};
    for (const auto& [name, value] : options.windowsEnvironment)
        wineArgs.insert(wineArgs.end(), {"--env", name + "=" + value});
    wineArgs.insert(wineArgs.end(), {ToWindowsPath(result), ToWindowsPath(exe)});
    wineArgs.insert(wineArgs.end(), args.begin(), args.end());
    if (!RunWine(wineArgs, options, dir))
        return std::nullopt;
    std::string text = ReadTextFile(result);
    // An empty or missing exit.txt means no exit code was recorded; stoul reads the decimal text
    // as the full 32-bit value.
    if (text.empty())
        return std::nullopt;
    return static_cast<uint32_t>(std::stoul(text));
}

const Control* Dialog::Find(int id) const
{
    for (const Control& control : controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

DriverReport DriveWindowsProgram(const fs::path& exe, const std::vector<std::string>& args,
                                 const std::vector<std::string>& steps, const RunOptions& options)
{
    fs::path dir = MakeScratchDir("drive");
    fs::path reportPath = dir / "report.txt";
    std::vector<std::string> wineArgs = {(Win32BinDir() / "pl-driver.exe").string(),
                                         ToWindowsPath(reportPath)};
    // Only the value after --shot is turned into a Windows path; e.g. {"--shot", "a.png"} passes
    // "--shot" and "Z:\...\a.png", and other step values go as given.
    for (size_t i = 0; i < steps.size(); ++i)
    {
        wineArgs.push_back(steps[i]);
        if (steps[i] == "--shot" && i + 1 < steps.size())
            wineArgs.push_back(ToWindowsPath(steps[++i]));
    }
    // "--" separates the steps from the program and its arguments.
    wineArgs.push_back("--");
    wineArgs.push_back(ToWindowsPath(exe));
    wineArgs.insert(wineArgs.end(), args.begin(), args.end());

    DriverReport report;
    // A timeout adds an error but the report is still parsed, so records written before it are
    // kept.
    if (!RunWine(wineArgs, options, dir))
        report.errors.push_back("the driver did not end in time");
    std::istringstream lines(ReadTextFile(reportPath));
    for (std::string line; std::getline(lines, line);)
    {
        std::vector<std::string> f = SplitTabs(line);
        // Control records attach to the latest dialog and item records to its latest control; ones
        // with nothing to attach to are dropped, and an item keeps only its text field.
        if (f[0] == "dialog" && f.size() >= 2)
            report.dialogs.push_back({UnescapeField(f[1]), {}});
        else if (f[0] == "control" && f.size() >= 4 && !report.dialogs.empty())
            report.dialogs.back().controls.push_back(
                {std::stoi(f[1]), UnescapeField(f[2]), UnescapeField(f[3])});
        else if (f[0] == "item" && f.size() >= 3 && !report.dialogs.empty() &&
                 !report.dialogs.back().controls.empty())
            report.dialogs.back().controls.back().items.push_back(UnescapeField(f[2]));
        else if (f[0] == "exit" && f.size() >= 2)
            report.exitCode = static_cast<uint32_t>(std::stoul(f[1]));
        else if (f[0] == "error")
            report.errors.push_back(f.size() >= 2 ? f[1] : "error");
    }
    return report;
}

} // namespace plt
