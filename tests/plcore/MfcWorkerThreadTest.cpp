// The worker-thread base under Wine: one run at a time, stop requests, and the owner's wait that
// serves a worker blocked in SendMessage to the owner's window.
#include "plcore/win32/MfcWorkerThread.h"
#include "tests/support/win/MessageWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using plcore::CMfcWorkerThread;

namespace
{

// Runs a given function on the worker thread. It counts how often Run was entered and records
// whether a stop had already been requested when the run began.
class CJob : public CMfcWorkerThread
{
public:
    explicit CJob(std::function<UINT(CJob&)> work) : m_work(std::move(work)) {}
    ~CJob() override
    {
        // Stopping and waiting here keeps the thread from running on after the object, with its
        // m_work, is destroyed.
        if (IsRunning())
            Stop(true);
    }
    UINT Run() override
    {
        // The fields are atomic because the worker writes them and the test thread reads them.
        m_runs++;
        m_sawStopAtStart = IsStopRequested();
        return m_work(*this);
    }

    std::function<UINT(CJob&)> m_work;
    std::atomic<int> m_runs{0};
    std::atomic<bool> m_sawStopAtStart{false};
};

struct CEvent
{
    // A manual-reset event (TRUE) that starts unset (FALSE), so once set it releases every wait on
    // it.
    CEvent() : h(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CEvent() { ::CloseHandle(h); }
    HANDLE h;
};

TEST(MfcWorkerThread, StartWhileRunningIsRefusedAndChangesNothing)
{
    CEvent release;
    CJob job([&](CJob&)
             { return ::WaitForSingleObject(release.h, 10000) == WAIT_OBJECT_0 ? 0u : 1u; });
    ASSERT_TRUE(job.Start());
    EXPECT_TRUE(job.IsRunning());
    // A second Start while running returns false and starts no second run, as m_runs = 1 confirms
    // below.
    EXPECT_FALSE(job.Start());
    ::SetEvent(release.h);
    job.WaitForEnd();
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.m_runs, 1);
}

TEST(MfcWorkerThread, StopAndWaitOnAJobNeverStartedReturnsAtOnce)
{
    CJob job([](CJob&) { return 0u; });
    // On a job never started, Stop(true) only sets the flag; there is no thread to wait for.
    job.Stop(true);
    EXPECT_FALSE(job.IsRunning());
    EXPECT_TRUE(job.IsStopRequested());
    EXPECT_EQ(job.m_runs, 0);
}

TEST(MfcWorkerThread, OwnersWaitServesAWorkerBlockedInASend)
{
    // The window belongs to this test thread, so messages sent to it are handled only when this
    // thread serves them.
    plt::CMessageWindow sink(WM_APP, WM_APP);
    DWORD servedOn = 0;
    sink.m_handler = [&](const plt::CMessageWindow::Message&) -> LRESULT
    {
        // The thread handling the message is recorded, to prove the owner's thread served it.
        servedOn = ::GetCurrentThreadId();
        return 42;
    };
    CEvent sending;
    LRESULT answer = 0;
    CJob job(
        [&](CJob& self)
        {
            ::SetEvent(sending.h);
            // Sending to another thread's window blocks this worker until that thread handles the
            // message.
            answer = ::SendMessageW(sink.m_hWnd, WM_APP, 0, 0);
            // Polls the flag as the extraction worker does after each chunk.
            while (!self.IsStopRequested())
                ::Sleep(1);
            return 0u;
        });
    ASSERT_TRUE(job.Start());
    ASSERT_EQ(::WaitForSingleObject(sending.h, 10000), WAIT_OBJECT_0);
    // The send is pending on this thread; a plain wait here would never return.
    job.Stop(true);
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(sink.m_messages.size(), 1u);
    EXPECT_EQ(servedOn, ::GetCurrentThreadId());
    EXPECT_EQ(answer, 42);
}

TEST(MfcWorkerThread, WaitFromAnotherThreadIsAPlainWait)
{
    CEvent release;
    CJob job([&](CJob&)
             { return ::WaitForSingleObject(release.h, 10000) == WAIT_OBJECT_0 ? 0u : 1u; });
    ASSERT_TRUE(job.Start());
    std::atomic<bool> waited{false};
    std::thread other(
        [&]
        {
            // From a thread other than the owner, WaitForEnd simply blocks until the worker ends.
            job.WaitForEnd();
            waited = true;
        });
    ::Sleep(50);
    // After 50 ms the worker is still blocked on the event, so the waiting thread must not have
    // returned yet.
    EXPECT_FALSE(waited);
    ::SetEvent(release.h);
    other.join();
    EXPECT_TRUE(waited);
}

TEST(MfcWorkerThread, SecondStartClearsTheStopRequestAndRunsAgain)
{
    // The job ends at once with 7, so Stop(true) right after it may find it already finished.
    CJob job([](CJob&) { return 7u; });
    ASSERT_TRUE(job.Start());
    job.Stop(true);
    EXPECT_TRUE(job.IsStopRequested());
    // Start clears the stop flag before the run, so Run sees no request and the flag is clear
    // afterwards.
    ASSERT_TRUE(job.Start());
    job.WaitForEnd();
    EXPECT_EQ(job.m_runs, 2);
    EXPECT_FALSE(job.m_sawStopAtStart);
    EXPECT_FALSE(job.IsStopRequested());
}

HANDLE WINAPI RefuseThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                           LPDWORD)
{
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

TEST(MfcWorkerThread, AThreadThatCannotBeMadeFailsTheStartWithTheSystemsReason)
{
    const AfxCreateThreadFn real = g_pfnAfxCreateThread;
    // The thread-creation hook is swapped for one that always fails with ERROR_NOT_ENOUGH_MEMORY.
    g_pfnAfxCreateThread = RefuseThread;
    CJob job([](CJob&) { return 0u; });
    const bool started = job.Start();
    // The error is read right after Start, before restoring the hook, while the last error still
    // holds Start's reason.
    const DWORD error = ::GetLastError();
    g_pfnAfxCreateThread = real;
    EXPECT_FALSE(started);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.m_runs, 0);
    // The job can still be started once threads can be made again.
    ASSERT_TRUE(job.Start());
    job.WaitForEnd();
    EXPECT_EQ(job.m_runs, 1);
}

} // namespace
