/*
 * Writes 8-bit text through a C runtime FILE opened in text mode, turning every failure of open,
 * write or close into a CFileException carrying the path.
 */
#include "plcore/win32/StdioFileA.h"

#include <cerrno>

namespace plcore
{

CStdioFileA::~CStdioFileA()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
}

void CStdioFileA::OpenForWriting(const std::wstring& path)
{
    m_strPath = path;
    ::SetLastError(0);
    m_pFile = _wfopen(path.c_str(), L"wt");
    if (m_pFile == nullptr)
    {
        const LONG error = static_cast<LONG>(::GetLastError());
        throw CFileException(CFileException::OsErrorToException(error), error, path);
    }
}

void CStdioFileA::WriteString(const std::string& text)
{
    if (std::fputs(text.c_str(), m_pFile) == EOF)
        throw CFileException(CFileException::diskFull, errno, m_strPath);
}

void CStdioFileA::Close()
{
    std::FILE* file = m_pFile;
    // The member is cleared before fclose, so the destructor never closes the stream a second
    // time, even when this close throws.
    m_pFile = nullptr;
    if (file != nullptr && std::fclose(file) != 0)
        throw CFileException(CFileException::diskFull, errno, m_strPath);
}

} // namespace plcore
