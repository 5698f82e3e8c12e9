/*
 * Implements the framework's file object over a Win32 handle and the exception it reports failures
 * with. Open writes a failed CreateFileW into the caller's CFileException as a cause, OS code and
 * file name. Read, Write, GetLength, SeekToBegin and Close instead throw one through ThrowOsError,
 * and both paths use OsErrorToException to turn the Win32 code into a cause. GetErrorMessage
 * builds the user's text from the cause, falling back to the system's own message, and ReportError
 * shows it through AfxMessageBox. m_hFile holds INVALID_HANDLE_VALUE whenever no file is open,
 * which Close and Abort rely on.
 */
#include "framework/File.h"

#include "framework/WinApp.h"

#include <cwctype>

// Several Win32 codes fold into one cause, e.g. ERROR_WRITE_PROTECT and ERROR_ACCESS_DENIED both
// give accessDenied; any code not listed gives genericException.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError)
    {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

std::wstring CFileException::GetErrorMessage() const
{
    const std::wstring& name = m_strFileName;
    switch (m_cause)
    {
    case fileNotFound:
        return L"The file " + name + L" was not found.";
    case badPath:
        return L"The path of " + name + L" is not valid.";
    case accessDenied:
        return L"Access to " + name + L" was denied.";
    case sharingViolation:
    case lockViolation:
        return L"The file " + name + L" is in use by another program.";
    case diskFull:
        return L"There is not enough space on the disk to write " + name + L".";
    case endOfFile:
        return L"The end of " + name + L" was reached unexpectedly.";
    default:
        break;
    }
    // Causes without a fixed sentence arrive here: the system's text for m_lOsError, with trailing
    // whitespace such as the line break of system messages trimmed off.
    wchar_t text[1024] = {};
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               static_cast<DWORD>(m_lOsError), 0, text, 1024, nullptr);
    while (n > 0 && std::iswspace(text[n - 1]))
        --n;
    std::wstring cause(text, n);
    // FormatMessageW returns 0 when it has no text for the code, so an unknown code 12345 would
    // read "Error 12345.".
    if (cause.empty())
        cause = L"Error " + std::to_wstring(m_lOsError) + L".";
    return L"An error occurred while accessing " + name + L". " + cause;
}

int CFileException::ReportError(UINT nType) const
{
    return AfxMessageBox(GetErrorMessage().c_str(), nType);
}

bool CFile::Open(const std::wstring& fileName, UINT nOpenFlags, CFileException* pError)
{
    // Any handle already open is closed first, ignoring failure, so a failed Open leaves the
    // object closed rather than still on the old file.
    Abort();
    DWORD access = GENERIC_READ;
    // The low two bits choose the access: 0 read, 1 write, 2 read and write; 3 matches neither
    // branch and stays read-only.
    if ((nOpenFlags & 3) == modeWrite)
        access = GENERIC_WRITE;
    else if ((nOpenFlags & 3) == modeReadWrite)
        access = GENERIC_READ | GENERIC_WRITE;
    // Sharing defaults to both read and write, which is what shareDenyNone asks for, so only
    // shareDenyWrite needs a test to narrow it.
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if ((nOpenFlags & shareDenyWrite) != 0)
        share = FILE_SHARE_READ;
    // With modeCreate the file is created or truncated; without it a missing file fails with
    // ERROR_FILE_NOT_FOUND.
    const DWORD disposition = (nOpenFlags & modeCreate) != 0 ? CREATE_ALWAYS : OPEN_EXISTING;
    m_hFile = ::CreateFileW(fileName.c_str(), access, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
    {
        // The error is read before any other call can overwrite the thread's last error.
        const DWORD error = ::GetLastError();
        if (pError != nullptr)
            *pError = CFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                                     static_cast<LONG>(error), fileName);
        return false;
    }
    // The name is stored only on success; every exception thrown later carries it.
    m_strFileName = fileName;
    return true;
}

void CFile::ThrowOsError(DWORD error) const
{
    throw CFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                         static_cast<LONG>(error), m_strFileName);
}

UINT CFile::Read(void* pBuffer, UINT nCount)
{
    DWORD got = 0;
    if (!::ReadFile(m_hFile, pBuffer, nCount, &got, nullptr))
        ThrowOsError(::GetLastError());
    return got;
}

void CFile::Write(const void* pBuffer, UINT nCount)
{
    DWORD written = 0;
    if (!::WriteFile(m_hFile, pBuffer, nCount, &written, nullptr))
        ThrowOsError(::GetLastError());
    // A short count without a reported failure is treated as a full disk, with ERROR_DISK_FULL as
    // the OS code.
    if (written != nCount)
        throw CFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

uint64_t CFile::GetLength() const
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(m_hFile, &size))
        ThrowOsError(::GetLastError());
    return static_cast<uint64_t>(size.QuadPart);
}

void CFile::SeekToBegin()
{
    // A seek to offset 0 returns 0 on success, so INVALID_SET_FILE_POINTER can only mean failure
    // here.
    if (::SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        ThrowOsError(::GetLastError());
}

void CFile::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    const BOOL ok = ::CloseHandle(m_hFile);
    // The handle is cleared before any throw so the destructor's Abort does not close it a second
    // time.
    m_hFile = INVALID_HANDLE_VALUE;
    if (!ok)
        ThrowOsError(::GetLastError());
}

// Never throws, so the destructor and Open can call it at any point.
void CFile::Abort()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}
