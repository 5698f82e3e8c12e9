// What the extraction runs are built from and judged by: payload folders written from a few lines,
// setup files packed by the real sfxpack, folder trees read back, the archive inside a setup file
// walked and patched in place, Wine's temporary folder, and runs of stub.exe (quiet ones watched
// for any window). Test threads only; the functions that run Wine may be called from several
// threads at once.
#pragma once

#include "tests/support/SetupFiles.h"
#include "tests/support/WineRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ekit
{

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;
// A folder's contents: relative path ("/" separated) to file contents. An empty folder is listed
// too, its path ending with "/" and mapped to ""; other folders show in their files' paths.
using Tree = std::map<std::string, std::string>;

constexpr uint32_t kExitDiskFull = 112;
constexpr uint32_t kExitCancelled = 1602;
constexpr uint32_t kErrorCreateFolder = 0x20001002;
constexpr uint32_t kErrorPayload = 0x20001004;

// Control ids of message boxes and of the stub's dialogs.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
constexpr int kIdMessageText = 0xFFFF;
constexpr int kIdProgress = 1000;
constexpr int kIdStatus = 1001;
constexpr int kIdOverwriteText = 1005;
constexpr int kIdFileName = 1152; // the file name field of the folder-picking file dialog

// The stub's text of string id `id` in US English, as its string table holds it.
std::string Text(unsigned id);
// The text of a message box, or of control `id` of a dialog; "(none)" when it is missing.
std::string ControlText(const plt::Dialog& dialog, int id = kIdMessageText);
std::string Title(const plt::Dialog& dialog);

// `files` plus the setup-information file every product payload carries.
Tree WithSetupInfo(Tree files);
// `files` plus setup.exe, the program a normal run starts once everything is extracted: the
// tests' stand-in (pl-setup.exe), which writes where it ran to the file named by the variable
// PL_SETUP_REPORT of the run's environment.
Tree WithSetupProgram(Tree files);
// The environment that makes the stand-in report to `report` (a host path).
std::vector<std::pair<std::string, std::string>> SetupReportTo(const fs::path& report);
// The path the stand-in ran from, as its report gives it; nothing when it did not run.
std::optional<std::string> SetupProgramRan(const fs::path& report);
using plt::WritePayload;
// Everything below `dir`; an empty tree when it does not exist.
Tree ReadTree(const fs::path& dir);
// The files of `tree` (folders left out).
size_t FileCount(const Tree& tree);

using plt::PackSetupFile;
Bytes ReadAll(const fs::path& path);
void WriteAll(const fs::path& path, const Bytes& bytes);

struct ZipEntry
{
    std::string name;
    uint64_t centralNameOffset = 0;
    uint64_t localNameOffset = 0;
    uint64_t dataOffset = 0;
    uint64_t compressedSize = 0;
};
// The entries of the archive at the end of a setup file, in central-directory order.
std::vector<ZipEntry> ZipEntries(const Bytes& file);
// Gives entry `from` the name `to` (same length) in its local header and in the central
// directory; false when there is no such entry.
bool RenameEntry(Bytes& file, const std::string& from, const std::string& to);

using plt::WineTempFolder;
// The names of the run folders ("pln" + 10 characters) in it.
std::set<std::string> RunFolders();
// The run folder in which `windowsPath` (as a Windows program sees it) names `file`; empty when
// it names something else.
std::string RunFolderOf(const std::string& windowsPath, const std::string& file);

int Shell(const std::string& command);
bool HaveDisplay();
// Where the screenshots of these tests go: ArtifactDir()/extract/NAME.png.
fs::path Shot(const std::string& name);

// A quiet run through the dialog driver, which watches the whole run for a window: any window
// shown fails the test. Answers the exit code.
std::optional<uint32_t> QuietRun(const fs::path& setup, std::vector<std::string> args,
                                 const plt::RunOptions& options = {});
// A driven GUI run; `steps` as DriveWindowsProgram takes them, with a generous wait per step.
plt::DriverReport GuiRun(const fs::path& setup, const std::vector<std::string>& args,
                         std::vector<std::string> steps, const plt::RunOptions& options = {});

} // namespace ekit
