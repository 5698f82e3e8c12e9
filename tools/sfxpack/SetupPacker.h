// The three commands of sfxpack: pack a stub and a payload folder into a setup file, verify a
// setup file as the stub does at start-up, and list its archive. Each throws CPackError with the
// message for the user. Call from one thread; Pack compresses on worker threads of its own.
#pragma once

#include "tools/sfxpack/ChunkDeflater.h"
#include "tools/sfxpack/StubBranding.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sfxpack
{

class CPackError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How far a pack has got, counted over the payload's files.
struct PackProgress
{
    uint64_t files = 0;
    uint64_t totalFiles = 0;
    uint64_t bytes = 0;
    uint64_t totalBytes = 0;
};

struct PackOptions
{
    std::filesystem::path stub;
    std::filesystem::path payload;
    std::filesystem::path output;
    std::string setupInfo; // path inside the archive; empty: the stub's default
    std::string culture;   // empty: keep the stub's
    Branding branding;     // the product's icon and version information
    std::vector<std::pair<std::string, std::string>> values; // PLN... resource = text
    unsigned threads = 0; // compression threads; 0: one per processor. The bytes are the same.
    int level = kDefaultDeflateLevel; // 0..9
    // File times later than this (seconds since 1970) are written as it, and all times in UTC,
    // so that builds from two checkouts on two machines give the same bytes.
    std::optional<int64_t> sourceDateEpoch;
    std::function<void(const PackProgress&)> progress; // called on the calling thread
};

// Writes the setup file; returns the size recorded in _PLN_VERIFY.
uint64_t Pack(const PackOptions& options);

// The stub's own size check: its message (empty when the file passes) and the two sizes it
// compared, as far as it got.
struct VerifyReport
{
    std::string message;
    std::optional<uint64_t> expectedSize; // from _PLN_VERIFY, or where the certificates end
    std::optional<uint64_t> actualSize;   // the file's size on disk
};
VerifyReport VerifyFile(const std::filesystem::path& file);
// Its message alone.
std::string Verify(const std::filesystem::path& file);

struct ListedEntry
{
    std::string name;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t flags = 0;
    uint32_t method = 0; // 0 stored, 8 deflated
    uint32_t crc = 0;
};
std::vector<ListedEntry> List(const std::filesystem::path& file);

} // namespace sfxpack
