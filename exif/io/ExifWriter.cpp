#include "ExifWriter.h"

#include "App1Builder.h"
#include "App1Locator.h"
#include "ExifBytes.h"
#include "ExifContext.h"
#include "ExifJpegName.h"
#include "ExifString.h"
#include "ExifTag.h"
#include "ExifTagDef.h"
#include "JpegFileSource.h"
#include "MakerNote.h"
#include "TiffWalker.h"
#include "osal/PlFile.h"

#include <vector>

namespace PlExif
{

namespace
{

CApp1Builder::EFixup FixupOf(EExifIfd ifd, uint16_t tag)
{
    if (ifd == eIfd0 && tag == kTagExifPointer)
        return CApp1Builder::eFixExif;
    if (ifd == eIfd0 && tag == kTagGpsPointer)
        return CApp1Builder::eFixGps;
    if (ifd == eIfdExif && tag == kTagInteropPointer)
        return CApp1Builder::eFixInterop;
    if (ifd == eIfd1 && tag == kTagThumbnailOffset)
        return CApp1Builder::eFixThumb;
    return CApp1Builder::eFixNone;
}

uint32_t Saturate(uint64_t size)
{
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

CApp1Builder::SEntry EntryOf(const CExifContext& ctx, const CExifTag& tag,
                             std::vector<uint8_t>& converted)
{
    CApp1Builder::SEntry e;
    e.wTag = tag.m_wTag;
    e.wType = static_cast<uint16_t>(tag.m_nType);
    e.nCount = tag.m_nCount;
    e.eFixup = FixupOf(tag.m_nIfd, tag.m_wTag);
    // Directory pointers and the thumbnail offset are one LONG the builder fills in; whatever
    // the file held there takes no room.
    if (e.eFixup != CApp1Builder::eFixNone)
    {
        e.wType = eTypeLong;
        e.nCount = 1;
        return e;
    }
    if (!tag.m_pValue)
        return e;
    const uint64_t size = tag.GetValueSize();
    const bool fromFile = ctx.m_app1.Contains(tag.m_pValue, 0);
    e.pValue = tag.m_pValue;
    e.nValueSize = Saturate(size);
    // A LONG tag that the file stored as SHORT (an image width, say) is written as LONG with
    // each element widened, so that the value keeps its meaning in both byte orders; its
    // SHORT bytes relabelled as LONG would mean something else.
    if (fromFile && tag.m_nType == eTypeLong && tag.m_nFileType == eTypeShort)
    {
        const bool big = ctx.IsBigEndian();
        converted.resize(static_cast<size_t>(size));
        for (uint32_t i = 0; i < tag.m_nCount; ++i)
            WriteU32(converted.data() + 4 * i, ReadU16(tag.m_pValue + 2 * i, big), big);
        e.pValue = converted.data();
        e.nFieldBytes = static_cast<uint32_t>(size <= 4 ? size : 0);
        return e;
    }
    // A value read under another type of the same element size (an SRATIONAL coordinate
    // of a RATIONAL tag, say) keeps the file's type: its bytes stay what the file said.
    if (fromFile && tag.m_nFileType != tag.m_nType && tag.m_nFileType <= 0xFFFF &&
        ElementSize(tag.m_nFileType) == ElementSize(tag.m_nType))
        e.wType = static_cast<uint16_t>(tag.m_nFileType);
    if (size <= 4)
    {
        // The field as read (value and the rest of its four bytes), or the tag's own value.
        size_t room = static_cast<size_t>(size);
        if (fromFile)
        {
            const size_t left =
                ctx.m_app1.Size() - static_cast<size_t>(tag.m_pValue - ctx.m_app1.Data());
            room = left < 4 ? left : 4;
        }
        e.nFieldBytes = static_cast<uint32_t>(room);
    }
    return e;
}

// The thumbnail bytes and their length, when both are present and consistent.
bool ThumbnailBytes(const CExifContext& ctx, const uint8_t*& data, uint32_t& length)
{
    const CExifTag* lengthTag = ctx.FindTag(eIfd1, kTagThumbnailLength);
    unsigned long n = 0;
    if (!ctx.m_pThumbnail || !lengthTag || lengthTag->GetLong(n) != eOk)
        return false;
    data = ctx.m_pThumbnail;
    length = static_cast<uint32_t>(n);
    // Never copy beyond the block that holds the thumbnail.
    return ctx.m_app1.Contains(data, length) || ctx.m_ownThumbnail.Contains(data, length);
}

// The maker note as the file holds it: its layout, and its TIFF offset in the file. False for
// a note that was set anew (its bytes are no longer the file's).
bool FileMakerNote(const CExifContext& ctx, const CExifTag& tag, SMakerNoteLayout& layout,
                   uint32_t& offset)
{
    const uint64_t size = tag.GetValueSize();
    if (tag.m_nIfd != eIfdExif || tag.m_wTag != kTagMakerNote || !tag.m_pValue || size <= 4 ||
        size > ctx.m_app1.Size() || !ctx.m_app1.Contains(tag.m_pValue, static_cast<size_t>(size)) ||
        tag.m_pValue < ctx.m_app1.Data() + CTiffWalker::kTiffBase)
        return false;
    const CExifTag* make = ctx.FindTag(eIfd0, kTagMake);
    const bool makeFromFile = make && make->m_pValue && make->m_nType == eTypeAscii &&
                              ctx.m_app1.Contains(make->m_pValue, make->m_nCount);
    layout = MakerNoteLayout(tag.m_pValue, static_cast<size_t>(size),
                             makeFromFile ? reinterpret_cast<const char*>(make->m_pValue) : nullptr,
                             makeFromFile ? make->m_nCount : 0);
    offset = static_cast<uint32_t>(tag.m_pValue - ctx.m_app1.Data() - CTiffWalker::kTiffBase);
    return true;
}

} // namespace

void CExifWriter::WriteIfd(const CExifContext& ctx, EExifIfd index, CApp1Builder& builder,
                           size_t* nextField, bool keepNoteOffset, uint32_t& movedNoteExtent)
{
    const CExifIfd* ifd = ctx.Ifd(index);
    std::vector<CApp1Builder::SEntry> entries;
    std::vector<std::vector<uint8_t>> converted(ifd->m_tags.size());
    entries.reserve(ifd->m_tags.size());
    // A maker note keeps its offset where it can, or is adapted to where it went.
    size_t makerNote = SIZE_MAX;
    SMakerNoteLayout layout;
    uint32_t noteOffset = 0;
    for (const auto& [number, tag] : ifd->m_tags)
    {
        if (FileMakerNote(ctx, *tag, layout, noteOffset))
            makerNote = entries.size();
        entries.push_back(EntryOf(ctx, *tag, converted[entries.size()]));
    }
    // Every note is pinned, whatever its layout: values that notes keep just past their end or
    // elsewhere in the segment, and file offsets that readers report, stay as they were.
    std::vector<uint8_t> noteCopy;
    size_t extent = 0; // the bytes that belong to the note as read
    if (makerNote != SIZE_MAX)
    {
        CApp1Builder::SEntry& note = entries[makerNote];
        note.nPinnedOffset = keepNoteOffset ? noteOffset : 0;
        extent =
            MakerNoteExtent(note.pValue, note.nValueSize, layout, ctx.IsBigEndian(), noteOffset);
        const size_t footprint = movedNoteExtent != 0 ? movedNoteExtent : extent;
        note.nTailSize = static_cast<uint32_t>(footprint - note.nValueSize);
        // Bytes the note claims but the segment read does not hold behind it, and room a moved
        // note is given beyond its own bytes, are zeros: a segment read back then holds the
        // same bytes there, not the values that were written behind the note.
        const size_t available = ctx.m_app1.Size() - CTiffWalker::kTiffBase - noteOffset;
        size_t fromFile = extent < available ? extent : available;
        fromFile = fromFile < footprint ? fromFile : footprint;
        if (footprint > fromFile)
        {
            noteCopy.assign(note.pValue, note.pValue + fromFile);
            noteCopy.resize(footprint, 0);
            note.pValue = noteCopy.data();
        }
    }
    const size_t next = builder.WriteDirectory(entries.data(), entries.size());
    const uint32_t writtenAt = makerNote != SIZE_MAX ? entries[makerNote].nWrittenOffset : 0;
    if (writtenAt != 0 && writtenAt != noteOffset)
    {
        const CApp1Builder::SEntry& note = entries[makerNote];
        const size_t footprint = size_t(note.nValueSize) + note.nTailSize;
        uint8_t* moved = builder.At(writtenAt, footprint);
        RebaseMakerNote(moved, note.nValueSize, extent, layout, ctx.IsBigEndian(), noteOffset,
                        writtenAt);
        // Offsets that were not shifted (those pointing elsewhere, single LONGs) may, where the
        // note stands now, seem to start inside it or no longer land just past it: a reader of
        // this segment counts other bytes as the note's than it had, and the segment is built
        // again with the note given just those.
        const size_t seen =
            MakerNoteExtent(moved, note.nValueSize, layout, ctx.IsBigEndian(), writtenAt);
        if (moved && seen != footprint)
            movedNoteExtent = static_cast<uint32_t>(seen);
    }
    if (nextField)
        *nextField = next;
}

EError CExifWriter::BuildApp1(const CExifContext& ctx, CApp1Builder& builder)
{
    // The room a maker note keeps in front of it may be what makes the segment too large:
    // then it moves like any other value.
    for (const bool keepNoteOffset : {true, false})
    {
        uint32_t movedNoteExtent = 0;
        EError built = Build(ctx, builder, keepNoteOffset, movedNoteExtent);
        // The second build puts the note in the same place: only what follows it moves.
        if (built == eOk && movedNoteExtent != 0)
            built = Build(ctx, builder, keepNoteOffset, movedNoteExtent);
        if (built != eErrTooLarge)
            return built;
    }
    return eErrTooLarge;
}

EError CExifWriter::Build(const CExifContext& ctx, CApp1Builder& builder, bool keepNoteOffset,
                          uint32_t& movedNoteExtent)
{
    builder.Begin();
    if (!ctx.Ifd(eIfd0))
        return eErrFailed;
    size_t ifd0Next = 0;
    WriteIfd(ctx, eIfd0, builder, &ifd0Next, keepNoteOffset, movedNoteExtent);

    static const struct
    {
        CApp1Builder::EFixup fixup;
        EExifIfd ifd;
    } kChildren[] = {{CApp1Builder::eFixExif, eIfdExif},
                     {CApp1Builder::eFixInterop, eIfdInterop},
                     {CApp1Builder::eFixGps, eIfdGps}};
    for (const auto& child : kChildren)
    {
        if (!builder.Pending(child.fixup) || !ctx.Ifd(child.ifd))
            continue;
        builder.Fill(child.fixup, builder.TiffOffset());
        WriteIfd(ctx, child.ifd, builder, nullptr, keepNoteOffset, movedNoteExtent);
    }

    if (ctx.Ifd(eIfd1) && ctx.m_pThumbnail)
    {
        builder.Patch(ifd0Next, builder.TiffOffset());
        WriteIfd(ctx, eIfd1, builder, nullptr, keepNoteOffset, movedNoteExtent);
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (ThumbnailBytes(ctx, data, length))
        {
            builder.Fill(CApp1Builder::eFixThumb, builder.TiffOffset());
            builder.Append(data, length);
        }
    }
    return builder.Finish() ? eOk : eErrTooLarge;
}

EError CExifContext::WriteApp1ToFile(const PlOSAL::PlWString& path) const
{
    if (!IsJpegFileName(path))
        return eErrFileType;
    if (EstimateApp1Size() > kApp1Budget)
        return eErrFailed;
    PlOSAL::CPlFile file;
    if (!file.Open(PlOSAL::ToWide(path).c_str(), PlOSAL::CPlFile::eReadWriteOnly))
        return eErrFileOpen;

    // Only the segment headers are read: the rest of the file is copied, not looked at.
    uint64_t size = 0;
    if (!file.Size(size))
        return eErrFailed;
    SJpegWalk walk;
    {
        CJpegFileSource source(file, size);
        walk = WalkJpeg(source);
    }
    uint64_t prefix = 0, resume = 0;
    if (!FindRewriteSpan(walk, size, prefix, resume))
        return eErrFailed;

    CApp1Builder builder(IsBigEndian());
    const EError built = CExifWriter::BuildApp1(*this, builder);
    if (built != eOk)
        return built;
    const PlOSAL::SPlPart parts[] = {{nullptr, 0, prefix},
                                     {builder.Segment().data(), 0, builder.Segment().size()},
                                     {nullptr, resume, size - resume}};
    return file.Replace(parts, 3) ? eOk : eErrFailed;
}

EError CExifContext::CopyApp1(IPlExifBuffer*& buffer) const
{
    buffer = nullptr;
    CApp1Builder builder(IsBigEndian());
    const EError built = CExifWriter::BuildApp1(*this, builder);
    if (built != eOk)
        return built;
    return CExifBuffer::HandOut(builder.Segment().data(), builder.Segment().size(), buffer);
}

EError CExifContext::SetThumbnail(const uint8_t* data, uint32_t size)
{
    if (!data && size != 0)
        return eErrFailed;
    uint32_t current = 0;
    if (!GetThumbnailLength(current))
        current = 0;

    CExifIfd* ifd1 = GetIfd(eIfd1);
    CExifTag* offsetTag = nullptr;
    CExifTag* lengthTag = nullptr;
    EError e = eErrFailed;
    if (ifd1 && GetOrCreateTag(*GetRow(eTagJPEGInterchangeFormat), *ifd1, offsetTag) == eOk &&
        GetOrCreateTag(*GetRow(eTagJPEGInterchangeFormatLength), *ifd1, lengthTag) == eOk)
    {
        offsetTag->SetLong(0);
        if (size > current && size - current > GetBudgetRoom())
            e = eErrTooLarge;
        else if (m_ownThumbnail.Assign(data, size))
        {
            m_pThumbnail = m_ownThumbnail.Data();
            lengthTag->SetLong(size);
            return eOk;
        }
    }
    DropThumbnail();
    return e;
}

} // namespace PlExif
