#include "plcore/win32/IniFileLoad.h"

#include "plcore/IniFile.h"

#include <climits>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

namespace plcore
{
namespace
{

std::wstring DecodeAnsi(std::string_view ansi)
{
    std::wstring text;
    const int length = static_cast<int>(ansi.size()); // ReadTextFile keeps files below INT_MAX
    const int count = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    if (count <= 0)
        return text;
    text.resize(static_cast<size_t>(count));
    const int written = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, text.data(), count);
    text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return text;
}

} // namespace

void ReadTextFile(CFile& file, std::wstring& text)
{
    file.SeekToBegin();
    const uint64_t length = file.GetLength();
    // The text is decoded in one piece, and the ANSI conversion takes an int length.
    if (length > static_cast<uint64_t>(INT_MAX))
        throw CFileException(CFileException::genericException, ERROR_FILE_TOO_LARGE,
                             file.GetFilePath());
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    size_t got = 0;
    while (got < bytes.size())
    {
        const UINT n = file.Read(bytes.data() + got, static_cast<UINT>(bytes.size() - got));
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    text = DecodeIniText(bytes, DecodeAnsi);
}

bool CIniFile::Load(const std::wstring& path)
{
    m_sections.clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    try
    {
        std::wstring text;
        ReadTextFile(file, text);
        Parse(text);
        return true;
    }
    catch (const CFileException&)
    {
    }
    catch (const std::bad_alloc&)
    {
        // A file too large for memory counts as unreadable, like one that cannot be opened.
    }
    m_sections.clear();
    return false;
}

} // namespace plcore
