#include "plcore/win32/MfcWorkerThread.h"

namespace plcore
{

CMfcWorkerThread::~CMfcWorkerThread()
{
    if (IsRunning())
        CMfcWorkerThread::Stop(true);
    delete m_pThread;
}

void CMfcWorkerThread::Stop(bool wait)
{
    m_bStopRequested = true;
    if (wait)
        WaitForEnd();
}

bool CMfcWorkerThread::IsStopRequested() const
{
    return m_bStopRequested;
}

bool CMfcWorkerThread::Start()
{
    if (IsRunning())
        return false;
    delete m_pThread;
    m_pThread = nullptr;
    m_dwOwnerThreadId = ::GetCurrentThreadId();
    m_bStopRequested = false;
    m_pThread = AfxBeginThread(ThreadEntry, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (m_pThread != nullptr)
    {
        // The object and its handle outlive the thread, so IsRunning can ask it afterwards.
        m_pThread->m_bAutoDelete = FALSE;
        m_pThread->ResumeThread();
    }
    return m_pThread != nullptr;
}

bool CMfcWorkerThread::IsRunning() const
{
    return m_pThread != nullptr && ::WaitForSingleObject(m_pThread->m_hThread, 0) == WAIT_TIMEOUT;
}

void CMfcWorkerThread::WaitForEnd()
{
    if (!IsRunning())
        return;
    HANDLE hThread = m_pThread->m_hThread;
    if (::GetCurrentThreadId() != m_dwOwnerThreadId)
    {
        ::WaitForSingleObject(hThread, INFINITE);
        return;
    }
    // A plain wait would deadlock while the worker waits inside a SendMessage to this thread.
    while (::MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1)
    {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
}

UINT CMfcWorkerThread::ThreadEntry(LPVOID pParam)
{
    return static_cast<CMfcWorkerThread*>(pParam)->Run();
}

} // namespace plcore
