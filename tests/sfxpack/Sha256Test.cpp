// SHA-256 against the published test vectors, the long one fed in uneven pieces.
#include "tools/sfxpack/Sha256.h"

#include "tools/common/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string Hex(const sfxpack::CSha256::Digest& digest)
{
    return pltools::HexDigits(digest);
}

// Feeds the text to Update in slices of `piece` bytes, the last one shorter when the size is not a
// multiple. Empty text makes no Update call at all, so Final alone must give the empty-message
// digest.
std::string HashOf(const std::string& text, size_t piece)
{
    sfxpack::CSha256 sha;
    for (size_t at = 0; at < text.size(); at += piece)
    {
        const std::string part = text.substr(at, piece);
        sha.Update({reinterpret_cast<const uint8_t*>(part.data()), part.size()});
    }
    return Hex(sha.Final());
}

TEST(Sha256, PublishedVectors)
{
    const struct
    {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Each message is hashed whole, in 63-byte pieces that straddle the 64-byte block boundary,
    // and in 7-byte pieces, and all three must match the published digest.
    for (const auto& c : cases)
        for (size_t piece : {size_t{1000000}, size_t{63}, size_t{7}})
            EXPECT_EQ(HashOf(c.message, piece), c.digest)
                << c.message.size() << " bytes in pieces of " << piece;
}

} // namespace
