/*
 * Fills an EXIF context from a JPEG file or memory buffer. The segment walk finds the EXIF APP1
 * segment, its bytes are copied whole into the context's m_app1, and Parse reads from that copy:
 * first IFD0, then the EXIF, GPS and Interop directories it leads to, then IFD1 and its thumbnail.
 * The thumbnail pointer points into m_app1. Each entry point clears the context first and clears
 * it again on any failure, so a failed read leaves it empty. Probing runs the same read into a
 * context of its own.
 */
#include "ExifReader.h"

#include "App1Locator.h"
#include "ExifContext.h"
#include "ExifJpegName.h"
#include "ExifTag.h"
#include "ExifTagDef.h"
#include "ExifTagTypes.h"
#include "JpegFileSource.h"
#include "TiffWalker.h"
#include "osal/PlFile.h"

#include <cstring>
#include <new>

namespace PlExif
{

namespace
{

// Files and buffers shorter than this are refused before anything else is looked at.
constexpr size_t kMinimumSize = 128;

// Finds the EXIF segment in the source and copies it into m_app1, unparsed.
EError FetchApp1(CExifContext& ctx, CJpegSource& source,
                 bool (*copy)(CJpegSource&, uint64_t, uint8_t*, size_t))
{
    const SJpegWalk walk = WalkJpeg(source);
    if (walk.eEnd != EJpegWalkEnd::eExif)
        return eErrNoExif;
    const SApp1Location& at = walk.exif;
    // The segment size comes from its length field and may run past the end of the source, so it
    // is checked before anything is allocated or copied.
    if (!SpanInside(at.nOffset, at.nTotalSize, source.Size()) ||
        !ctx.m_app1.AllocateForOverwrite(at.nTotalSize) ||
        !copy(source, at.nOffset, ctx.m_app1.Data(), at.nTotalSize))
        return eErrFailed;
    return eOk;
}

bool CopyFromMemory(CJpegSource& source, uint64_t pos, uint8_t* out, size_t size)
{
    // A null span means the bytes do not all lie within the buffer, which fails the copy.
    const uint8_t* p = source.Span(pos, size);
    if (!p)
        return false;
    std::memcpy(out, p, size);
    return true;
}

bool CopyFromFile(CJpegSource& source, uint64_t pos, uint8_t* out, size_t size)
{
    // The cast holds because ReadFile is the only caller that passes CopyFromFile, and it always
    // passes a CJpegFileSource.
    return static_cast<CJpegFileSource&>(source).Copy(pos, out, size);
}

// Opens a JPEG file by its name and fills the context from it: the steps that reading and
// probing share, after the caller's own checks of name and size.
EError ReadFile(CExifContext& ctx, PlOSAL::CPlFile& file, uint64_t size)
{
    EError result = eErrFailed;
    {
        // The source holds a reference to the file, so it lives in its own scope and is gone
        // before the file is closed.
        CJpegFileSource source(file, size);
        result = FetchApp1(ctx, source, CopyFromFile);
    }
    // The file is closed before parsing, because Parse works only on the copied segment.
    file.Close();
    if (result == eOk)
        result = CExifReader::Parse(ctx);
    // A parse that failed partway may have filled some directories, so the context is cleared on
    // any failure.
    if (result != eOk)
        ctx.Clear();
    return result;
}

// Opens the file for reading and tells its length: eErrFileOpen, or eErrFailed for a file too
// short to be read.
EError OpenForReading(const PlOSAL::PlWString& path, PlOSAL::CPlFile& file, uint64_t& size)
{
    if (!file.Open(PlOSAL::ToWide(path).c_str(), PlOSAL::CPlFile::eRead))
        return eErrFileOpen;
    // A size that cannot be read and a file under 128 bytes both give eErrFailed.
    return file.Size(size) && size >= kMinimumSize ? eOk : eErrFailed;
}

} // namespace

EError CExifContext::ReadApp1FromFile(const PlOSAL::PlWString& path)
{
    Clear();
    if (!IsJpegFileName(path))
        return eErrFileType;
    PlOSAL::CPlFile file;
    uint64_t size = 0;
    const EError opened = OpenForReading(path, file, size);
    return opened == eOk ? ReadFile(*this, file, size) : opened;
}

EError CExifContext::ReadApp1FromData(const uint8_t* data, uint32_t size)
{
    Clear();
    // Null data is reported as eErrFileType, the same as a file name that is not a JPEG name.
    if (!data)
        return eErrFileType;
    if (size < kMinimumSize)
        return eErrFailed;
    CJpegMemory source(data, size);
    EError result = FetchApp1(*this, source, CopyFromMemory);
    if (result == eOk)
        result = CExifReader::Parse(*this);
    if (result != eOk)
        Clear();
    return result;
}

EError CExifContext::ProbeFile(const PlOSAL::PlWString& path)
{
    PlOSAL::CPlFile file;
    uint64_t size = 0;
    const EError opened = OpenForReading(path, file, size);
    // Unlike ReadApp1FromFile, the file is opened before its name is checked, so a file that
    // cannot be opened reports eErrFileOpen whatever its name.
    if (opened != eOk)
        return opened;
    if (!IsJpegFileName(path))
        return eErrFileType;
    // The file is tagged when a read would succeed: the same walk, segment and parse, into a
    // context of its own, so that the answer never differs from ReadFromFile's.
    CExifContext* scratch = CExifContext::Create();
    if (!scratch)
        return eErrFailed;
    // The reference taken here is dropped once the result is known; only the result leaves this
    // function.
    scratch->AddRef();
    const EError result = ReadFile(*scratch, file, size);
    scratch->Release();
    return result;
}

EError CExifReader::Parse(CExifContext& ctx)
{
    CTiffWalker walker(ctx.m_app1.Data(), ctx.m_app1.Size());
    // A segment without the identifier is eErrNoExif, and one with a bad TIFF header is
    // eErrFailed.
    if (!walker.HasExifIdentifier())
        return eErrNoExif;
    if (!walker.ReadHeader())
        return eErrFailed;
    ctx.m_bBigEndian = walker.BigEndian() ? 1 : 0;

    uint32_t next = 0;
    // Only IFD0 asks for its next-directory field, which gives the offset of IFD1.
    EError e = ParseDirectory(ctx, walker, walker.Ifd0Offset(), eIfd0, &next);
    if (e != eOk)
        return e;
    if (ctx.FindTag(eIfd0, kTagExifPointer))
    {
        e = ParseDirectory(ctx, walker, PointerValue(ctx, eIfd0, kTagExifPointer), eIfdExif,
                           nullptr);
        if (e != eOk)
            return e;
    }
    if (ctx.FindTag(eIfd0, kTagGpsPointer))
    {
        e = ParseDirectory(ctx, walker, PointerValue(ctx, eIfd0, kTagGpsPointer), eIfdGps, nullptr);
        if (e != eOk)
            return e;
    }
    // The Interop pointer lives in the EXIF directory, so it is looked up only after that
    // directory exists.
    if (ctx.Ifd(eIfdExif) && ctx.FindTag(eIfdExif, kTagInteropPointer))
    {
        e = ParseDirectory(ctx, walker, PointerValue(ctx, eIfdExif, kTagInteropPointer),
                           eIfdInterop, nullptr);
        if (e != eOk)
            return e;
    }
    // A zero next field means there is no IFD1, and so no thumbnail lookup.
    if (next == 0)
        return eOk;
    e = ParseDirectory(ctx, walker, next, eIfd1, nullptr);
    if (e != eOk)
        return e;
    LocateThumbnail(ctx);
    return eOk;
}

uint32_t CExifReader::PointerValue(const CExifContext& ctx, EExifIfd ifd, uint16_t tag)
{
    const CExifTag* t = ctx.FindTag(ifd, tag);
    // The pointer must have four readable bytes inside m_app1, and it is read in the segment's
    // byte order.
    if (!t || !t->m_pValue || !ctx.m_app1.Contains(t->m_pValue, 4))
        return 0; // an offset below 8 fails the directory parse
    return ReadU32(t->m_pValue, ctx.IsBigEndian());
}

EError CExifReader::ParseDirectory(CExifContext& ctx, const CTiffWalker& walker, uint32_t offset,
                                   EExifIfd ifdIndex, uint32_t* next)
{
    CExifIfd* ifd = ctx.GetIfd(ifdIndex);
    if (!ifd)
        return eErrFailed;
    // The size stays 0 if the directory cannot be opened. Otherwise it is 6 (count plus next
    // field), and each entry adds 12 plus its out-of-line bytes: three entries, one with 8
    // out-of-line bytes, give 6 + 36 + 8 = 50.
    ifd->m_nByteSize = 0;
    uint16_t count = 0;
    if (!walker.OpenDirectory(offset, count))
        return eErrFailed;
    ifd->m_nByteSize = 6;
    // Room for the new entries is added to what the directory already holds.
    ifd->Reserve(ifd->GetCount() + count);
    uint8_t* const app1 = ctx.m_app1.Data();
    for (uint16_t i = 0; i < count; ++i)
    {
        const STiffEntry entry = walker.Entry(offset, i);
        // Positions outside the segment never become pointers.
        uint8_t* value = entry.nValuePos <= ctx.m_app1.Size() ? app1 + entry.nValuePos : nullptr;
        if (!value)
            return eErrFailed;
        const SExifTagDef* row = FindRow(ifdIndex, entry.wTag);
        // Tags found in the definition table are built from their row; unknown ones keep the type
        // the file gives.
        CExifTag* tag = row ? MakeTag(&ctx, *row, entry.nCount, value)
                            : new (std::nothrow) CExifTag(entry.wType, entry.wTag, &ctx, ifdIndex,
                                                          entry.nCount, value);
        if (!tag)
            return eErrFailed;
        // The type as stored in the file is kept even when the row gives another, so the writer
        // can tell how the bytes were laid out.
        tag->m_nFileType = entry.wType;
        const uint64_t size = tag->GetValueSize();
        // A value whose size runs past the end of the segment fails the whole directory.
        if (!SpanInside(entry.nValuePos, size, ctx.m_app1.Size()))
        {
            // The tag was never inserted, so taking and dropping a reference disposes of it
            // through its reference count.
            tag->AddRef();
            tag->Release();
            return eErrFailed;
        }
        ifd->m_nByteSize += 12 + static_cast<uint32_t>(tag->GetOutOfLineSize());
        if (!ifd->Insert(tag))
        {
            // A second entry of the same number: the first stays.
            tag->AddRef();
            tag->Release();
        }
    }
    // When next is null, the next-directory field is never read.
    if (next && !walker.NextDirectory(offset, count, *next))
        return eErrFailed;
    return eOk;
}

void CExifReader::LocateThumbnail(CExifContext& ctx)
{
    const CExifTag* offsetTag = ctx.FindTag(eIfd1, kTagThumbnailOffset);
    if (!offsetTag)
        return; // IFD1 stays, without a thumbnail
    const CExifTag* lengthTag = ctx.FindTag(eIfd1, kTagThumbnailLength);
    unsigned long offset = 0, length = 0;
    // The thumbnail must be a single LONG offset with a nonzero length, counted from the TIFF base
    // and wholly inside the segment. Offset 500 with length 3000 needs kTiffBase + 3500 bytes or
    // more. The sum is taken in 64 bits so that it cannot wrap.
    if (offsetTag->m_nType == eTypeLong && offsetTag->m_nCount == 1 && lengthTag &&
        offsetTag->GetLong(offset) == eOk && lengthTag->GetLong(length) == eOk && length > 0 &&
        SpanInside(CTiffWalker::kTiffBase + uint64_t(offset), length, ctx.m_app1.Size()))
    {
        ctx.m_pThumbnail = ctx.m_app1.Data() + CTiffWalker::kTiffBase + offset;
        return;
    }
    // Any other case drops the thumbnail but keeps IFD1.
    ctx.DropThumbnail();
}

} // namespace PlExif
