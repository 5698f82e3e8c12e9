// SHA-256 of a stream of bytes, for the digest `sfxpack pack --json` reports of the setup file it
// wrote, so that a build pipeline can record it without hashing the file again. One object per
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace sfxpack
{

class CSha256
{
public:
    using Digest = std::array<uint8_t, 32>;

    CSha256();
    void Update(std::span<const uint8_t> bytes);
    // The digest of everything given; the object is spent afterwards.
    Digest Final();

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> m_state;
    std::array<uint8_t, 64> m_buffer{};
    size_t m_nBuffered = 0;
    uint64_t m_nLength = 0;
};

// The digest of a file's bytes; nothing when it cannot be read.
std::optional<CSha256::Digest> Sha256OfFile(const std::filesystem::path& path);

} // namespace sfxpack
