// CWinThread: the framework's thread object, made by AfxBeginThread. It owns the thread's handle
// and, while m_bAutoDelete is set, deletes itself when the thread's function has returned.
// Created on any thread; its members are read by the creating thread.
#pragma once

#include <windows.h>

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread
{
public:
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

private:
    static DWORD WINAPI StartRoutine(LPVOID pThis);

    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;

    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                      LPSECURITY_ATTRIBUTES);
};

// Starts `pfnThreadProc(pParam)` on a new thread; null when the thread cannot be created. With
// CREATE_SUSPENDED the thread waits for ResumeThread, so the caller may clear m_bAutoDelete first.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES pSecurity = nullptr);

// The one platform call behind AfxBeginThread. Tests replace it to see a program cope with a
// thread that cannot be created, which no real system produces on demand.
using AfxCreateThreadFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                          LPVOID, DWORD, LPDWORD);
extern AfxCreateThreadFn g_pfnAfxCreateThread;
