// Helpers of the Windows unit tests: a scratch folder in the temporary folder that is removed
// with everything in it, small archives written with sfxpack's ZIP writer, and whole-file reads.
// Header only; any thread.
#pragma once

#include "tools/sfxpack/ZipWriter.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace plt
{

class CTestFolder
{
public:
    explicit CTestFolder(const std::wstring& tag)
    {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + tag + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++Counter()) + L"\\";
        ::CreateDirectoryW(m_path.c_str(), nullptr);
    }
    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;
    ~CTestFolder()
    {
        std::wstring from = m_path.substr(0, m_path.size() - 1) + L'\0';
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        ::SHFileOperationW(&op);
    }
    // The folder, ending with "\".
    const std::wstring& Path() const { return m_path; }

private:
    static int& Counter()
    {
        static int n = 0;
        return n;
    }
    std::wstring m_path;
};

struct TestEntry
{
    std::string name; // "/" separated; a folder's ends with "/"
    std::string data;
};

// A ZIP archive after a few bytes of "image", as in a setup file. False on a write error.
inline bool WriteTestArchive(const std::wstring& path, const std::vector<TestEntry>& entries)
{
    std::FILE* f = _wfopen(path.c_str(), L"wb+");
    if (f == nullptr)
        return false;
    std::fputs("MZ image bytes before the archive", f);
    sfxpack::CZipWriter zip(f);
    bool ok = true;
    for (const TestEntry& e : entries)
    {
        const bool folder = !e.name.empty() && e.name.back() == '/';
        ok = ok && (folder ? zip.AddFolder(e.name, {}) : zip.AddData(e.name, e.data, {}));
    }
    ok = ok && zip.Finish();
    return std::fclose(f) == 0 && ok;
}

inline std::string ReadWholeFile(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool WriteWholeFile(const std::wstring& path, const std::string& data)
{
    std::ofstream out(path.c_str(), std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

inline bool PathExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace plt
