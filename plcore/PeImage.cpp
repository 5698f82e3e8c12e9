/*
 * Parses a PE32 executable held in a byte span: its headers, data directories, section table, the
 * extent the image covers, and the resource tree down to the first language of each named
 * resource. Parse does all reading in one pass, ending with ReadResourceTree; FindResourceData and
 * ResourceNames then consult only the built indexes and map addresses through RvaToOffset.
 * KeyIndex maps numeric IDs and ASCII-folded names to indexes and keeps the first of any
 * duplicates. m_image and m_resources are views into the caller's bytes.
 */
#include "plcore/PeImage.h"

#include "plcore/ByteOrder.h"

#include <algorithm>
#include <limits>

namespace plcore
{
namespace
{

constexpr uint32_t kOptionalHeader = 24; // from the PE signature
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint32_t kMaxDirectories = 16;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kNoDirectory = std::numeric_limits<size_t>::max();

char16_t FoldAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::u16string Folded(std::u16string name)
{
    std::transform(name.begin(), name.end(), name.begin(), FoldAscii);
    return name;
}

} // namespace

// An empty name means the key is an ID, so a named key never equals an ID key. Names compare
// ignoring only ASCII case.
bool ResourceKeyEquals(const PeResourceKey& a, const PeResourceKey& b)
{
    if (a.name.empty() || b.name.empty())
        return a.name.empty() && b.name.empty() && a.id == b.id;
    if (a.name.size() != b.name.size())
        return false;
    for (size_t i = 0; i < a.name.size(); ++i)
    {
        if (FoldAscii(a.name[i]) != FoldAscii(b.name[i]))
            return false;
    }
    return true;
}

// All earlier state is reset first, so a failed Parse leaves no fields of a previous image.
PeError CPeImage::Parse(std::span<const uint8_t> image)
{
    *this = CPeImage();
    m_image = image;
    const uint64_t size = image.size();
    const uint8_t* p = image.data();
    // The order of checks chooses the error: no "MZ" gives NotExe, while fewer than 64 bytes or a
    // bad signature gives BadPeSignature.
    if (size < 2 || p[0] != 'M' || p[1] != 'Z')
        return PeError::NotExe;
    if (size < 64)
        return PeError::BadPeSignature;
    // The 32-bit value at offset 60 locates the PE signature; InRange checks that its four bytes
    // lie in the file.
    m_nPeOffset = ReadLe32(p + 60);
    if (!InRange(size, m_nPeOffset, 4) || ReadLe32(p + m_nPeOffset) != 0x00004550)
        return PeError::BadPeSignature;

    // Computed in 64 bits, so an offset near 2^32 cannot wrap.
    const uint64_t fileHeader = uint64_t{m_nPeOffset} + 4;
    const uint64_t optional = uint64_t{m_nPeOffset} + kOptionalHeader;
    if (!InRange(size, fileHeader, 20))
        return PeError::NotPe32;
    m_nMachine = ReadLe16(p + fileHeader);
    const uint16_t sectionCount = ReadLe16(p + fileHeader + 2);
    const uint16_t optionalSize = ReadLe16(p + fileHeader + 16);
    // At least 96 bytes, so the fields read below (at most offset 92 plus 4) lie inside the
    // optional header.
    if (optionalSize < 96 || !InRange(size, optional, optionalSize) ||
        ReadLe16(p + optional) != kPe32Magic)
        return PeError::NotPe32;
    m_nSizeOfHeaders = ReadLe32(p + optional + 60);
    m_nCheckSum = ReadLe32(p + optional + 64);
    m_nSubsystem = ReadLe16(p + optional + 68);
    // Clamped to 16 and to what the header holds: optionalSize 224 allows (224-96)/8 = 16 entries,
    // while 112 allows only 2.
    uint32_t directoryCount = ReadLe32(p + optional + 92);
    if (directoryCount > kMaxDirectories)
        directoryCount = kMaxDirectories;
    if (directoryCount > (optionalSize - 96u) / 8u)
        directoryCount = (optionalSize - 96u) / 8u;
    for (uint32_t i = 0; i < directoryCount; ++i)
    {
        const uint8_t* d = p + optional + 96 + 8 * i;
        m_directories.push_back({ReadLe32(d), ReadLe32(d + 4)});
    }

    const uint64_t sectionTable = optional + optionalSize;
    if (!InRange(size, sectionTable, uint64_t{sectionCount} * kSectionHeaderSize))
        return PeError::NotPe32;
    // The end of the bytes the image covers: at least its headers (capped at the file size) and
    // its section table, then pushed out to the end of each section's raw data, which is not
    // capped.
    m_nImageEnd = std::min<uint64_t>(m_nSizeOfHeaders, size);
    if (m_nImageEnd < sectionTable + uint64_t{sectionCount} * kSectionHeaderSize)
        m_nImageEnd = sectionTable + uint64_t{sectionCount} * kSectionHeaderSize;
    for (uint16_t i = 0; i < sectionCount; ++i)
    {
        const uint8_t* s = p + sectionTable + kSectionHeaderSize * i;
        PeSection section;
        size_t nameLength = 0;
        while (nameLength < 8 && s[nameLength] != 0)
            ++nameLength;
        section.name.assign(reinterpret_cast<const char*>(s), nameLength);
        section.virtualSize = ReadLe32(s + 8);
        section.virtualAddress = ReadLe32(s + 12);
        section.rawSize = ReadLe32(s + 16);
        section.rawOffset = ReadLe32(s + 20);
        section.characteristics = ReadLe32(s + 36);
        if (section.rawSize != 0)
            m_nImageEnd = std::max(m_nImageEnd, uint64_t{section.rawOffset} + section.rawSize);
        m_sections.push_back(section);
    }

    const PeDataDirectory rsrc = DataDirectory(kDirectoryResource);
    if (rsrc.address != 0 && rsrc.size != 0)
    {
        // The tree may use all of its section, whatever the directory's size says.
        for (const PeSection& s : m_sections)
        {
            // The first section whose raw data contains the directory's RVA holds the tree. For
            // example, RVA 0x3000 in a section at VA 0x3000 with raw offset 0x1800 and raw size
            // 0x800 gives bytes 0x1800 to 0x2000.
            if (rsrc.address >= s.virtualAddress && rsrc.address - s.virtualAddress < s.rawSize)
            {
                const uint64_t start = uint64_t{s.rawOffset} + (rsrc.address - s.virtualAddress);
                const uint64_t end = std::min<uint64_t>(uint64_t{s.rawOffset} + s.rawSize, size);
                // When the raw data starts at or beyond the file's end, m_resources stays empty
                // and ReadResourceTree reads nothing.
                if (start < end)
                    m_resources = image.subspan(start, end - start);
                break;
            }
        }
    }
    // Once the headers parse, the result is None even if the resource tree is damaged.
    ReadResourceTree();
    return PeError::None;
}

PeDataDirectory CPeImage::DataDirectory(int index) const
{
    // An index out of range gives a zeroed directory, which Parse reads as having no resources.
    if (index < 0 || static_cast<size_t>(index) >= m_directories.size())
        return {};
    return m_directories[index];
}

std::optional<uint64_t> CPeImage::RvaToOffset(uint32_t rva, uint32_t size) const
{
    // A range lying wholly within the headers maps to the same file offset.
    if (uint64_t{rva} + size <= m_nSizeOfHeaders)
        return InRange(m_image.size(), rva, size) ? std::optional<uint64_t>(rva) : std::nullopt;
    // The first section whose raw data holds the whole range wins; virtual size is not consulted.
    for (const PeSection& s : m_sections)
    {
        if (rva < s.virtualAddress)
            continue;
        const uint64_t within = rva - s.virtualAddress;
        if (!InRange(s.rawSize, within, size))
            continue;
        const uint64_t offset = s.rawOffset + within;
        if (InRange(m_image.size(), offset, size))
            return offset;
    }
    return std::nullopt;
}

void CPeImage::KeyIndex::Add(const PeResourceKey& key, size_t value)
{
    if (key.name.empty())
    {
        // try_emplace keeps the first value for a key. Names are folded, so "ICON" and "icon" are
        // one key.
        m_ids.try_emplace(key.id, value);
        return;
    }
    m_names.try_emplace(Folded(key.name), value);
}

std::optional<size_t> CPeImage::KeyIndex::Find(const PeResourceKey& key) const
{
    if (key.name.empty())
    {
        const auto it = m_ids.find(key.id);
        return it == m_ids.end() ? std::nullopt : std::optional<size_t>(it->second);
    }
    const auto it = m_names.find(Folded(key.name));
    return it == m_names.end() ? std::nullopt : std::optional<size_t>(it->second);
}

// Reads the entries of the directory at `offset`. Names are decoded against `nameBudget`, the
// bytes of names still allowed: a tree whose names would add up to more than it holds reuses the
// same string over and over, and its directory is refused.
bool CPeImage::ReadDirectory(uint32_t offset, std::vector<DirEntry>& entries,
                             uint64_t& nameBudget) const
{
    entries.clear();
    const uint64_t size = m_resources.size();
    const uint8_t* p = m_resources.data();
    if (!InRange(size, offset, 16))
        return false;
    // Named plus ID entries, 8 bytes each, after the 16-byte directory header.
    const uint32_t count = uint32_t{ReadLe16(p + offset + 12)} + ReadLe16(p + offset + 14);
    if (!InRange(size, uint64_t{offset} + 16, uint64_t{count} * 8))
        return false;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* e = p + offset + 16 + 8 * i;
        const uint32_t name = ReadLe32(e);
        const uint32_t data = ReadLe32(e + 4);
        DirEntry entry;
        // High bit set: the low bits give the offset of a length-prefixed UTF-16 name. An empty or
        // out-of-bounds name skips only its entry.
        if (name & 0x80000000u)
        {
            const uint32_t at = name & 0x7FFFFFFFu;
            if (!InRange(size, at, 2))
                continue;
            const uint16_t length = ReadLe16(p + at);
            if (length == 0 || !InRange(size, uint64_t{at} + 2, uint64_t{length} * 2))
                continue;
            // Each name costs its bytes plus its 2-byte length: a 10-unit name costs 22.
            if (uint64_t{length} * 2 + 2 > nameBudget)
                return false;
            nameBudget -= uint64_t{length} * 2 + 2;
            entry.key.name.resize(length);
            for (uint16_t c = 0; c < length; ++c)
                entry.key.name[c] = static_cast<char16_t>(ReadLe16(p + at + 2 + 2 * c));
        }
        else
        {
            // An ID keeps only the low 16 bits.
            entry.key.id = static_cast<uint16_t>(name);
        }
        // High bit set: the entry leads to a subdirectory; the low bits are an offset in the
        // resource data.
        entry.isDirectory = (data & 0x80000000u) != 0;
        entry.target = data & 0x7FFFFFFFu;
        entries.push_back(std::move(entry));
    }
    return true;
}

// Only the first language counts, so only the first entry of a language directory is read.
void CPeImage::ReadFirstLanguage(uint32_t offset, TypeDirectory::Named& named) const
{
    const uint64_t size = m_resources.size();
    const uint8_t* p = m_resources.data();
    // The 16-byte header plus the first 8-byte entry, whose data field sits at offset+20.
    if (!InRange(size, offset, 16 + 8))
        return;
    if (uint32_t{ReadLe16(p + offset + 12)} + ReadLe16(p + offset + 14) == 0)
        return;
    const uint32_t data = ReadLe32(p + offset + 16 + 4);
    // A first language that is itself a directory is ignored; a data entry begins with its RVA,
    // then its size.
    if ((data & 0x80000000u) != 0 || !InRange(size, data, 16))
        return;
    named.hasData = true;
    named.rva = ReadLe32(p + data);
    named.size = ReadLe32(p + data + 4);
}

void CPeImage::ReadResourceTree()
{
    // The budget equals the resource data's size, so decoded names can never total more than the
    // section, however often entries share one string.
    uint64_t nameBudget = m_resources.size();
    std::vector<DirEntry> types;
    if (m_resources.empty() || !ReadDirectory(0, types, nameBudget))
        return;
    // Type entries that point at the same offset share one TypeDirectory, so that directory is
    // read only once.
    std::unordered_map<uint32_t, size_t> directoryAt; // offset of a type directory to its index
    std::vector<DirEntry> names;
    for (const DirEntry& type : types)
    {
        if (m_types.Find(type.key))
            continue; // a later duplicate is never looked at
        if (!type.isDirectory)
        {
            // Recorded so that FindType returns null for this type and later duplicates are still
            // skipped.
            m_types.Add(type.key, kNoDirectory);
            continue;
        }
        const auto [known, added] = directoryAt.try_emplace(type.target, m_typeDirectories.size());
        m_types.Add(type.key, known->second);
        if (!added)
            continue;
        // Added before reading, so indexes stay aligned with directoryAt; a failed read leaves
        // this directory empty.
        TypeDirectory& directory = m_typeDirectories.emplace_back();
        if (!ReadDirectory(type.target, names, nameBudget))
            continue;
        directory.entries.reserve(names.size());
        for (DirEntry& name : names)
        {
            // The first of duplicate names wins.
            if (directory.byKey.Find(name.key))
                continue;
            directory.byKey.Add(name.key, directory.entries.size());
            TypeDirectory::Named& named = directory.entries.emplace_back();
            named.key = std::move(name.key);
            // A name entry that is a leaf keeps hasData false, and FindResourceData returns
            // nothing for it.
            if (name.isDirectory)
                ReadFirstLanguage(name.target, named);
        }
    }
}

const CPeImage::TypeDirectory* CPeImage::FindType(const PeResourceKey& type) const
{
    const std::optional<size_t> index = m_types.Find(type);
    // Null for an unknown type and for a type with no subdirectory.
    if (!index || *index == kNoDirectory)
        return nullptr;
    return &m_typeDirectories[*index];
}

std::optional<PeResourceData> CPeImage::FindResourceData(const PeResourceKey& type,
                                                         const PeResourceKey& name) const
{
    const TypeDirectory* directory = FindType(type);
    if (directory == nullptr)
        return std::nullopt;
    const std::optional<size_t> index = directory->byKey.Find(name);
    if (!index)
        return std::nullopt;
    const TypeDirectory::Named& named = directory->entries[*index];
    if (!named.hasData)
        return std::nullopt;
    // The whole resource must map into the file, or nothing is returned.
    const std::optional<uint64_t> offset = RvaToOffset(named.rva, named.size);
    if (!offset)
        return std::nullopt;
    return PeResourceData{*offset, named.size};
}

std::vector<PeResourceKey> CPeImage::ResourceNames(const PeResourceKey& type) const
{
    // Names in tree order, without duplicates; empty for an unknown type.
    std::vector<PeResourceKey> names;
    if (const TypeDirectory* directory = FindType(type))
    {
        names.reserve(directory->entries.size());
        for (const TypeDirectory::Named& named : directory->entries)
            names.push_back(named.key);
    }
    return names;
}

} // namespace plcore
