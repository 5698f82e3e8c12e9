// CStdioFileA: a text file written line by line in 8-bit text through the C runtime (text mode:
// every LF goes to disk as CR LF). Failures raise the framework's CFileException. One thread.
#pragma once

#include "framework/File.h"

#include <cstdio>
#include <string>

namespace plcore
{

class CStdioFileA
{
public:
    CStdioFileA() = default;
    CStdioFileA(const CStdioFileA&) = delete;
    CStdioFileA& operator=(const CStdioFileA&) = delete;
    ~CStdioFileA();

    // Creates the file or empties it, for writing text. Throws CFileException.
    void OpenForWriting(const std::wstring& path);
    // Writes the text unchanged but for the line ends. Throws CFileException (disk full).
    void WriteString(const std::string& text);
    // Throws CFileException when the last buffered text cannot be written.
    void Close();

private:
    std::FILE* m_pFile = nullptr;
    std::wstring m_strPath;
};

} // namespace plcore
