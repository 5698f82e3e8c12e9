/*
 * Drives the unzip layer's archive handle, opened through buffered Win32 file functions, to walk,
 * find and extract the entries of a ZIP archive. FindEntry, MoveToFirstEntry and MoveToNextEntry
 * move the layer's current entry, which GetEntryInfo and extraction then read. ExtractCurrentEntry
 * checks the entry's name, creates its folders and output file and opens its data. ExtractChunk
 * calls follow until one returns 0; that last call stamps the entry's time, closes the file and,
 * when a CHeldFiles is set, keeps it open for reading. Every failure reaches callers as a
 * ZipException.
 */
#include "plcore/win32/Unzipper.h"

#include "plcore/EntryName.h"
#include "plcore/win32/BufferedZipIo.h"

#include "plcore/MinizipApi.h"

namespace plcore
{
namespace
{

// Name buffer size including the terminator: stored names of 260 bytes or more count as too long,
// cut to 259 in ReadRawName and refused in GetEntryInfo.
constexpr size_t kNameBuffer = 260;
// The unzip layer refuses lookups of names this long or longer.
constexpr size_t kMaxLookupBytes = 256;

unzFile Archive(void* h)
{
    return static_cast<unzFile>(h);
}

// UTF-8 names are converted with MB_ERR_INVALID_CHARS, so a bad byte sequence fails and sets `ok`
// to false; other names use the thread's ANSI code page. An empty name is ok and empty.
std::wstring Decode(const std::string& name, bool utf8, bool& ok)
{
    ok = true;
    if (name.empty())
        return {};
    const UINT codePage = utf8 ? CP_UTF8 : CP_THREAD_ACP;
    const DWORD flags = utf8 ? MB_ERR_INVALID_CHARS : 0;
    const int n = ::MultiByteToWideChar(codePage, flags, name.data(), static_cast<int>(name.size()),
                                        nullptr, 0);
    if (n <= 0)
    {
        ok = false;
        return {};
    }
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, flags, name.data(), static_cast<int>(name.size()), wide.data(),
                          n);
    return wide;
}

// Lookup compares like the unzip layer, ignoring the case of ASCII letters, and takes "/" and
// "\" as the same separator (the setup-information path is written with "\").
bool SameEntryName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        wchar_t x = a[i] == L'/' ? L'\\' : a[i];
        wchar_t y = b[i] == L'/' ? L'\\' : b[i];
        // Only ASCII letters are folded, by subtracting 32: "dir/file.TXT" equals "DIR\FILE.txt",
        // while non-ASCII letters must match exactly.
        if (x >= L'a' && x <= L'z')
            x = static_cast<wchar_t>(x - 32);
        if (y >= L'a' && y <= L'z')
            y = static_cast<wchar_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

CUnzipper::CUnzipper(const std::wstring& archivePath)
{
    // m_hArchive is still null here, so this only clears the target folder and cannot throw.
    CloseArchive(true);
    ::SetLastError(0);
    zlib_filefunc64_def functions;
    FillBufferedWin32FileFunctions(&functions);
    // The last error was cleared first, so a file that opens but holds no archive throws with 0.
    m_hArchive = unzOpen2_64(archivePath.c_str(), &functions);
    if (m_hArchive == nullptr)
        throw ZipException(ZipErrorSystem, static_cast<int32_t>(::GetLastError()));
}

CUnzipper::~CUnzipper()
{
    try
    {
        // Close errors are neither thrown (false) nor allowed to leave the destructor.
        CloseArchive(false);
    }
    catch (...)
    {
    }
}

void CUnzipper::CloseArchive(bool throwOnError)
{
    m_strTargetFolder.clear();
    if (m_hArchive == nullptr)
        return;
    // An entry still being read is abandoned before the handle it reads through is closed.
    m_entry.Abandon();
    const int result = unzClose(Archive(m_hArchive));
    // Cleared before the error check, so a close that fails is never tried again.
    m_hArchive = nullptr;
    if (throwOnError)
        ThrowOnZipError(result);
}

void CUnzipper::RequireArchive() const
{
    if (m_hArchive == nullptr)
        throw ZipException(ZipErrorBadArchive, 0);
}

void CUnzipper::SetTargetFolder(const std::wstring& folder)
{
    if (!DirectoryExists(folder))
    {
        const int result = CreateFolderPath(nullptr, folder);
        if (result != 0)
            throw ZipException(ZipErrorSystem, result);
    }
    m_strTargetFolder = folder;
}

bool CUnzipper::MoveToFirstEntry()
{
    RequireArchive();
    return unzGoToFirstFile(Archive(m_hArchive)) == UNZ_OK;
}

bool CUnzipper::MoveToNextEntry()
{
    RequireArchive();
    const int result = unzGoToNextFile(Archive(m_hArchive));
    if (result == UNZ_END_OF_LIST_OF_FILE)
        return false;
    ThrowOnZipError(result);
    return true;
}

void CUnzipper::ReadRawName(std::string& name, uint32_t& flags, bool& tooLong)
{
    unz_file_info64 info{};
    char buffer[kNameBuffer] = {};
    ThrowOnZipError(unzGetCurrentFileInfo64(Archive(m_hArchive), &info, buffer, kNameBuffer,
                                            nullptr, 0, nullptr, 0));
    // size_filename is the full stored length even when the buffer got less; for 300 bytes only
    // the first 259 are kept and `tooLong` is set.
    tooLong = info.size_filename >= kNameBuffer;
    name.assign(buffer, tooLong ? kNameBuffer - 1 : info.size_filename);
    flags = static_cast<uint32_t>(info.flag);
}

bool CUnzipper::FindEntry(const std::wstring& name)
{
    if (m_hArchive == nullptr)
        throw ZipException(ZipErrorBadParameter, 0);
    // The lookup is refused as a bad parameter when the name takes 256 ANSI bytes or more.
    const int ansiBytes = ::WideCharToMultiByte(
        CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
    if (ansiBytes < 0 || static_cast<size_t>(ansiBytes) >= kMaxLookupBytes)
        throw ZipException(ZipErrorBadParameter, 0);

    // The layer reports a damaged archive, not the end of the list, when there are no entries.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(Archive(m_hArchive), &global) == UNZ_OK && global.number_entry == 0)
        return false;
    unz64_file_pos previous{};
    // The current entry is saved so that a search that finds nothing puts it back; a match leaves
    // the cursor on the matching entry.
    const bool hadCurrent = unzGetFilePos64(Archive(m_hArchive), &previous) == UNZ_OK;
    int result = unzGoToFirstFile(Archive(m_hArchive));
    while (result == UNZ_OK)
    {
        std::string raw;
        uint32_t flags = 0;
        bool tooLong = false;
        ReadRawName(raw, flags, tooLong);
        bool ok = false;
        const std::wstring stored = Decode(raw, (flags & kZipFlagUtf8) != 0, ok);
        // Undecodable or cut names never match, since a cut name could equal a shorter lookup.
        if (ok && !tooLong && SameEntryName(stored, name))
            return true;
        result = unzGoToNextFile(Archive(m_hArchive));
    }
    // Any result but the end of the list is thrown, and the cursor is then not put back.
    if (result != UNZ_END_OF_LIST_OF_FILE)
        ThrowOnZipError(result);
    if (hadCurrent)
        unzGoToFilePos64(Archive(m_hArchive), &previous);
    return false;
}

void CUnzipper::GetEntryInfo(ZipEntryInfo& info)
{
    // Reset first, so a throw leaves no fields from an earlier entry behind.
    info = ZipEntryInfo();
    RequireArchive();
    unz_file_info64 raw{};
    char buffer[kNameBuffer] = {};
    ThrowOnZipError(unzGetCurrentFileInfo64(Archive(m_hArchive), &raw, buffer, kNameBuffer, nullptr,
                                            0, nullptr, 0));
    // A cut name would land under another name; an unsafe one outside the target folder.
    if (raw.size_filename >= kNameBuffer)
        throw ZipException(ZipErrorBadArchive, 0);
    bool ok = false;
    info.name = Decode(std::string(buffer, raw.size_filename), (raw.flag & kZipFlagUtf8) != 0, ok);
    if (!ok || !IsSafeEntryName(std::u16string(info.name.begin(), info.name.end())))
        throw ZipException(ZipErrorBadArchive, 0);
    // Separators become "\" only after the name check, so the name joins onto Win32 paths.
    for (wchar_t& c : info.name)
    {
        if (c == L'/')
            c = L'\\';
    }
    info.versionMadeBy = static_cast<uint32_t>(raw.version);
    info.versionNeeded = static_cast<uint32_t>(raw.version_needed);
    info.flags = static_cast<uint32_t>(raw.flag);
    info.compressionMethod = static_cast<uint32_t>(raw.compression_method);
    info.dosDateTime = static_cast<uint32_t>(raw.dosDate);
    info.crc32 = static_cast<uint32_t>(raw.crc);
    info.compressedSize = raw.compressed_size;
    info.uncompressedSize = raw.uncompressed_size;
    info.internalAttributes = static_cast<uint32_t>(raw.internal_fa);
    info.externalAttributes = static_cast<uint32_t>(raw.external_fa);
    info.isFolder = (info.externalAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CUnzipper::ExtractCurrentEntry(ZipEntryInfo& info, const std::wstring& targetPath)
{
    GetEntryInfo(info);
    // A folder entry only creates its folder and parents; no entry data is opened, so no
    // ExtractChunk follows it.
    if (info.isFolder)
    {
        const std::wstring path = JoinPath(m_strTargetFolder, info.name);
        if (!DirectoryExists(path))
        {
            const int result = CreateFolderPath(nullptr, path);
            if (result != 0)
                throw ZipException(ZipErrorSystem, result);
        }
        return;
    }
    // Kept for ApplyEntryTime, which runs only once the data has ended.
    m_entryDosTime = info.dosDateTime;
    // A non-empty targetPath replaces both the target folder and the stored name.
    const std::wstring target =
        targetPath.empty() ? JoinPath(m_strTargetFolder, info.name) : targetPath;
    const size_t slash = target.rfind(L'\\');
    // The folder keeps its trailing "\": "C:\out\a\b.txt" gives "C:\out\a\"; a path without "\"
    // has no folder to create.
    const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    if (!folder.empty() && !DirectoryExists(folder))
    {
        const int result = CreateFolderPath(nullptr, folder);
        if (result != 0)
            throw ZipException(ZipErrorSystem, result);
    }
    // An output file left open by an earlier entry is closed before its path is replaced.
    m_outputFile.Close();
    m_strOutputPath = target;
    const auto create = [&target]
    {
        // No sharing while writing: other opens of the file fail until ExtractChunk closes the
        // handle.
        return ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    m_outputFile.Reset(create());
    // The held files may have taken the last handles the system would give.
    if (!m_outputFile.IsValid() && m_pHeldFiles != nullptr &&
        CHeldFiles::IsOutOfResources(::GetLastError()) && m_pHeldFiles->GiveWay())
        m_outputFile.Reset(create());
    if (!m_outputFile.IsValid())
        throw ZipException(ZipErrorSystem, static_cast<int32_t>(::GetLastError()));
    const int result = unzOpenCurrentFile(Archive(m_hArchive));
    // If the entry's data cannot be opened, the handle is closed; the empty file CREATE_ALWAYS
    // made stays on disk.
    if (result != UNZ_OK)
        m_outputFile.Close();
    ThrowOnZipError(result);
    // m_entry takes over reading the opened entry, given its recorded size.
    m_entry.Begin(m_hArchive, info.uncompressedSize);
}

void CUnzipper::CloseEntryAfterFailure()
{
    m_outputFile.Close();
    m_entry.Abandon();
}

uint64_t CUnzipper::ExtractChunk()
{
    RequireArchive();
    if (!m_outputFile.IsValid())
        throw ZipException(ZipErrorSystem, ERROR_FILE_NOT_FOUND);
    // The 64 KiB buffer is made on the first chunk and reused for every later one.
    if (m_chunk.empty())
        m_chunk.resize(kChunkSize);
    size_t n = 0;
    try
    {
        n = m_entry.Read(m_chunk.data(), kChunkSize);
    }
    catch (const ZipException&)
    {
        // The entry is closed already; the partly written file stays on disk.
        m_outputFile.Close();
        throw;
    }
    if (n > 0)
    {
        // A write may take less than asked when the disk fills up: the rest is written again,
        // and a write that takes nothing is a full disk.
        DWORD done = 0;
        // For example, n = 65536 and a first write taking 40000 leaves 25536 bytes to write from
        // offset 40000.
        while (done < static_cast<DWORD>(n))
        {
            DWORD written = 0;
            const BOOL ok = ::WriteFile(m_outputFile.Get(), m_chunk.data() + done,
                                        static_cast<DWORD>(n) - done, &written, nullptr);
            if (!ok || written == 0)
            {
                // A write that succeeds yet takes nothing counts as ERROR_DISK_FULL.
                const DWORD error = ok ? static_cast<DWORD>(ERROR_DISK_FULL) : ::GetLastError();
                CloseEntryAfterFailure();
                throw ZipException(ZipErrorSystem, static_cast<int32_t>(error));
            }
            done += written;
        }
        return static_cast<uint64_t>(n);
    }
    // Zero bytes means the entry's data has ended: the time goes onto the still open handle, and
    // only then is it closed.
    ApplyEntryTime();
    m_outputFile.Close();
    // At once: the file is open to others only between these two calls.
    if (m_pHeldFiles != nullptr)
    {
        const DWORD error = m_pHeldFiles->Hold(m_strOutputPath);
        if (error != 0)
            throw ZipException(ZipErrorSystem, static_cast<int32_t>(error));
    }
    return 0;
}

uint64_t CUnzipper::ExtractRest()
{
    uint64_t total = 0;
    // Ends at the chunk that returns 0, which also stamps, closes and holds the file.
    for (uint64_t n = ExtractChunk(); n != 0; n = ExtractChunk())
        total += n;
    return total;
}

void CUnzipper::ApplyEntryTime()
{
    // On the handle still open for writing: no second open of every file.
    FILETIME local, utc;
    // The high 16 bits are the DOS date, the low 16 the time. The local time becomes UTC and is
    // set as both creation and last write time; when a conversion fails, the file keeps the times
    // of its writing.
    if (!::DosDateTimeToFileTime(static_cast<WORD>(m_entryDosTime >> 16),
                                 static_cast<WORD>(m_entryDosTime), &local) ||
        !::LocalFileTimeToFileTime(&local, &utc))
        return;
    ::SetFileTime(m_outputFile.Get(), &utc, nullptr, &utc);
}

uint64_t CUnzipper::GetTotalUncompressedSize()
{
    RequireArchive();
    uint64_t total = 0;
    ZipEntryInfo info;
    // The walk moves the current entry and leaves it past the last one; GetEntryInfo throws for a
    // refused name, so such an archive yields no total.
    for (bool more = MoveToFirstEntry(); more; more = MoveToNextEntry())
    {
        GetEntryInfo(info);
        // Saturates: recorded sizes that add up past 2^64 must not pass a space check as small.
        total =
            info.uncompressedSize > UINT64_MAX - total ? UINT64_MAX : total + info.uncompressedSize;
    }
    return total;
}

} // namespace plcore
