// How Windows tells whether two paths name the same file: component by component, each UTF-16
// unit upper-cased through the volume's upcase table (FileNameUpcaseTable.inc), and
// CFileNameSet, which finds the entries of an archive that would land on one file. Portable;
// the functions are pure, a CFileNameSet belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace plcore
{

// The unit as Windows upper-cases it to compare file names (a to A, a with dot below to its
// capital, fullwidth s to fullwidth S, Greek, Cyrillic, Armenian, Georgian...); surrogates and
// everything without a capital stay as they are.
char16_t UpcaseForFileName(char16_t c);

// The form in which Windows compares a path: its components ("/" and "\" both separate; empty
// ones are dropped, as Windows folds repeated separators) upper-cased and joined with "\".
std::u16string FileNameKey(std::u16string_view path);

// True when the two paths name the same file or folder on Windows.
bool SameFileName(std::u16string_view a, std::u16string_view b);

// The entries of an archive, added one by one, and whether a new one would be written where an
// earlier one was: two files of the same name, or a file where another entry needs a folder (a
// file "A" beside "a/b.txt"). A folder named twice, or named by a folder entry and by the path of
// a file inside it, is one folder and no conflict.
class CFileNameSet
{
public:
    static constexpr size_t npos = SIZE_MAX;

    // Adds the next entry (numbered from 0 in the order of the calls): a path with "/" or "\" as
    // separator, `folder` for a folder entry. Answers the number of the earlier entry it
    // conflicts with, or npos.
    size_t Add(std::u16string_view name, bool folder);

private:
    struct Seen
    {
        bool folder;
        size_t entry;
    };
    std::map<std::u16string, Seen> m_seen;
    size_t m_count = 0;
};

} // namespace plcore
