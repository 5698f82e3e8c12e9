// Keeps a camera's maker note readable when the segment around it is rebuilt. Many layouts
// store their value offsets counted from the TIFF header, so the note either keeps its offset
// (the writer pins it there) or, when it has to move, those offsets are shifted by the move.
// Layouts that count from the note itself, or from a TIFF header of their own, simply move; a
// note whose layout is not known is copied byte for byte. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PlExif
{

enum class EMakerNoteBase
{
    eUnknown, // no known layout: its bytes stay as they are
    eTiff,    // value offsets count from the EXIF TIFF header
    eSelf,    // offsets count from the note's own start or its own TIFF header
};

struct SMakerNoteLayout
{
    EMakerNoteBase eBase = EMakerNoteBase::eUnknown;
    size_t nIfdStart = 0; // where the note's directory begins, from its first byte
    int nByteOrder = -1;  // -1: the segment's; 0: little-endian; 1: big-endian
    // eSelf: where its offsets count from, from the note's first byte.
    size_t nBase = 0;
    // Canon may end the note with byte order, 42 and the note's own TIFF offset.
    bool bOffsetTrailer = false;
};

// The layout told by the note's signature and, for notes without one, the camera's make.
SMakerNoteLayout MakerNoteLayout(const uint8_t* note, size_t size, const char* make,
                                 size_t makeSize);

// Bytes to keep together from the note's start: its size, or up to 256 more when its directory
// has values that run past its stated end (a few cameras do this). `noteOffset` is the note's
// TIFF offset. Told by the note's own `size` bytes and its offset alone, never by what follows
// it: after a rewrite other values follow, and a segment read back must keep the same bytes.
// Where the segment ends before the extent, the writer fills the rest with zeros.
size_t MakerNoteExtent(const uint8_t* note, size_t size, const SMakerNoteLayout& layout,
                       bool segmentBigEndian, uint32_t noteOffset);

// Adapts a copy of a TIFF-based note that moved from oldOffset to newOffset: every out-of-line
// value offset of its directory that pointed inside the `kept` bytes (MakerNoteExtent, at least
// the note's `size`) is shifted by the move, and
// Canon's trailer is shifted alike. Offsets pointing elsewhere are left alone; so is every
// other layout.
void RebaseMakerNote(uint8_t* note, size_t size, size_t kept, const SMakerNoteLayout& layout,
                     bool segmentBigEndian, uint32_t oldOffset, uint32_t newOffset);

} // namespace PlExif
