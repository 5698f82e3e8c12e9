/*
 * Helpers for the end-to-end setup tests, running on the Linux side. They build setup-information
 * text with CR LF endings, start Linux tools with their output sent to a log, cut a run's "pln..."
 * folder out of a Windows path, and build run options whose environment tells the recording setup
 * where to report, what code to exit with and which locale Wine uses. They also take snapshots of
 * "pln" entries so new leftovers can be found. RunTogether releases several forked runs at once
 * through one pipe and collects their exit codes through one file per run in a scratch folder.
 */
#include "SetupKit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace skit
{

// An empty list gives an empty string; every line, the last one too, ends with CR LF.
std::string IniText(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// Input comes from /dev/null, and the log is truncated and then takes both stdout and stderr.
// Answers -1 when the spawn fails or the tool does not exit normally, for example when it is
// killed by a signal.
int RunTool(const std::vector<std::string>& argv, const fs::path& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Copied because posix_spawn wants writable char pointers; `store` keeps them alive until the
    // spawn returns.
    std::vector<std::string> store = argv;
    std::vector<char*> args;
    for (std::string& a : store)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a full path.
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Empty when there is no "\\pln". If no backslash follows the folder, find gives npos and the
// whole path comes back.
std::string RunFolderOf(const std::string& windowsPath)
{
    const size_t start = windowsPath.find("\\pln");
    if (start == std::string::npos)
        return {};
    return windowsPath.substr(0, windowsPath.find('\\', start + 1));
}

plt::RunOptions SetupRunOptions(const fs::path& report, uint32_t setupExitCode,
                                const std::string& locale)
{
    // Removed first, so only this run's setup can leave a report behind.
    fs::remove(report);
    plt::RunOptions options;
    options.environment = {{"PL_SETUP_REPORT", plt::ToWindowsPath(report)},
                           {"PL_SETUP_EXIT_CODE", std::to_string(setupExitCode)},
                           {"LANG_FOR_WINE", locale}};
    return options;
}

std::set<std::string> RunLeftovers(const fs::path& dir)
{
    std::set<std::string> names;
    // The error_code overload turns a missing folder into an empty set instead of an exception.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
    {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, 3, "pln") == 0)
            names.insert(name);
    }
    return names;
}

std::set<std::string> Added(const std::set<std::string>& before, const std::set<std::string>& after)
{
    std::set<std::string> added;
    for (const std::string& name : after)
        if (before.count(name) == 0)
            added.insert(name);
    return added;
}

// If the pipe cannot be made, no run starts and every code is empty.
std::vector<std::optional<uint32_t>> RunTogether(const fs::path& exe,
                                                 const std::vector<std::vector<std::string>>& args,
                                                 const std::vector<plt::RunOptions>& options)
{
    // Processes, not threads: each run forks and sets its environment, which is safe only in a
    // process with a single thread. They all wait on one pipe and start when it is closed.
    int gate[2];
    if (pipe(gate) != 0)
        return std::vector<std::optional<uint32_t>>(args.size());
    const fs::path dir = plt::MakeScratchDir("together");
    std::vector<pid_t> children;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(gate[1]);
            char byte;
            // Blocks until end of file, which comes only once every write end is closed: each
            // child's copy right after the fork, and the parent's after all forks.
            while (read(gate[0], &byte, 1) > 0)
            {
            }
            const std::optional<uint32_t> code = plt::RunWindowsProgram(exe, args[i], options[i]);
            std::ofstream(dir / std::to_string(i)) << (code ? std::to_string(*code) : "none");
            // _exit skips the forked copy's exit handlers and static destructors, which belong to
            // the parent's test process.
            _exit(0);
        }
        if (pid > 0) // a run that could not be forked has no exit code
            children.push_back(pid);
    }
    // Closing the parent's write end is what releases all the waiting children together.
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : children)
        waitpid(pid, nullptr, 0);

    std::vector<std::optional<uint32_t>> codes;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // A run that was never forked leaves no file, and empty text becomes an empty code, like
        // "none".
        const std::string text = plt::ReadTextFile(dir / std::to_string(i));
        codes.push_back(text.empty() || text == "none" ? std::nullopt
                                                       : std::optional<uint32_t>(std::stoul(text)));
    }
    return codes;
}

} // namespace skit
