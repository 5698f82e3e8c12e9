// The messages with which the workers tell the extraction dialog how a run goes. Workers send
// (and wait for) progress and overwrite questions and post everything else.
#pragma once

#include <windows.h>

enum : UINT
{
    WM_SFX_START = WM_APP + 1,      // posted by the dialog to itself once it is initialised
    WM_SFX_HIDE = WM_APP + 2,       // setup worker: the setup program runs
    WM_SFX_SETUP_DONE = WM_APP + 3, // setup worker: wParam exit code or error, lParam started
    WM_SFX_EXTRACTED = WM_APP + 5,  // extraction worker: every entry is on disk
    WM_SFX_CANCELLED = WM_APP + 6,  // extraction worker: stopped on request or refusal
    WM_SFX_ERROR = WM_APP + 7,      // extraction worker: failed, see its m_lastError
    WM_SFX_PROGRESS = WM_APP + 9,   // extraction worker, sent: lParam per mille
    WM_SFX_OVERWRITE = WM_APP + 10, // extraction worker, sent: lParam the existing file's path
};

// Answers to WM_SFX_OVERWRITE.
enum : LRESULT
{
    SFX_OVERWRITE_STOP = 0,
    SFX_OVERWRITE_ALL = 1,
    SFX_OVERWRITE_WITHOUT_ASKING = -1,
};
