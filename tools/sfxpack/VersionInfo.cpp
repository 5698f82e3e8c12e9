/*
 * Reads a version resource block into a tree of Node values, lets the string table of its first
 * translation and the two numeric versions of its fixed information be changed, and writes the
 * tree back. Parse calls ReadNode recursively from offset 0. Each node keeps its header fields,
 * its key and its raw value bytes, and either its children or, when they cannot be read as nodes,
 * the raw bytes after the value in rest. SetString and SetFixed change nodes in place under
 * m_root, and Build then calls WriteNode, which recomputes every node's length and 4-byte padding.
 * Until Parse succeeds, every setter returns false and Build gives nothing.
 */
#include "tools/sfxpack/VersionInfo.h"

#include "plcore/ByteOrder.h"
#include "plcore/PeImage.h"
#include "plcore/VersionBlock.h"

#include <algorithm>

namespace sfxpack
{
namespace
{

using plcore::ReadLe16;
using plcore::ReadLe32;

// Compared with the first 32-bit word of the root's value before SetFixed writes into it.
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
// The smallest root value SetFixed accepts, so that both 8-byte fields, at offsets 8 and 16, lie
// inside it.
constexpr size_t kFixedInfoBytes = 52;
constexpr size_t kFileVersionField = 8;
constexpr size_t kProductVersionField = 16;
// A version block nests four levels deep; deeper nodes are kept as they are, unread.
constexpr int kMaxDepth = 8;

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
size_t Align4(size_t n)
{
    return (n + 3) & ~size_t{3};
}

// Pads with zero bytes up to the next multiple of 4 of the buffer's size, so alignment is relative
// to the start of the output Build begins empty.
void Pad4(std::vector<uint8_t>& out)
{
    out.resize(Align4(out.size()), 0);
}

bool SameKey(std::u16string_view a, std::u16string_view b)
{
    // Version keys compare as resource names do: ignoring the case of ASCII letters.
    return plcore::ResourceKeyEquals({0, std::u16string(a)}, {0, std::u16string(b)});
}

} // namespace

bool CVersionInfo::Parse(std::span<const uint8_t> block)
{
    // The root is read with the whole block as its limit and depth 0. A root with any other key is
    // dropped, so Build and the setters then fail too.
    m_root = ReadNode(block, 0, block.size(), 0);
    if (m_root && m_root->key != u"VS_VERSION_INFO")
        m_root.reset();
    return m_root.has_value();
}

std::optional<CVersionInfo::Node> CVersionInfo::ReadNode(std::span<const uint8_t> block,
                                                         size_t offset, size_t limit, int depth)
{
    const std::optional<plcore::VersionNode> frame = plcore::ReadVersionNode(block, offset, limit);
    if (!frame)
        return std::nullopt;
    const uint8_t* p = block.data();
    const size_t end = frame->end;
    Node node;
    node.valueLength = frame->valueLength;
    node.type = frame->type;
    node.key = frame->key;
    // The value is copied as raw bytes between the offsets plcore::ReadVersionNode reports,
    // whatever type says.
    node.value.assign(p + frame->valueOffset, p + frame->valueEnd);

    const size_t childrenOffset = frame->childrenOffset;
    // Below kMaxDepth the area after the value is tried as a list of children; at depth 8 and
    // deeper it goes to rest unread.
    bool nodes = depth < kMaxDepth;
    for (size_t child = childrenOffset; nodes && child < end;)
    {
        std::optional<Node> read = ReadNode(block, child, end, depth + 1);
        if (!read)
        {
            nodes = false;
            break;
        }
        // The next child starts at this child's stored 16-bit length rounded up to 4; e.g. a child
        // at 40 with length 22 puts the next one at 64.
        child = Align4(child + ReadLe16(p + child));
        node.children.push_back(std::move(*read));
    }
    // One unreadable child discards every child read before it, so the whole area from
    // childrenOffset to end is kept once as raw bytes, never half as nodes.
    if (!nodes)
    {
        // Padding after a text, or anything else: kept as it is.
        node.children.clear();
        node.rest.assign(p + childrenOffset, p + end);
    }
    return node;
}

bool CVersionInfo::WriteNode(const Node& node, std::vector<uint8_t>& out)
{
    // Six zero bytes hold the place of length, valueLength and type, which are known only after
    // the key, value and children are written.
    const size_t start = out.size();
    out.resize(start + 6, 0);
    for (char16_t c : node.key)
    {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.insert(out.end(), {0, 0});
    Pad4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    // Each child starts on a 4-byte boundary. The padding after the last child is not counted in
    // this node's length, because the parent adds it before its next child.
    for (const Node& child : node.children)
    {
        Pad4(out);
        if (!WriteNode(child, out))
            return false;
    }
    if (!node.rest.empty())
    {
        Pad4(out);
        out.insert(out.end(), node.rest.begin(), node.rest.end());
    }
    // The length covers the header through the last child or rest byte; e.g. key "A" with no value
    // gives 6 + 4 = 10 bytes, padded to 12 before the value, so the length is 12.
    const size_t length = out.size() - start;
    // A length that does not fit 16 bits fails this node, every ancestor returns false with it,
    // and Build gives nothing.
    if (length > 0xFFFF)
        return false;
    // valueLength and type are written back as stored, not recomputed from value.
    plcore::WriteLe16(out.data() + start, static_cast<uint16_t>(length));
    plcore::WriteLe16(out.data() + start + 2, node.valueLength);
    plcore::WriteLe16(out.data() + start + 4, node.type);
    return true;
}

std::optional<std::vector<uint8_t>> CVersionInfo::Build() const
{
    std::vector<uint8_t> out;
    if (!m_root || !WriteNode(*m_root, out))
        return std::nullopt;
    return out;
}

CVersionInfo::Node* CVersionInfo::FindTable()
{
    if (!m_root)
        return nullptr;
    auto child = [](Node& parent, std::u16string_view key) -> Node*
    {
        const auto it = std::find_if(parent.children.begin(), parent.children.end(),
                                     [&](const Node& n) { return SameKey(n.key, key); });
        return it == parent.children.end() ? nullptr : &*it;
    };
    // Children are matched by key ignoring ASCII case, and the first match wins.
    Node* var = child(*m_root, u"VarFileInfo");
    Node* translation = var ? child(*var, u"Translation") : nullptr;
    Node* files = child(*m_root, u"StringFileInfo");
    // Only the first 4 bytes of Translation, that is the first translation, are used.
    if (translation == nullptr || translation->value.size() < 4 || files == nullptr)
        return nullptr;
    // Stored as language, then code page; the table is named code page last.
    const uint32_t stored = ReadLe32(translation->value.data());
    // Swaps the 16-bit halves: stored 0x22221111 becomes 0x11112222, putting the code page in the
    // low half.
    const uint32_t value = (stored << 16) | (stored >> 16);
    return child(*files, plcore::CVersionBlock::TableName(value));
}

bool CVersionInfo::SetString(std::u16string_view key, std::u16string_view text)
{
    Node* table = FindTable();
    // A table whose strings could not be read as nodes is left alone.
    if (table == nullptr || !table->rest.empty() || text.size() >= 0xFFFF)
        return false;
    auto it = std::find_if(table->children.begin(), table->children.end(),
                           [&](const Node& n) { return SameKey(n.key, key); });
    if (it == table->children.end())
    {
        it = table->children.insert(table->children.end(), Node{});
        it->key = key;
    }
    // Type 1 marks text, and valueLength counts UTF-16 units including the terminator; e.g. "1.0"
    // gives valueLength 4 and 8 value bytes.
    it->type = 1;
    it->valueLength = static_cast<uint16_t>(text.size() + 1);
    it->value.clear();
    for (char16_t c : text)
    {
        it->value.push_back(static_cast<uint8_t>(c));
        it->value.push_back(static_cast<uint8_t>(c >> 8));
    }
    it->value.insert(it->value.end(), {0, 0});
    // Anything the node held after its value is dropped, so it is written back as key and text
    // alone.
    it->children.clear();
    it->rest.clear();
    return true;
}

bool CVersionInfo::SetFixed(size_t offset, uint64_t version)
{
    // The offset itself is not checked; the callers pass 8 or 16, which kFixedInfoBytes keeps
    // inside the value.
    if (!m_root || m_root->value.size() < kFixedInfoBytes ||
        ReadLe32(m_root->value.data()) != kFixedSignature)
        return false;
    plcore::WriteLe32(m_root->value.data() + offset, static_cast<uint32_t>(version >> 32));
    plcore::WriteLe32(m_root->value.data() + offset + 4, static_cast<uint32_t>(version));
    return true;
}

bool CVersionInfo::SetFileVersion(uint64_t version)
{
    return SetFixed(kFileVersionField, version);
}

bool CVersionInfo::SetProductVersion(uint64_t version)
{
    return SetFixed(kProductVersionField, version);
}

} // namespace sfxpack
