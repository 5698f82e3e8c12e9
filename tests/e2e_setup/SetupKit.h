// What the end-to-end setup tests share: payloads written from a few lines, setup files packed by
// the real sfxpack, runs under Wine with the tests' recording program (pl-setup.exe) standing in
// for the product's setup, what that program reports, and the run folders left in Wine's
// temporary folder. One test thread; RunTogether forks for runs that must overlap.
#pragma once

#include "tests/support/SetupFiles.h"
#include "tests/support/WineRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace skit
{

namespace fs = std::filesystem;

using Files = plt::PayloadFiles;
using plt::kRecordingSetup;

constexpr uint32_t kErrorPayload = 0x20001004;
constexpr uint32_t kErrorStartSetup = 0x20001005;
constexpr uint32_t kUserCancelled = 1602;
constexpr int kIdMessageText = 0xFFFF; // the static text of a message box

// Under Wine even a quiet run needs a display (its dialog exists, hidden): without one the
// tests are skipped, as the stub would end with ERROR_INVALID_WINDOW_HANDLE.
template <class Base> class NeedsDisplay : public Base
{
protected:
    void SetUp() override
    {
        if (!fs::exists(plt::Win32BinDir() / "stub.exe"))
            GTEST_SKIP() << "no Windows build at " << plt::Win32BinDir();
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (source scripts/xvfb.sh; pl_start_xvfb)";
    }
};

// The lines of a setup-information file, each ended by CR LF.
std::string IniText(std::initializer_list<const char*> lines);

using plt::WritePayload;

// Runs a Linux program (argv[0] a path) with its output to `log`; answers its exit status.
int RunTool(const std::vector<std::string>& argv, const fs::path& log);

using plt::PackSetupFile;
using plt::ReadSetupReport;
using plt::SetupReport;

// The folder a run extracts into: the part of a path inside it up to its "pln..." folder.
std::string RunFolderOf(const std::string& windowsPath);

// Options of one run: the report file of the recording setup, its exit code, and the glibc
// locale Wine takes its interface language from.
plt::RunOptions SetupRunOptions(const fs::path& report, uint32_t setupExitCode = 0,
                                const std::string& locale = "en_US.UTF-8");

using plt::WineTempFolder;
// Names in `dir` that begin with "pln" (run folders and the setup-information copies).
std::set<std::string> RunLeftovers(const fs::path& dir = WineTempFolder());
// What `after` holds that `before` did not.
std::set<std::string> Added(const std::set<std::string>& before,
                            const std::set<std::string>& after);

// Starts one run of `exe` per element of `args` (with the options of the same index) at the same
// moment, each from a process of its own; answers their exit codes in that order.
std::vector<std::optional<uint32_t>> RunTogether(const fs::path& exe,
                                                 const std::vector<std::vector<std::string>>& args,
                                                 const std::vector<plt::RunOptions>& options);

} // namespace skit
