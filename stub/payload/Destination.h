// PrepareDestination: before extraction starts, makes sure the destination folder's drive has
// room for the whole payload, and otherwise lets the user pick another place until one fits or
// the user gives up. User-interface thread (message boxes and the folder browser are modal to
// `owner`).
#pragma once

#include <windows.h>

#include <string>

namespace stub
{

// What the preparation reads and changes of a run.
struct DestinationRun
{
    HWND owner = nullptr;       // the extraction dialog
    std::wstring archivePath;   // the setup file itself
    std::wstring folder;        // where to extract; moved when the user picks another place
    std::wstring tempName;      // "pln..." name, joined to a place the user picks
    std::wstring createdFolder; // the still empty folder this run made, if any (also a picked one)
    DWORD exitCode = 0;         // set when the preparation fails
};

// True when `run.folder` may be used. False after the reason has been shown (in a quiet run:
// not) with `run.exitCode` 0x20001003 (payload unreadable), 112 (no room, and no choice in a
// quiet run or no drive to offer), 1602 (the user gave up) or 0x20001002 (no folder of the run's
// own could be made where the user pointed).
bool PrepareDestination(DestinationRun& run);

} // namespace stub
