#include "PlFile.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <cstdio>
#include <mutex>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#endif
#endif

namespace PlOSAL
{

namespace
{

// Copies `size` bytes that `read` delivers from `offset` on to `write`, a megabyte at a time.
template <typename TRead, typename TWrite>
bool CopyThroughBuffer(uint64_t offset, uint64_t size, TRead read, TWrite write)
{
    constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunk]);
    if (!buffer)
        return false;
    while (size > 0)
    {
        const size_t n = size < kChunk ? static_cast<size_t>(size) : kChunk;
        if (!read(offset, buffer.get(), n) || !write(buffer.get(), n))
            return false;
        offset += n;
        size -= n;
    }
    return true;
}

} // namespace

#ifdef _WIN32

namespace
{

bool WriteAll(HANDLE h, const uint8_t* p, size_t n)
{
    while (n > 0)
    {
        DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!WriteFile(h, p, chunk, &done, nullptr) || done != chunk)
            return false;
        p += done;
        n -= done;
    }
    return true;
}

bool ReadAllAt(HANDLE h, uint64_t offset, uint8_t* p, size_t n)
{
    while (n > 0)
    {
        DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
        DWORD done = 0;
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        if (!ReadFile(h, p, chunk, &done, &at) || done != chunk)
            return false;
        p += done;
        n -= done;
        offset += done;
    }
    return true;
}

// Copies a range of one file to the current position of another through a buffer.
bool CopyRange(HANDLE from, uint64_t offset, uint64_t size, HANDLE to)
{
    return CopyThroughBuffer(
        offset, size, [&](uint64_t at, uint8_t* p, size_t n) { return ReadAllAt(from, at, p, n); },
        [&](const uint8_t* p, size_t n) { return WriteAll(to, p, n); });
}

// Marks the open file for deletion when its last handle closes (or takes the mark back).
bool SetDeleteOnClose(HANDLE h, bool remove)
{
    FILE_DISPOSITION_INFO info = {};
    info.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// Gives the open file the name `path`, replacing a file there.
bool RenameOpenFile(HANDLE h, const std::wstring& path)
{
    const size_t bytes = sizeof(FILE_RENAME_INFO) + path.size() * sizeof(wchar_t);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bytes]());
    if (!block)
        return false;
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.get());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, path.c_str(), info->FileNameLength);
    return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(bytes)) != 0;
}

// The new file beside the photo at `path`, opened for writing and deleting, under the photo's
// copy name ".NAME.plexif~"; the name is reported. A write killed between taking back the
// delete mark and the rename leaves the finished copy under that name, and the next write of the
// photo removes it first. That removal cannot hit a copy in work: a writer holds its copy open
// without sharing until it is renamed, and an open file without delete sharing cannot be
// deleted; a copy in work makes this write fail instead. (Where the system cannot rename an open
// file, the copy is closed for the instant before its move; a removal there makes that move
// fail and leaves the photo as it was.)
HANDLE CreateCopy(const std::wstring& path, std::wstring& name)
{
    const size_t slash = path.find_last_of(L"\\/");
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    name = path.substr(0, start) + L"." + path.substr(start) + L".plexif~";
    DeleteFileW(name.c_str());
    return CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

CPlFile::~CPlFile()
{
    Close();
}

bool CPlFile::IsOpen() const
{
    return m_hFile != INVALID_HANDLE_VALUE;
}

void CPlFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    std::free(m_pszPath);
    m_pszPath = nullptr;
}

bool CPlFile::Open(const wchar_t* path, EMode mode)
{
    Close();
    if (!path || !*path)
        return false;
    const DWORD access = mode == eRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const DWORD share = mode == eRead ? FILE_SHARE_READ : 0;
    m_hFile =
        CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return false;
    m_pszPath = _wcsdup(path);
    if (!m_pszPath)
    {
        Close();
        return false;
    }
    return true;
}

bool CPlFile::Size(uint64_t& size) const
{
    LARGE_INTEGER li;
    if (!IsOpen() || !GetFileSizeEx(m_hFile, &li))
        return false;
    size = static_cast<uint64_t>(li.QuadPart);
    return true;
}

bool CPlFile::Read(void* buffer, size_t size)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0)
    {
        DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD done = 0;
        if (!IsOpen() || !ReadFile(m_hFile, p, chunk, &done, nullptr) || done != chunk)
            return false;
        p += done;
        size -= done;
    }
    return true;
}

bool CPlFile::ReadAt(uint64_t offset, void* buffer, size_t size)
{
    return IsOpen() && ReadAllAt(m_hFile, offset, static_cast<uint8_t*>(buffer), size);
}

bool CPlFile::Replace(const SPlPart* parts, size_t count)
{
    if (!IsOpen())
        return false;
    // The rename of the open file takes a full path.
    std::wstring path = m_pszPath;
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(m_pszPath, MAX_PATH * 4, full, nullptr);
    if (length > 0 && length < MAX_PATH * 4)
        path.assign(full, length);
    std::wstring temp;
    HANDLE h = CreateCopy(path, temp);
    if (h == INVALID_HANDLE_VALUE)
    {
        Close();
        return false;
    }
    // From here on the new file goes away by itself when its handle closes, also when the
    // process is killed; without the mark (a file system that refuses it) it is deleted below.
    const bool anonymous = SetDeleteOnClose(h, true);
    bool ok = true;
    for (size_t i = 0; ok && i < count; ++i)
        ok = parts[i].pData ? WriteAll(h, parts[i].pData, static_cast<size_t>(parts[i].nSize))
                            : CopyRange(m_hFile, parts[i].nOffset, parts[i].nSize, h);
    ok = ok && FlushFileBuffers(h);
    // The original is kept open (and so locked against other writers) until the new content
    // is complete; it cannot be replaced while open.
    Close();
    bool renamed = false;
    if (ok && anonymous)
    {
        // The mark is taken back just before the rename. A system without the rename of an
        // open file gets the named move below.
        ok = SetDeleteOnClose(h, false);
        renamed = ok && RenameOpenFile(h, path);
    }
    const bool closed = CloseHandle(h) != 0;
    if (ok && closed && !renamed)
        renamed = MoveFileExW(temp.c_str(), path.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!renamed)
        DeleteFileW(temp.c_str());
    return renamed;
}

#else // POSIX

namespace
{

// Paths arrive as wide text (code points or UTF-16 code units) and go to the system as UTF-8.
std::string ToUtf8(const wchar_t* text)
{
    std::string out;
    // ASCII paths, the usual ones, take one byte per character: one allocation.
    out.reserve(std::wcslen(text));
    for (; *text; ++text)
    {
        uint32_t c = static_cast<uint32_t>(*text);
        // Texts may hold UTF-16 code units, so a surrogate pair becomes one character.
        const uint32_t low = static_cast<uint32_t>(text[1]);
        if (c >= 0xD800 && c <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++text;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

bool ReadAllAt(int fd, uint64_t offset, uint8_t* p, size_t n)
{
    while (n > 0)
    {
        if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
            return false;
        const ssize_t done = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        n -= static_cast<size_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}

// Copies a range of one file to the current position of another: inside the kernel where it
// can (no pass through our memory, and a shared extent where the file system offers one),
// else through a buffer.
bool CopyRange(int from, uint64_t offset, uint64_t size, int to)
{
#ifdef __linux__
    while (size > 0 && offset <= static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    {
        off_t at = static_cast<off_t>(offset);
        const size_t n = size < (1u << 30) ? static_cast<size_t>(size) : (1u << 30);
        const ssize_t done = ::copy_file_range(from, &at, to, nullptr, n, 0);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && size > 0 &&
            (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
             errno == ENOTSUP || errno == EBADF || errno == EPERM))
            break; // not offered here: the buffer below does it
        if (done <= 0)
            return false;
        offset += static_cast<uint64_t>(done);
        size -= static_cast<uint64_t>(done);
    }
    if (size == 0)
        return true;
#endif
    return CopyThroughBuffer(
        offset, size, [&](uint64_t at, uint8_t* p, size_t n) { return ReadAllAt(from, at, p, n); },
        [&](const uint8_t* p, size_t n) { return WriteAll(to, p, n); });
}

#ifdef __linux__
// Whether an ext3 or ext4 mount of the device orders a rename over an existing file after the
// renamed file's data: journalled data or ordered mode (not writeback), and for ext4 the
// allocation of delayed blocks at such a rename (auto_da_alloc) left on. Read from the mount
// table once per device.
bool ExtMountOrdersData(dev_t device)
{
    static std::mutex lock;
    static dev_t known = 0;
    static bool knownOrders = false;
    std::lock_guard<std::mutex> guard(lock);
    if (known == device && device != 0)
        return knownOrders;
    bool orders = false;
    if (FILE* table = std::fopen("/proc/self/mountinfo", "re"))
    {
        const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
        char line[4096];
        while (std::fgets(line, sizeof line, table))
        {
            // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS
            std::string text(line);
            size_t field = text.find(' ', text.find(' ') + 1);
            if (field == std::string::npos || text.compare(field + 1, id.size() + 1, id + " ") != 0)
                continue;
            const size_t dash = text.find(" - ");
            if (dash == std::string::npos)
                break;
            const std::string rest = text.substr(dash + 3);
            const bool ext4 = rest.compare(0, 5, "ext4 ") == 0;
            const bool ext3 = rest.compare(0, 5, "ext3 ") == 0;
            std::string options = ",";
            options += rest.substr(rest.rfind(' ') + 1);
            orders = (ext4 || ext3) && options.find(",data=writeback") == std::string::npos &&
                     (ext3 || options.find(",noauto_da_alloc") == std::string::npos);
            break;
        }
        std::fclose(table);
    }
    known = device;
    knownOrders = orders;
    return orders;
}
#endif

// Whether the file system holding `fd` keeps a file replaced by a rename whole across a power
// cut without our syncing the new file first: where it commits such a rename only after the new
// file's data (btrfs; ext3 and ext4 in their default modes), or where nothing outlives a power cut
// anyway (tmpfs). Elsewhere, and wherever it cannot be told, the new file is synced.
bool RenameKeepsDataWhole(int fd)
{
#ifdef __linux__
    constexpr unsigned long kBtrfs = 0x9123683E, kExt = 0xEF53, kTmpfs = 0x01021994;
    struct statfs fs;
    struct stat st;
    if (::fstatfs(fd, &fs) != 0 || ::fstat(fd, &st) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (type == kBtrfs || type == kTmpfs)
        return true;
    return type == kExt && ExtMountOrdersData(st.st_dev);
#else
    (void)fd;
    return false;
#endif
}

// Owner, permissions and content of the new file, made durable before it takes any name (by
// a sync, or by the file system's own ordering of the rename that follows).
bool Fill(int fd, const struct stat& original, int source, const SPlPart* parts, size_t count)
{
    // Keep owner and permissions; a user who may not give the file away keeps it.
    (void)!::fchown(fd, original.st_uid, original.st_gid);
    bool ok = ::fchmod(fd, original.st_mode & 07777) == 0;
    for (size_t i = 0; ok && i < count; ++i)
        ok = parts[i].pData ? WriteAll(fd, parts[i].pData, static_cast<size_t>(parts[i].nSize))
                            : CopyRange(source, parts[i].nOffset, parts[i].nSize, fd);
    return ok && (RenameKeepsDataWhole(source) || ::fdatasync(fd) == 0);
}

// The name the new content takes beside the photo just before it is renamed over it: the same
// for every write of the photo. A write killed in the moment between naming the finished copy
// and the rename (no signal can be held off there) leaves this name behind, and the next write of
// the same photo removes it. That removal is safe: a writer names and renames only while it
// holds the photo's lock and the photo's name leads to the file it locked, so while we hold that
// lock no other writer can be between its naming and its rename; the name can only be a leftover
// of a writer that died. (Even if a program outside this protocol replaced the photo meanwhile,
// removing the name would only make that writer's rename fail, leaving its photo as it was.)
std::string CopyName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".plexif~";
}

#ifdef O_TMPFILE
// Outcome of writing through an anonymous file.
enum class EAnonymous
{
    eDone,       // the file has been replaced
    eFailed,     // a write, the sync or the rename failed: nothing is left behind
    eUnavailable // no anonymous file or no way to name it here: try the named file
};

// The new content in a file without a name, which is named only once complete and at once
// renamed over the original; a process killed before the name exists leaves nothing.
EAnonymous ReplaceAnonymously(int source, const struct stat& original, const std::string& dir,
                              const std::string& path, const SPlPart* parts, size_t count)
{
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return EAnonymous::eUnavailable;
    if (!Fill(fd, original, source, parts, count))
    {
        ::close(fd);
        return EAnonymous::eFailed;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const std::string copy = CopyName(path);
    ::unlink(copy.c_str());
    // Through /proc (any user), else by the descriptor itself (privileged callers).
    int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, copy.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno != EEXIST)
        linked = ::linkat(fd, "", AT_FDCWD, copy.c_str(), AT_EMPTY_PATH);
    EAnonymous result = EAnonymous::eUnavailable;
    if (linked == 0)
    {
        if (::rename(copy.c_str(), path.c_str()) == 0)
            result = EAnonymous::eDone;
        else
        {
            ::unlink(copy.c_str());
            result = EAnonymous::eFailed;
        }
    }
    else if (errno == EEXIST)
        result = EAnonymous::eFailed; // a copy that is not ours appeared: leave it alone
    ::close(fd);
    return result;
}
#endif

} // namespace

CPlFile::~CPlFile()
{
    Close();
}

bool CPlFile::IsOpen() const
{
    return m_fd >= 0;
}

void CPlFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd); // also gives up the lock taken for writing
    m_fd = -1;
    m_nReadSize = -1;
    std::free(m_pszPath);
    m_pszPath = nullptr;
}

bool CPlFile::Open(const wchar_t* path, EMode mode)
{
    Close();
    if (!path || !*path)
        return false;
    const std::string name = ToUtf8(path);
    // Without O_NONBLOCK a FIFO or device named like a photo would block the open; only
    // regular files are accepted, and on those the flag changes nothing.
    m_fd = ::open(name.c_str(), (mode == eRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        Close();
        return false;
    }
    // A file opened for reading is told its length once: every read asks for it.
    if (mode == eRead)
        m_nReadSize = static_cast<int64_t>(st.st_size);
    if (mode == eReadWriteOnly)
    {
        // A file nobody may write stays as it is, also for a privileged caller who could open
        // it anyway (as the read-only attribute keeps everyone out on Windows).
        if ((st.st_mode & 0222) == 0)
        {
            Close();
            errno = EACCES;
            return false;
        }
        // Another program that holds a lock on the file keeps us out, as a file opened
        // without sharing does on Windows.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        {
            Close();
            return false;
        }
        // The name must still lead to the file locked: a writer that replaced it between our
        // open and our lock would otherwise lose its change to ours.
        m_pszPath = ::realpath(name.c_str(), nullptr);
        struct stat named;
        if (!m_pszPath || ::stat(m_pszPath, &named) != 0 || named.st_dev != st.st_dev ||
            named.st_ino != st.st_ino)
        {
            Close();
            return false;
        }
    }
    return true;
}

bool CPlFile::Size(uint64_t& size) const
{
    if (m_fd >= 0 && m_nReadSize >= 0)
    {
        size = static_cast<uint64_t>(m_nReadSize);
        return true;
    }
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool CPlFile::Read(void* buffer, size_t size)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0)
    {
        const ssize_t done = m_fd < 0 ? -1 : ::read(m_fd, p, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

bool CPlFile::ReadAt(uint64_t offset, void* buffer, size_t size)
{
    return m_fd >= 0 && ReadAllAt(m_fd, offset, static_cast<uint8_t*>(buffer), size);
}

bool CPlFile::Replace(const SPlPart* parts, size_t count)
{
    if (m_fd < 0 || !m_pszPath)
        return false;
    const std::string path = m_pszPath;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
    {
        Close();
        return false;
    }
#ifdef O_TMPFILE
    const EAnonymous anonymous = ReplaceAnonymously(m_fd, st, dir, path, parts, count);
    if (anonymous != EAnonymous::eUnavailable)
    {
        Close();
        return anonymous == EAnonymous::eDone;
    }
#endif
    // Neither an anonymous file nor a way to name one: the copy is named from the start, and
    // removed on failure (or, after a kill, by the next write).
    const std::string temp = CopyName(path);
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok)
    {
        ok = Fill(fd, st, m_fd, parts, count);
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok)
            ::unlink(temp.c_str());
    }
    Close();
    return ok;
}

#endif

} // namespace PlOSAL
