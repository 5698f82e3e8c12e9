// Pieces of the JSON documents the command-line tools print for scripts: a text as a JSON string
// and bytes as hex digits. Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pltools
{

// `text` (UTF-8) as a quoted JSON string. Control characters, quotes and backslashes are escaped;
// a byte that is not part of valid UTF-8 (a name from a foreign archive) becomes U+FFFD, so the
// document stays valid UTF-8 whatever the input.
std::string JsonString(std::string_view text);

// Lower-case hex digits, two per byte.
std::string HexDigits(std::span<const uint8_t> bytes);

} // namespace pltools
