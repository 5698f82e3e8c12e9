// The archive part of the payload parsers' fuzz body.
#pragma once

#include <cstdint>
#include <span>

void FuzzArchive(std::span<const uint8_t> bytes);
