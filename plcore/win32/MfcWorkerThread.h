// CMfcWorkerThread: the base of the stub's background jobs. It owns the job's thread, a stop flag
// that Run polls, and a wait that keeps serving messages other threads send to the waiting
// thread, so a worker blocked in SendMessage to its owner's window can always finish.
// Start, Stop and destruction belong to the owner thread; Run and IsStopRequested to the worker.
#pragma once

#include "framework/WinThread.h"

#include <atomic>

namespace plcore
{

class CMfcWorkerThread
{
public:
    CMfcWorkerThread() = default;
    CMfcWorkerThread(const CMfcWorkerThread&) = delete;
    CMfcWorkerThread& operator=(const CMfcWorkerThread&) = delete;
    // Stops and awaits a thread that still runs. A derived class whose Run reads its own members
    // must do the same in its own destructor, before those members go.
    virtual ~CMfcWorkerThread();

    // Asks Run to stop; with `wait`, returns when the thread has ended.
    virtual void Stop(bool wait);
    // The job, on the worker thread; its result is the thread's exit code.
    virtual UINT Run() = 0;
    virtual bool IsStopRequested() const;

    // Starts Run on a new thread; false while a run is in progress or when no thread can be made
    // (GetLastError tells why).
    bool Start();
    bool IsRunning() const;
    // Returns when the thread has ended. On the owner thread, messages sent to it meanwhile are
    // served; posted ones stay queued.
    void WaitForEnd();

protected:
    static UINT ThreadEntry(LPVOID pParam);

    DWORD m_dwOwnerThreadId = 0;
    CWinThread* m_pThread = nullptr;
    std::atomic<bool> m_bStopRequested{false};
};

} // namespace plcore
