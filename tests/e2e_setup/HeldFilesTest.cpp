// While setup runs, the extracted files are its own: another program of the same user (here the
// setup program itself, trying on its sibling files) can read and run them but not write, rename
// or delete them. The run lets go before it removes the folder, also with tens of thousands of
// files, more than Wine's server can keep open at once on a machine with a tight file limit.
#include "SetupKit.h"

#include <gtest/gtest.h>

namespace
{

using namespace skit;

const std::string kNoLanguageDialog = IniText({"[main]", "ShowUnzipLanguageDlg=0"});

class HeldFiles : public NeedsDisplay<testing::Test>
{
protected:
    void SetUp() override
    {
        NeedsDisplay::SetUp();
        m_dir = plt::MakeScratchDir("held-files");
    }

    fs::path m_dir;
};

// SetupValues.dat too, written by the stub over the one the payload brought.
TEST_F(HeldFiles, SetupCanReadButNotChangeTheExtractedFiles)
{
    WritePayload(m_dir / "payload", {{"SetupInfo.ini", IniText({"[main]", "ShowUnzipLanguageDlg=0",
                                                                "ForwardResourceDataFromSFX=1"})},
                                     {"SetupValues.dat", "STALE=1\r\n"},
                                     {"setup.exe", kRecordingSetup},
                                     {"product/data.bin", "data setup is about to use"},
                                     {"readme.txt", "read me"}});
    const fs::path setup = PackSetupFile(m_dir / "payload", m_dir / "setup.exe");
    plt::RunOptions options = SetupRunOptions(m_dir / "report.txt");
    options.environment.push_back({"PL_SETUP_TAMPER", "1"});
    const std::set<std::string> before = RunLeftovers();

    EXPECT_EQ(plt::RunWindowsProgram(setup, {"/q"}, options), 0u);

    const SetupReport report = ReadSetupReport(m_dir / "report.txt");
    ASSERT_TRUE(report.ran);
    // 32: ERROR_SHARING_VIOLATION.
    const std::string refused = " write=32 rename=32 delete=32 read=0";
    EXPECT_EQ(report.values, "PLN_UPGRADEDELAY=0\r\n");
    EXPECT_EQ(std::set<std::string>(report.tampering.begin(), report.tampering.end()),
              (std::set<std::string>{"readme.txt" + refused, "setup.exe" + refused,
                                     "SetupInfo.ini" + refused, "SetupValues.dat" + refused,
                                     "product\\data.bin" + refused}));
    // Let go before the folder is removed: nothing of the run is left.
    EXPECT_TRUE(Added(before, RunLeftovers()).empty()) << "left in " << WineTempFolder();
}

TEST_F(HeldFiles, TensOfThousandsOfFilesAreExtractedAndSetupRuns)
{
    // Wine looks through a whole folder for each new name: a few hundred files per folder.
    constexpr int kFiles = 24000;
    constexpr int kPerFolder = 400;
    Files payload = {{"SetupInfo.ini", kNoLanguageDialog}, {"setup.exe", kRecordingSetup}};
    for (int i = 0; i < kFiles; ++i)
        payload["data/" + std::to_string(i / kPerFolder) + "/f" + std::to_string(i) + ".txt"] =
            std::to_string(i);
    WritePayload(m_dir / "payload", payload);
    const fs::path setup = PackSetupFile(m_dir / "payload", m_dir / "setup.exe");
    fs::remove_all(m_dir / "payload");
    const std::set<std::string> before = RunLeftovers();
    plt::RunOptions options = SetupRunOptions(m_dir / "report.txt", 7);
    options.timeoutSeconds = 900;

    EXPECT_EQ(plt::RunWindowsProgram(setup, {"/q"}, options), 7u);

    EXPECT_TRUE(ReadSetupReport(m_dir / "report.txt").ran);
    EXPECT_TRUE(Added(before, RunLeftovers()).empty()) << "left in " << WineTempFolder();

    // Every file whole, as an extract-only run keeps them.
    const fs::path target = m_dir / "extracted";
    EXPECT_EQ(plt::RunWindowsProgram(setup, {"/q", "/x", plt::ToWindowsPath(target)}, options), 0u);
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(target))
        count += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(count, kFiles + 2u);
}

} // namespace
