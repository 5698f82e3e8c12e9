#include "plcore/FileNameCase.h"

#include <algorithm>
#include <iterator>

namespace plcore
{
namespace
{

// Runs of code units that upper-case by one offset: every unit from `first` to `last` in steps of
// `step` (2 where small and capital letters alternate) maps to itself plus `offset`, modulo 2^16.
// Sorted by `first`, not overlapping. The generator says which pairs it holds and why.
struct UpcaseRun
{
    uint16_t first;
    uint16_t last;
    uint16_t step;
    uint16_t offset;
};

constexpr UpcaseRun kUpcaseRuns[] = {
#include "plcore/FileNameUpcaseTable.inc"
};

} // namespace

char16_t UpcaseForFileName(char16_t c)
{
    if (c < 0x80) // most names are ASCII
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    const auto after =
        std::upper_bound(std::begin(kUpcaseRuns), std::end(kUpcaseRuns), c,
                         [](char16_t unit, const UpcaseRun& run) { return unit < run.first; });
    if (after == std::begin(kUpcaseRuns))
        return c;
    const UpcaseRun& run = *std::prev(after);
    if (c > run.last || (c - run.first) % run.step != 0)
        return c;
    return static_cast<char16_t>(c + run.offset);
}

std::u16string FileNameKey(std::u16string_view path)
{
    std::u16string key;
    key.reserve(path.size());
    size_t start = 0;
    while (start < path.size())
    {
        size_t end = path.find_first_of(u"/\\", start);
        if (end == path.npos)
            end = path.size();
        if (end > start)
        {
            if (!key.empty())
                key.push_back(u'\\');
            for (size_t i = start; i < end; ++i)
                key.push_back(UpcaseForFileName(path[i]));
        }
        start = end + 1;
    }
    return key;
}

bool SameFileName(std::u16string_view a, std::u16string_view b)
{
    return FileNameKey(a) == FileNameKey(b);
}

size_t CFileNameSet::Add(std::u16string_view name, bool folder)
{
    const size_t entry = m_count++;
    const std::u16string key = FileNameKey(name);
    // Every folder above the entry must be free to be one.
    for (size_t separator = key.find(u'\\'); separator != key.npos;
         separator = key.find(u'\\', separator + 1))
    {
        const auto [at, added] = m_seen.try_emplace(key.substr(0, separator), Seen{true, entry});
        if (!at->second.folder)
            return at->second.entry;
    }
    const auto [at, added] = m_seen.try_emplace(key, Seen{folder, entry});
    if (!added && !(folder && at->second.folder))
        return at->second.entry;
    return npos;
}

} // namespace plcore
