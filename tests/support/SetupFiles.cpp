/*
 * Builds setup files for the end-to-end tests and reads what their runs leave behind. WritePayload
 * fills a folder from a path-to-content map, PackSetupFile hands that folder and stub.exe from
 * Win32BinDir to sfxpack through the shell, and WineTempFolder points into the Wine prefix where
 * runs extract. ReadSetupReport parses the tab-separated report pl-setup.exe writes, turning
 * escapes back with UnescapeField from WineRunner.
 */
#include "tests/support/SetupFiles.h"

#include "tests/support/WineRunner.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace plt
{

void WritePayload(const fs::path& dir, const PayloadFiles& files)
{
    fs::create_directories(dir);
    for (const auto& [name, content] : files)
    {
        const fs::path path = dir / name;
        if (name.back() == '/')
        {
            fs::create_directories(path);
            continue;
        }
        // Parent folders are made first so nested names such as "a/b/c.txt" can be written.
        fs::create_directories(path.parent_path());
        // The marker content copies the real pl-setup.exe instead of writing the marker text.
        if (content == kRecordingSetup)
            fs::copy_file(Win32BinDir() / "pl-setup.exe", path,
                          fs::copy_options::overwrite_existing);
        else
            std::ofstream(path, std::ios::binary)
                .write(content.data(), static_cast<std::streamsize>(content.size()));
    }
}

fs::path PackSetupFile(const fs::path& payload, const fs::path& out,
                       const std::vector<std::string>& options)
{
    // The command goes through std::system, so each path and option is wrapped in single quotes.
    std::string command = std::string(PL_SFXPACK_PATH) + " pack --stub '" +
                          (Win32BinDir() / "stub.exe").string() + "' --payload '" +
                          payload.string() + "' -o '" + out.string() + "'";
    for (const std::string& option : options)
        command += " '" + option + "'";
    // sfxpack's output goes to out plus ".log" (e.g. setup.exe.log), which the failure message
    // then shows.
    const fs::path log = out.string() + ".log";
    command += " >'" + log.string() + "' 2>&1";
    // A failure is recorded without stopping the test, and `out` is returned either way.
    EXPECT_EQ(std::system(command.c_str()), 0) << command << "\n" << ReadTextFile(log);
    return out;
}

fs::path WineTempFolder()
{
    // The name comes from the passwd entry, then USER, then "root", e.g.
    // <prefix>/drive_c/users/root/Temp.
    const passwd* user = getpwuid(getuid());
    const char* name = user != nullptr ? user->pw_name : std::getenv("USER");
    return WinePrefix() / "drive_c/users" / (name != nullptr ? name : "root") / "Temp";
}

SetupReport ReadSetupReport(const fs::path& file)
{
    SetupReport report;
    std::ifstream in(file, std::ios::binary);
    // When the file cannot be opened, `ran` stays false and the loop reads nothing.
    report.ran = static_cast<bool>(in);
    for (std::string record; std::getline(in, record);)
    {
        const size_t tab = record.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string kind = record.substr(0, tab);
        const std::string value = UnescapeField(record.substr(tab + 1));
        // line, values, cwd and exe keep the last record of their kind; arg and tamper collect
        // every record in file order; other kinds are ignored.
        if (kind == "line")
            report.line = value;
        else if (kind == "arg")
            report.args.push_back(value);
        else if (kind == "values")
            report.values = value;
        else if (kind == "cwd")
            report.cwd = value;
        else if (kind == "exe")
            report.exe = value;
        else if (kind == "tamper")
            report.tampering.push_back(value);
    }
    return report;
}

} // namespace plt
