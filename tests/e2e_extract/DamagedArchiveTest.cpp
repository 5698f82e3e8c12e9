// Setup files whose archive is damaged after packing, with the file size kept so that the size
// check passes: data that fails mid-run (a CRC mismatch, a deflate stream that cannot be inflated,
// data that ends before the entry's recorded size) ends the run with SFX_ERROR_PAYLOAD, and entry
// names that would write outside the extraction folder, or two entries that Windows would write to
// one file, are refused before anything is written anywhere.
#include "ExtractKit.h"

#include "plcore/ByteOrder.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

using namespace ekit;

std::string RandomBytes(size_t n)
{
    std::mt19937 random(11);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Archive order: SetupInfo.ini, a-first.txt, b-*, c-last.txt, setup.exe.
Tree DamagePayload()
{
    std::string text;
    for (int line = 0; text.size() < 200000; ++line)
        text += "line " + std::to_string(line) + " of a text that deflates well\r\n";
    return WithSetupProgram(WithSetupInfo({{"a-first.txt", "written before the damage"},
                                           {"b-4k.bin", RandomBytes(4096)},
                                           {"b-data.bin", RandomBytes(100000)},
                                           {"b-text.txt", text},
                                           {"c-last.txt", "never reached"}}));
}

// The sizes of an entry as its local header and its central-directory record both hold them.
enum SizeField
{
    kPackedSize,
    kUnpackedSize,
};

uint32_t RecordedSize(const Bytes& file, const ZipEntry& entry, SizeField field)
{
    return plcore::ReadLe32(&file[entry.centralNameOffset - 46 + (field == kPackedSize ? 20 : 24)]);
}

void SetRecordedSize(Bytes& file, const ZipEntry& entry, SizeField field, uint32_t size)
{
    plcore::WriteLe32(&file[entry.localNameOffset - 30 + (field == kPackedSize ? 18 : 22)], size);
    plcore::WriteLe32(&file[entry.centralNameOffset - 46 + (field == kPackedSize ? 20 : 24)], size);
}

struct Damage
{
    const char* name;
    const char* entry;
    // Changes the entry's data or its recorded sizes.
    void (*apply)(Bytes& file, const ZipEntry& entry);
    unsigned messageId; // the message's first line
    const char* detail; // what follows it, up to the file name; nullptr: not checked
};

const Damage kDamages[] = {
    // Random data is stored: a changed byte inflates fine and fails the CRC at the entry's end.
    {"CrcMismatch", "b-data.bin",
     [](Bytes& file, const ZipEntry& entry)
     { file[entry.dataOffset + entry.compressedSize / 2] ^= 0x5a; },
     155, "(CRC error)"},
    // Block type 3 does not exist: inflating stops at the first block.
    {"InvalidDeflateBlock", "b-text.txt",
     [](Bytes& file, const ZipEntry& entry) { file[entry.dataOffset] |= 0x06; }, 137, nullptr},
    // The data ends before the recorded size: the unzip layer alone would hand out a short file
    // and never check its CRC.
    {"StoredPackedSizeLowered", "b-4k.bin",
     [](Bytes& file, const ZipEntry& entry) { SetRecordedSize(file, entry, kPackedSize, 1000); },
     155, "(CRC error)"},
    {"DeflatedRecordedSizeOneByteLarger", "b-text.txt",
     [](Bytes& file, const ZipEntry& entry)
     { SetRecordedSize(file, entry, kUnpackedSize, RecordedSize(file, entry, kUnpackedSize) + 1); },
     155, "(CRC error)"},
};

struct DamageRun
{
    const char* name;
    bool quiet;
    bool extractOnly;
};

const DamageRun kDamageRuns[] = {
    {"QuietExtractOnly", true, true},
    {"QuietNormal", true, false},
    {"GuiExtractOnly", false, true},
    {"GuiNormal", false, false},
};

class DamagedData : public testing::TestWithParam<std::tuple<Damage, DamageRun>>
{
};

TEST_P(DamagedData, EndsTheRunWithThePayloadError)
{
    const auto& [damage, run] = GetParam();
    if (!run.quiet && !HaveDisplay())
        GTEST_SKIP() << "no display";
    const std::string name = std::string(damage.name) + "-" + run.name;
    const fs::path dir = plt::MakeScratchDir("damaged-" + name);
    const Tree payload = DamagePayload();
    WritePayload(dir / "payload", payload);
    Bytes file = ReadAll(PackSetupFile(dir / "payload", dir / "packed.exe"));
    bool found = false;
    for (const ZipEntry& entry : ZipEntries(file))
    {
        if (entry.name == damage.entry)
        {
            damage.apply(file, entry);
            found = true;
        }
    }
    ASSERT_TRUE(found) << damage.entry;
    const fs::path setup = dir / "setup.exe";
    WriteAll(setup, file);

    const fs::path target = dir / "target";
    std::vector<std::string> args;
    if (run.extractOnly)
        args = {"/x", plt::ToWindowsPath(target)};
    const std::set<std::string> before = RunFolders();
    const plt::RunOptions options{{}, SetupReportTo(dir / "setup-report.txt"), 120};
    if (run.quiet)
    {
        args.insert(args.begin(), "/q");
        EXPECT_EQ(QuietRun(setup, args, options), kErrorPayload);
    }
    else
    {
        const plt::DriverReport report = GuiRun(
            setup, args,
            {"--dialog-with", "65535", "--shot", Shot("error-" + name).string(), "--press", "1"},
            options);
        ASSERT_TRUE(report.errors.empty()) << report.errors.front();
        ASSERT_EQ(report.dialogs.size(), 1u);
        EXPECT_EQ(Title(report.dialogs[0]), Text(163));
        const std::string text = ControlText(report.dialogs[0]);
        std::string start = Text(damage.messageId) + "\n\n";
        if (damage.detail != nullptr)
            start += std::string(damage.detail) + "\n\n";
        EXPECT_TRUE(text.starts_with(start)) << text;
        EXPECT_TRUE(text.ends_with(std::string("\\") + damage.entry)) << text;
        EXPECT_EQ(report.exitCode, kErrorPayload);
    }

    EXPECT_FALSE(SetupProgramRan(dir / "setup-report.txt").has_value()) << "setup was started";
    EXPECT_EQ(RunFolders(), before);
    const Tree written = ReadTree(target);
    if (!run.extractOnly)
    {
        EXPECT_TRUE(written.empty());
        return;
    }
    // What came before the damaged entry stays; nothing after it is written.
    EXPECT_EQ(written.count("a-first.txt"), 1u);
    EXPECT_EQ(written.count("SetupInfo.ini"), 1u);
    EXPECT_EQ(written.count("c-last.txt"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DamagedData,
    testing::Combine(testing::ValuesIn(kDamages), testing::ValuesIn(kDamageRuns)),
    [](const testing::TestParamInfo<DamagedData::ParamType>& info)
    { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

// A setup file refused at start-up, before any folder is made: the payload error in quiet runs
// (extract-only and not) without a window, and in a normal run `message`; `target` never made.
void ExpectRefusedAtStartUp(const fs::path& setup, const fs::path& target,
                            const plt::RunOptions& options, const std::string& message)
{
    EXPECT_EQ(QuietRun(setup, {"/q", "/x", plt::ToWindowsPath(target)}, options), kErrorPayload);
    EXPECT_EQ(QuietRun(setup, {"/q"}, options), kErrorPayload);
    if (HaveDisplay())
    {
        const plt::DriverReport report =
            GuiRun(setup, {}, {"--dialog-with", "65535", "--press", "1"}, options);
        ASSERT_TRUE(report.errors.empty()) << report.errors.front();
        ASSERT_EQ(report.dialogs.size(), 1u);
        EXPECT_EQ(ControlText(report.dialogs[0]), message);
        EXPECT_EQ(report.exitCode, kErrorPayload);
    }
    EXPECT_FALSE(fs::exists(target));
}

// The setup-information file is read at start-up through the same reader: one that ends a byte
// before its recorded size stops the run before any folder is made.
TEST(ShortSetupInformation, EndsTheStartUpWithThePayloadError)
{
    const fs::path dir = plt::MakeScratchDir("short-setup-info");
    WritePayload(dir / "payload", WithSetupProgram(WithSetupInfo({{"a-first.txt", "a"}})));
    Bytes file = ReadAll(PackSetupFile(dir / "payload", dir / "packed.exe"));
    bool found = false;
    for (const ZipEntry& entry : ZipEntries(file))
    {
        if (entry.name == "SetupInfo.ini")
        {
            SetRecordedSize(file, entry, kUnpackedSize,
                            RecordedSize(file, entry, kUnpackedSize) + 1);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    const fs::path setup = dir / "setup.exe";
    WriteAll(setup, file);

    const plt::RunOptions options{{}, SetupReportTo(dir / "setup-report.txt"), 120};
    const std::set<std::string> before = RunFolders();
    // The start-up's own wording: the codes of the CRC error, and the entry.
    ExpectRefusedAtStartUp(setup, dir / "target", options,
                           Text(137) + "\n\nError code: 2, 0\n\nSetupInfo.ini");
    EXPECT_FALSE(SetupProgramRan(dir / "setup-report.txt").has_value()) << "setup was started";
    EXPECT_EQ(RunFolders(), before);
}

// --- Entry names that point outside the extraction folder -------------------------------------

struct HostileName
{
    const char* name;
    const char* placeholder; // packed under this name, then renamed in place
    const char* hostile;
    const char* beside = nullptr; // an entry the hostile name collides with (UTF-8)
};

void PrintTo(const HostileName& c, std::ostream* os)
{
    *os << c.name;
}

// Where a run could write when it follows a hostile name: the setup file's folder (the parent of
// the /x folder), Wine's temporary folder, the roots of C: and Z:. Listed with their contents.
Tree Surroundings(const fs::path& dir)
{
    Tree all;
    const auto add = [&all](const std::string& tag, const Tree& tree)
    {
        for (const auto& [name, content] : tree)
            all[tag + name] = content;
    };
    add("dir:", ReadTree(dir));
    add("temp:", ReadTree(WineTempFolder()));
    for (const auto& [tag, root] :
         {std::pair<std::string, fs::path>{"c:", plt::WinePrefix() / "drive_c"}, {"z:", "/"}})
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(root))
            all[tag + entry.path().filename().string()] = entry.is_directory() ? "folder" : "";
    }
    return all;
}

class HostileEntryName : public testing::TestWithParam<HostileName>
{
};

TEST_P(HostileEntryName, IsRefusedBeforeAnythingIsWritten)
{
    const HostileName& c = GetParam();
    const fs::path dir = plt::MakeScratchDir(std::string("hostile-") + c.name);
    // The harmless entry comes first in the archive: even it must not be written.
    Tree payload =
        WithSetupProgram(WithSetupInfo({{"0-first.txt", "harmless"}, {c.placeholder, "evil"}}));
    if (c.beside != nullptr)
        payload[c.beside] = "the file the hostile entry would replace";
    WritePayload(dir / "payload", payload);
    Bytes file = ReadAll(PackSetupFile(dir / "payload", dir / "packed.exe"));
    ASSERT_TRUE(RenameEntry(file, c.placeholder, c.hostile)) << c.placeholder;
    const fs::path setup = dir / "setup.exe";
    WriteAll(setup, file);
    fs::remove_all(dir / "payload");
    fs::remove(dir / "packed.exe");

    // The setup program would report outside the watched places.
    const fs::path setupReport = plt::MakeScratchDir("hostile-setup-report") / "setup-report.txt";
    const plt::RunOptions options{{}, SetupReportTo(setupReport), 120};
    const Tree before = Surroundings(dir);
    // The damaged-archive message alone: the size check passed.
    ExpectRefusedAtStartUp(setup, dir / "target", options,
                           Text(155) + "\n\n" + plt::ToWindowsPath(setup));
    EXPECT_FALSE(SetupProgramRan(setupReport).has_value()) << "setup was started";
    EXPECT_EQ(Surroundings(dir), before);
}

// The renaming alone damages nothing: a harmless new name is extracted under that name.
TEST(RenamedEntry, HarmlessNameIsExtractedUnderIt)
{
    const fs::path dir = plt::MakeScratchDir("renamed");
    WritePayload(dir / "payload", WithSetupInfo({{"xx/evil.txt", "fine"}}));
    Bytes file = ReadAll(PackSetupFile(dir / "payload", dir / "packed.exe"));
    ASSERT_TRUE(RenameEntry(file, "xx/evil.txt", "yy/good.txt"));
    WriteAll(dir / "setup.exe", file);
    EXPECT_EQ(QuietRun(dir / "setup.exe", {"/q", "/x", plt::ToWindowsPath(dir / "target")}), 0u);
    EXPECT_EQ(ReadTree(dir / "target"), WithSetupInfo({{"xx/", ""}, {"yy/good.txt", "fine"}}));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileEntryName,
                         testing::Values(HostileName{"ParentFolder", "xx/evil.txt", "../evil.txt"},
                                         HostileName{"ParentFolderBackslash", "xx_evil.txt",
                                                     "..\\evil.txt"},
                                         HostileName{"DriveLetter", "C_/evil.txt", "C:/evil.txt"},
                                         HostileName{"DriveRelative", "C_evil.txt", "C:evil.txt"},
                                         HostileName{"RootedPath", "_evil.txt", "/evil.txt"},
                                         HostileName{"Stream", "a_b.txt", "a:b.txt"},
                                         HostileName{"DeviceName", "NUL_txt", "NUL.txt"},
                                         HostileName{"TrailingDot", "dot_", "dot."},
                                         HostileName{"TrailingBlank", "blank_", "blank "}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two entries for one file on Windows: one would be lost, the other hold the wrong content.
INSTANTIATE_TEST_SUITE_P(OneFile, HostileEntryName,
                         testing::Values(HostileName{"CaseDuplicate", "AB.txt", "AA.txt", "aa.txt"},
                                         HostileName{"CaseDuplicateFullwidth",
                                                     "\xEF\xBD\x94.txt",  // fullwidth t
                                                     "\xEF\xBC\xB3.txt",  // fullwidth S
                                                     "\xEF\xBD\x93.txt"}, // fullwidth s
                                         HostileName{"FileWhereAFolderIs", "DIX", "DIR",
                                                     "dir/x.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
