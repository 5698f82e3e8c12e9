/*
 * Runs the extraction on a worker thread. Run wraps Extract and turns a ZipException or an
 * allocation failure into m_lastError and a WM_SFX_ERROR post. Extract walks the entries in order.
 * Before each entry it calls MayWrite, which asks the dialog through a blocking SendMessage about
 * any existing file. It then pulls the entry chunk by chunk and reports progress through
 * SendProgress. m_strCurrentFile always names what was being worked on, so the dialog can name it
 * in its error message.
 */
#include "stub/payload/UnzipThread.h"

#include "plcore/win32/Unzipper.h"
#include "stub/app/WorkflowMessages.h"

#include <new>

namespace stub
{

CUnzipThread::~CUnzipThread()
{
    // Run reads this object's strings: the thread must end before they go.
    if (IsRunning())
        Stop(true);
}

UINT CUnzipThread::Run()
{
    try
    {
        // Any exception other than these two is not caught here.
        Extract();
    }
    catch (const plcore::ZipException& e)
    {
        m_lastError = e;
        ::PostMessageW(m_hNotifyWnd, WM_SFX_ERROR, 0, 0);
    }
    catch (const std::bad_alloc&)
    {
        // Reported like any failed system call, so the dialog always learns how the run ended.
        m_lastError = plcore::ZipException(plcore::ZipErrorSystem, ERROR_NOT_ENOUGH_MEMORY);
        ::PostMessageW(m_hNotifyWnd, WM_SFX_ERROR, 0, 0);
    }
    return 0;
}

void CUnzipThread::Extract()
{
    plcore::CUnzipper archive(m_strArchivePath);
    const uint64_t total = archive.GetTotalUncompressedSize();
    // This is set before the first entry, so a failure while setting up the target or moving to
    // the first entry is reported against the target folder.
    m_strCurrentFile = m_strTargetFolder;
    archive.SetTargetFolder(m_strTargetFolder);
    archive.HoldFilesIn(m_pHeldFiles);

    uint64_t done = 0;
    DWORD lastTick = ::GetTickCount();
    plcore::ZipEntryInfo info;
    for (bool more = archive.MoveToFirstEntry(); more; more = archive.MoveToNextEntry())
    {
        archive.GetEntryInfo(info);
        m_strCurrentFile = plcore::JoinPath(m_strTargetFolder, info.name);
        // The question is asked before the entry is opened for writing, so declining leaves the
        // existing file untouched.
        if (!MayWrite(m_strCurrentFile))
        {
            archive.CloseArchive(false);
            ::PostMessageW(m_hNotifyWnd, WM_SFX_CANCELLED, 0, 0);
            return;
        }
        // Folders have no data, so the chunk loop below is skipped for them.
        archive.ExtractCurrentEntry(info, std::wstring());
        if (info.isFolder)
            continue;
        uint64_t n;
        do
        {
            // A return of 0 ends the entry. A stop request is therefore noticed after each chunk,
            // not only between entries.
            n = archive.ExtractChunk();
            done += n;
            const DWORD now = ::GetTickCount();
            // The unsigned subtraction stays correct when GetTickCount wraps around after about
            // 49.7 days.
            if (now - lastTick > kProgressIntervalMs)
            {
                lastTick = now;
                SendProgress(done, total);
            }
            if (IsStopRequested())
            {
                archive.CloseArchive(false);
                ::PostMessageW(m_hNotifyWnd, WM_SFX_CANCELLED, 0, 0);
                return;
            }
        } while (n != 0);
    }
    archive.CloseArchive(true);
    ::PostMessageW(m_hNotifyWnd, WM_SFX_EXTRACTED, 0, 0);
}

bool CUnzipThread::MayWrite(const std::wstring& path)
{
    if (m_bOverwriteAll)
        return true;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return true;
    // SendMessageW blocks until the dialog answers, so path.c_str() stays valid while the dialog
    // reads it. Any answer other than stop or all allows this one file only.
    const LRESULT answer =
        ::SendMessageW(m_hNotifyWnd, WM_SFX_OVERWRITE, 0, reinterpret_cast<LPARAM>(path.c_str()));
    if (answer == SFX_OVERWRITE_STOP)
        return false;
    if (answer == SFX_OVERWRITE_ALL)
        m_bOverwriteAll = true;
    return true;
}

void CUnzipThread::SendProgress(uint64_t done, uint64_t total) const
{
    // An archive of empty files and folders only is complete from the start.
    const uint64_t perMille = total == 0 ? 1000 : done * 1000 / total;
    ::SendMessageW(m_hNotifyWnd, WM_SFX_PROGRESS, 0,
                   static_cast<LPARAM>(static_cast<uint32_t>(perMille)));
}

} // namespace stub
