// File objects of the framework: CFile over a Win32 file handle and CFileException, the one way
// they report a failure (thrown by value, caught by reference). A file object belongs to one
// thread; the exception may travel to any.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class CFileException
{
public:
    enum Cause : int
    {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(int cause, LONG lOsError, const std::wstring& fileName)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(fileName)
    {
    }

    // The cause that fits a Win32 error code.
    static int OsErrorToException(LONG lOsError);
    // The message for the user: what went wrong, and with which file.
    std::wstring GetErrorMessage() const;
    // Shows that message through the application's message box (none in a quiet run).
    int ReportError(UINT nType = MB_OK) const;

    int m_cause;
    LONG m_lOsError;
    std::wstring m_strFileName;
};

class CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyWrite = 0x0020,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
    };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile() { Abort(); }

    // False, with the reason in `pError` when given, when the file cannot be opened.
    bool Open(const std::wstring& fileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Reads up to `nCount` bytes; fewer only at the end of the file. Throws CFileException.
    UINT Read(void* pBuffer, UINT nCount);
    // Writes all `nCount` bytes. Throws CFileException.
    void Write(const void* pBuffer, UINT nCount);
    uint64_t GetLength() const;
    void SeekToBegin();
    // Closes the file; throws CFileException when that fails.
    void Close();
    // Closes the file and ignores any failure.
    void Abort();

    const std::wstring& GetFilePath() const { return m_strFileName; }

private:
    [[noreturn]] void ThrowOsError(DWORD error) const;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    std::wstring m_strFileName;
};
