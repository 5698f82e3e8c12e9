// Ten installing runs of one setup file started at the same moment: each extracts into a folder of
// its own, starts setup from there with its own values file, ends with its own setup's exit code
// and removes its own folder, so that none is left behind.
#include "SetupKit.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

using namespace skit;

constexpr int kRuns = 10;

class ConcurrentInstall : public NeedsDisplay<testing::Test>
{
};

TEST_F(ConcurrentInstall, EachRunSetsUpFromItsOwnFolder)
{
    const fs::path dir = plt::MakeScratchDir("concurrent-install");
    // Some megabytes in a few hundred files, so that the runs overlap for a while.
    Files payload = {{"SetupInfo.ini", IniText({"[main]", "ForwardResourceDataFromSFX=1"})},
                     {"product/setup.exe", kRecordingSetup}};
    std::mt19937 random(11);
    std::string noise(1 << 21, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    payload["product/data/noise.bin"] = noise;
    for (int i = 0; i < 300; ++i)
        payload["product/data/file" + std::to_string(i) + ".txt"] = std::to_string(i) + "\r\n";
    WritePayload(dir / "payload", payload);
    const fs::path setup =
        PackSetupFile(dir / "payload", dir / "setup.exe", {"--value", "PLNID=ABC"});
    const std::set<std::string> before = RunLeftovers();

    // Each run's setup ends with a code of its own: 100 + the run's number.
    std::vector<std::vector<std::string>> args(kRuns, std::vector<std::string>{"/q"});
    std::vector<plt::RunOptions> options;
    for (int i = 0; i < kRuns; ++i)
    {
        options.push_back(SetupRunOptions(dir / ("report" + std::to_string(i) + ".txt"),
                                          static_cast<uint32_t>(100 + i)));
        options.back().timeoutSeconds = 300;
    }
    const std::vector<std::optional<uint32_t>> codes = RunTogether(setup, args, options);

    std::set<std::string> folders;
    for (int i = 0; i < kRuns; ++i)
    {
        EXPECT_EQ(codes[static_cast<size_t>(i)], static_cast<uint32_t>(100 + i)) << "run " << i;
        const SetupReport report = ReadSetupReport(dir / ("report" + std::to_string(i) + ".txt"));
        ASSERT_TRUE(report.ran) << "run " << i;
        const std::string runFolder = RunFolderOf(report.exe);
        EXPECT_EQ(report.cwd, runFolder + "\\product") << "run " << i;
        EXPECT_EQ(report.args,
                  (std::vector<std::string>{"-m", runFolder + "\\SetupValues.dat", "/q"}));
        EXPECT_EQ(report.values, "PLNID=ABC\r\nPLN_UPGRADEDELAY=0\r\n") << "run " << i;
        folders.insert(runFolder);
    }
    EXPECT_EQ(folders.size(), static_cast<size_t>(kRuns));
    EXPECT_TRUE(Added(before, RunLeftovers()).empty()) << "left in " << WineTempFolder();
}

} // namespace
