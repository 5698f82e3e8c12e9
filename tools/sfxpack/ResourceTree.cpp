/*
 * Parses a PE resource tree into nested type, name and language vectors, and serializes such a
 * tree back into a fresh section. Reading walks the three fixed directory levels through
 * CTreeReader. The reader bounds-checks each offset against the section window, refuses
 * directories it has already visited, and copies each leaf's data out of the image. Writing goes
 * through CTreeWriter, which sorts each level with KeyLess, lays out all parts in a first pass and
 * fills them in a second. The Find, Add and Remove helpers edit the tree in between, matching keys
 * with ResourceKeyEquals.
 */
#include "tools/sfxpack/ResourceTree.h"

#include "plcore/ByteOrder.h"

#include <algorithm>
#include <unordered_set>

namespace sfxpack
{
namespace
{

using plcore::InRange;
using plcore::PeResourceKey;
using plcore::ReadLe16;
using plcore::ReadLe32;
using plcore::ResourceKeyEquals;
using plcore::WriteLe16;
using plcore::WriteLe32;

// In an entry's name field, a set high bit means a string offset; in its target field it means a
// subdirectory. The lower 31 bits are offsets into the section.
constexpr uint32_t kHighBit = 0x80000000u;
// These are the sizes of a directory table header, one directory entry and one data entry in the
// PE resource format.
constexpr size_t kDirectoryBytes = 16;
constexpr size_t kEntryBytes = 8;
constexpr size_t kDataEntryBytes = 16;
constexpr size_t kDataAlignment = 8;
// Offsets inside the tree have 31 bits; the data of a sane image stays far below.
constexpr uint64_t kMaxTreeBytes = 0x40000000u;

// One directory entry as read, before the level below is followed. target is a section-relative
// offset with the high bit already removed.
struct RawEntry
{
    PeResourceKey key;
    uint32_t target = 0;
    bool isDirectory = false;
};

// Reads one resource tree out of its window of the image; each directory at most once, so the
// work stays linear in the size of the window however the entries point.
class CTreeReader
{
public:
    CTreeReader(std::span<const uint8_t> image, const plcore::CPeImage& pe,
                std::span<const uint8_t> window)
        : m_image(image), m_pe(pe), m_window(window)
    {
    }

    std::string Directory(uint32_t offset, ResourceDirectoryInfo& info,
                          std::vector<RawEntry>& entries, bool wantDirectories)
    {
        entries.clear();
        // Each directory offset is recorded before it is read. This stops cycles and shared
        // subtrees, so no tree layout can make the reader loop or read a directory twice.
        if (!m_visited.insert(offset).second)
            return "a directory is reached twice";
        const uint8_t* p = m_window.data();
        if (!InRange(m_window.size(), offset, kDirectoryBytes))
            return "a directory lies outside the resource section";
        info.characteristics = ReadLe32(p + offset);
        info.timeDateStamp = ReadLe32(p + offset + 4);
        info.majorVersion = ReadLe16(p + offset + 8);
        info.minorVersion = ReadLe16(p + offset + 10);
        // The named and id entry counts are added together, and both kinds are read in one loop in
        // their stored order.
        const uint32_t count = uint32_t{ReadLe16(p + offset + 12)} + ReadLe16(p + offset + 14);
        if (!InRange(m_window.size(), uint64_t{offset} + kDirectoryBytes,
                     uint64_t{count} * kEntryBytes))
            return "a directory's entries run past the resource section";
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint8_t* e = p + offset + kDirectoryBytes + kEntryBytes * i;
            RawEntry entry;
            const uint32_t name = ReadLe32(e);
            const uint32_t target = ReadLe32(e + 4);
            if (name & kHighBit)
            {
                if (std::string problem = Name(name & ~kHighBit, entry.key.name); !problem.empty())
                    return problem;
            }
            else
            {
                // An id must fit in 16 bits, since it is kept as a 16-bit value in the key.
                if (name > 0xFFFF)
                    return "an entry has the id " + std::to_string(name);
                entry.key.id = static_cast<uint16_t>(name);
            }
            entry.isDirectory = (target & kHighBit) != 0;
            entry.target = target & ~kHighBit;
            // Levels one and two must point at directories, and level three must point at data
            // entries. wantDirectories says which kind the caller is reading.
            if (entry.isDirectory != wantDirectories)
                return wantDirectories ? "a type or name has data instead of languages"
                                       : "a language has a directory instead of data";
            entries.push_back(std::move(entry));
        }
        return {};
    }

    std::string Data(uint32_t offset, ResourceLanguage& language)
    {
        const uint8_t* p = m_window.data();
        if (!InRange(m_window.size(), offset, kDataEntryBytes))
            return "a data entry lies outside the resource section";
        const uint32_t rva = ReadLe32(p + offset);
        const uint32_t size = ReadLe32(p + offset + 4);
        language.codePage = ReadLe32(p + offset + 8);
        language.reserved = ReadLe32(p + offset + 12);
        // The data address is an image RVA. It is resolved over the whole image through the parsed
        // sections, not the window, so the data may lie in another section.
        const std::optional<uint64_t> at = m_pe.RvaToOffset(rva, size);
        if (!at)
            return "the data of a resource lies outside the image";
        // A running total over all leaves caps the copied data at the smaller of the image size
        // and 1 GiB. This way, leaves that point at the same bytes cannot multiply memory use
        // without bound.
        m_dataBytes += size;
        if (m_dataBytes > std::min<uint64_t>(m_image.size(), kMaxTreeBytes))
            return "the resources hold more data than the image";
        language.data.assign(m_image.begin() + static_cast<ptrdiff_t>(*at),
                             m_image.begin() + static_cast<ptrdiff_t>(*at + size));
        return {};
    }

private:
    std::string Name(uint32_t offset, std::u16string& name) const
    {
        if (!InRange(m_window.size(), offset, 2))
            return "a name lies outside the resource section";
        const uint16_t length = ReadLe16(m_window.data() + offset);
        // A zero-length name is refused. The length counts UTF-16 units of two bytes each; for
        // example, length 5 needs 12 bytes from offset.
        if (length == 0 || !InRange(m_window.size(), uint64_t{offset} + 2, uint64_t{length} * 2))
            return "a name runs past the resource section";
        name.resize(length);
        for (uint16_t c = 0; c < length; ++c)
            name[c] = static_cast<char16_t>(ReadLe16(m_window.data() + offset + 2 + 2 * c));
        return {};
    }

    std::span<const uint8_t> m_image;
    const plcore::CPeImage& m_pe;
    std::span<const uint8_t> m_window;
    std::unordered_set<uint32_t> m_visited;
    uint64_t m_dataBytes = 0;
};

// Where the lookup of the system expects an entry: names (by their UTF-16 units) before ids.
bool KeyLess(const PeResourceKey& a, const PeResourceKey& b)
{
    // Named keys sort before id keys. Names compare by their UTF-16 code unit values, ids by
    // number.
    if (a.name.empty() != b.name.empty())
        return !a.name.empty();
    if (!a.name.empty())
        return a.name < b.name;
    return a.id < b.id;
}

template <class T> std::vector<const T*> SortedByKey(const std::vector<T>& items)
{
    std::vector<const T*> sorted;
    sorted.reserve(items.size());
    for (const T& item : items)
        sorted.push_back(&item);
    // Only pointers are sorted, so the tree keeps its own order. stable_sort keeps equal keys in
    // their stored order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const T* a, const T* b) { return KeyLess(a->key, b->key); });
    return sorted;
}

size_t AlignUp(size_t n, size_t alignment)
{
    return (n + alignment - 1) / alignment * alignment;
}

// Writes the resource section: a first pass places every part, a second one writes it.
class CTreeWriter
{
public:
    // Only pointers into the tree are kept. The tree must therefore outlive the writer and not
    // change while Write runs.
    explicit CTreeWriter(const CResourceTree& tree)
    {
        for (const ResourceType* type : SortedByKey(tree.types))
        {
            Type& sorted = m_types.emplace_back(Type{type, {}});
            for (const ResourceName* name : SortedByKey(type->names))
                sorted.names.push_back(Name{name, SortedByKey(name->languages)});
        }
    }

    std::vector<uint8_t> Write(const ResourceDirectoryInfo& root, uint32_t rva)
    {
        // Directory tables level by level, the data entries, the names' strings, then the data.
        size_t at = DirectoryBytes(m_types.size());
        std::vector<size_t> typeDirectories;
        for (const Type& type : m_types)
        {
            typeDirectories.push_back(at);
            at += DirectoryBytes(type.names.size());
        }
        std::vector<size_t> nameDirectories;
        size_t leaves = 0;
        for (const Type& type : m_types)
        {
            for (const Name& name : type.names)
            {
                nameDirectories.push_back(at);
                at += DirectoryBytes(name.languages.size());
                leaves += name.languages.size();
            }
        }
        const size_t dataEntries = at;
        // Each leaf gets a 16-byte data entry in walk order, so the leaf index times 16 locates it
        // past dataEntries.
        at += kDataEntryBytes * leaves;
        // Only the total size of the strings' area is computed here. The actual placement of each
        // string happens in WriteEntry, which advances m_strings from this start.
        m_strings = at;
        ForEachKey(
            [&](const PeResourceKey& key)
            {
                if (!key.name.empty())
                    at += 2 + 2 * key.name.size();
            });
        std::vector<size_t> dataOffsets;
        ForEachLeaf(
            [&](const ResourceLanguage& language)
            {
                // Each blob starts on an 8-byte boundary; for example, strings ending at 0x13A put
                // the first data at 0x140.
                at = AlignUp(at, kDataAlignment);
                dataOffsets.push_back(at);
                at += language.data.size();
            });
        // The buffer starts zero-filled, so the alignment padding and the unused tails stay zero.
        m_out.assign(at, 0);

        WriteDirectory(0, root, m_types);
        size_t nameIndex = 0;
        size_t leaf = 0;
        for (size_t t = 0; t < m_types.size(); ++t)
        {
            const Type& type = m_types[t];
            // Type and name entries point at their subdirectory with the high bit set. Language
            // entries point at a data entry with it clear.
            WriteEntry(0, t, type.type->key, kHighBit | Offset(typeDirectories[t]));
            WriteDirectory(typeDirectories[t], type.type->directory, type.names);
            for (size_t n = 0; n < type.names.size(); ++n, ++nameIndex)
            {
                const Name& name = type.names[n];
                const size_t directory = nameDirectories[nameIndex];
                WriteEntry(typeDirectories[t], n, name.name->key, kHighBit | Offset(directory));
                WriteDirectory(directory, name.name->directory, name.languages);
                for (size_t l = 0; l < name.languages.size(); ++l, ++leaf)
                {
                    const ResourceLanguage& language = *name.languages[l];
                    const size_t entry = dataEntries + kDataEntryBytes * leaf;
                    WriteEntry(directory, l, language.key, Offset(entry));
                    uint8_t* d = m_out.data() + entry;
                    // The data entry holds an RVA: the section's final address passed to Build
                    // plus the blob's offset inside the section.
                    WriteLe32(d, rva + Offset(dataOffsets[leaf]));
                    WriteLe32(d + 4, static_cast<uint32_t>(language.data.size()));
                    WriteLe32(d + 8, language.codePage);
                    WriteLe32(d + 12, language.reserved);
                    std::copy(language.data.begin(), language.data.end(),
                              m_out.begin() + static_cast<ptrdiff_t>(dataOffsets[leaf]));
                }
            }
        }
        return std::move(m_out);
    }

private:
    struct Name
    {
        const ResourceName* name;
        std::vector<const ResourceLanguage*> languages;
        const PeResourceKey& Key() const { return name->key; }
    };
    struct Type
    {
        const ResourceType* type;
        std::vector<Name> names;
        const PeResourceKey& Key() const { return type->key; }
    };

    static size_t DirectoryBytes(size_t entries) { return kDirectoryBytes + kEntryBytes * entries; }
    static uint32_t Offset(size_t offset) { return static_cast<uint32_t>(offset); }
    static const PeResourceKey& KeyOf(const Type& t) { return t.Key(); }
    static const PeResourceKey& KeyOf(const Name& n) { return n.Key(); }
    static const PeResourceKey& KeyOf(const ResourceLanguage* l) { return l->key; }

    // Every key of the tree, each once.
    template <class F> void ForEachKey(F f) const
    {
        for (const Type& type : m_types)
            f(type.Key());
        for (const Type& type : m_types)
        {
            for (const Name& name : type.names)
            {
                f(name.Key());
                for (const ResourceLanguage* language : name.languages)
                    f(language->key);
            }
        }
    }

    template <class F> void ForEachLeaf(F f) const
    {
        for (const Type& type : m_types)
            for (const Name& name : type.names)
                for (const ResourceLanguage* language : name.languages)
                    f(*language);
    }

    // The entries are sorted, so the named ones come first.
    template <class T>
    void WriteDirectory(size_t offset, const ResourceDirectoryInfo& info,
                        const std::vector<T>& entries)
    {
        // Entries come sorted names first, so counting the named ones is enough to split the total
        // between the two count fields.
        const auto named = std::count_if(entries.begin(), entries.end(),
                                         [](const T& e) { return !KeyOf(e).name.empty(); });
        uint8_t* p = m_out.data() + offset;
        WriteLe32(p, info.characteristics);
        WriteLe32(p + 4, info.timeDateStamp);
        WriteLe16(p + 8, info.majorVersion);
        WriteLe16(p + 10, info.minorVersion);
        WriteLe16(p + 12, static_cast<uint16_t>(named));
        WriteLe16(p + 14, static_cast<uint16_t>(entries.size() - named));
    }

    // A named entry's string goes next in the strings' area, in the order entries are written.
    void WriteEntry(size_t directory, size_t index, const PeResourceKey& key, uint32_t target)
    {
        uint8_t* e = m_out.data() + directory + kDirectoryBytes + kEntryBytes * index;
        // An id entry stores the id as is in the 32-bit name field, with the high bit clear.
        if (key.name.empty())
        {
            WriteLe32(e, key.id);
        }
        else
        {
            // A named entry stores the offset of its string with the high bit set. The length
            // prefix and UTF-16 units are written there, and m_strings moves past them for the
            // next name.
            WriteLe32(e, kHighBit | Offset(m_strings));
            uint8_t* s = m_out.data() + m_strings;
            WriteLe16(s, static_cast<uint16_t>(key.name.size()));
            for (size_t c = 0; c < key.name.size(); ++c)
                WriteLe16(s + 2 + 2 * c, key.name[c]);
            m_strings += 2 + 2 * key.name.size();
        }
        WriteLe32(e + 4, target);
    }

    std::vector<Type> m_types;
    size_t m_strings = 0;
    std::vector<uint8_t> m_out;
};

} // namespace

// Reading starts from an empty tree. On failure, the tree holds whatever was read before the
// problem was found.
std::string CResourceTree::Read(std::span<const uint8_t> image, const plcore::CPeImage& pe)
{
    *this = CResourceTree();
    const plcore::PeDataDirectory directory =
        pe.DataDirectory(plcore::CPeImage::kDirectoryResource);
    if (directory.address == 0 || directory.size == 0)
        return {};
    // The tree may use all of its section, whatever the directory's size says.
    std::span<const uint8_t> window;
    for (const plcore::PeSection& s : pe.Sections())
    {
        // The window runs from the directory's address to the end of the raw data of the section
        // that holds it, clamped to the image.
        if (directory.address >= s.virtualAddress &&
            directory.address - s.virtualAddress < s.rawSize)
        {
            const uint64_t start = uint64_t{s.rawOffset} + (directory.address - s.virtualAddress);
            const uint64_t end =
                std::min<uint64_t>(uint64_t{s.rawOffset} + s.rawSize, image.size());
            if (start < end)
                window = image.subspan(start, end - start);
            break;
        }
    }
    if (window.empty())
        return "the resource directory lies outside the image's sections";
    if (window.size() > kMaxTreeBytes)
        return "the resource section is larger than 1 GiB";

    CTreeReader reader(image, pe, window);
    std::vector<RawEntry> typeEntries;
    std::vector<RawEntry> nameEntries;
    std::vector<RawEntry> languageEntries;
    // The tree has three fixed levels: types, names, languages. Each entry vector is reused for
    // every directory of its level, since Directory clears it first.
    if (std::string problem = reader.Directory(0, root, typeEntries, true); !problem.empty())
        return problem;
    for (RawEntry& typeEntry : typeEntries)
    {
        ResourceType& type = types.emplace_back();
        type.key = std::move(typeEntry.key);
        std::string problem = reader.Directory(typeEntry.target, type.directory, nameEntries, true);
        if (!problem.empty())
            return problem;
        for (RawEntry& nameEntry : nameEntries)
        {
            ResourceName& name = type.names.emplace_back();
            name.key = std::move(nameEntry.key);
            problem = reader.Directory(nameEntry.target, name.directory, languageEntries, false);
            if (!problem.empty())
                return problem;
            for (RawEntry& languageEntry : languageEntries)
            {
                ResourceLanguage& language = name.languages.emplace_back();
                language.key = std::move(languageEntry.key);
                if (problem = reader.Data(languageEntry.target, language); !problem.empty())
                    return problem;
            }
        }
    }
    return {};
}

std::vector<uint8_t> CResourceTree::Build(uint32_t rva) const
{
    // Sorting and layout happen in a temporary writer, so the tree itself keeps its stored order.
    return CTreeWriter(*this).Write(root, rva);
}

ResourceType* CResourceTree::FindType(const PeResourceKey& type)
{
    const auto it =
        std::find_if(types.begin(), types.end(),
                     [&](const ResourceType& t) { return ResourceKeyEquals(t.key, type); });
    return it == types.end() ? nullptr : &*it;
}

ResourceName* CResourceTree::FindName(const PeResourceKey& type, const PeResourceKey& name)
{
    ResourceType* t = FindType(type);
    if (t == nullptr)
        return nullptr;
    const auto it =
        std::find_if(t->names.begin(), t->names.end(),
                     [&](const ResourceName& n) { return ResourceKeyEquals(n.key, name); });
    return it == t->names.end() ? nullptr : &*it;
}

ResourceLanguage* CResourceTree::FindFirst(const PeResourceKey& type, const PeResourceKey& name)
{
    ResourceName* n = FindName(type, name);
    // Returns the first language in stored order, not the lowest language id.
    return n == nullptr || n->languages.empty() ? nullptr : &n->languages.front();
}

ResourceName& CResourceTree::AddName(const PeResourceKey& type, const PeResourceKey& name)
{
    // An existing entry is returned unchanged, languages included. A missing type is appended at
    // the end, and Build sorts it later.
    if (ResourceName* existing = FindName(type, name))
        return *existing;
    ResourceType* t = FindType(type);
    if (t == nullptr)
    {
        // Appending can reallocate types or names, so pointers from earlier Find calls may no
        // longer be valid.
        t = &types.emplace_back();
        t->key = type;
    }
    ResourceName& added = t->names.emplace_back();
    added.key = name;
    return added;
}

void CResourceTree::RemoveName(const PeResourceKey& type, const PeResourceKey& name)
{
    ResourceType* t = FindType(type);
    if (t == nullptr)
        return;
    std::erase_if(t->names, [&](const ResourceName& n) { return ResourceKeyEquals(n.key, name); });
    // A type left with no names is removed too, so Build never writes an empty type directory.
    if (t->names.empty())
        std::erase_if(types, [&](const ResourceType& x) { return ResourceKeyEquals(x.key, type); });
}

} // namespace sfxpack
