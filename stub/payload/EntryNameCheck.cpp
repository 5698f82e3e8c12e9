#include "stub/payload/EntryNameCheck.h"

#include "plcore/FileNameCase.h"
#include "plcore/win32/Unzipper.h"
#include "stub/payload/ReportZipError.h"

namespace stub
{

std::wstring CheckEntryNames(const std::wstring& path)
{
    try
    {
        // Describing each entry refuses an unsafe name as a damaged archive; two entries that
        // would be written to one file are damage too, since one of them would be lost.
        plcore::CUnzipper archive(path);
        plcore::CFileNameSet names;
        plcore::ZipEntryInfo info;
        for (bool more = archive.MoveToFirstEntry(); more; more = archive.MoveToNextEntry())
        {
            archive.GetEntryInfo(info);
            // A name that ends in a separator cannot be a file, whatever its attributes say;
            // extraction reports what it cannot make of it.
            const bool folder = info.isFolder || info.name.ends_with(L'\\');
            if (names.Add(std::u16string(info.name.begin(), info.name.end()), folder) !=
                plcore::CFileNameSet::npos)
                throw plcore::ZipException(plcore::ZipErrorBadArchive, 0);
        }
    }
    catch (const plcore::ZipException& e)
    {
        if (e.m_code == plcore::ZipErrorBadArchive)
            return ZipErrorMessage(e, path);
    }
    return {};
}

} // namespace stub
