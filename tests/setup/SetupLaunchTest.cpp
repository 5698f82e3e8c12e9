// The setup launch under Wine: the command line it builds, the start of a real program (the
// tests' recording setup program), its exit code passed on, and the failed and refused starts.
#include "stub/setup/SetupLaunch.h"
#include "stub/app/App.h"
#include "stub/app/WindowsVersion.h"
#include "stub/app/WorkflowMessages.h"
#include "stub/setup/SetupThread.h"
#include "tests/support/win/MessageWindow.h"
#include "tests/support/win/TestFolder.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <map>

namespace
{

using namespace stub;

TEST(QuoteArgument, QuotesWhatTheStartedProgramWouldSplit)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L"\"\""},
        {L"plain", L"plain"},
        {L"C:\\no\\blank\\", L"C:\\no\\blank\\"}, // no white space: a trailing backslash stays
        {L"C:\\a b\\c.exe", L"\"C:\\a b\\c.exe\""},
        {L"C:\\a b\\", L"\"C:\\a b\\\\\""}, // doubled so it does not escape the closing quote
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"x\"y", L"x\\\"y"},
        {L"tab\there", L"\"tab\there\""},
        {L"line\nbreak", L"\"line\nbreak\""},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(QuoteArgument(text), quoted) << text;
}

TEST(AppendArgument, SeparatesByOneBlankAndLeavesOutAnEmptyValue)
{
    std::wstring line;
    AppendArgument(line, L"/i", L"C:\\a b\\p.msi");
    AppendArgument(line, L"-m", L"");
    AppendRawArguments(line, L"/qb \"raw\"");
    EXPECT_EQ(line, L"/i \"C:\\a b\\p.msi\" -m /qb \"raw\"");
    std::wstring raw;
    AppendRawArguments(raw, L"first");
    EXPECT_EQ(raw, L"first");
}

TEST(GetCommandLineTail, DropsTheProgramNameAsWritten)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L""},
        {L"setup.exe", L""},
        {L"setup.exe /q", L"/q"},
        {L"setup.exe  /q", L" /q"}, // further blanks stay part of the tail
        {L"\"C:\\a b\\setup.exe\" /x C:\\t", L"/x C:\\t"},
        {L"\"C:\\a b\\setup.exe\"", L""},
        {L"\"C:\\a b\\setup.exe\"/q", L"q"}, // the character after the quote is skipped
        {L"\"unclosed /q", L""},
    };
    for (const auto& [line, tail] : cases)
        EXPECT_EQ(GetCommandLineTail(line), tail) << line;
}

TEST(WithoutLanguageOption, DropsTheStubsLanguageAndItsCultureOnly)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L""},
        {L"/q", L"/q"},
        {L"-l de-DE /q", L"/q"},
        {L"/q  /L de-DE", L"/q"},
        {L"/q -l", L"/q"},                                    // no culture after it
        {L"-l -? /q", L"/q"},                                 // the stub took "-?" as its culture
        {L"-l \"de DE\" /q", L"/q"},                          // a quoted culture is one argument
        {L"/qb  PROP=\"a b\" -l fr-FR", L"/qb PROP=\"a b\""}, // the others as written
        {L"-lv log.txt /q", L"-lv log.txt /q"},               // msiexec's own logging stays
        {L"\"-l\" de-DE /q", L"/q"},                          // quotes do not hide the option
        {L"a\\\"-l b", L"a\\\"-l b"},                         // an escaped quote opens nothing
        {L"/q  /x", L"/q  /x"},                               // nothing removed: unchanged
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(WithoutLanguageOption(arguments), expected) << arguments;
}

std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::map<std::string, std::vector<std::string>> ReadReport(const std::wstring& path)
{
    std::map<std::string, std::vector<std::string>> records;
    std::string text = plt::ReadWholeFile(path);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            records[line.substr(0, tab)].push_back(line.substr(tab + 1));
        start = end + 1;
    }
    return records;
}

// Runs the setup worker for `program` and serves its messages until it is done.
class SetupThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_report = m_dir.Path() + L"report.txt";
        ::SetEnvironmentVariableW(L"PL_SETUP_REPORT", m_report.c_str());
        ::SetEnvironmentVariableW(L"PL_SETUP_EXIT_CODE", L"3010");
        // A copy in a folder with a blank, as a product's extraction folder may be.
        ::CreateDirectoryW((m_dir.Path() + L"with blank").c_str(), nullptr);
        m_program = m_dir.Path() + L"with blank\\setup.exe";
        ASSERT_TRUE(::CopyFileW((OwnFolder() + L"pl-setup.exe").c_str(), m_program.c_str(), FALSE));
    }
    void TearDown() override
    {
        ::SetEnvironmentVariableW(L"PL_SETUP_REPORT", nullptr);
        ::SetEnvironmentVariableW(L"PL_SETUP_EXIT_CODE", nullptr);
        g_pfnShellExecuteEx = ::ShellExecuteExW;
        g_pfnWindowsVersion = m_realVersion;
    }
    void Run(const std::wstring& program, const std::wstring& parameters)
    {
        m_worker.m_hNotifyWnd = m_window.m_hWnd;
        m_worker.m_strProgram = program;
        m_worker.m_strParameters = parameters;
        ASSERT_TRUE(m_worker.Start());
        ASSERT_TRUE(m_window.ServeUntil(
            [&]
            {
                return !m_window.m_messages.empty() &&
                       m_window.m_messages.back().message == WM_SFX_SETUP_DONE;
            }));
        m_worker.WaitForEnd();
        m_window.ServeFor(100);
    }

    plt::CTestFolder m_dir{L"setup-launch"};
    std::wstring m_report, m_program;
    plt::CMessageWindow m_window{WM_SFX_START, WM_SFX_OVERWRITE};
    CSetupThread m_worker;
    WindowsVersionFn m_realVersion = g_pfnWindowsVersion;
};

TEST_F(SetupThreadTest, StartsTheProgramInItsFolderHidesAndPassesItsExitCodeOn)
{
    Run(m_program, L"-m \"C:\\a b\\SetupValues.dat\" /q");
    ASSERT_EQ(m_window.m_messages.size(), 2u);
    EXPECT_EQ(m_window.m_messages[0].message, static_cast<UINT>(WM_SFX_HIDE));
    EXPECT_EQ(m_window.m_messages[1].message, static_cast<UINT>(WM_SFX_SETUP_DONE));
    EXPECT_EQ(m_window.m_messages[1].wParam, 3010u);
    EXPECT_EQ(m_window.m_messages[1].lParam, 1);

    auto report = ReadReport(m_report);
    EXPECT_EQ(report["arg"],
              (std::vector<std::string>{"-m", "C:\\\\a b\\\\SetupValues.dat", "/q"}));
    ASSERT_EQ(report["cwd"].size(), 1u);
    std::string cwd = report["cwd"][0];
    EXPECT_NE(cwd.find("with blank"), std::string::npos) << cwd;
}

TEST_F(SetupThreadTest, OlderWindowsStartsTheProgramDirectlyWithTheSameCommandLine)
{
    g_pfnWindowsVersion = [] { return static_cast<DWORD>(0x50001); };
    Run(m_program, L"/l de-DE");
    ASSERT_EQ(m_window.m_messages.size(), 2u);
    EXPECT_EQ(m_window.m_messages[1].wParam, 3010u);
    auto report = ReadReport(m_report);
    EXPECT_EQ(report["arg"], (std::vector<std::string>{"/l", "de-DE"}));
    ASSERT_EQ(report["line"].size(), 1u);
    EXPECT_EQ(report["line"][0].front(), '"'); // the program path in quotes, then the parameters
}

TEST_F(SetupThreadTest, AProgramThatIsMissingReportsTheSystemsErrorAndNoHide)
{
    Run(m_dir.Path() + L"missing.exe", L"");
    ASSERT_EQ(m_window.m_messages.size(), 1u);
    EXPECT_EQ(m_window.m_messages[0].message, static_cast<UINT>(WM_SFX_SETUP_DONE));
    EXPECT_EQ(m_window.m_messages[0].lParam, 0);
    EXPECT_NE(m_window.m_messages[0].wParam, 0u);
}

BOOL WINAPI RefuseElevation(SHELLEXECUTEINFOW*)
{
    ::SetLastError(ERROR_CANCELLED); // what the shell reports when the user says no
    return FALSE;
}

// What the thread's COM apartment was when the shell was called: CoInitializeEx answers S_FALSE
// for the model the thread has already, RPC_E_CHANGED_MODE for the other.
HRESULT g_comAtStart = E_FAIL;

BOOL WINAPI RecordApartment(SHELLEXECUTEINFOW*)
{
    g_comAtStart = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(g_comAtStart))
        ::CoUninitialize();
    ::SetLastError(ERROR_CANCELLED);
    return FALSE;
}

TEST_F(SetupThreadTest, TheShellIsCalledInASingleThreadedApartment)
{
    g_pfnShellExecuteEx = RecordApartment;
    Run(m_program, L"");
    EXPECT_EQ(g_comAtStart, S_FALSE);
}

TEST_F(SetupThreadTest, ARefusedElevationReportsTheCancelledStart)
{
    g_pfnShellExecuteEx = RefuseElevation;
    Run(m_program, L"");
    ASSERT_EQ(m_window.m_messages.size(), 1u);
    EXPECT_EQ(m_window.m_messages[0].wParam, static_cast<WPARAM>(ERROR_CANCELLED));
    EXPECT_EQ(m_window.m_messages[0].lParam, 0);
    EXPECT_FALSE(plt::PathExists(m_report));
}

} // namespace
