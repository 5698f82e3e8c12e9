/*
 * Builds the --csv table in two passes. Add appends each photo's values to a binary spool file and
 * marks which tag ids occur. Write, called after all rows are added, writes the header from those
 * marks and then replays the spool as one CSV row per photo. The first write failure sticks in
 * m_bFailed, so every later Add and Write answers false.
 */
#include "CsvTable.h"

#include "PlexifTags.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace plexif
{

namespace
{

// A text record is its byte count as a 32-bit number in the process's own byte order, followed by
// the bytes.
bool PutText(std::FILE* f, const std::string& text)
{
    const uint32_t n = static_cast<uint32_t>(text.size());
    return std::fwrite(&n, sizeof n, 1, f) == 1 && std::fwrite(text.data(), 1, n, f) == n;
}

bool GetText(std::FILE* f, std::string& text)
{
    uint32_t n = 0;
    if (std::fread(&n, sizeof n, 1, f) != 1)
        return false;
    text.resize(n);
    return std::fread(text.data(), 1, n, f) == n;
}

// A file for the rows that goes away when it is closed, also when the process ends otherwise.
std::FILE* OpenSpool()
{
#ifdef _WIN32
    // The C runtime's tmpfile() makes its file in the root of the current drive, which a user
    // may not write to: the user's temporary folder instead, deleted on close ("D").
    wchar_t dir[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    // A return above MAX_PATH means the buffer was too small. GetTempFileNameW with 0 also creates
    // the empty file, which is deleted again if it cannot be opened.
    if (n == 0 || n > MAX_PATH || GetTempFileNameW(dir, L"plx", 0, name) == 0)
        return nullptr;
    // T marks the file as temporary, and D deletes it when the stream closes.
    std::FILE* f = _wfopen(name, L"w+bTD");
    if (!f)
        DeleteFileW(name);
    return f;
#else
    return std::tmpfile();
#endif
}

} // namespace

CCsvTable::CCsvTable() : m_pSpool(OpenSpool()), m_seen(kTagCount, false) {}

CCsvTable::~CCsvTable()
{
    if (m_pSpool)
        std::fclose(m_pSpool);
}

std::string CCsvTable::Field(const std::string& text)
{
    // Only text with a comma, quote or line break is quoted, with inner quotes doubled: say "hi"
    // becomes "say ""hi""", while 5.6 stays as it is.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

bool CCsvTable::Add(const std::string& file,
                    const std::vector<std::pair<unsigned, std::string>>& values)
{
    if (!m_pSpool || m_bFailed)
        return false;
    bool ok = PutText(m_pSpool, file);
    const uint32_t n = static_cast<uint32_t>(values.size());
    ok = ok && std::fwrite(&n, sizeof n, 1, m_pSpool) == 1;
    for (const auto& [id, value] : values)
    {
        const uint32_t tag = id;
        ok = ok && std::fwrite(&tag, sizeof tag, 1, m_pSpool) == 1 && PutText(m_pSpool, value);
        // Ids at or above the size of the seen list are still spooled but never marked, so Write
        // gives them no column.
        if (id < m_seen.size())
            m_seen[id] = true;
    }
    m_bFailed = !ok;
    return ok;
}

bool CCsvTable::Write(std::FILE* out)
{
    // Flushing first reports write errors still held in the buffer before the spool is read back.
    if (!m_pSpool || m_bFailed || std::fflush(m_pSpool) != 0)
        return false;
    std::vector<int> column(kTagCount, -1);
    std::string line = "file";
    int columns = 0;
    for (unsigned id = 0; id < kTagCount; ++id)
    {
        if (!m_seen[id])
            continue;
        // Columns follow tag id order, not the order values arrive. If only ids 3 and 10 occur, 3
        // gets column 0 and 10 gets column 1, and every row has exactly those two fields.
        column[id] = columns++;
        line += ',' + Field(TagName(id).pszName);
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
    std::rewind(m_pSpool);
    std::string file, value;
    std::vector<std::string> fields(static_cast<size_t>(columns));
    // The loop ends when no further file name can be read, and ferror below tells a read error
    // apart from the end of the spool.
    while (GetText(m_pSpool, file))
    {
        uint32_t n = 0;
        if (std::fread(&n, sizeof n, 1, m_pSpool) != 1)
            return false;
        for (std::string& f : fields)
            f.clear();
        for (uint32_t i = 0; i < n; ++i)
        {
            uint32_t id = 0;
            if (std::fread(&id, sizeof id, 1, m_pSpool) != 1 || !GetText(m_pSpool, value))
                return false;
            if (id < kTagCount && column[id] >= 0)
                fields[static_cast<size_t>(column[id])] = Field(value);
        }
        line = Field(file);
        for (const std::string& f : fields)
            line += ',' + f;
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return !std::ferror(m_pSpool) && !std::ferror(out);
}

} // namespace plexif
