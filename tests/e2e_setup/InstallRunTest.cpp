// Installing runs as a user starts them, quiet and not: which program the stub starts, from which
// folder, with which arguments and forwarded values, whose exit code the run ends with, and that
// the run's folder in the temporary folder is gone afterwards. Failed starts end with their codes.
#include "SetupKit.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace skit;

// One row of the run table: what is packed and how, how the setup file is started, and what the
// run must end with. An empty `program` turns the row into a check that no setup was started at
// all.
struct InstallCase
{
    const char* name;
    Files payload;
    std::vector<std::string> packOptions;
    std::vector<std::string> args; // of the setup file
    // Handed to the recording setup through PL_SETUP_EXIT_CODE, while `exitCode` is what the whole
    // run must answer; the two match when setup's code is passed on and differ in the rows where
    // setup never starts.
    uint32_t setupExitCode;
    uint32_t exitCode;
    std::string program; // started, relative to the run's folder; empty: no setup started
    // A "{dir}" prefix is swapped for the run's folder, and the rest of the argument is kept:
    // "{dir}\\SetupValues.dat" becomes the run folder followed by "\\SetupValues.dat".
    std::vector<std::string> setupArgs;     // "{dir}" stands for the run's folder
    // Compared as a whole with the recording setup's report; left empty, the row expects that no
    // values file reached setup.
    std::optional<std::string> values = {}; // the forwarded values file, when there is one
};

// Lets GoogleTest name a failing row by its `name` instead of dumping the struct's bytes.
void PrintTo(const InstallCase& c, std::ostream* os)
{
    *os << c.name;
}

// Turns the language dialog off so that a run without the quiet option still gets through with
// nobody answering.
const std::string kNoLanguageDialog = IniText({"[main]", "ShowUnzipLanguageDlg=0"});
// With forwarding on, the rows below expect setup to get "-m" and the values file whenever there
// are values to forward.
const std::string kForwarding =
    IniText({"[main]", "ShowUnzipLanguageDlg=0", "ForwardResourceDataFromSFX=1"});
// One program per language and one for "main", each telling by its arguments where it came from.
const std::string kPerLanguage = IniText(
    {"[main]", "ShowUnzipLanguageDlg=0", "SetupFileName=main.exe", "SetupParams=/main",
     "[lang_en-us]", "SetupFileName=en.exe", "SetupParams=/en", "[lang_de-de]",
     "SetupFileName=de.exe", "SetupParams=/de", "[lang_fr-fr]", "SetupFileName=", "SetupParams=/fr",
     "[lang_it-it]", "SetupFileName=it.exe", "SetupParams="});
// No fr.exe: lang_fr-fr names an empty program, so main.exe must be started with "/fr". lang_it-it
// has empty parameters, so it.exe must get "/main".
const Files kPerLanguagePrograms = {{"SetupInfo.ini", kPerLanguage},
                                    {"main.exe", kRecordingSetup},
                                    {"en.exe", kRecordingSetup},
                                    {"de.exe", kRecordingSetup},
                                    {"it.exe", kRecordingSetup}};

// Expected argument order, read from the rows: "-m" and the values file first, then "/l" and the
// culture, then the section's parameters, then the setup file's own arguments. Values are expected
// sorted by name, with empty ones dropped and PLN_UPGRADEDELAY=0 added when it is not given at
// all. If every value is empty, no values file is expected.
const InstallCase kInstallCases[] = {
    {"SetupFoundInProductFolder",
     {{"SetupInfo.ini", kNoLanguageDialog},
      {"product/setup.exe", kRecordingSetup},
      {"product/readme.txt", "read me"}},
     {},
     {},
     0,
     0,
     "product\\setup.exe",
     {}},
    {"SetupAtTheRootBeforeTheProductFolder",
     {{"SetupInfo.ini", kNoLanguageDialog},
      {"setup.exe", kRecordingSetup},
      {"product/setup.exe", kRecordingSetup}},
     {},
     {"/q"},
     0,
     0,
     "setup.exe",
     {"/q"}},
    {"SetupInformationInTheProductFolder",
     {{"product/X_SetupInfo.ini",
       IniText({"[main]", "SetupFileName=Install.exe", "SetupParams=/from-main \"two words\""})},
      {"product/Install.exe", kRecordingSetup}},
     {"--setup-info", "product\\X_SetupInfo.ini"},
     {"/q"},
     0,
     0,
     "product\\Install.exe",
     {"/from-main", "two words", "/q"}},
    {"LanguageSectionWinsOverMain",
     kPerLanguagePrograms,
     {},
     {"/q", "-l", "de-DE"},
     0,
     0,
     "de.exe",
     {"/de", "/q", "-l", "de-DE"}},
    {"AutomaticLanguagePicksItsSection",
     kPerLanguagePrograms,
     {},
     {"/q"},
     0,
     0,
     "en.exe",
     {"/en", "/q"}},
    {"EmptyFileNameInLanguageSectionFallsBackToMain",
     kPerLanguagePrograms,
     {},
     {"/q", "-l", "fr-FR"},
     0,
     0,
     "main.exe",
     {"/fr", "/q", "-l", "fr-FR"}},
    {"EmptyParamsInLanguageSectionFallBackToMain",
     kPerLanguagePrograms,
     {},
     {"/q", "-l", "it-IT"},
     0,
     0,
     "it.exe",
     {"/main", "/q", "-l", "it-IT"}},
    {"ValuesFileLanguageParamsAndTailInThatOrder",
     {{"SetupInfo.ini", IniText({"[main]", "ForwardResourceDataFromSFX=1", "SetupParams=/main",
                                 "[lang_en-us]", "SetupParams=/en"})},
      {"setup.exe", kRecordingSetup}},
     {"--value", "PLNID=ABC-123"},
     {"/q", "/extra"},
     0,
     0,
     "setup.exe",
     {"-m", "{dir}\\SetupValues.dat", "/l", "en-us", "/en", "/q", "/extra"},
     "PLNID=ABC-123\r\nPLN_UPGRADEDELAY=0\r\n"},
    {"OnlyNonEmptyValuesInNameOrder",
     {{"SetupInfo.ini", kForwarding}, {"setup.exe", kRecordingSetup}},
     {"--value", "PLNID9=nine", "--value", "PLN_UPGRADEDELAY=", "--value", "PLNID2=two", "--value",
      "PLNID=one", "--value", "PLNID5="},
     {"/q"},
     0,
     0,
     "setup.exe",
     {"-m", "{dir}\\SetupValues.dat", "/q"},
     "PLNID=one\r\nPLNID2=two\r\nPLNID9=nine\r\n"},
    {"NoValuesNoValuesFile",
     {{"SetupInfo.ini", kForwarding}, {"setup.exe", kRecordingSetup}},
     {"--value", "PLN_UPGRADEDELAY="},
     {"/q"},
     0,
     0,
     "setup.exe",
     {"/q"}},
    {"StaleValuesFileInPayloadOverwritten",
     {{"SetupInfo.ini", kForwarding},
      {"setup.exe", kRecordingSetup},
      {"SetupValues.dat", "STALE=1\r\nPLNID=old\r\n"}},
     {"--value", "PLNID=fresh"},
     {"/q"},
     0,
     0,
     "setup.exe",
     {"-m", "{dir}\\SetupValues.dat", "/q"},
     "PLNID=fresh\r\nPLN_UPGRADEDELAY=0\r\n"},
    {"OwnValuesOptionSuppressesTheValuesFile",
     {{"SetupInfo.ini", kForwarding}, {"setup.exe", kRecordingSetup}},
     {"--value", "PLNID=ABC"},
     {"/q", "/m=C:\\mine.dat"},
     0,
     0,
     "setup.exe",
     {"/q", "/m=C:\\mine.dat"}},
    {"RebootCodePassedOn",
     {{"SetupInfo.ini", kNoLanguageDialog}, {"setup.exe", kRecordingSetup}},
     {},
     {"/q"},
     3010,
     3010,
     "setup.exe",
     {"/q"}},
    {"FullExitCodePassedOn",
     {{"SetupInfo.ini", kNoLanguageDialog}, {"setup.exe", kRecordingSetup}},
     {},
     {},
     0x80070643,
     0x80070643,
     "setup.exe",
     {}},
    {"MissingSetupProgram",
     {{"SetupInfo.ini", IniText({"[main]", "SetupFileName=absent.exe"})},
      {"product/readme.txt", "read me"}},
     {},
     {"/q"},
     0,
     kErrorStartSetup,
     "",
     {}},
    // A folder where the values file belongs: setup would miss its values, so it is not started.
    {"ValuesFileCannotBeWritten",
     {{"SetupInfo.ini", kForwarding},
      {"setup.exe", kRecordingSetup},
      {"SetupValues.dat/kept.txt", "a folder in the way"}},
     {"--value", "PLNID=ABC"},
     {"/q"},
     0,
     kUserCancelled,
     "",
     {}},
    {"MissingSetupInformation",
     {{"product/setup.exe", kRecordingSetup}},
     {},
     {"/q"},
     0,
     kErrorPayload,
     "",
     {}},
};

// NeedsDisplay skips every row when the Windows build or an X display is missing.
class InstallRun : public NeedsDisplay<testing::TestWithParam<InstallCase>>
{
};

TEST_P(InstallRun, StartsTheRightSetupAndLeavesNoFolder)
{
    const InstallCase& c = GetParam();
    // Each row gets a scratch folder of its own, named after it, so payloads and reports of
    // different rows never meet.
    const fs::path dir = plt::MakeScratchDir(std::string("install-") + c.name);
    WritePayload(dir / "payload", c.payload);
    const fs::path setup = PackSetupFile(dir / "payload", dir / "setup.exe", c.packOptions);
    const fs::path reportFile = dir / "report.txt";
    // Only "pln" entries that the run adds count as leftovers, so folders already lying in Wine's
    // temporary folder cannot fail this row.
    const std::set<std::string> before = RunLeftovers();

    // SetupRunOptions removes any old report first, so a report read below can only come from this
    // run.
    EXPECT_EQ(plt::RunWindowsProgram(setup, c.args, SetupRunOptions(reportFile, c.setupExitCode)),
              c.exitCode);

    const SetupReport report = ReadSetupReport(reportFile);
    EXPECT_TRUE(Added(before, RunLeftovers()).empty()) << "left in " << WineTempFolder();
    // Rows without a program expect the stub to stop before starting anything, and there is
    // nothing more to compare.
    if (c.program.empty())
    {
        EXPECT_FALSE(report.ran) << report.line;
        return;
    }
    // This is a hard stop, because everything below reads paths out of the report.
    ASSERT_TRUE(report.ran);
    const std::string runFolder = RunFolderOf(report.exe);
    EXPECT_EQ(runFolder.rfind("C:\\users\\", 0), 0u) << report.exe;
    EXPECT_EQ(report.exe, runFolder + "\\" + c.program);
    // Setup must run from its own folder: for "product\\setup.exe" that is the run folder's
    // product subfolder, not the run folder itself.
    EXPECT_EQ(report.cwd, report.exe.substr(0, report.exe.rfind('\\')));
    std::vector<std::string> expected = c.setupArgs;
    // Only arguments that begin with "{dir}" are rewritten. substr(5) skips exactly the five
    // characters of "{dir}".
    for (std::string& arg : expected)
        if (arg.rfind("{dir}", 0) == 0)
            arg = runFolder + arg.substr(5);
    EXPECT_EQ(report.args, expected) << report.line;
    // Both sides are optionals, so a values file the row did not expect fails here too, as does
    // one with other content.
    EXPECT_EQ(report.values, c.values);
}

// Rows are named after `name`, so names must stay unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(Table, InstallRun, testing::ValuesIn(kInstallCases),
                         [](const testing::TestParamInfo<InstallCase>& info)
                         { return std::string(info.param.name); });

} // namespace

// The same failures in a normal run: the message the user reads, its screenshot kept.
struct MessageCase
{
    const char* name;
    Files payload;
    std::vector<std::string> packOptions;
    uint32_t exitCode;
    // Only the first "{dir}" is replaced, with the run folder read out of the message itself.
    std::string message; // "{dir}" stands for the run's folder
};

// Lets GoogleTest print a failing case by its name.
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedInstallMessage : public NeedsDisplay<testing::TestWithParam<MessageCase>>
{
};

// These runs are not quiet, so the failure reaches the user as a message box. The driver waits for
// it, screenshots it and presses OK.
TEST_P(FailedInstallMessage, TellsTheUserAndStartsNoSetup)
{
    const MessageCase& c = GetParam();
    const fs::path dir = plt::MakeScratchDir(std::string("message-") + c.name);
    WritePayload(dir / "payload", c.payload);
    const fs::path setup = PackSetupFile(dir / "payload", dir / "setup.exe", c.packOptions);
    const fs::path shots = plt::ArtifactDir() / "setup";
    fs::create_directories(shots);
    const fs::path shot = shots / (std::string("message-") + c.name + ".png");
    fs::remove(shot);
    const std::set<std::string> before = RunLeftovers();

    // 65535 is kIdMessageText. The driver waits for a dialog holding that control, which makes it
    // the message box rather than some other window.
    const plt::DriverReport run = plt::DriveWindowsProgram(
        setup, {}, {"--dialog-with", "65535", "--shot", shot.string(), "--press", "1"},
        SetupRunOptions(dir / "report.txt"));

    ASSERT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_EQ(run.exitCode, c.exitCode);
    // The message must be the only dialog recorded, and it must have a static text to compare.
    ASSERT_EQ(run.dialogs.size(), 1u);
    ASSERT_NE(run.dialogs[0].Find(kIdMessageText), nullptr);
    const std::string message = run.dialogs[0].Find(kIdMessageText)->text;
    std::string expected = c.message;
    // The run folder's name differs from run to run, so it is taken from the message: from its
    // first "C:\\" on, cut after the "pln..." folder. "...\n\nC:\\x\\pln3\\product\\absent.exe"
    // yields "C:\\x\\pln3".
    if (const size_t at = expected.find("{dir}"); at != std::string::npos)
        expected.replace(at, 5, RunFolderOf(message.substr(message.find("C:\\"))));
    EXPECT_EQ(message, expected);
    // Even after the message, setup must not have started, and the run folder must be gone.
    EXPECT_FALSE(ReadSetupReport(dir / "report.txt").ran);
    EXPECT_TRUE(Added(before, RunLeftovers()).empty()) << "left in " << WineTempFolder();
    EXPECT_TRUE(fs::exists(shot));
}

// The system text for a missing file, with its error code 2 in parentheses.
const std::string kFileNotFound = "File not found. (2)";

// The same three failures as the quiet rows of the run table, with the same exit codes, now
// checked by their message.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedInstallMessage,
    testing::Values(MessageCase{"MissingSetupProgram",
                                {{"SetupInfo.ini", IniText({"[main]", "SetupFileName=absent.exe"})},
                                 {"product/readme.txt", "read me"}},
                                {},
                                kErrorStartSetup,
                                kFileNotFound + "\n\n{dir}\\product\\absent.exe"},
                    MessageCase{"MissingSetupInformation",
                                {{"product/setup.exe", kRecordingSetup}},
                                {},
                                kErrorPayload,
                                "The installation files could not be extracted.\n\n" +
                                    kFileNotFound + "\n\nSetupInfo.ini"},
                    MessageCase{"ValuesFileCannotBeWritten",
                                {{"SetupInfo.ini", kForwarding},
                                 {"setup.exe", kRecordingSetup},
                                 {"SetupValues.dat/kept.txt", "a folder in the way"}},
                                {"--value", "PLNID=ABC"},
                                kUserCancelled,
                                "Access to {dir}\\SetupValues.dat was denied."}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// A fixture for the single tests below. It shares the display checks with the tables and gives
// each test a scratch folder.
class InstallRunOnce : public NeedsDisplay<testing::Test>
{
protected:
    void SetUp() override
    {
        // The base goes first, so a missing build or display skips the test before any folder is
        // made.
        NeedsDisplay::SetUp();
        m_dir = plt::MakeScratchDir("install-once");
    }

    fs::path m_dir;
};

// "/x" with a target extracts and stops. The check covers both the files on disk and the absence
// of a setup start.
TEST_F(InstallRunOnce, ExtractOnlyKeepsTheFilesAndStartsNoSetup)
{
    WritePayload(m_dir / "payload", {{"SetupInfo.ini", kForwarding},
                                     {"setup.exe", kRecordingSetup},
                                     {"product/readme.txt", "read me"}});
    // A value is packed on purpose, to show that extracting alone writes no values file.
    const fs::path setup =
        PackSetupFile(m_dir / "payload", m_dir / "setup.exe", {"--value", "PLNID=ABC"});
    const fs::path target = m_dir / "extracted";
    const std::set<std::string> before = RunLeftovers();

    // The target is handed over as a Windows path, since the stub sees the Linux folder through
    // Wine's drive mapping.
    EXPECT_EQ(plt::RunWindowsProgram(setup, {"/q", "/x", plt::ToWindowsPath(target)},
                                     SetupRunOptions(m_dir / "report.txt")),
              0u);

    EXPECT_FALSE(ReadSetupReport(m_dir / "report.txt").ran);
    EXPECT_TRUE(fs::exists(target / "setup.exe"));
    EXPECT_TRUE(fs::exists(target / "product" / "readme.txt"));
    EXPECT_FALSE(fs::exists(target / "SetupValues.dat")) << "values are for a setup that starts";
    EXPECT_TRUE(Added(before, RunLeftovers()).empty()) << "left in " << WineTempFolder();
}

// Wine fills TMP and TEMP from its registry; the runner sets them for the stub's process.
TEST_F(InstallRunOnce, ValuesFileInATemporaryFolderWithABlankIsQuoted)
{
    WritePayload(m_dir / "payload",
                 {{"SetupInfo.ini", kForwarding}, {"setup.exe", kRecordingSetup}});
    const fs::path setup = PackSetupFile(m_dir / "payload", m_dir / "setup.exe");
    // The blank in the folder name is the point: the values path then has to be quoted on setup's
    // command line.
    const fs::path temp = m_dir / "temp with blank";
    fs::create_directories(temp);
    plt::RunOptions options = SetupRunOptions(m_dir / "report.txt");
    options.windowsEnvironment = {{"TMP", plt::ToWindowsPath(temp)},
                                  {"TEMP", plt::ToWindowsPath(temp)}};

    EXPECT_EQ(plt::RunWindowsProgram(setup, {"/q"}, options), 0u);

    const SetupReport report = ReadSetupReport(m_dir / "report.txt");
    ASSERT_TRUE(report.ran);
    const std::string runFolder = RunFolderOf(report.exe);
    // The run folder has to be made under the TMP given here, as a "pln..." folder.
    EXPECT_EQ(runFolder.rfind(plt::ToWindowsPath(temp) + "\\pln", 0), 0u) << report.exe;
    const std::string values = runFolder + "\\SetupValues.dat";
    // The raw command line must carry the path in quotes, with spaces around it as a separate
    // argument, while the parsed arguments below see it unquoted.
    EXPECT_NE(report.line.find(" -m \"" + values + "\" "), std::string::npos) << report.line;
    EXPECT_EQ(report.args, (std::vector<std::string>{"-m", values, "/q"}));
    // No value was packed, yet forwarding still writes PLN_UPGRADEDELAY=0, so "-m" is expected.
    EXPECT_EQ(report.values, "PLN_UPGRADEDELAY=0\r\n");
    EXPECT_EQ(report.cwd, runFolder);
    // Empty afterwards means the run folder was removed from this temporary folder as well.
    EXPECT_TRUE(fs::is_empty(temp)) << "left in " << temp;
}

// A Windows Installer package, named in capitals with the packed extension: msiexec installs it,
// quietly when the stub runs quietly. The values and the language are setup's own business, never
// msiexec's: its "-l" would be the logging switch and write a file "de-DE" into its working
// folder, the system folder.
TEST_F(InstallRunOnce, PackageGoesToMsiexec)
{
    if (!fs::exists("/usr/bin/wixl"))
        GTEST_SKIP() << "no wixl (Debian package wixl)";
    const fs::path payload = m_dir / "payload";
    // The scratch folder's name makes the marker's content particular to this run, so a file
    // installed earlier cannot pass the content check.
    const std::string token = "installed by run " + m_dir.filename().string();
    WritePayload(m_dir / "package", {{"marker.txt", token}});
    WritePayload(m_dir / "package", {{"package.wxs",
                                      R"(<?xml version="1.0" encoding="utf-8"?>
<Wix>
  <Product Id="*" Name="Setup E2E Package" Language="1033" Version="1.0.0" Manufacturer="Tests"
           UpgradeCode="6F1D3C52-8E1B-4C1A-9B57-3E0C2A7D9A11">
    <Package InstallerVersion="200" Compressed="yes"/>
    <Media Id="1" Cabinet="data.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="SetupE2ePackage">
          <Component Id="Marker" Guid="0B6F7A0E-2D54-4C3B-8F0A-5E1D9C3B7A22">
            <File Id="Marker" Source="marker.txt" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="Marker"/></Feature>
  </Product>
</Wix>
)"}});
    fs::create_directories(payload);
    // wixl writes the package straight into the payload under the capitalised packed name, so the
    // stub has to recognise it by that name.
    ASSERT_EQ(RunTool({"/usr/bin/wixl", "-o", (payload / "Package.MS_").string(),
                       (m_dir / "package" / "package.wxs").string()},
                      m_dir / "wixl.log"),
              0);
    // The language section holds only an unrelated key: the language still resolves to en-us, but
    // it adds no parameters for msiexec.
    WritePayload(payload, {{"SetupInfo.ini",
                            IniText({"[main]", "ForwardResourceDataFromSFX=1",
                                     "SetupFileName=Package.MS_", "[lang_en-us]", "x=1"})}});
    const fs::path setup = PackSetupFile(payload, m_dir / "setup.exe", {"--value", "PLNID=ABC"});
    const fs::path installed =
        plt::WinePrefix() / "drive_c/Program Files/SetupE2ePackage/marker.txt";
    // Removed first, so only this run's install can make the marker appear.
    fs::remove(installed);
    const std::set<std::string> before = RunLeftovers();

    const fs::path system32 = plt::WinePrefix() / "drive_c/windows/system32";
    // Every folder that could be msiexec's working folder is cleared of a "de-DE" file first, so a
    // log written by this run shows up below.
    const std::vector<fs::path> logPlaces = {system32, WineTempFolder(), m_dir, payload,
                                             plt::WinePrefix() / "drive_c"};
    for (const fs::path& place : logPlaces)
        fs::remove(place / "de-DE");

    // "-l de-DE" and a value are both given, and neither may reach msiexec's command line.
    EXPECT_EQ(
        plt::RunWindowsProgram(setup, {"-l", "de-DE", "/q"}, SetupRunOptions(m_dir / "report.txt")),
        0u);

    std::ifstream in(installed, std::ios::binary);
    // Reading the whole file: the content has to be exactly this run's token.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), token) << installed;
    EXPECT_TRUE(Added(before, RunLeftovers()).empty()) << "left in " << WineTempFolder();
    for (const fs::path& place : logPlaces)
        EXPECT_FALSE(fs::exists(place / "de-DE")) << "msiexec wrote a log into " << place;

    // Leave the prefix as it was.
    const fs::path msiexec = plt::WinePrefix() / "drive_c/windows/system32/msiexec.exe";
    // Uninstalls the package through its path, so later runs find the marker missing again.
    EXPECT_EQ(
        plt::RunWindowsProgram(msiexec, {"/x", plt::ToWindowsPath(payload / "Package.MS_"), "/q"}),
        0u);
    EXPECT_FALSE(fs::exists(installed));
}
