// Ten runs of one setup file started at the same moment: each normal run makes a folder of its
// own in the temporary folder, starts setup from it and removes only that one; extract-only runs
// into ten folders each get every file whole.
#include "ExtractKit.h"

#include <gtest/gtest.h>

#include <latch>
#include <random>
#include <thread>

namespace
{

using namespace ekit;

constexpr int kRuns = 10;

class ConcurrentRuns : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = plt::MakeScratchDir("concurrent");
        // A few hundred files, so that the runs overlap for a while.
        Tree files;
        std::mt19937 random(5);
        std::string noise(1 << 20, '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        files["data/noise.bin"] = noise;
        for (int i = 0; i < 400; ++i)
            files["part" + std::to_string(i % 4) + "/file" + std::to_string(i) + ".txt"] =
                "file " + std::to_string(i) + "\r\n";
        s_payload = WithSetupProgram(WithSetupInfo(files));
        WritePayload(s_dir / "payload", s_payload);
        s_setup = PackSetupFile(s_dir / "payload", s_dir / "setup.exe");
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // Starts `kRuns` runs whose arguments `argsOf(i)` gives, all released at once; answers the
    // exit codes. Run i's setup program reports to SetupReport(i).
    template <class ArgsOf> static std::vector<std::optional<uint32_t>> RunTogether(ArgsOf argsOf)
    {
        std::vector<std::optional<uint32_t>> codes(kRuns);
        std::latch start(kRuns);
        std::vector<std::thread> threads;
        for (int i = 0; i < kRuns; ++i)
        {
            threads.emplace_back(
                [&, i]
                {
                    const std::vector<std::string> args = argsOf(i);
                    const auto environment = SetupReportTo(SetupReport(i));
                    start.arrive_and_wait();
                    codes[static_cast<size_t>(i)] =
                        plt::RunWindowsProgram(s_setup, args, {{}, environment, 300});
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        return codes;
    }

    static fs::path SetupReport(int i) { return s_dir / ("setup-" + std::to_string(i) + ".txt"); }

    static fs::path s_dir;
    static fs::path s_setup;
    static Tree s_payload;
};

fs::path ConcurrentRuns::s_dir;
fs::path ConcurrentRuns::s_setup;
Tree ConcurrentRuns::s_payload;

TEST_F(ConcurrentRuns, NormalRunsEachCleanUpTheirOwnFolder)
{
    const std::set<std::string> before = RunFolders();
    const auto codes = RunTogether([](int) { return std::vector<std::string>{"/q"}; });
    std::set<std::string> folders;
    for (int i = 0; i < kRuns; ++i)
    {
        EXPECT_EQ(codes[static_cast<size_t>(i)], 0u) << "run " << i;
        const std::optional<std::string> program = SetupProgramRan(SetupReport(i));
        ASSERT_TRUE(program.has_value()) << "run " << i << " started no setup";
        folders.insert(RunFolderOf(*program, "setup.exe"));
    }
    // Ten folders, none of them one that was there before, and none left.
    EXPECT_EQ(folders.size(), static_cast<size_t>(kRuns));
    EXPECT_EQ(folders.count(""), 0u);
    for (const std::string& folder : before)
        EXPECT_EQ(folders.count(folder), 0u) << folder;
    EXPECT_EQ(RunFolders(), before);
}

TEST_F(ConcurrentRuns, ExtractOnlyRunsEachGetEveryFile)
{
    const auto target = [](int i) { return s_dir / ("target" + std::to_string(i)); };
    const auto codes = RunTogether(
        [&](int i) {
            return std::vector<std::string>{"/q", "/x", plt::ToWindowsPath(target(i))};
        });
    for (int i = 0; i < kRuns; ++i)
    {
        EXPECT_EQ(codes[static_cast<size_t>(i)], 0u) << "run " << i;
        EXPECT_TRUE(ReadTree(target(i)) == s_payload) << "run " << i;
        EXPECT_FALSE(SetupProgramRan(SetupReport(i)).has_value()) << "run " << i;
    }
}

} // namespace
