// The Cancel button of the progress dialog: a confirmed cancel stops the extraction (exit 1602,
// the folder removed unless the run is extract-only, setup not started), a declined one lets it
// go on, and one confirmed only after the extraction has finished changes nothing.
//
// The payload is 12000 small files in 120 folders: under Wine each file costs half a millisecond
// or more, so an extraction lasts six seconds or more however fast the disk is, and a cancel
// confirmed a second or two into it reliably finds the worker still running (a few large files
// would depend on how the host's page cache happens to write back).
#include "ExtractKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace
{

using namespace ekit;

// "37 % Extracting...": the title of a dialog whose extraction is under way.
bool IsRunningTitle(const std::string& title)
{
    const std::string rest = " % Extracting...";
    const size_t digits = title.size() - std::min(title.size(), rest.size());
    if (!title.ends_with(rest) || digits < 1 || digits > 2)
        return false;
    return std::all_of(title.begin(), title.begin() + static_cast<ptrdiff_t>(digits),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

constexpr int kFolders = 120;
constexpr int kFilesPerFolder = 100;

struct CancelCase
{
    const char* name;
    bool extractOnly;
    std::vector<std::string> answer; // driver steps once the confirmation is up
    uint32_t exitCode;
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

class CancelExtraction : public testing::TestWithParam<CancelCase>
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = plt::MakeScratchDir("cancel");
        Tree files;
        for (int folder = 0; folder < kFolders; ++folder)
        {
            for (int file = 0; file < kFilesPerFolder; ++file)
            {
                const std::string name =
                    "part" + std::to_string(folder) + "/file" + std::to_string(file) + ".txt";
                files[name] = "contents of " + name + "\r\n";
            }
        }
        s_payload = WithSetupProgram(WithSetupInfo(files));
        WritePayload(s_dir / "payload", s_payload);
        s_setup = PackSetupFile(s_dir / "payload", s_dir / "setup.exe");
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static fs::path s_dir;
    static fs::path s_setup;
    static Tree s_payload;
};

fs::path CancelExtraction::s_dir;
fs::path CancelExtraction::s_setup;
Tree CancelExtraction::s_payload;

TEST_P(CancelExtraction, EndsTheRunOnlyWhenConfirmedInTime)
{
    const CancelCase& c = GetParam();
    if (!HaveDisplay())
        GTEST_SKIP() << "no display";
    const fs::path target = s_dir / c.name;
    std::vector<std::string> args;
    if (c.extractOnly)
        args = {"/x", plt::ToWindowsPath(target)};
    const std::set<std::string> before = RunFolders();
    const fs::path report = s_dir / (std::string(c.name) + "-setup.txt");

    std::vector<std::string> steps = {
        "--dialog-with", "1000",
        "--shot",        Shot(std::string("progress-") + c.name).string(),
        "--press",       "2",
        "--dialog-with", "65535",
        "--shot",        Shot(std::string("cancel-") + c.name).string()};
    steps.insert(steps.end(), c.answer.begin(), c.answer.end());
    const plt::DriverReport run = GuiRun(s_setup, args, steps, {{}, SetupReportTo(report), 300});

    ASSERT_TRUE(run.errors.empty()) << run.errors.front();
    ASSERT_GE(run.dialogs.size(), 2u);
    const plt::Dialog& progress = run.dialogs[0];
    EXPECT_TRUE(IsRunningTitle(Title(progress))) << Title(progress);
    EXPECT_EQ(ControlText(progress, kIdStatus), Text(130));
    EXPECT_EQ(ControlText(progress, kIdCancel), Text(129));
    const plt::Dialog& confirmation = run.dialogs[1];
    EXPECT_EQ(Title(confirmation), Text(163));
    EXPECT_EQ(ControlText(confirmation), Text(157));
    EXPECT_NE(confirmation.Find(kIdYes), nullptr);
    EXPECT_NE(confirmation.Find(kIdNo), nullptr);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Setup starts when a normal run has extracted everything, and only then.
    EXPECT_EQ(SetupProgramRan(report).has_value(), !c.extractOnly && c.exitCode == 0);

    // A normal run never leaves its folder behind; an extract-only run keeps what it wrote.
    EXPECT_EQ(RunFolders(), before);
    const Tree written = ReadTree(target);
    if (!c.extractOnly)
        EXPECT_TRUE(written.empty());
    else if (c.exitCode == 0)
        EXPECT_EQ(written, s_payload);
    else
    {
        EXPECT_GT(FileCount(written), 0u);
        EXPECT_LT(FileCount(written), FileCount(s_payload));
    }
    fs::remove_all(target);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CancelExtraction,
    testing::Values(CancelCase{"YesInNormalRun", false, {"--press", "6"}, kExitCancelled},
                    CancelCase{"YesInExtractOnlyRun", true, {"--press", "6"}, kExitCancelled},
                    CancelCase{"NoInNormalRun", false, {"--press", "7"}, 0},
                    CancelCase{"NoInExtractOnlyRun",
                               true,
                               {"--press", "7", "--dialog-with", "65535", "--press", "1"},
                               0},
                    // The worker ends while the question is open: "Starting installation..."
                    // shows once every file is out. Yes then has nothing left to stop.
                    CancelCase{"YesAfterTheExtractionFinished",
                               false,
                               {"--wait-text", "1001", Text(159), "--press", "6"},
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
