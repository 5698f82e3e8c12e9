/*
 * Runs a caller's function on a new Win32 thread through a CWinThread allocated on the heap.
 * AfxBeginThread creates the thread suspended through the replaceable g_pfnAfxCreateThread, sets
 * its priority, and resumes it unless the caller asked for CREATE_SUSPENDED. StartRoutine calls
 * the function and, if m_bAutoDelete is still set, deletes the object; its destructor closes the
 * thread handle.
 */
#include "framework/WinThread.h"

AfxCreateThreadFn g_pfnAfxCreateThread = ::CreateThread;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    if (m_hThread != nullptr)
        ::CloseHandle(m_hThread);
}

DWORD WINAPI CWinThread::StartRoutine(LPVOID pThis)
{
    auto* pThread = static_cast<CWinThread*>(pThis);
    const UINT result = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
    if (pThread->m_bAutoDelete)
        delete pThread;
    return result;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority,
                           UINT nStackSize, DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES pSecurity)
{
    auto* pThread = new CWinThread(pfnThreadProc, pParam);
    // Always created suspended: the object must be complete before its thread may delete it.
    pThread->m_hThread = g_pfnAfxCreateThread(pSecurity, nStackSize, CWinThread::StartRoutine,
                                              pThread, CREATE_SUSPENDED, &pThread->m_nThreadID);
    if (pThread->m_hThread == nullptr)
    {
        const DWORD error = ::GetLastError();
        // Deleting the object may change the last error, so the creation failure's code is put
        // back for the caller's GetLastError.
        delete pThread;
        ::SetLastError(error);
        return nullptr;
    }
    ::SetThreadPriority(pThread->m_hThread, nPriority);
    if ((dwCreateFlags & CREATE_SUSPENDED) == 0)
        pThread->ResumeThread();
    return pThread;
}
