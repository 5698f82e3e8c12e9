// The CSV output of `plexif show --csv`: a header of `file` and the names of the tags that occur
// in any photo, then one row per photo, fields quoted by the CSV rules (RFC 4180). The header
// can only be written once every photo is read, so rows wait in a spool file (anonymous, gone
// when the process ends) rather than in memory. One thread.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace plexif
{

class CCsvTable
{
public:
    CCsvTable();
    ~CCsvTable();
    CCsvTable(const CCsvTable&) = delete;
    CCsvTable& operator=(const CCsvTable&) = delete;

    // False when no spool file could be made.
    bool IsOpen() const { return m_pSpool != nullptr; }
    // A photo's values by tag id (ids below 86).
    bool Add(const std::string& file, const std::vector<std::pair<unsigned, std::string>>& values);
    // Header and rows to out.
    bool Write(std::FILE* out);

    static std::string Field(const std::string& text);

private:
    std::FILE* m_pSpool;
    std::vector<bool> m_seen;
    bool m_bFailed = false;
};

} // namespace plexif
