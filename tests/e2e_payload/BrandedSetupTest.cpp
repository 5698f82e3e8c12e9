// End to end: a setup file that carries the product's icon and version information, made by
// sfxpack from the real stub. Independent readers check it (icoutils' wrestool for the icon and
// every other resource, ExifTool for the version information, osslsigncode for the signature);
// under Wine it still verifies itself, extracts and starts setup, and its dialogs show the new
// icon. Screenshots land in build/host/artifacts/branded/.
#include "tests/fixtures/IconBuilder.h"
#include "tests/support/SetupFiles.h"
#include "tests/support/WineRunner.h"

#include "plcore/ByteOrder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMagenta = 0xFF00FF; // the 32 x 32 image, as the help dialog shows it
constexpr uint32_t kGreen = 0x00C000;   // the 16 x 16 image, for title bars

Bytes ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs a Linux command line; its standard output goes to `out` when given.
int Shell(const std::string& command, const fs::path& out = "/dev/null")
{
    const int status = std::system((command + " >'" + out.string() + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "Tag: value" lines of ExifTool's short output.
std::map<std::string, std::string> VersionTags(const fs::path& file, const fs::path& out)
{
    EXPECT_EQ(Shell("exiftool -S -charset UTF8 -FileVersionNumber -ProductVersionNumber "
                    "-FileFlagsMask -FileFlags -FileOS -ObjectFileType -FileSubtype "
                    "-LanguageCode -CharacterSet -CompanyName -FileDescription -FileVersion "
                    "-InternalName -LegalCopyright -OriginalFileName -ProductName "
                    "-ProductVersion -PLCulture -PLStubVersion '" +
                        file.string() + "'",
                    out),
              0);
    std::map<std::string, std::string> tags;
    std::istringstream lines(plt::ReadTextFile(out));
    for (std::string line; std::getline(lines, line);)
    {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            tags[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return tags;
}

// Every resource of `file` as wrestool extracts it raw: "TYPE_NAME_LANGUAGE" to its bytes.
std::map<std::string, Bytes> RawResources(const fs::path& file, const fs::path& dir)
{
    fs::create_directories(dir);
    EXPECT_EQ(Shell("wrestool -x --raw -o '" + dir.string() + "' '" + file.string() + "'"), 0);
    std::map<std::string, Bytes> resources;
    const std::string prefix = file.filename().string() + "_";
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        resources[e.path().filename().string().substr(prefix.size())] = ReadAll(e.path());
    return resources;
}

// Pixels of exactly `rgb` in a screenshot, counted by Pillow.
int PixelsOf(const fs::path& png, uint32_t rgb, const fs::path& out)
{
    const std::string program =
        "import sys; from PIL import Image; c = tuple(int(x) for x in sys.argv[2:]); "
        "print(sum(1 for p in Image.open(sys.argv[1]).convert('RGB').getdata() if p == c))";
    if (Shell("/usr/bin/python3 -c \"" + program + "\" '" + png.string() + "' " +
                  std::to_string(rgb >> 16) + " " + std::to_string((rgb >> 8) & 0xFF) + " " +
                  std::to_string(rgb & 0xFF),
              out) != 0)
        return -1;
    return std::atoi(plt::ReadTextFile(out).c_str());
}

class BrandedSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_stub = plt::Win32BinDir() / "stub.exe";
        if (!fs::exists(m_stub))
            GTEST_SKIP() << "no Windows build at " << m_stub;
        m_dir = plt::MakeScratchDir("branded");
        // Two languages and the language dialog: a window with the icon in its title bar.
        plt::WritePayload(m_dir / "payload",
                          {{"SetupInfo.ini", "[main]\r\n[lang_en-us]\r\nSetupParams=/en\r\n"
                                             "[lang_de-de]\r\nSetupParams=/de\r\n"},
                           {"setup.exe", plt::kRecordingSetup}});
        m_icon = pltest::BuildIconFile({{16, kGreen}, {32, kMagenta}});
        std::ofstream(m_dir / "product.ico", std::ios::binary)
            .write(reinterpret_cast<const char*>(m_icon.data()),
                   static_cast<std::streamsize>(m_icon.size()));
    }

    std::vector<std::string> Options(const std::string& iconPath) const
    {
        return {"--icon",
                iconPath,
                "--version-info",
                "CompanyName=Firma M\xC3\xBCller GmbH",
                "--version-info",
                "ProductName=Bildwerk",
                "--version-info",
                "FileDescription=Bildwerk Setup",
                "--version-info",
                "LegalCopyright=\xC2\xA9 2026 Firma M\xC3\xBCller",
                "--version-info",
                "OriginalFilename=bildwerk-setup.exe",
                "--file-version",
                "2.3.4.5",
                "--product-version",
                "2.3.0.0"};
    }

    fs::path m_stub;
    fs::path m_dir;
    Bytes m_icon;
};

TEST_F(BrandedSetupTest, IndependentReadersSeeTheProductsIconAndVersionInformation)
{
    const fs::path setup = plt::PackSetupFile(m_dir / "payload", m_dir / "setup.exe",
                                              Options((m_dir / "product.ico").string()));

    // The icon group as wrestool rebuilds an icon file from it: the given directory and images
    // (wrestool pads its file with zeros at the end).
    const fs::path extracted = m_dir / "extracted.ico";
    ASSERT_EQ(Shell("wrestool -x -t 14 -n 128 '" + setup.string() + "'", extracted), 0);
    const Bytes ico = ReadAll(extracted);
    ASSERT_GE(ico.size(), m_icon.size());
    EXPECT_TRUE(std::equal(m_icon.begin(), m_icon.end(), ico.begin()));
    EXPECT_TRUE(
        std::all_of(ico.begin() + m_icon.size(), ico.end(), [](uint8_t b) { return b == 0; }));

    // The stub's other resources are untouched: string tables, dialogs, manifest, the payload's
    // settings; only the icons, the version block and the size record differ.
    std::map<std::string, Bytes> before = RawResources(m_stub, m_dir / "stub-resources");
    std::map<std::string, Bytes> after = RawResources(setup, m_dir / "setup-resources");
    EXPECT_EQ(after["3_1_0"], pltest::BuildIconImage({16, kGreen}));
    EXPECT_EQ(after["3_2_0"], pltest::BuildIconImage({32, kMagenta}));
    EXPECT_EQ(plcore::ReadLe64(after["10__PLN_VERIFY_0"].data()), fs::file_size(setup));
    size_t compared = 0;
    for (const auto& [name, bytes] : before)
    {
        if (name.starts_with("3_") || name.starts_with("14_") || name.starts_with("16_") ||
            name == "10__PLN_VERIFY_0")
            continue;
        EXPECT_TRUE(after.contains(name) && after[name] == bytes) << name;
        ++compared;
    }
    EXPECT_GE(compared, 27u + 4 + 12 + 1) << "string tables, dialogs, RCDATA, manifest";
    EXPECT_EQ(after.size(), before.size());

    // ExifTool: what was set, and the version block's other values as the stub has them.
    std::map<std::string, std::string> stubTags = VersionTags(m_stub, m_dir / "stub.txt");
    std::map<std::string, std::string> tags = VersionTags(setup, m_dir / "setup.txt");
    const std::map<std::string, std::string> set = {
        {"FileVersionNumber", "2.3.4.5"},
        {"ProductVersionNumber", "2.3.0.0"},
        {"CompanyName", "Firma M\xC3\xBCller GmbH"},
        {"ProductName", "Bildwerk"},
        {"FileDescription", "Bildwerk Setup"},
        {"FileVersion", "2.3.4.5"},
        {"ProductVersion", "2.3.0.0"},
        {"LegalCopyright", "\xC2\xA9 2026 Firma M\xC3\xBCller"},
        {"OriginalFileName", "bildwerk-setup.exe"}};
    for (const auto& [tag, value] : set)
        EXPECT_EQ(tags[tag], value) << tag;
    for (const auto& [tag, value] : stubTags)
        EXPECT_EQ(tags[tag], set.contains(tag) ? set.at(tag) : value) << tag;
    EXPECT_EQ(tags["InternalName"], "stub");
    EXPECT_EQ(tags["PLStubVersion"], stubTags["PLStubVersion"]);

    // Reproducible: the same inputs give the same bytes.
    const fs::path again = plt::PackSetupFile(m_dir / "payload", m_dir / "again.exe",
                                              Options((m_dir / "product.ico").string()));
    EXPECT_TRUE(ReadAll(again) == ReadAll(setup));
}

TEST_F(BrandedSetupTest, SignedItVerifiesItselfExtractsAndShowsTheNewIcon)
{
    const fs::path setup = plt::PackSetupFile(m_dir / "payload", m_dir / "setup.exe",
                                              Options((m_dir / "product.ico").string()));
    const std::string d = m_dir.string();
    EXPECT_EQ(Shell(std::string(SFXPACK_PATH) + " verify '" + setup.string() + "'"), 0);
    ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Test -keyout " +
                    d + "/key.pem -out " + d + "/cert.pem"),
              0);
    const fs::path signedSetup = m_dir / "signed.exe";
    ASSERT_EQ(Shell("osslsigncode sign -certs " + d + "/cert.pem -key " + d + "/key.pem -in '" +
                    setup.string() + "' -out '" + signedSetup.string() + "'"),
              0);
    EXPECT_EQ(
        Shell("osslsigncode verify -CAfile " + d + "/cert.pem -in '" + signedSetup.string() + "'",
              m_dir / "osslsigncode.txt"),
        0)
        << plt::ReadTextFile(m_dir / "osslsigncode.txt");
    EXPECT_EQ(Shell(std::string(SFXPACK_PATH) + " verify '" + signedSetup.string() + "'"), 0);

    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (source scripts/xvfb.sh; pl_start_xvfb)";
    const fs::path shots = plt::ArtifactDir() / "branded";
    fs::create_directories(shots);

    // The help shows the application icon in the dialog: the 32 x 32 image, every pixel.
    const fs::path help = shots / "help.png";
    fs::remove(help);
    plt::DriverReport report = plt::DriveWindowsProgram(
        signedSetup, {"/?"}, {"--dialog", "--shot", help.string(), "--press", "1"});
    ASSERT_TRUE(report.errors.empty()) << report.errors.front();
    EXPECT_EQ(report.exitCode, 87u);
    EXPECT_GE(PixelsOf(help, kMagenta, m_dir / "pixels.txt"), 32 * 32) << help;

    // A whole run: the language dialog (the small image in its title bar), then extraction and
    // setup, which gets the chosen language's parameters.
    const fs::path language = shots / "language.png";
    fs::remove(language);
    plt::RunOptions options;
    options.environment = {{"PL_SETUP_REPORT", plt::ToWindowsPath(m_dir / "report.txt")},
                           {"LANG_FOR_WINE", "en_US.UTF-8"}};
    report = plt::DriveWindowsProgram(
        signedSetup, {}, {"--dialog", "--shot", language.string(), "--press", "1"}, options);
    ASSERT_TRUE(report.errors.empty()) << report.errors.front();
    EXPECT_EQ(report.exitCode, 0u);
    EXPECT_GT(PixelsOf(language, kGreen, m_dir / "pixels.txt"), 0) << language;
    const plt::SetupReport ran = plt::ReadSetupReport(m_dir / "report.txt");
    ASSERT_TRUE(ran.ran);
    EXPECT_NE(std::find(ran.args.begin(), ran.args.end(), "/en"), ran.args.end()) << ran.line;
}

// The same bytes from the Windows build of sfxpack as from the Linux build.
TEST_F(BrandedSetupTest, WindowsAndLinuxBuildsMakeTheSameBytes)
{
    const std::string epoch = "1700000000";
    ::setenv("SOURCE_DATE_EPOCH", epoch.c_str(), 1);
    const fs::path linux = plt::PackSetupFile(m_dir / "payload", m_dir / "linux.exe",
                                              Options((m_dir / "product.ico").string()));
    ::unsetenv("SOURCE_DATE_EPOCH");
    std::vector<std::string> args = {"pack",      "--quiet",
                                     "--stub",    plt::ToWindowsPath(m_stub),
                                     "--payload", plt::ToWindowsPath(m_dir / "payload"),
                                     "-o",        plt::ToWindowsPath(m_dir / "windows.exe")};
    const std::vector<std::string> options = Options(plt::ToWindowsPath(m_dir / "product.ico"));
    args.insert(args.end(), options.begin(), options.end());
    plt::RunOptions run{m_dir, {}, 120};
    run.windowsEnvironment = {{"SOURCE_DATE_EPOCH", epoch}};
    ASSERT_EQ(plt::RunWindowsProgram(plt::Win32BinDir() / "sfxpack.exe", args, run), 0u);
    EXPECT_TRUE(ReadAll(m_dir / "windows.exe") == ReadAll(linux));
}

} // namespace
