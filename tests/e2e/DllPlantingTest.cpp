// A DLL of a system name left beside the stub (in the download folder) is never loaded.
// Wine is told to prefer a native DLL over its own for these names, as Windows would for a DLL
// found first in the program's folder; an unprotected program shows that the planting works.
// version.dll is not among them: Wine's own user32 imports it, so Wine loads a planted copy while
// it maps any program, before the program's first instruction (Windows' user32 does not).
#include "tests/support/WineRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

const char* const kPlanted[] = {"uxtheme.dll", "comctl32.dll", "dwmapi.dll",
                                "propsys.dll", "oleacc.dll",   "setupapi.dll"};

fs::path PlantBeside(const fs::path& program)
{
    fs::path dir = plt::MakeScratchDir("planted");
    fs::copy_file(program, dir / program.filename());
    for (const char* name : kPlanted)
        fs::copy_file(plt::Win32BinDir() / "pl-planted.dll", dir / name);
    return dir;
}

plt::RunOptions PreferNative(const fs::path& dir)
{
    plt::RunOptions options;
    options.workingDir = dir;
    options.environment = {
        {"WINEDLLOVERRIDES", "uxtheme,comctl32,dwmapi,propsys,oleacc,setupapi=n,b"}};
    return options;
}

TEST(DllPlanting, AnUnprotectedProgramLoadsThePlantedDlls)
{
    fs::path dir = PlantBeside(plt::Win32BinDir() / "pl-loadlib.exe");
    plt::RunWindowsProgram(dir / "pl-loadlib.exe", {"uxtheme.dll", "dwmapi.dll"},
                           PreferNative(dir));
    EXPECT_TRUE(fs::exists(dir / "planted-uxtheme.dll.txt"));
    EXPECT_TRUE(fs::exists(dir / "planted-dwmapi.dll.txt"));
}

TEST(DllPlanting, TheStubLoadsNoneOfThem)
{
    fs::path dir = PlantBeside(plt::Win32BinDir() / "stub.exe");
    // The help run loads the common controls, themes and the version resource reader.
    plt::DriverReport report = plt::DriveWindowsProgram(
        dir / "stub.exe", {"/?"}, {"--dialog", "--press", "1"}, PreferNative(dir));
    EXPECT_EQ(report.exitCode, 87u);
    for (const char* name : kPlanted)
        EXPECT_FALSE(fs::exists(dir / (std::string("planted-") + name + ".txt"))) << name;
}

// The language choice of a setup file that offers languages loads mlang.dll: from the system
// folder, never the copy beside the setup file.
TEST(DllPlanting, TheLanguageChoiceTakesMlangFromTheSystemFolder)
{
    const fs::path dir = plt::MakeScratchDir("planted-mlang");
    fs::create_directories(dir / "payload");
    std::ofstream(dir / "payload" / "SetupInfo.ini")
        << "[main]\r\nShowUnzipLanguageDlg=0\r\n[lang_en-US]\r\nSetupParams=/english\r\n";
    const std::string pack = std::string(SFXPACK_PATH) + " pack --stub " +
                             (plt::Win32BinDir() / "stub.exe").string() + " --payload " +
                             (dir / "payload").string() + " -o " + (dir / "setup.exe").string() +
                             " >/dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    fs::copy_file(plt::Win32BinDir() / "pl-planted.dll", dir / "mlang.dll");
    plt::RunOptions options;
    options.workingDir = dir;
    options.environment = {{"WINEDLLOVERRIDES", "mlang=n,b"}};

    EXPECT_EQ(plt::RunWindowsProgram(dir / "setup.exe",
                                     {"/q", "/x", plt::ToWindowsPath(dir / "out")}, options),
              0u);
    EXPECT_TRUE(fs::exists(dir / "out" / "SetupInfo.ini"));
    EXPECT_FALSE(fs::exists(dir / "planted-mlang.dll.txt"));
}

} // namespace
