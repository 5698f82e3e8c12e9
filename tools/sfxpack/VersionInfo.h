// CVersionInfo: a version resource (VS_VERSIONINFO with its fixed file information,
// StringFileInfo and VarFileInfo) as a tree of nodes that can be changed and written back. Nodes
// that are not changed come back byte for byte. Parsing never reads outside the block.
// Portable; one object per thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sfxpack
{

class CVersionInfo
{
public:
    // False when the block has no VS_VERSION_INFO root node.
    bool Parse(std::span<const uint8_t> block);

    // The block written back; nothing when it would not fit the 16-bit length of its root.
    std::optional<std::vector<uint8_t>> Build() const;

    // Sets the string `key` (compared ignoring the case of ASCII letters) in the string table of
    // the block's first translation, the one the system and the stub read; a key the table does
    // not have yet goes at its end. False when the block has no such table.
    bool SetString(std::u16string_view key, std::u16string_view text);

    // The numeric versions of the fixed file information, each (major << 48 | minor << 32 |
    // build << 16 | revision). False when the block has no fixed file information.
    bool SetFileVersion(uint64_t version);
    bool SetProductVersion(uint64_t version);

private:
    struct Node
    {
        uint16_t valueLength = 0; // as stored: UTF-16 units for text, bytes otherwise
        uint16_t type = 0;        // 1: text
        std::u16string key;
        std::vector<uint8_t> value;
        std::vector<Node> children;
        std::vector<uint8_t> rest; // what follows the value when it is not a list of nodes
    };

    static std::optional<Node> ReadNode(std::span<const uint8_t> block, size_t offset, size_t limit,
                                        int depth);
    static bool WriteNode(const Node& node, std::vector<uint8_t>& out);
    Node* FindTable();
    bool SetFixed(size_t offset, uint64_t version);

    std::optional<Node> m_root;
};

} // namespace sfxpack
