#include "ExtractKit.h"

#include "../e2e/StringTable.h"
#include "plcore/ByteOrder.h"

#include <sys/wait.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace ekit
{

std::string Text(unsigned id)
{
    // The stub's entries sit 1000 above the ids the tests use: Text(163) reads entry 1163.
    return StubString("en-us", 1000 + id);
}

namespace
{

// The driver's report is a Windows text file: a record's last field may keep its CR.
std::string WithoutCr(std::string text)
{
    // Only one trailing CR is dropped.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

constexpr uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;

} // namespace

std::string ControlText(const plt::Dialog& dialog, int id)
{
    const plt::Control* control = dialog.Find(id);
    return control != nullptr ? WithoutCr(control->text) : "(none)";
}

std::string Title(const plt::Dialog& dialog)
{
    return WithoutCr(dialog.title);
}

Tree WithSetupInfo(Tree files)
{
    files["SetupInfo.ini"] = "[main]\r\nShowUnzipLanguageDlg=0\r\n";
    return files;
}

Tree WithSetupProgram(Tree files)
{
    std::ifstream in(plt::Win32BinDir() / "pl-setup.exe", std::ios::binary);
    // A missing file gives an empty string here rather than an exception, and the expectation
    // below reports it.
    files["setup.exe"] = std::string(std::istreambuf_iterator<char>(in), {});
    EXPECT_FALSE(files["setup.exe"].empty()) << "no pl-setup.exe in " << plt::Win32BinDir();
    return files;
}

std::vector<std::pair<std::string, std::string>> SetupReportTo(const fs::path& report)
{
    // Removing the old report first keeps a report left by an earlier run from passing as this
    // run's.
    fs::remove(report);
    return {{"PL_SETUP_REPORT", plt::ToWindowsPath(report)}};
}

std::optional<std::string> SetupProgramRan(const fs::path& report)
{
    const plt::SetupReport ran = plt::ReadSetupReport(report);
    if (!ran.ran)
        return std::nullopt;
    // A report that says the program ran but names no exe still counts as a run, so the caller's
    // has_value check passes.
    return ran.exe.empty() ? std::string("(no exe record)") : ran.exe;
}

Tree ReadTree(const fs::path& dir)
{
    Tree tree;
    if (!fs::is_directory(dir))
        return tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
    {
        // generic_string uses "/" separators, matching Tree's keys on every host.
        const std::string name = fs::relative(entry.path(), dir).generic_string();
        if (entry.is_directory())
        {
            // Only empty folders get a key; other folders show up through their files' paths.
            if (fs::is_empty(entry.path()))
                tree[name + "/"] = "";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return tree;
}

size_t FileCount(const Tree& tree)
{
    size_t n = 0;
    for (const auto& entry : tree)
        n += entry.first.back() != '/';
    return n;
}

Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<ZipEntry> ZipEntries(const Bytes& file)
{
    using plcore::InRange;
    using plcore::ReadLe16;
    using plcore::ReadLe32;
    std::vector<ZipEntry> entries;
    // The end record is the last 22 bytes: sfxpack writes no archive comment.
    if (file.size() < 22 || ReadLe32(&file[file.size() - 22]) != kEndOfCentralDirectory)
        return entries;
    const uint8_t* end = &file[file.size() - 22];
    // Zip end-record layout: the total entry count is at offset 10 and the central directory's
    // start at offset 16.
    const uint64_t count = ReadLe16(end + 10);
    uint64_t at = ReadLe32(end + 16);
    for (uint64_t i = 0; i < count; ++i)
    {
        // Each central header has 46 fixed bytes before its name; one bad header or signature
        // empties the whole result rather than leaving a partial list.
        if (!InRange(file.size(), at, 46) || ReadLe32(&file[at]) != kCentralHeader)
            return {};
        const uint8_t* central = &file[at];
        ZipEntry entry;
        const uint16_t nameLength = ReadLe16(central + 28);
        entry.compressedSize = ReadLe32(central + 20);
        entry.centralNameOffset = at + 46;
        // The central header gives compressed size at 20, name length at 28 and the local header's
        // offset at 42.
        const uint64_t local = ReadLe32(central + 42);
        if (!InRange(file.size(), entry.centralNameOffset, nameLength) ||
            !InRange(file.size(), local, 30) || ReadLe32(&file[local]) != kLocalHeader)
            return {};
        entry.name.assign(reinterpret_cast<const char*>(&file[entry.centralNameOffset]),
                          nameLength);
        entry.localNameOffset = local + 30;
        // The local header has 30 fixed bytes, then a name (length at 26) and an extra field
        // (length at 28). A header at 100 with a 9-byte name and no extra field puts the data at
        // 139.
        entry.dataOffset = local + 30 + ReadLe16(&file[local + 26]) + ReadLe16(&file[local + 28]);
        entries.push_back(entry);
        // The next central header follows this one's name, extra field (length at 30) and comment
        // (length at 32).
        at += 46 + nameLength + ReadLe16(central + 30) + ReadLe16(central + 32);
    }
    return entries;
}

bool RenameEntry(Bytes& file, const std::string& from, const std::string& to)
{
    // Equal lengths let the bytes be overwritten in place, so no offset in the archive shifts.
    if (from.size() != to.size())
        return false;
    for (const ZipEntry& entry : ZipEntries(file))
    {
        if (entry.name != from)
            continue;
        // Only the first entry with a matching name is renamed.
        std::copy(to.begin(), to.end(),
                  file.begin() + static_cast<ptrdiff_t>(entry.localNameOffset));
        std::copy(to.begin(), to.end(),
                  file.begin() + static_cast<ptrdiff_t>(entry.centralNameOffset));
        return true;
    }
    return false;
}

namespace
{

std::string WineUserName()
{
    const passwd* user = getpwuid(getuid());
    // The passwd entry comes first, then USER, then "root".
    const char* name = user != nullptr ? user->pw_name : std::getenv("USER");
    return name != nullptr ? name : "root";
}

bool IsRunFolderName(const std::string& name)
{
    // "pln" plus 10 more characters, 13 in all.
    return name.size() == 13 && name.compare(0, 3, "pln") == 0;
}

} // namespace

std::set<std::string> RunFolders()
{
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(plt::WineTempFolder(), error))
    {
        const std::string name = entry.path().filename().string();
        if (IsRunFolderName(name))
            names.insert(name);
    }
    return names;
}

std::string RunFolderOf(const std::string& windowsPath, const std::string& file)
{
    const std::string temp = "C:\\users\\" + WineUserName() + "\\Temp\\";
    const std::string end = "\\" + file;
    if (!windowsPath.starts_with(temp) || !windowsPath.ends_with(end) ||
        windowsPath.size() != temp.size() + 13 + end.size())
        return {};
    const std::string name = windowsPath.substr(temp.size(), 13);
    return IsRunFolderName(name) ? name : std::string();
}

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    // A command ended by a signal gives -1 rather than an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as no display, so GUI tests skip.
    return display != nullptr && *display != '\0';
}

fs::path Shot(const std::string& name)
{
    const fs::path dir = plt::ArtifactDir() / "extract";
    fs::create_directories(dir);
    const fs::path path = dir / (name + ".png");
    // The old screenshot is removed, so a file left by an earlier run cannot pass for this one.
    fs::remove(path);
    return path;
}

std::optional<uint32_t> QuietRun(const fs::path& setup, std::vector<std::string> args,
                                 const plt::RunOptions& options)
{
    // The driver's wait for a dialog ends with the program; a window shown is closed, so that
    // the run fails at once instead of waiting for an answer nobody gives.
    const plt::DriverReport report =
        plt::DriveWindowsProgram(setup, args, {"--timeout", "150000", "--dialog", "--close"},
                                 {options.workingDir, options.environment, 180});
    // gtest streams the message only when the expectation fails, so dialogs[0] is read only when
    // at least one dialog exists.
    EXPECT_TRUE(report.dialogs.empty()) << "a quiet run showed \"" << report.dialogs[0].title
                                        << "\": " << ControlText(report.dialogs[0]);
    return report.exitCode;
}

plt::DriverReport GuiRun(const fs::path& setup, const std::vector<std::string>& args,
                         std::vector<std::string> steps, const plt::RunOptions& options)
{
    // Each driver step waits up to 60 seconds, and the whole run gets at least 300 seconds.
    steps.insert(steps.begin(), {"--timeout", "60000"});
    plt::RunOptions driven = options;
    driven.timeoutSeconds = std::max(options.timeoutSeconds, 300);
    return plt::DriveWindowsProgram(setup, args, steps, driven);
}

} // namespace ekit
