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

// The run's folder moves to `chosen`: under a name that exists nowhere there yet, and without
// leaving the empty folder it made before behind.
void MoveDestination(DestinationRun& run, const std::wstring& chosen)
{
    if (!run.createdFolder.empty())
    {
        ::RemoveDirectoryW(run.createdFolder.c_str());
        run.createdFolder.clear();
    }
    while (::GetFileAttributesW(plcore::JoinPath(chosen, run.tempName).c_str()) !=
           INVALID_FILE_ATTRIBUTES)
        run.tempName = MakeTempFolderName();
    run.folder = plcore::JoinPath(chosen, run.tempName);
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
        MoveDestination(run, chosen);
        if (HasEnoughFreeSpace(run.folder, total))
            return true;
    }
}

} // namespace stub
