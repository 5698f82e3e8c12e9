// The extraction worker under Wine, talking to a window of the test thread as it talks to the
// dialog: progress and overwrite questions sent, exactly one outcome posted.
#include "stub/payload/UnzipThread.h"
#include "stub/app/WorkflowMessages.h"
#include "tests/support/win/MessageWindow.h"
#include "tests/support/win/TestFolder.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <functional>

namespace
{

using stub::CUnzipThread;

// Stands in for the dialog: records the workflow messages, answers overwrite questions, and
// counts the outcomes.
class CRecorder : public plt::CMessageWindow
{
public:
    CRecorder() : CMessageWindow(WM_SFX_START, WM_SFX_OVERWRITE)
    {
        // The handler runs on the test thread for each message the worker delivers. Its return
        // value is the answer to a sent message, which is how overwrite answers reach the worker.
        m_handler = [this](const Message& m) -> LRESULT
        {
            switch (m.message)
            {
            case WM_SFX_PROGRESS:
                m_progress.push_back(m.lParam);
                return 0;
            case WM_SFX_OVERWRITE:
            {
                // The path is copied into the record before the answer is returned.
                const std::wstring path = reinterpret_cast<const wchar_t*>(m.lParam);
                m_questions.push_back(path);
                return m_answer(path);
            }
            case WM_SFX_EXTRACTED:
            case WM_SFX_CANCELLED:
            case WM_SFX_ERROR:
                // Every outcome is counted, so Extract can check that exactly one arrived;
                // m_outcome keeps the last one.
                m_outcome = m.message;
                m_outcomes++;
                return 0;
            default:
                return 0;
            }
        };
    }

    // Serves messages until the worker's outcome arrives; the outcome, or 0 after 20 s.
    UINT RunUntilOutcome()
    {
        ServeUntil([this] { return m_outcome != 0; });
        return m_outcome;
    }

    UINT m_outcome = 0;
    int m_outcomes = 0;
    std::vector<LPARAM> m_progress;
    std::vector<std::wstring> m_questions;
    // By default every question is answered with stop, so an unexpected question ends the run as
    // cancelled.
    std::function<LRESULT(const std::wstring&)> m_answer = [](const std::wstring&) -> LRESULT
    { return SFX_OVERWRITE_STOP; };
};

class UnzipThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The target "out\" does not exist until Existing or the worker makes it.
        m_archive = m_dir.Path() + L"setup.exe";
        m_target = m_dir.Path() + L"out\\";
        // The worker is given its window, archive and target before Start reads them.
        m_worker.m_hNotifyWnd = m_sink.m_hWnd;
        m_worker.m_strArchivePath = m_archive;
        m_worker.m_strTargetFolder = m_target;
    }

    // The order matters. The archive is written, the worker started, and messages are served until
    // the outcome, because the worker's sends need the window served. The code then waits for the
    // thread to end and serves 100 ms more, so a second outcome would still be counted.
    UINT Extract(const std::vector<plt::TestEntry>& entries)
    {
        EXPECT_TRUE(plt::WriteTestArchive(m_archive, entries));
        EXPECT_TRUE(m_worker.Start());
        const UINT outcome = m_sink.RunUntilOutcome();
        m_worker.WaitForEnd();
        m_sink.ServeFor(100); // nothing arrives after the outcome
        EXPECT_EQ(m_sink.m_outcomes, 1);
        return outcome;
    }
    std::string Text(const std::wstring& name) { return plt::ReadWholeFile(m_target + name); }
    // The target folder is made first; if it already exists, that failure is ignored. The file
    // written here gives the worker something to ask about.
    void Existing(const std::wstring& name, const std::string& data)
    {
        ::CreateDirectoryW(m_target.c_str(), nullptr);
        ASSERT_TRUE(plt::WriteWholeFile(m_target + name, data));
    }

    plt::CTestFolder m_dir{L"unzip-thread"};
    std::wstring m_archive, m_target;
    CRecorder m_sink;
    CUnzipThread m_worker;
};

TEST_F(UnzipThreadTest, ExtractsEveryEntryAndPostsExtractedOnce)
{
    // The entry folder/deep/file.txt has no entry of its own for "folder/deep", so extraction must
    // make that folder itself.
    EXPECT_EQ(Extract({{"SetupInfo.ini", "[main]"},
                       {"folder/", ""},
                       {"folder/deep/file.txt", std::string(300000, 'x')},
                       {"empty.txt", ""}}),
              static_cast<UINT>(WM_SFX_EXTRACTED));
    EXPECT_EQ(Text(L"SetupInfo.ini"), "[main]");
    EXPECT_EQ(Text(L"folder\\deep\\file.txt"), std::string(300000, 'x'));
    EXPECT_TRUE(plt::PathExists(m_target + L"empty.txt"));
    EXPECT_TRUE(m_sink.m_questions.empty());
}

TEST_F(UnzipThreadTest, DecliningTheFirstQuestionLeavesOnlyTheEntriesBeforeIt)
{
    Existing(L"b.txt", "mine");
    // a.txt is written before the question about b.txt. The default stop answer then cancels the
    // run, so b.txt keeps "mine" and c.txt is never written.
    EXPECT_EQ(Extract({{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}}),
              static_cast<UINT>(WM_SFX_CANCELLED));
    EXPECT_EQ(Text(L"a.txt"), "A");
    EXPECT_EQ(Text(L"b.txt"), "mine");
    EXPECT_FALSE(plt::PathExists(m_target + L"c.txt"));
    ASSERT_EQ(m_sink.m_questions.size(), 1u);
    EXPECT_EQ(m_sink.m_questions[0], m_target + L"b.txt");
}

TEST_F(UnzipThreadTest, OverwriteAllIsAskedOnceOtherAnswersAskForEachFile)
{
    struct Case
    {
        LRESULT answer;
        size_t questions;
    } const cases[] = {{SFX_OVERWRITE_ALL, 1}, {SFX_OVERWRITE_WITHOUT_ASKING, 3}, {2, 3}};
    for (const Case& c : cases)
    {
        m_sink.m_questions.clear();
        m_sink.m_outcomes = 0;
        m_sink.m_outcome = 0;
        // The flag is reset because an overwrite-all answer in one case would otherwise carry over
        // into the next.
        m_worker.m_bOverwriteAll = false;
        // The old files are written again in each case, so every case finds all three in place.
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"})
            Existing(name, "old");
        m_sink.m_answer = [&](const std::wstring&) -> LRESULT { return c.answer; };
        EXPECT_EQ(Extract({{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}}),
                  static_cast<UINT>(WM_SFX_EXTRACTED));
        EXPECT_EQ(m_sink.m_questions.size(), c.questions) << c.answer;
        EXPECT_EQ(Text(L"c.txt"), "C");
    }
}

TEST_F(UnzipThreadTest, AFolderInPlaceOfAFileIsNoQuestionButAFailure)
{
    // A folder named b.txt stands where the file must go.
    ASSERT_EQ(::SHCreateDirectoryExW(nullptr, (m_target + L"b.txt").c_str(), nullptr), 0);
    EXPECT_EQ(Extract({{"a.txt", "A"}, {"b.txt", "B"}}), static_cast<UINT>(WM_SFX_ERROR));
    EXPECT_TRUE(m_sink.m_questions.empty());
    EXPECT_EQ(m_worker.m_lastError.m_code, plcore::ZipErrorSystem);
    // The current file still names the path that failed.
    EXPECT_EQ(m_worker.m_strCurrentFile, m_target + L"b.txt");
}

TEST_F(UnzipThreadTest, AnArchiveThatCannotBeOpenedFailsBeforeAnyPath)
{
    m_worker.m_strArchivePath = m_dir.Path() + L"missing.exe";
    ASSERT_TRUE(m_worker.Start());
    EXPECT_EQ(m_sink.RunUntilOutcome(), static_cast<UINT>(WM_SFX_ERROR));
    EXPECT_EQ(m_worker.m_lastError.m_code, plcore::ZipErrorSystem);
    // The archive fails to open before any entry is reached, so no current file has been set.
    EXPECT_EQ(m_worker.m_strCurrentFile, L"");
}

TEST_F(UnzipThreadTest, AStopDuringTheLastChunkStillCancels)
{
    // The stop is asked while the worker waits for the answer about the last file.
    Existing(L"last.txt", "old");
    // Stop is called while the worker waits for the answer about last.txt. Even though that answer
    // allows the overwrite, the run still ends as cancelled.
    m_sink.m_answer = [&](const std::wstring&) -> LRESULT
    {
        m_worker.Stop(false);
        return SFX_OVERWRITE_WITHOUT_ASKING;
    };
    EXPECT_EQ(Extract({{"first.txt", "1"}, {"last.txt", "small"}}),
              static_cast<UINT>(WM_SFX_CANCELLED));
    EXPECT_EQ(Text(L"first.txt"), "1");
}

TEST_F(UnzipThreadTest, ProgressComesAfterAChunkOncePastTheIntervalAndIsFullForAnEmptyPayload)
{
    // The answer takes longer than the interval, so the entry's final chunk reports progress;
    // with nothing but empty files the total is 0 and the payload counts as complete.
    Existing(L"empty.txt", "old");
    // The answer takes longer than the interval, so the interval has passed when the entry's chunk
    // ends. With 0 total bytes, the report is the full 1000.
    m_sink.m_answer = [](const std::wstring&) -> LRESULT
    {
        ::Sleep(CUnzipThread::kProgressIntervalMs + 30);
        return SFX_OVERWRITE_ALL;
    };
    EXPECT_EQ(Extract({{"folder/", ""}, {"empty.txt", ""}}), static_cast<UINT>(WM_SFX_EXTRACTED));
    ASSERT_EQ(m_sink.m_progress.size(), 1u);
    EXPECT_EQ(m_sink.m_progress[0], 1000);
}

TEST_F(UnzipThreadTest, AQuickRunSendsNoProgressAtAll)
{
    EXPECT_EQ(Extract({{"a.txt", "A"}}), static_cast<UINT>(WM_SFX_EXTRACTED));
    EXPECT_TRUE(m_sink.m_progress.empty());
}

TEST_F(UnzipThreadTest, ProgressIsPerMilleOfTheBytesWritten)
{
    Existing(L"b.txt", "old");
    // The delay before the answer about b.txt makes the first progress report fall right after
    // b.txt's chunk.
    m_sink.m_answer = [](const std::wstring&) -> LRESULT
    {
        ::Sleep(CUnzipThread::kProgressIntervalMs + 30);
        return SFX_OVERWRITE_ALL;
    };
    // The first progress comes after b.txt's chunk: a.txt and b.txt, 2,000 of 4,000 bytes.
    EXPECT_EQ(Extract({{"a.txt", std::string(1000, 'a')},
                       {"b.txt", std::string(1000, 'b')},
                       {"c.txt", std::string(2000, 'c')}}),
              static_cast<UINT>(WM_SFX_EXTRACTED));
    ASSERT_GE(m_sink.m_progress.size(), 1u);
    // 2,000 × 1,000 / 4,000 = 500. Later reports are not checked, since whether c.txt adds one
    // depends on timing.
    EXPECT_EQ(m_sink.m_progress[0], 500);
}

} // namespace
