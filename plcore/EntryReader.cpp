#include "plcore/EntryReader.h"

#include "plcore/MinizipApi.h"
#include "plcore/ZipException.h"

#include <cerrno>
#include <climits>

namespace plcore
{

void CEntryReader::Begin(void* archive, uint64_t recordedSize)
{
    m_archive = archive;
    m_recorded = recordedSize;
    m_done = 0;
}

void CEntryReader::Abandon()
{
    if (m_archive != nullptr)
        unzCloseCurrentFile(static_cast<unzFile>(m_archive));
    m_archive = nullptr;
}

void CEntryReader::Fail(int result)
{
    const int error = errno;
    Abandon();
    errno = error;
    ThrowOnZipError(result);
    throw ZipException(ZipErrorOther, result);
}

size_t CEntryReader::Read(void* buffer, size_t capacity)
{
    if (m_archive == nullptr)
        throw ZipException(ZipErrorBadArchive, 0);
    const unsigned ask = capacity > UINT_MAX ? UINT_MAX : static_cast<unsigned>(capacity);
    const int n = unzReadCurrentFile(static_cast<unzFile>(m_archive), buffer, ask);
    if (n < 0)
        Fail(n);
    if (n > 0)
    {
        m_done += static_cast<uint64_t>(n);
        // The layer stops at the record by itself; counted all the same, so that a stream that
        // runs on can never pass for the recorded file.
        if (m_done > m_recorded)
            Fail(kZipCrcError);
        return static_cast<size_t>(n);
    }
    // The end of the data: a short entry is as damaged as one whose CRC differs.
    if (m_done != m_recorded)
        Fail(kZipCrcError);
    const int closed = unzCloseCurrentFile(static_cast<unzFile>(m_archive));
    m_archive = nullptr;
    ThrowOnZipError(closed);
    return 0;
}

} // namespace plcore
