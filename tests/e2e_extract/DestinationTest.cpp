// Where the files go when the asked-for place does not work: a folder that cannot be created ends
// the run with SFX_ERROR_CREATE_FOLDER; a drive without room for the payload makes a quiet run end
// with 112 and a shown run ask for another folder (opened on the fixed drive with the most room);
// a drive that fills up during the extraction ends the run with SFX_ERROR_PAYLOAD.
//
// The small drives are real: tmpfs mounts linked into the Wine prefix as drive letters (root
// only; the tests skip themselves otherwise).
#include "ExtractKit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace
{

using namespace ekit;

// "File already exists. (183)": a system text and its code in brackets.
bool IsSystemErrorText(const std::string& text)
{
    const size_t open = text.rfind(" (");
    if (open == std::string::npos || open == 0 || !text.ends_with(")"))
        return false;
    const std::string code = text.substr(open + 2, text.size() - open - 3);
    return !code.empty() && code != "0" &&
           std::all_of(code.begin(), code.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

struct UnmakeableFolder
{
    const char* name;
    const char* folder; // below the test's folder; "Q:" stands for a drive that does not exist
};

const UnmakeableFolder kUnmakeable[] = {
    {"FileInItsPlace", "taken"},
    {"FileInPlaceOfParent", "taken/sub"},
    {"MissingDrive", "Q:"},
};

class FolderThatCannotBeMade : public testing::TestWithParam<std::tuple<UnmakeableFolder, bool>>
{
};

TEST_P(FolderThatCannotBeMade, EndsTheRunWithItsError)
{
    const auto& [c, quiet] = GetParam();
    if (!quiet && !HaveDisplay())
        GTEST_SKIP() << "no display";
    ASSERT_FALSE(fs::exists(plt::WinePrefix() / "dosdevices/q:")) << "drive Q: exists";
    const fs::path dir = plt::MakeScratchDir(std::string("unmakeable-") + c.name);
    WritePayload(dir / "payload", WithSetupInfo({{"readme.txt", "text"}}));
    const fs::path setup = PackSetupFile(dir / "payload", dir / "setup.exe");
    WritePayload(dir, {{"taken", "a file, not a folder"}});
    const std::string folder =
        std::string(c.folder) == "Q:" ? std::string("Q:\\out") : plt::ToWindowsPath(dir / c.folder);
    const Tree before = ReadTree(dir);

    if (quiet)
    {
        EXPECT_EQ(QuietRun(setup, {"/q", "/x", folder}), kErrorCreateFolder);
    }
    else
    {
        const plt::DriverReport report =
            GuiRun(setup, {"/x", folder},
                   {"--dialog-with", "65535", "--shot",
                    Shot(std::string("folder-") + c.name).string(), "--press", "1"});
        ASSERT_TRUE(report.errors.empty()) << report.errors.front();
        ASSERT_EQ(report.dialogs.size(), 1u);
        EXPECT_EQ(Title(report.dialogs[0]), Text(163));
        // "<system text> (<code>)", a blank line, the folder.
        const std::string text = ControlText(report.dialogs[0]);
        const std::string end = "\n\n" + folder;
        ASSERT_TRUE(text.ends_with(end)) << text;
        EXPECT_TRUE(IsSystemErrorText(text.substr(0, text.size() - end.size()))) << text;
        EXPECT_EQ(report.exitCode, kErrorCreateFolder);
    }
    EXPECT_EQ(ReadTree(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderThatCannotBeMade,
                         testing::Combine(testing::ValuesIn(kUnmakeable), testing::Bool()),
                         [](const testing::TestParamInfo<FolderThatCannotBeMade::ParamType>& info)
                         {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Quiet" : "_Shown");
                         });

// --- Real drives ----------------------------------------------------------------------------

// A tmpfs of `size` mounted below the test's folder and linked into the Wine prefix as `letter`;
// unlinked and unmounted when it goes, also when the test failed.
class CDrive
{
public:
    CDrive(char letter, const std::string& size, const fs::path& mountPoint)
        : m_link(plt::WinePrefix() / "dosdevices" / (std::string(1, letter) + ":")),
          m_mountPoint(mountPoint)
    {
        if (geteuid() != 0)
        {
            m_problem = "mounting a drive needs root";
            return;
        }
        if (fs::exists(fs::symlink_status(m_link)))
        {
            m_problem = "the Wine prefix has a drive " + m_link.filename().string() + " already";
            return;
        }
        fs::create_directories(m_mountPoint);
        if (Shell("mount -t tmpfs -o size=" + size + " tmpfs '" + m_mountPoint.string() +
                  "' 2>/dev/null") != 0)
        {
            m_problem = "mount -t tmpfs failed";
            return;
        }
        m_mounted = true;
        fs::create_directory_symlink(m_mountPoint, m_link);
        m_linked = true;
    }
    ~CDrive()
    {
        if (m_linked)
            fs::remove(m_link);
        // A program that still has a file open there must not keep the mount alive.
        if (m_mounted && Shell("umount '" + m_mountPoint.string() + "'") != 0)
            Shell("umount -l '" + m_mountPoint.string() + "'");
    }
    CDrive(const CDrive&) = delete;
    CDrive& operator=(const CDrive&) = delete;

    bool Ready() const { return m_problem.empty(); }
    const std::string& Problem() const { return m_problem; }
    const fs::path& Root() const { return m_mountPoint; }

private:
    fs::path m_link;
    fs::path m_mountPoint;
    std::string m_problem;
    bool m_mounted = false;
    bool m_linked = false;
};

// Wine reads its drive list and the drive types when its server starts.
void RestartWineServer()
{
    const std::string env = "WINEPREFIX='" + plt::WinePrefix().string() + "' ";
    Shell(env + "wineserver -k >/dev/null 2>&1");
    Shell(env + "wineserver -w >/dev/null 2>&1");
}

int WineCommand(const std::string& args)
{
    return Shell("'" + (plt::SourceDir() / "tests/support/wine-run").string() + "' " + args +
                 " >/dev/null 2>&1");
}

// 6,000,032 bytes with the setup-information file: more than the 5 MiB drive holds.
Tree SixMegabytes()
{
    return WithSetupInfo({{"zeros.bin", std::string(6000000, '\0')}});
}
constexpr const char* kSixMegabytesShown = "5.7 MB";

std::string NeedsSpaceText(const std::string& size)
{
    std::string text = Text(134);
    text.replace(text.find("%s"), 2, size);
    return text;
}

std::string SuccessText(const std::string& folder)
{
    return "Installation files successfully extracted into folder:\n" + folder;
}

class SmallDrive : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        m_dir = plt::MakeScratchDir("small-drive-" + name);
        m_drive = std::make_unique<CDrive>('r', "5m", m_dir / "r");
        if (!m_drive->Ready())
            GTEST_SKIP() << m_drive->Problem();
    }
    void TearDown() override
    {
        m_drive.reset();
        // Payloads of several megabytes: kept only for a test that failed.
        if (!HasFailure())
            fs::remove_all(m_dir);
    }

    fs::path PackPayload(const Tree& payload)
    {
        WritePayload(m_dir / "payload", payload);
        return PackSetupFile(m_dir / "payload", m_dir / "setup.exe");
    }

    fs::path m_dir;
    std::unique_ptr<CDrive> m_drive;
};

TEST_F(SmallDrive, QuietRunWithoutRoomEndsWith112)
{
    const fs::path setup = PackPayload(SixMegabytes());
    EXPECT_EQ(QuietRun(setup, {"/q", "/x", "R:\\out"}), kExitDiskFull);
    EXPECT_EQ(FileCount(ReadTree(m_drive->Root())), 0u);
    EXPECT_FALSE(fs::exists(m_drive->Root() / "out")) << "the folder made for the run stays empty";
}

// The user is told how much room is needed and asked for another folder, again and again while
// the folder picked has no room either; Cancel in the folder dialog ends the run.
TEST_F(SmallDrive, ShownRunAsksForAnotherFolderUntilCancelled)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "no display";
    const fs::path setup = PackPayload(SixMegabytes());
    const plt::DriverReport report = GuiRun(setup, {"/x", "R:\\out"},
                                            {"--dialog-with",
                                             "65535",
                                             "--shot",
                                             Shot("space-needed").string(),
                                             "--press",
                                             "1",
                                             "--dialog-with",
                                             "1152",
                                             "--shot",
                                             Shot("space-choose-folder").string(),
                                             "--set-text",
                                             "1152",
                                             "R:\\",
                                             "--press",
                                             "1",
                                             "--dialog-with",
                                             "65535",
                                             "--press",
                                             "1",
                                             "--dialog-with",
                                             "1152",
                                             "--press",
                                             "2"});
    ASSERT_TRUE(report.errors.empty()) << report.errors.front();
    ASSERT_EQ(report.dialogs.size(), 4u);
    for (size_t i : {0u, 2u})
    {
        EXPECT_EQ(Title(report.dialogs[i]), Text(163));
        EXPECT_EQ(ControlText(report.dialogs[i]), NeedsSpaceText(kSixMegabytesShown));
        EXPECT_EQ(report.dialogs[i].Find(kIdCancel), nullptr) << "OK is the only button";
    }
    for (size_t i : {1u, 3u})
        EXPECT_EQ(Title(report.dialogs[i]), Text(132));
    EXPECT_EQ(report.exitCode, kExitCancelled);
    EXPECT_EQ(FileCount(ReadTree(m_drive->Root())), 0u);
    EXPECT_FALSE(fs::exists(m_drive->Root() / "out")) << "the folder made for the run stays empty";
}

// A folder with room gets a folder of the run's own inside it, and the empty folder made on the
// small drive is given back.
TEST_F(SmallDrive, FolderPickedWithRoomGetsTheFiles)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "no display";
    const fs::path setup = PackPayload(SixMegabytes());
    fs::create_directories(m_dir / "picked");
    const plt::DriverReport report =
        GuiRun(setup, {"/x", "R:\\out"},
               {"--dialog-with", "65535", "--press", "1", "--dialog-with", "1152", "--set-text",
                "1152", plt::ToWindowsPath(m_dir / "picked"), "--press", "1", "--dialog-with",
                "65535", "--press", "1"});
    ASSERT_TRUE(report.errors.empty()) << report.errors.front();
    ASSERT_EQ(report.dialogs.size(), 3u);
    std::vector<fs::path> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir / "picked"))
        made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u);
    const std::string name = made[0].filename().string();
    EXPECT_TRUE(name.size() == 13 && name.starts_with("pln")) << name;
    EXPECT_EQ(ControlText(report.dialogs[2]), SuccessText(plt::ToWindowsPath(made[0])));
    EXPECT_EQ(report.exitCode, 0u);
    EXPECT_EQ(ReadTree(made[0]), SixMegabytes());
    EXPECT_TRUE(ReadTree(m_drive->Root()).empty());
}

// 1000 files of 4097 bytes: 4.1 MB in all, less than the drive's 5 MiB, but each takes two
// 4 KiB pages, so the drive is full after about 640 of them.
class SmallDriveFillsUp : public SmallDrive, public testing::WithParamInterface<bool>
{
};

TEST_P(SmallDriveFillsUp, EndsTheRunWithThePayloadError)
{
    const bool quiet = GetParam();
    if (!quiet && !HaveDisplay())
        GTEST_SKIP() << "no display";
    Tree files;
    for (int i = 0; i < 1000; ++i)
        files["files/f" + std::to_string(1000 + i) + ".bin"] = std::string(4097, 'a' + i % 26);
    const Tree payload = WithSetupInfo(files);
    const fs::path setup = PackPayload(payload);
    if (quiet)
    {
        EXPECT_EQ(QuietRun(setup, {"/q", "/x", "R:\\out"}), kErrorPayload);
    }
    else
    {
        const plt::DriverReport report = GuiRun(
            setup, {"/x", "R:\\out"},
            {"--dialog-with", "65535", "--shot", Shot("disk-full").string(), "--press", "1"});
        ASSERT_TRUE(report.errors.empty()) << report.errors.front();
        ASSERT_EQ(report.dialogs.size(), 1u);
        // "The installation files could not be extracted.", the system's reason, the file.
        const std::string text = ControlText(report.dialogs[0]);
        EXPECT_TRUE(text.starts_with(Text(137) + "\n\n")) << text;
        EXPECT_TRUE(text.find("\n\nR:\\out\\files\\f1") != std::string::npos) << text;
        EXPECT_TRUE(text.find(" (112)\n\n") != std::string::npos) << "a full disk: " << text;
        EXPECT_EQ(report.exitCode, kErrorPayload);
    }
    // An extract-only run keeps what it wrote.
    const size_t written = FileCount(ReadTree(m_drive->Root() / "out"));
    EXPECT_GT(written, 1u);
    EXPECT_LT(written, FileCount(payload));
}

INSTANTIATE_TEST_SUITE_P(Runs, SmallDriveFillsUp, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "Quiet" : "Shown"); });

// The folder dialog opens on the fixed drive with the most room. D: (8 TiB) has more than E:
// (4 TiB), and both more than C: and Z:; marked as a CD-ROM, D: is passed over. Which drive the
// dialog opened on shows in what a folder name typed into it means: "marker" picks the marker
// folder of that drive's root, and the run extracts into it.
struct DriveSearchCase
{
    const char* name;
    const char* typeOfD; // nullptr: as Wine decides (fixed)
    const char* expectedDrive;
};

void PrintTo(const DriveSearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class DriveSearch : public SmallDrive, public testing::WithParamInterface<DriveSearchCase>
{
protected:
    void TearDown() override
    {
        if (m_typeAdded)
        {
            WineCommand(m_keyExisted ? "reg delete 'HKLM\\Software\\Wine\\Drives' /v d: /f"
                                     : "reg delete 'HKLM\\Software\\Wine\\Drives' /f");
        }
        const bool restart = m_d != nullptr || m_typeAdded;
        m_d.reset();
        m_e.reset();
        SmallDrive::TearDown();
        if (restart)
            RestartWineServer();
    }

    std::unique_ptr<CDrive> m_d, m_e;
    bool m_typeAdded = false;
    bool m_keyExisted = false;
};

TEST_P(DriveSearch, FolderDialogOpensOnTheFixedDriveWithTheMostRoom)
{
    const DriveSearchCase& c = GetParam();
    if (!HaveDisplay())
        GTEST_SKIP() << "no display";
    m_d = std::make_unique<CDrive>('d', "8t", m_dir / "d");
    m_e = std::make_unique<CDrive>('e', "4t", m_dir / "e");
    if (!m_d->Ready() || !m_e->Ready())
        GTEST_SKIP() << m_d->Problem() << m_e->Problem();
    fs::create_directory(m_d->Root() / "marker");
    fs::create_directory(m_e->Root() / "marker");
    if (c.typeOfD != nullptr)
    {
        m_keyExisted = WineCommand("reg query 'HKLM\\Software\\Wine\\Drives'") == 0;
        ASSERT_EQ(WineCommand(std::string("reg add 'HKLM\\Software\\Wine\\Drives' /v d: /t REG_SZ "
                                          "/d ") +
                              c.typeOfD + " /f"),
                  0);
        m_typeAdded = true;
    }
    RestartWineServer();

    const fs::path setup = PackPayload(SixMegabytes());
    const plt::DriverReport report =
        GuiRun(setup, {"/x", "R:\\out"},
               {"--dialog-with", "65535", "--press", "1", "--dialog-with", "1152", "--shot",
                Shot(std::string("drive-search-") + c.name).string(), "--set-text", "1152",
                "marker", "--press", "1", "--dialog-with", "65535", "--press", "1"});
    ASSERT_TRUE(report.errors.empty()) << report.errors.front();
    ASSERT_EQ(report.dialogs.size(), 3u);
    const std::string text = ControlText(report.dialogs[2]);
    EXPECT_TRUE(text.starts_with(SuccessText(std::string(c.expectedDrive) + "\\marker\\pln")))
        << text;
    EXPECT_EQ(report.exitCode, 0u);
}

INSTANTIATE_TEST_SUITE_P(Drives, DriveSearch,
                         testing::Values(DriveSearchCase{"FixedDriveWithMostRoom", nullptr, "D:"},
                                         DriveSearchCase{"CdRomPassedOver", "cdrom", "E:"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
