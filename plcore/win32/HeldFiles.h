// CHeldFiles: extracted files kept open for reading, with read sharing only, from the moment
// they are written until setup has ended. Others can still read and run them; opening them for
// writing, renaming and deleting them fail with a sharing violation, so no other program can
// swap what setup is about to use. One thread at a time (the extraction worker fills it, the
// dialog lets go once the worker has ended).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace plcore
{

class CHeldFiles
{
public:
    CHeldFiles() = default;
    CHeldFiles(const CHeldFiles&) = delete;
    CHeldFiles& operator=(const CHeldFiles&) = delete;
    ~CHeldFiles() { Release(); }

    // Opens `path` and keeps it: 0, or the Win32 error of the open (a sharing violation when
    // another program has it open for writing or deleting). When the system runs out of handles
    // or memory, the holding gives way (below) and the file is written but not held: 0.
    DWORD Hold(const std::wstring& path);
    // Lets go of the file `path` names, when it is held (found by the file's identity, not by
    // its name): true when it was.
    bool LetGo(const std::wstring& path);
    // Lets go of every file.
    void Release();
    size_t Count() const { return m_handles.size(); }

    // Handles are cheap on Windows, but Wine's server keeps a Unix descriptor for each, within
    // one limit for every program of the prefix, setup included. When an open fails for want of
    // them (`error`), the last quarter of the held files is let go and no further file is held,
    // so that extraction and setup go on: true when that made room, so the open may be tried
    // again.
    static bool IsOutOfResources(DWORD error);
    bool GiveWay();
    bool HasGivenWay() const { return m_bGaveWay; }

private:
    std::vector<HANDLE> m_handles;
    bool m_bGaveWay = false;
};

} // namespace plcore
