// One fuzz input through PlEXIF: ReadFromData, the same bytes as a file (ReadFromFile,
// IsTaggedFile and a rewrite, checked against the read from memory and the segments around the
// EXIF one), every tag formatted through every accessor, the segment written, read back and
// written again. Aborts when a written segment cannot be read back or does not reproduce itself.
// Used by the libFuzzer target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

void FuzzExifRead(const uint8_t* data, size_t size);
