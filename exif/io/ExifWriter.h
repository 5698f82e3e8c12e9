// The writer: rebuilds the APP1 segment of a context from its tags (CApp1Builder does the byte
// layout, MakerNote keeps a camera's maker note readable) for the context's file and buffer
// operations. Reads the context only; called on the thread that uses the context.
#pragma once

#include "ExifTypes.h"

#include <cstdint>

namespace PlExif
{

class CApp1Builder;
class CExifContext;

class CExifWriter
{
public:
    // Builds the whole segment. eErrFailed without IFD0; eErrTooLarge when the segment would
    // not fit its 16-bit length field.
    static EError BuildApp1(const CExifContext& context, CApp1Builder& builder);

private:
    // keepNoteOffset: the maker note is pinned to its offset in the file where it fits.
    // movedNoteExtent: bytes a maker note that moved is given (0: its extent as read); set
    // when a reader of the built segment would count other bytes as the note's.
    static EError Build(const CExifContext& context, CApp1Builder& builder, bool keepNoteOffset,
                        uint32_t& movedNoteExtent);
    static void WriteIfd(const CExifContext& context, EExifIfd ifd, CApp1Builder& builder,
                         size_t* nextField, bool keepNoteOffset, uint32_t& movedNoteExtent);
};

} // namespace PlExif
