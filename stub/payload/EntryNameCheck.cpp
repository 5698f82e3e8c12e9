#include "stub/payload/EntryNameCheck.h"

#include "plcore/win32/Unzipper.h"
#include "stub/payload/ReportZipError.h"

namespace stub
{

std::wstring CheckEntryNames(const std::wstring& path)
{
    try
    {
        // Describing each entry refuses an unsafe name as a damaged archive.
        plcore::CUnzipper archive(path);
        archive.GetTotalUncompressedSize();
    }
    catch (const plcore::ZipException& e)
    {
        if (e.m_code == plcore::ZipErrorBadArchive)
            return ZipErrorMessage(e, path);
    }
    return {};
}

} // namespace stub
