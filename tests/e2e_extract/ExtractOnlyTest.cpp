// Extract-only runs (/x) and normal runs that go well: the payload lands byte for byte where it
// was asked to, a normal run leaves nothing in the temporary folder, and files already in the
// destination are replaced only when the user says so (or the run is quiet).
#include "ExtractKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace
{

using namespace ekit;
using namespace std::string_literals;

// Nested folders, an empty file, an empty folder, names beyond ASCII.
const Tree& Payload()
{
    static const Tree payload = WithSetupInfo({
        {"readme.txt", "Read me first.\r\n"},
        {"bin/tool.dll", "MZ\0\x01\x02\xff binary"s},
        {"docs/guide/manual.txt", std::string(70000, 'm') + "end"},
        {"empty.dat", ""},
        {"empty folder/", ""},
        {"Gr\u00fc\u00dfe/na\u00efve \u65e5\u672c.txt", "non-ASCII name"},
    });
    return payload;
}

std::string SuccessText(const std::string& folder)
{
    return "Installation files successfully extracted into folder:\n" + folder;
}

struct NewFolderCase
{
    const char* name;
    bool quiet;
    bool folderGiven; // /x FOLDER, else /x alone: a folder named after the setup file
};

void PrintTo(const NewFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExtractIntoNewFolder : public testing::TestWithParam<NewFolderCase>
{
};

TEST_P(ExtractIntoNewFolder, WritesEveryEntryByteForByte)
{
    const NewFolderCase& c = GetParam();
    if (!c.quiet && !HaveDisplay())
        GTEST_SKIP() << "no display";
    const fs::path dir = plt::MakeScratchDir(std::string("extract-") + c.name);
    WritePayload(dir / "payload", Payload());
    const fs::path setup = PackSetupFile(dir / "payload", dir / "Product Setup.exe");
    // A destination two levels below anything that exists; /x alone extracts beside the setup
    // file into a folder named after it.
    const fs::path target = c.folderGiven ? dir / "new" / "deeper" : dir / "Product Setup";
    std::vector<std::string> args = {"/x"};
    if (c.folderGiven)
        args.push_back(plt::ToWindowsPath(target));
    if (c.quiet)
        args.insert(args.begin(), "/q");
    const plt::RunOptions options{dir, {}, 120};

    if (c.quiet)
    {
        EXPECT_EQ(QuietRun(setup, args, options), 0u);
    }
    else
    {
        const plt::DriverReport report =
            GuiRun(setup, args,
                   {"--dialog-with", "1000", "--dialog-with", "65535", "--shot",
                    Shot(std::string("extracted-") + c.name).string(), "--press", "1"},
                   options);
        ASSERT_TRUE(report.errors.empty()) << report.errors.front();
        ASSERT_EQ(report.dialogs.size(), 2u);
        EXPECT_EQ(Title(report.dialogs[1]), Text(163));
        EXPECT_EQ(ControlText(report.dialogs[1]), SuccessText(plt::ToWindowsPath(target)));
        EXPECT_EQ(report.exitCode, 0u);
    }
    EXPECT_EQ(ReadTree(target), Payload());
}

INSTANTIATE_TEST_SUITE_P(Runs, ExtractIntoNewFolder,
                         testing::Values(NewFolderCase{"QuietIntoFolder", true, true},
                                         NewFolderCase{"GuiIntoFolder", false, true},
                                         NewFolderCase{"QuietBesideSetupFile", true, false},
                                         NewFolderCase{"GuiBesideSetupFile", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A normal run extracts into a folder of its own in the temporary folder, starts setup from
// there and, once setup has ended, removes the folder again.
TEST(NormalRun, QuietRunStartsSetupInAFolderOfItsOwnAndRemovesIt)
{
    const fs::path dir = plt::MakeScratchDir("normal-run");
    WritePayload(dir / "payload", WithSetupProgram(Payload()));
    const fs::path setup = PackSetupFile(dir / "payload", dir / "setup.exe");
    const std::set<std::string> before = RunFolders();
    EXPECT_EQ(QuietRun(setup, {"/q"}, {{}, SetupReportTo(dir / "report.txt"), 120}), 0u);
    const std::optional<std::string> program = SetupProgramRan(dir / "report.txt");
    ASSERT_TRUE(program.has_value()) << "setup was not started";
    const std::string folder = RunFolderOf(*program, "setup.exe");
    EXPECT_FALSE(folder.empty()) << *program;
    EXPECT_EQ(before.count(folder), 0u) << "a folder that existed before";
    EXPECT_EQ(RunFolders(), before);
}

// --- A destination that already holds some of the payload's files ---------------------------

// Archive order: SetupInfo.ini, a.txt, b.txt, c/c.txt, d.txt. b.txt and d.txt exist already.
const Tree& OverwritePayload()
{
    static const Tree payload = WithSetupInfo({
        {"a.txt", "new a"},
        {"b.txt", "new b"},
        {"c/c.txt", "new c"},
        {"d.txt", "new d"},
    });
    return payload;
}

const Tree& Existing()
{
    static const Tree existing = {
        {"b.txt", "old b, a little longer"},
        {"d.txt", "old d"},
        {"keep.txt", "not in the payload"},
    };
    return existing;
}

struct OverwriteCase
{
    const char* name;
    std::vector<std::string> answer; // driver steps taken on the question
    uint32_t exitCode;
    bool replaced; // every entry written, else the run stopped at b.txt
};

void PrintTo(const OverwriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExistingFiles : public testing::TestWithParam<OverwriteCase>
{
};

Tree Merged(Tree base, const Tree& over)
{
    for (const auto& [name, content] : over)
        base[name] = content;
    return base;
}

TEST_P(ExistingFiles, AreReplacedOnlyWhenTheUserSaysSo)
{
    const OverwriteCase& c = GetParam();
    if (!HaveDisplay())
        GTEST_SKIP() << "no display";
    const fs::path dir = plt::MakeScratchDir(std::string("overwrite-") + c.name);
    WritePayload(dir / "payload", OverwritePayload());
    WritePayload(dir / "target", Existing());
    const fs::path setup = PackSetupFile(dir / "payload", dir / "setup.exe");

    std::vector<std::string> steps = {"--dialog-with", "1005", "--shot",
                                      Shot(std::string("overwrite-") + c.name).string()};
    steps.insert(steps.end(), c.answer.begin(), c.answer.end());
    if (c.exitCode == 0)
        steps.insert(steps.end(), {"--dialog-with", "65535", "--press", "1"});
    const plt::DriverReport report =
        GuiRun(setup, {"/x", plt::ToWindowsPath(dir / "target")}, steps);

    ASSERT_TRUE(report.errors.empty()) << report.errors.front();
    ASSERT_GE(report.dialogs.size(), 1u);
    const plt::Dialog& question = report.dialogs[0];
    EXPECT_EQ(Title(question), Text(163));
    // The system's "file exists" text, then the file and the question.
    const std::string text = ControlText(question, kIdOverwriteText);
    const std::string rest = "\n\n\"b.txt\"\n\n" + Text(161);
    EXPECT_GT(text.size(), rest.size()) << text;
    EXPECT_TRUE(text.ends_with(rest)) << text;
    EXPECT_EQ(ControlText(question, kIdOk), Text(160));
    EXPECT_EQ(ControlText(question, kIdCancel), Text(129));
    // One question for the whole run: after "Overwrite all" the next dialog is the last one.
    EXPECT_EQ(report.dialogs.size(), c.exitCode == 0 ? 2u : 1u);
    EXPECT_EQ(report.exitCode, c.exitCode);

    Tree expected = Existing();
    if (c.replaced)
        expected = Merged(expected, OverwritePayload());
    else
        expected = Merged(expected, {{"SetupInfo.ini", OverwritePayload().at("SetupInfo.ini")},
                                     {"a.txt", "new a"}});
    EXPECT_EQ(ReadTree(dir / "target"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExistingFiles,
    testing::Values(OverwriteCase{"OverwriteAll", {"--press", "1"}, 0, true},
                    OverwriteCase{"Cancel", {"--press", "2"}, kExitCancelled, false},
                    // Cancel has the focus: Enter pressed at once keeps the files.
                    OverwriteCase{"EnterAtOnce", {"--key", "13"}, kExitCancelled, false},
                    // The keys reach the question: Tab moves to "Overwrite all".
                    OverwriteCase{"TabThenEnter", {"--key", "9", "--key", "13"}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A click sent to the progress dialog's Cancel button while the question is open (by an
// accessibility tool, say) asks nothing and stops nothing: the worker is waiting for the answer,
// and a cancel would wait for the worker in turn. The question's answer still counts.
TEST(ExistingFilesCancelClick, WhileTheQuestionIsOpenIsIgnored)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "no display";
    const fs::path dir = plt::MakeScratchDir("overwrite-cancel-click");
    WritePayload(dir / "payload", OverwritePayload());
    WritePayload(dir / "target", Existing());
    const fs::path setup = PackSetupFile(dir / "payload", dir / "setup.exe");

    const plt::DriverReport report =
        GuiRun(setup, {"/x", plt::ToWindowsPath(dir / "target")},
               {"--dialog-with", std::to_string(kIdProgress), "--dialog-with",
                std::to_string(kIdOverwriteText), "--back-to", std::to_string(kIdProgress),
                "--press", "2", "--sleep", "1000", "--back-to", std::to_string(kIdOverwriteText),
                "--press", "1", "--dialog-with", "65535", "--press", "1"});

    ASSERT_TRUE(report.errors.empty()) << report.errors.front();
    // The progress dialog, the question, the success message: no cancel confirmation between.
    ASSERT_EQ(report.dialogs.size(), 3u);
    EXPECT_TRUE(ControlText(report.dialogs[2])
                    .starts_with("Installation files successfully extracted into folder:\n"))
        << ControlText(report.dialogs[2]);
    EXPECT_EQ(report.exitCode, 0u);
    EXPECT_EQ(ReadTree(dir / "target"), Merged(Existing(), OverwritePayload()));
}

TEST(ExistingFilesQuiet, AreReplacedWithoutAQuestion)
{
    const fs::path dir = plt::MakeScratchDir("overwrite-quiet");
    WritePayload(dir / "payload", OverwritePayload());
    WritePayload(dir / "target", Existing());
    const fs::path setup = PackSetupFile(dir / "payload", dir / "setup.exe");
    EXPECT_EQ(QuietRun(setup, {"/q", "/x", plt::ToWindowsPath(dir / "target")}), 0u);
    EXPECT_EQ(ReadTree(dir / "target"), Merged(Existing(), OverwritePayload()));
}

// --- A payload packed on several threads -----------------------------------------------------

std::string Noise(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::string Lines(size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "Line " + std::to_string(i % 5000) + " of the product's manual.\r\n";
    return text.substr(0, size);
}

// sfxpack deflates files in 1 MiB chunks on worker threads and stores what deflate does not
// shrink: random data (stored) and text (deflated), each of one chunk and of several, extract
// byte for byte.
const Tree& ThreadedPayload()
{
    static const Tree payload = WithSetupInfo({
        {"media/intro.ogg", Noise(300000, 1)},
        {"media/level.pak", Noise((5u << 20) / 2, 2)},
        {"docs/notes.txt", Lines(200000)},
        {"docs/manual.txt", Lines((13u << 20) / 4)},
        {"Gr\u00fc\u00dfe/na\u00efve.txt", "non-ASCII name"},
    });
    return payload;
}

TEST(PackedOnSeveralThreads, StoredAndDeflatedEntriesExtractByteForByte)
{
    const fs::path dir = plt::MakeScratchDir("packed-on-threads");
    const Tree& payload = ThreadedPayload();
    WritePayload(dir / "payload", payload);
    const fs::path setup = PackSetupFile(dir / "payload", dir / "setup.exe", {"--threads", "3"});
    size_t stored = 0;
    size_t deflated = 0;
    for (const ZipEntry& e : ZipEntries(ReadAll(setup)))
    {
        if (!payload.contains(e.name))
            continue; // a folder
        const std::string& content = payload.at(e.name);
        if (e.name.starts_with("media/"))
            stored += e.compressedSize == content.size();
        else if (e.name.starts_with("docs/"))
            deflated += e.compressedSize < content.size() / 2;
    }
    EXPECT_EQ(stored, 2u);
    EXPECT_EQ(deflated, 2u);
    const fs::path target = dir / "out";
    EXPECT_EQ(QuietRun(setup, {"/q", "/x", plt::ToWindowsPath(target)}, {dir, {}, 120}), 0u);
    EXPECT_TRUE(ReadTree(target) == payload) << "the extracted files differ from the payload";
}

// Reproducible on any machine: with SOURCE_DATE_EPOCH set, the Windows build of sfxpack makes the
// very bytes the Linux build makes of the same payload.
TEST(PackedOnSeveralThreads, WindowsAndLinuxBuildsMakeTheSameBytes)
{
    const fs::path dir = plt::MakeScratchDir("packed-on-two-systems");
    WritePayload(dir / "payload", ThreadedPayload());
    const std::string epoch = "1700000000";
    ::setenv("SOURCE_DATE_EPOCH", epoch.c_str(), 1);
    PackSetupFile(dir / "payload", dir / "linux.exe");
    ::unsetenv("SOURCE_DATE_EPOCH");
    plt::RunOptions options{dir, {}, 120};
    options.windowsEnvironment = {{"SOURCE_DATE_EPOCH", epoch}};
    const auto exitCode = plt::RunWindowsProgram(
        plt::Win32BinDir() / "sfxpack.exe",
        {"pack", "--quiet", "--stub", plt::ToWindowsPath(plt::Win32BinDir() / "stub.exe"),
         "--payload", plt::ToWindowsPath(dir / "payload"), "-o",
         plt::ToWindowsPath(dir / "windows.exe")},
        options);
    ASSERT_EQ(exitCode, 0u);
    EXPECT_TRUE(ReadAll(dir / "windows.exe") == ReadAll(dir / "linux.exe"));
}

} // namespace
