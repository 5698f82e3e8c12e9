/*
 * Parse reads only the root node and checks its key. Translation and FindString then walk down
 * from that root on each call, using FindChild, which reads sibling nodes one after another
 * through ReadVersionNode. Each node is bounded by its parent's end, and its value and children
 * offsets are clamped to its own end, so every read stays inside m_block. Parse must run first:
 * while m_root is empty, every query returns 0 or nothing.
 */
#include "plcore/VersionBlock.h"

#include "plcore/ByteOrder.h"

#include <algorithm>

namespace plcore
{
namespace
{

size_t Align4(size_t n)
{
    // Rounds up to a multiple of four by clearing the low two bits after adding 3: 5 → 8, 8 → 8.
    return (n + 3) & ~size_t{3};
}

// Only a–z are folded, by subtracting 32; every other unit, including non-ASCII letters, must
// match exactly.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i];
        char16_t y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

bool CVersionBlock::Parse(std::span<const uint8_t> block)
{
    m_block = block;
    // The whole span is the limit, so a root whose wLength reaches past the buffer is rejected.
    m_root = ReadNode(0, block.size());
    if (m_root && m_root->key != u"VS_VERSION_INFO")
        m_root.reset();
    return m_root.has_value();
}

std::optional<VersionNode> ReadVersionNode(std::span<const uint8_t> block, size_t offset,
                                           size_t limit)
{
    // The limit must lie inside the block, and the three 16-bit header fields must fit before
    // wLength is read.
    if (limit > block.size() || !InRange(limit, offset, 6))
        return std::nullopt;
    const uint8_t* p = block.data();
    const size_t length = ReadLe16(p + offset);
    // A length under 6 could not hold its own header; requiring at least 6 also makes each sibling
    // step in FindChild advance, so the walk ends.
    if (length < 6 || !InRange(limit, offset, length))
        return std::nullopt;
    VersionNode node;
    node.offset = offset;
    node.end = offset + length;
    node.valueLength = ReadLe16(p + offset + 2);
    node.type = ReadLe16(p + offset + 4);
    size_t at = offset + 6;
    // A key with no NUL before the node's end makes the whole node unreadable.
    for (;;)
    {
        if (at + 2 > node.end)
            return std::nullopt;
        const char16_t c = ReadLe16(p + at);
        at += 2;
        if (c == 0)
            break;
        node.key.push_back(c);
    }
    // Example: a node at 0 with key "VS_VERSION_INFO" (15 units plus NUL, 32 bytes) has its key
    // end at 38, so its value starts at 40.
    node.valueOffset = std::min(Align4(at), node.end);
    // Text values count UTF-16 units, binary ones bytes; tools disagree, so never trust the
    // count beyond the node's end.
    const size_t valueBytes = node.type == 1 ? size_t{node.valueLength} * 2 : node.valueLength;
    node.valueEnd = std::min(node.valueOffset + valueBytes, node.end);
    node.childrenOffset = std::min(Align4(node.valueEnd), node.end);
    return node;
}

std::optional<CVersionBlock::Node> CVersionBlock::FindChild(const Node& parent,
                                                            std::u16string_view key) const
{
    size_t at = parent.childrenOffset;
    // Fewer than six bytes left cannot hold a node header, so they are treated as trailing
    // padding.
    while (at + 6 <= parent.end)
    {
        const std::optional<Node> child = ReadNode(at, parent.end);
        if (!child)
            return std::nullopt;
        if (EqualsIgnoringAsciiCase(child->key, key))
            return child;
        // Siblings start on a 32-bit boundary after the previous node's end.
        at = Align4(child->end);
    }
    return std::nullopt;
}

uint32_t CVersionBlock::Translation() const
{
    if (!m_root)
        return 0;
    const std::optional<Node> var = FindChild(*m_root, u"VarFileInfo");
    const std::optional<Node> translation = var ? FindChild(*var, u"Translation") : std::nullopt;
    if (!translation || translation->valueEnd - translation->valueOffset < 4)
        return 0;
    const uint32_t stored = ReadLe32(m_block.data() + translation->valueOffset);
    // Example: the stored bytes 09 04 B0 04 read as 0x04B00409 and come out as 0x040904B0.
    return (stored << 16) | (stored >> 16);
}

std::u16string CVersionBlock::TableName(uint32_t translation)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // Digits are written from the right, four bits at a time: 0x040904B0 gives "040904B0".
    std::u16string name(8, u'0');
    for (int i = 7; i >= 0; --i, translation >>= 4)
        name[i] = kDigits[translation & 0xF];
    return name;
}

std::optional<VersionString> CVersionBlock::FindString(uint32_t translation,
                                                       std::u16string_view key) const
{
    if (!m_root)
        return std::nullopt;
    const std::optional<Node> files = FindChild(*m_root, u"StringFileInfo");
    const std::optional<Node> table =
        files ? FindChild(*files, TableName(translation)) : std::nullopt;
    const std::optional<Node> value = table ? FindChild(*table, key) : std::nullopt;
    if (!value)
        return std::nullopt;
    VersionString result;
    result.valueOffset = value->valueOffset;
    // The value may be padded with NULs beyond its declared length; all of it up to the node's
    // end is room for a longer text.
    result.capacity = (value->end - value->valueOffset) / 2;
    // Each read at valueOffset + 2i stays before the node's end, which lies inside the block, so
    // no read goes past the buffer.
    for (size_t i = 0; i < result.capacity; ++i)
    {
        const char16_t c = ReadLe16(m_block.data() + value->valueOffset + 2 * i);
        if (c == 0)
            break;
        result.text.push_back(c);
    }
    return result;
}

} // namespace plcore
