// The installation language as a user meets it: the language dialog's preselection on English,
// German and Chinese systems (Wine takes the interface language from the glibc locale of each
// run), OK and Cancel, and which choice wins: the culture packed into the stub, the automatic
// choice, the dialog, the -l option. What setup gets shows the outcome: "/l CULTURE" and the
// parameters of that language's section. Screenshots land in build/host/artifacts/setup/.
#include "SetupKit.h"
#include "tests/e2e/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace skit;

constexpr int kIdLanguageList = 1006;
constexpr int kIdLanguagePrompt = 1007;
constexpr unsigned kIdsLanguageTitle = 164;
constexpr unsigned kIdsLanguagePrompt = 165;
constexpr int kVkUp = 38;

enum class Answer
{
    NoDialog, // the run must get through without anybody pressing anything
    Ok,
    UpThenOk, // the entry above the preselected one is chosen
    Cancel,
};

struct LanguageCase
{
    const char* name;
    const char* locale;
    std::vector<std::string> offered; // codes of the lang_ sections
    std::vector<const char*> mainLines;
    std::vector<std::string> packOptions;
    std::vector<std::string> args;
    Answer answer;
    std::string preselected;   // the list's entry when the dialog opens
    std::string dialogCulture; // whose texts the dialog shows
    std::string culture;       // what setup gets after /l; empty: no /l
    std::string section;       // whose parameters setup gets; empty: setup not started
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

unsigned BlockBase(const std::string& culture)
{
    return culture == "de-de"   ? 4000
           : culture == "zh-cn" ? 22000
           : culture == "zh-tw" ? 23000
                                : 1000;
}

const std::vector<std::string> kEnDe = {"en-us", "de-de"};

// clang-format off
const LanguageCase kLanguageCases[] = {
    {"EnglishSystemPreselectsEnglish", "en_US.UTF-8", kEnDe, {}, {}, {},
     Answer::Ok, "English", "en-us", "en-us", "en-us"},
    {"GermanSystemPreselectsGerman", "de_DE.UTF-8", kEnDe, {}, {}, {},
     Answer::Ok, "Deutsch", "de-de", "de-de", "de-de"},
    // Setup does not come in Simplified Chinese: English stands in, before the other Chinese.
    {"SimplifiedChineseSystemGetsEnglish", "zh_CN.UTF-8", {"en-us", "zh-tw"}, {}, {}, {},
     Answer::Ok, "English", "en-us", "en-us", "en-us"},
    // English is looked for, not Chinese: without it the product's own culture.
    {"SimplifiedChineseSystemNeverGetsTraditional", "zh_CN.UTF-8", {"de-de", "zh-tw"},
     {"Culture=de-DE"}, {}, {}, Answer::Ok, "Deutsch", "de-de", "de-de", "de-de"},
    {"TraditionalChineseSystemPreselectsTraditional", "zh_TW.UTF-8", {"en-us", "zh-cn", "zh-tw"},
     {}, {}, {}, Answer::Ok, "中文(繁體)", "zh-tw", "zh-tw", "zh-tw"},
    {"TraditionalChineseSystemGetsSimplifiedInstead", "zh_TW.UTF-8", {"en-us", "zh-cn"}, {}, {}, {},
     Answer::Ok, "中文", "zh-cn", "zh-cn", "zh-cn"},
    {"ChoiceInTheDialogWinsOverTheAutomaticOne", "en_US.UTF-8", kEnDe, {}, {}, {},
     Answer::UpThenOk, "English", "en-us", "de-de", "de-de"},
    {"CancelEndsTheRunBeforeExtracting", "en_US.UTF-8", kEnDe, {}, {}, {},
     Answer::Cancel, "English", "en-us", "", ""},
    {"OptionLWinsWithoutDialog", "de_DE.UTF-8", kEnDe, {}, {}, {"-l", "en-US"},
     Answer::NoDialog, "", "", "en-US", "en-us"},
    {"QuietRunTakesTheAutomaticChoice", "de_DE.UTF-8", kEnDe, {}, {}, {"/q"},
     Answer::NoDialog, "", "", "de-de", "de-de"},
    // No dialog allowed: the automatic choice picks the section, and setup is told no language.
    {"DialogNotAllowedTakesTheAutomaticChoice", "de_DE.UTF-8", kEnDe, {"ShowUnzipLanguageDlg=0"},
     {}, {}, Answer::NoDialog, "", "", "", "de-de"},
    {"AutomaticChoiceWinsOverThePackedCulture", "en_US.UTF-8", kEnDe, {}, {"--culture", "de-DE"},
     {}, Answer::Ok, "English", "en-us", "en-us", "en-us"},
    {"PackedCultureStandsWhenNothingMatches", "en_US.UTF-8", {"de-de", "fr-fr"}, {},
     {"--culture", "de-DE"}, {"/q"}, Answer::NoDialog, "", "", "de-DE", "de-de"},
    {"MainCultureWhenNothingMatches", "en_US.UTF-8", {"de-de", "fr-fr"}, {"Culture=fr-FR"},
     {"--culture", "de-DE"}, {"/q"}, Answer::NoDialog, "", "", "fr-fr", "fr-fr"},
    {"OptionLWinsOverEverything", "en_US.UTF-8", {"en-us", "de-de", "fr-fr"}, {},
     {"--culture", "de-DE"}, {"-l", "fr-FR"}, Answer::NoDialog, "", "", "fr-FR", "fr-fr"},
    // No choice to preselect: the list starts on its second entry.
    {"NothingMatchesPreselectsTheSecondEntry", "en_US.UTF-8", {"de-de", "fr-fr"}, {}, {}, {},
     Answer::Ok, "Fran\xC3\xA7" "ais", "en-us", "fr-fr", "fr-fr"},
};
// clang-format on

class InstallLanguage : public NeedsDisplay<testing::TestWithParam<LanguageCase>>
{
};

TEST_P(InstallLanguage, ReachesSetup)
{
    const LanguageCase& c = GetParam();
    const fs::path dir = plt::MakeScratchDir(std::string("language-") + c.name);
    std::string ini = IniText({"[main]", "ForwardResourceDataFromSFX=1"});
    for (const char* line : c.mainLines)
        ini += IniText({line});
    for (const std::string& code : c.offered)
        ini += "[lang_" + code + "]\r\nSetupParams=/from-" + code + "\r\n";
    WritePayload(dir / "payload", {{"SetupInfo.ini", ini}, {"setup.exe", kRecordingSetup}});
    const fs::path setup = PackSetupFile(dir / "payload", dir / "setup.exe", c.packOptions);
    const fs::path reportFile = dir / "report.txt";
    plt::RunOptions options = SetupRunOptions(reportFile, 0, c.locale);
    const std::set<std::string> before = RunLeftovers();

    if (c.answer == Answer::NoDialog)
    {
        // A dialog nobody answers would keep the run from ending.
        options.timeoutSeconds = 60;
        EXPECT_EQ(plt::RunWindowsProgram(setup, c.args, options), 0u);
    }
    else
    {
        const fs::path shots = plt::ArtifactDir() / "setup";
        fs::create_directories(shots);
        const fs::path shot = shots / (std::string("language-") + c.name + ".png");
        fs::remove(shot);
        std::vector<std::string> steps = {"--dialog", "--shot", shot.string()};
        if (c.answer == Answer::UpThenOk)
            steps.insert(steps.end(), {"--key", std::to_string(kVkUp), "--sleep", "300"});
        steps.insert(steps.end(), {"--press", c.answer == Answer::Cancel ? "2" : "1"});
        const plt::DriverReport run = plt::DriveWindowsProgram(setup, c.args, steps, options);

        ASSERT_TRUE(run.errors.empty()) << run.errors.front();
        EXPECT_EQ(run.exitCode, c.answer == Answer::Cancel ? kUserCancelled : 0u);
        ASSERT_FALSE(run.dialogs.empty());
        const plt::Dialog& dialog = run.dialogs[0];
        const unsigned base = BlockBase(c.dialogCulture);
        EXPECT_EQ(dialog.title, StubString(c.dialogCulture, base + kIdsLanguageTitle));
        ASSERT_NE(dialog.Find(kIdLanguagePrompt), nullptr);
        EXPECT_EQ(dialog.Find(kIdLanguagePrompt)->text,
                  StubString(c.dialogCulture, base + kIdsLanguagePrompt));
        const plt::Control* list = dialog.Find(kIdLanguageList);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->text, c.preselected);
        EXPECT_EQ(list->items.size(), c.offered.size());
        EXPECT_TRUE(std::is_sorted(list->items.begin(), list->items.end()));
        EXPECT_TRUE(fs::exists(shot));
    }

    const SetupReport report = ReadSetupReport(reportFile);
    EXPECT_TRUE(Added(before, RunLeftovers()).empty()) << "left in " << WineTempFolder();
    if (c.section.empty())
    {
        EXPECT_FALSE(report.ran) << report.line;
        return;
    }
    ASSERT_TRUE(report.ran);
    const auto& args = report.args;
    EXPECT_NE(std::find(args.begin(), args.end(), "/from-" + c.section), args.end()) << report.line;
    const auto l = std::find(args.begin(), args.end(), "/l");
    if (c.culture.empty())
        EXPECT_EQ(l, args.end()) << report.line;
    else if (l == args.end() || l + 1 == args.end())
        ADD_FAILURE() << "no /l in " << report.line;
    else
        EXPECT_EQ(*(l + 1), c.culture) << report.line;
}

INSTANTIATE_TEST_SUITE_P(Table, InstallLanguage, testing::ValuesIn(kLanguageCases),
                         [](const testing::TestParamInfo<LanguageCase>& info)
                         { return std::string(info.param.name); });

} // namespace
