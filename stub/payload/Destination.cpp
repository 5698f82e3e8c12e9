#include "stub/payload/Destination.h"

#include "plcore/win32/FileSystem.h"
#include "plcore/win32/Unzipper.h"
#include "stub/app/App.h"
#include "stub/i18n/LocalizedString.h"
#include "stub/payload/DiskSpace.h"
#include "stub/payload/ReportZipError.h"
#include "stub/payload/TempFolder.h"
#include "stub/ui/FolderBrowser.h"

namespace stub
{
namespace
{

std::wstring NeededSpaceMessage(uint64_t total)
{
    const std::wstring size =
        FormatByteSize(total, {LoadLocalizedString(IDS_UNIT_KB), LoadLocalizedString(IDS_UNIT_MB),
                               LoadLocalizedString(IDS_UNIT_GB), LoadLocalizedString(IDS_UNIT_TB)});
    return FormatPattern(LoadLocalizedString(IDS_LOW_DISK_SPACE), size.c_str());
}

// The run's folder moves to `chosen`: a folder of its own made there exclusively, as in the
// temporary folder, so that the clean-up can only ever remove what the run made; the empty folder
// it made before goes. Returns 0 or the Win32 error of the creation (the run stays where it was).
int MoveDestination(DestinationRun& run, const std::wstring& chosen)
{
    std::wstring name = run.tempName;
    const int error = CreateFreshFolder(chosen, name);
    if (error != 0)
        return error;
    if (!run.createdFolder.empty())
        ::RemoveDirectoryW(run.createdFolder.c_str());
    run.tempName = name;
    run.folder = plcore::JoinPath(chosen, name);
    run.createdFolder = run.folder;
    return 0;
}

} // namespace

bool PrepareDestination(DestinationRun& run)
{
    uint64_t total = 0;
    try
    {
        plcore::CUnzipper archive(run.archivePath);
        total = archive.GetTotalUncompressedSize();
        archive.CloseArchive(true);
    }
    catch (const plcore::ZipException& e)
    {
        ReportZipError(e, run.archivePath, run.owner);
        run.exitCode = SFX_ERROR_OPEN_ARCHIVE;
        return false;
    }

    if (plcore::DirectoryExists(run.folder) && HasEnoughFreeSpace(run.folder, total))
        return true;
    if (GetApp().m_bQuiet)
    {
        run.exitCode = SFX_EXIT_DISK_FULL;
        return false;
    }
    const std::wstring start = FindDriveWithMostFreeSpace();
    if (start.empty())
    {
        run.exitCode = SFX_EXIT_DISK_FULL;
        return false;
    }
    const std::wstring title = LoadLocalizedString(IDS_CHOOSE_DESTINATION);
    for (;;)
    {
        if (AfxMessageBox(NeededSpaceMessage(total).c_str(), MB_OK) != IDOK)
        {
            run.exitCode = SFX_EXIT_USER_CANCELLED;
            return false;
        }
        const std::wstring chosen = BrowseForFolder(run.owner, start, title, title);
        if (chosen.empty())
        {
            run.exitCode = SFX_EXIT_USER_CANCELLED;
            return false;
        }
        const int error = MoveDestination(run, chosen);
        if (error != 0)
        {
            // As when the first folder cannot be made: nothing of the run is there.
            const std::wstring text = plcore::FormatSystemError(static_cast<DWORD>(error)) +
                                      L"\n\n" + plcore::JoinPath(chosen, run.tempName);
            AfxMessageBox(text.c_str(), MB_ICONERROR | MB_OK);
            run.exitCode = SFX_ERROR_CREATE_FOLDER;
            return false;
        }
        if (HasEnoughFreeSpace(run.folder, total))
            return true;
    }
}

} // namespace stub
