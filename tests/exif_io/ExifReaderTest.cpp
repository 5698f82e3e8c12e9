// Reading EXIF segments from buffers: where the segment is found, what is refused, how the
// directories, the thumbnail and both byte orders come out.
#include "ExifJpegBuilder.h"
#include "PlExif.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PlExif;
using pltest::Bytes;
using pltest::CExifJpegBuilder;

namespace
{

// Hands the whole buffer to ReadFromData, with its size narrowed to unsigned long.
EError Read(PlExifContext& ctx, const Bytes& jpeg)
{
    return ctx.ReadFromData(jpeg.data(), static_cast<unsigned long>(jpeg.size()));
}

// Reads a tag as LONG and releases it. A tag that GetTag cannot find leaves v at its starting
// value, so the caller's comparison fails instead of seeing zero.
unsigned long Long(const PlExifContext& ctx, EExifTagId id)
{
    const IPlExifTag* tag = nullptr;
    unsigned long v = 0xDEAD;
    if (ctx.GetTag(id, tag) == eOk)
    {
        // A failed conversion is reported here, but v is still returned to the caller.
        EXPECT_EQ(tag->GetLong(v), eOk);
        tag->Release();
    }
    return v;
}

// IFD0 gets Make, Orientation 6 and XResolution 72/1, and the Exif IFD gets exposure 1/125 and
// PixelXDimension 640. `big` selects the MM byte order.
CExifJpegBuilder Camera(bool big)
{
    CExifJpegBuilder b(big);
    b.ifd0 = {b.Text(0x010F, "Testmaker"), b.Short(0x0112, 6), b.Rational(0x011A, 72, 1)};
    b.exif = {b.Rational(0x829A, 1, 125), b.Short(0x8827, 200), b.Long(0xA002, 640)};
    return b;
}

// Replaces the byte at a position of the first APP1 segment's TIFF header + offset.
Bytes Patched(Bytes jpeg, long tiffOffset, std::initializer_list<uint8_t> bytes)
{
    // The position assumes the APP1 comes straight after SOI, as Jpeg() builds it: 2 bytes of SOI,
    // then marker, length and the 6-byte identifier. An offset of -6 therefore lands on the
    // identifier's first byte.
    size_t pos = static_cast<size_t>(2 + 10 + tiffOffset); // SOI, marker, length, identifier
    for (uint8_t b : bytes)
        jpeg[pos++] = b;
    return jpeg;
}

} // namespace

// The reader must find an EXIF APP1 after up to 27 leading junk bytes and behind any run of
// segments, but never after the start of scan. The expected codes show three things: it searches
// for SOI only within the first 28 bytes, it walks segments by their lengths rather than through a
// fixed window, and it refuses an APP1 whose identifier is not the EXIF one.
TEST(ExifReader, FindsTheSegmentWhereverItStandsBeforeTheImageData)
{
    using B = CExifJpegBuilder;
    const CExifJpegBuilder b = Camera(false);
    const Bytes app1 = B::App1(b.Tiff());
    // An APP2 whose length of 4 covers the length field and two payload bytes.
    const Bytes app2 = {0xFF, 0xE2, 0x00, 0x04, 0x00, 0x00};
    // The same TIFF body as the EXIF segment, under a different identifier, so only the identifier
    // can make the reader refuse it.
    const Bytes xmp = B::App1(b.Tiff(), "http");
    const Bytes sos = {0xFF, 0xDA, 0x00, 0x04, 0x00, 0x00};
    // The fill bytes and the restart marker carry no length field, so the walk has to step over
    // them marker by marker.
    const Bytes fill = {0xFF, 0xFF};
    const Bytes restart = {0xFF, 0xD0};
    struct
    {
        const char* what;
        Bytes jpeg;
        EError expected;
    } cases[] = {
        {"directly after SOI", B::Jpeg({app1}), eOk},
        {"after a JFIF APP0", B::Jpeg({B::App0(18), app1}), eOk},
        {"SOI after a junk byte", B::Jpeg({app1}, {0x00}), eOk},
        {"SOI at position 27", B::Jpeg({app1}, Bytes(27, 0x20)), eOk},
        {"SOI at position 28", B::Jpeg({app1}, Bytes(28, 0x20)), eErrNoExif},
        {"after an APP2", B::Jpeg({app2, app1}), eOk},
        {"after two APP0", B::Jpeg({B::App0(), B::App0(), app1}), eOk},
        {"after an APP0 that ends past the first 128 bytes", B::Jpeg({B::App0(130), app1}), eOk},
        {"after a comment, an ICC profile, IPTC and XMP",
         B::Jpeg({B::App0(), B::Comment(), B::IccProfile(), B::Iptc(), B::Xmp(), app1}), eOk},
        {"after XMP, without APP0", B::Jpeg({B::Xmp(), B::Comment(), app1}), eOk},
        {"after fill bytes and a stray restart marker", B::Jpeg({fill, restart, fill, app1}), eOk},
        {"XMP instead of EXIF", B::Jpeg({xmp}), eErrNoExif},
        {"no APP1 at all", B::Jpeg({B::App0()}), eErrNoExif},
        {"only after the image data", B::Jpeg({B::Comment(), sos, app1}), eErrNoExif},
    };
    for (const auto& c : cases)
    {
        PlExifContext ctx;
        EXPECT_EQ(Read(ctx, c.jpeg), c.expected) << c.what;
        // On success the reader reports seven tags from Camera: one more than its six listed
        // entries. On failure the context must stay empty, not half filled.
        EXPECT_EQ(ctx.GetNumTags(), c.expected == eOk ? 7 : 0) << c.what;
    }
}

// Each damaged segment ahead of the EXIF ends the walk with eErrNoExif and an empty context. The
// APP1 behind it is never reached, and no structural error is raised.
TEST(ExifReader, StopsCleanlyAtADamagedSegmentInFrontOfTheExif)
{
    using B = CExifJpegBuilder;
    const Bytes app1 = B::App1(Camera(false).Tiff());
    Bytes huge = B::Comment(); // a comment that claims more bytes than the whole image has
    huge[2] = 0xFF;
    huge[3] = 0xF0;
    Bytes one = B::Comment(); // a length that does not even count itself
    one[2] = 0x00;
    one[3] = 0x01;
    const Bytes noMarker = {0x12, 0x34, 0x00, 0x04};
    const Bytes secondSoi = {0xFF, 0xD8};
    const Bytes stuffed = {0xFF, 0x00};
    struct
    {
        const char* what;
        Bytes jpeg;
    } cases[] = {
        {"a length beyond the end", B::Jpeg({B::App0(), huge, app1})},
        {"a length of 1", B::Jpeg({one, app1})},
        {"a length of 0", B::Jpeg({B::Segment(0xE2, ""), app1})},
        {"no marker where one belongs", B::Jpeg({B::App0(), noMarker, app1})},
        {"a second SOI", B::Jpeg({secondSoi, app1})},
        {"a stuffed zero", B::Jpeg({stuffed, app1})},
    };
    // Index 5 is the low byte of the APP2's length, because SOI takes bytes 0–1 and the marker
    // 2–3.
    cases[2].jpeg[5] = 0x00; // the APP2's length 2 becomes 0
    for (const auto& c : cases)
    {
        PlExifContext ctx;
        EXPECT_EQ(Read(ctx, c.jpeg), eErrNoExif) << c.what;
        EXPECT_EQ(ctx.GetNumTags(), 0) << c.what;
    }
    // A walk never runs past the bytes it was given, however the lengths chain.
    Bytes chain = B::Jpeg({});
    // Only SOI is kept. Then come 40 comments of length 2 (just their length field), and a last
    // one claiming 9 bytes but carrying 1. That is 167 bytes in all, above the 128-byte minimum,
    // so only the overrun can end the read.
    chain.resize(2);
    for (int i = 0; i < 40; ++i)
        chain.insert(chain.end(), {0xFF, 0xFE, 0x00, 0x02});
    chain.insert(chain.end(), {0xFF, 0xFE, 0x00, 0x09, 'x'});
    PlExifContext ctx;
    EXPECT_EQ(Read(ctx, chain), eErrNoExif);
}

TEST(ExifReader, RefusesDamagedStructures)
{
    const CExifJpegBuilder b = Camera(false);
    const Bytes good = b.Jpeg();
    // IFD0 at 8: count (2), entries Make, Orientation, XResolution, Exif pointer (12 each).
    const long entry0 = 8 + 2;
    Bytes beyondEnd = good;
    // 46 bytes keep SOI, the APP1 marker and length, and 40 more bytes. Padding with zeros to 128
    // then makes the segment's own length, not the buffer size, the reason for refusal.
    beyondEnd.resize(2 + 4 + 40); // the segment claims more than the buffer holds
    beyondEnd.resize(128, 0);
    Bytes shortBuffer = good;
    // The buffer is cut to 127 bytes, one short of the 128 the case name gives as the minimum.
    shortBuffer.resize(127);
    // All offsets in the cases below count from the TIFF header, little-endian. {0xFF, 0x01} gives
    // 511 entries, within the limit but past the segment, while {0x01, 0x02} gives 513. In the
    // third entry, XResolution, the count 0x20000000 times 8 bytes per rational makes 2^32. The
    // fourth entry's value field is the Exif pointer.
    struct
    {
        const char* what;
        Bytes jpeg;
        EError expected;
    } cases[] = {
        {"byte order neither II nor MM", Patched(good, 0, {'I', 'M'}), eErrFailed},
        {"magic number not 42", Patched(good, 2, {43}), eErrFailed},
        {"IFD0 offset below 8", Patched(good, 4, {7, 0, 0, 0}), eErrFailed},
        {"IFD0 offset beyond the segment", Patched(good, 4, {0xFF, 0xFF, 0xFF, 0xFF}), eErrFailed},
        {"entry count beyond the segment", Patched(good, 8, {0xFF, 0x01}), eErrFailed},
        {"513 entries", Patched(good, 8, {0x01, 0x02}), eErrFailed},
        {"value offset beyond the segment", Patched(good, entry0 + 8, {0xF0, 0xFF, 0xFF, 0xFF}),
         eErrFailed},
        {"count overflowing 32 bits with its type",
         Patched(good, entry0 + 12 * 2 + 4, {0x00, 0x00, 0x00, 0x20}), eErrFailed},
        {"Exif pointer to offset 0", Patched(good, entry0 + 12 * 3 + 8, {0, 0, 0, 0}), eErrFailed},
        {"identifier not Exif", Patched(good, -6, {'E', 'x', 'i', 'g'}), eErrNoExif},
        {"segment runs past the buffer", beyondEnd, eErrFailed},
        {"fewer than 128 bytes", shortBuffer, eErrFailed},
    };
    for (const auto& c : cases)
    {
        PlExifContext ctx;
        EXPECT_EQ(Read(ctx, c.jpeg), c.expected) << c.what;
        EXPECT_EQ(ctx.GetNumTags(), 0) << c.what;
    }
    PlExifContext ctx;
    // A null buffer is answered with eErrFileType even though a size is given.
    EXPECT_EQ(ctx.ReadFromData(nullptr, 500), eErrFileType);
}

// The same directory with 512 and then 513 distinct entries. One past the limit refuses the whole
// read, leaving no tags at all.
TEST(ExifReader, AcceptsUpTo512EntriesPerDirectory)
{
    for (unsigned n : {512u, 513u})
    {
        CExifJpegBuilder b;
        for (unsigned i = 0; i < n; ++i)
            b.ifd0.push_back(b.Short(static_cast<uint16_t>(0xC000 + i), 1));
        PlExifContext ctx;
        EXPECT_EQ(Read(ctx, b.Jpeg()), n == 512 ? eOk : eErrFailed) << n;
        EXPECT_EQ(ctx.GetNumTags(), n == 512 ? 512 : 0);
    }
}

TEST(ExifReader, BothByteOrdersGiveTheSameValues)
{
    for (bool big : {false, true})
    {
        PlExifContext ctx;
        ASSERT_EQ(Read(ctx, Camera(big).Jpeg()), eOk);
        const IPlExifTag* tag = nullptr;
        unsigned short s = 0;
        ASSERT_EQ(ctx.GetTag(eTagOrientation, tag), eOk);
        EXPECT_EQ(tag->GetShort(s), eOk);
        EXPECT_EQ(s, 6);
        tag->Release();
        unsigned long n = 0, d = 0;
        ASSERT_EQ(ctx.GetTag(eTagExposureTime, tag), eOk);
        EXPECT_EQ(tag->GetRational(n, d), eOk);
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(d, 125u);
        tag->Release();
        EXPECT_EQ(Long(ctx, eTagPixelXDimension), 640u) << big;
    }
}

// Two Orientation entries, 3 then 8: only the first survives, and the tag count stays at one.
TEST(ExifReader, KeepsTheFirstOfTwoEntriesWithOneNumber)
{
    CExifJpegBuilder b;
    b.ifd0 = {b.Short(0x0112, 3), b.Short(0x0112, 8)};
    PlExifContext ctx;
    ASSERT_EQ(Read(ctx, b.Jpeg()), eOk);
    EXPECT_EQ(ctx.GetNumTags(), 1);
    const IPlExifTag* tag = nullptr;
    unsigned short s = 0;
    ASSERT_EQ(ctx.GetTag(eTagOrientation, tag), eOk);
    tag->GetShort(s);
    tag->Release();
    EXPECT_EQ(s, 3);
}

namespace
{

// Allocates GetLength() + 1 wide characters so GetString has room for its terminator, then trims
// that slot. A tag without value text yields "(none)".
std::wstring Text(const IPlExifTag& tag)
{
    IPlExifString* text = nullptr;
    if (tag.GetValueText(text) != eOk)
        return L"(none)";
    std::wstring value(static_cast<size_t>(text->GetLength()) + 1, L'\0');
    text->GetString(value.data(), static_cast<long>(value.size()));
    text->Release();
    value.resize(value.size() - 1);
    return value;
}

} // namespace

// The entries are written as ResolutionUnit, Make, Orientation, Make, Orientation. Read back,
// there are three tags, and each keeps its first value.
TEST(ExifReader, FilesEntriesOutOfOrderByNumberAndKeepsTheFirstOfARepeat)
{
    CExifJpegBuilder b;
    b.ifd0 = {b.Short(0x0128, 2), b.Text(0x010F, "Testmaker"), b.Short(0x0112, 3),
              b.Text(0x010F, "Othermaker"), b.Short(0x0112, 8)};
    PlExifContext ctx;
    ASSERT_EQ(Read(ctx, b.Jpeg()), eOk);
    EXPECT_EQ(ctx.GetNumTags(), 3);
    std::vector<std::wstring> expected;
    for (EExifTagId id : {eTagMake, eTagOrientation, eTagResolutionUnit})
    {
        const IPlExifTag* tag = nullptr;
        ASSERT_EQ(ctx.GetTag(id, tag), eOk);
        expected.push_back(Text(*tag));
        tag->Release();
    }
    EXPECT_EQ(expected[0], L"Testmaker");
    // The kept Orientation's text is compared with that of a context holding only the value 3, so
    // the check does not depend on how orientations are worded.
    PlExifContext orientation3;
    CExifJpegBuilder one;
    one.ifd0 = {one.Short(0x0112, 3)};
    ASSERT_EQ(Read(orientation3, one.Jpeg()), eOk);
    const IPlExifTag* first = nullptr;
    ASSERT_EQ(orientation3.GetTag(eTagOrientation, first), eOk);
    EXPECT_EQ(expected[1], Text(*first));
    first->Release();

    // The walk goes in number order, whatever the order in the file.
    IPlExifTagIterator* it = nullptr;
    ASSERT_EQ(ctx.GetTagIterator(it), eOk);
    std::vector<std::wstring> walked;
    const IPlExifTag* tag = nullptr;
    while (it->Next(tag) == eOk)
    {
        walked.push_back(Text(*tag));
        tag->Release();
    }
    it->Release();
    // The expected texts were gathered in ascending tag order (0x010F, 0x0112, 0x0128), so
    // equality shows the iterator walks by number.
    EXPECT_EQ(walked, expected);
}

// A SHORT width is reported with type 4, LONG, after reading, and its value 1234 or 987 survives
// in both byte orders.
TEST(ExifReader, ReadsAWidthStoredAsShortAsLong)
{
    for (bool big : {false, true})
    {
        CExifJpegBuilder b(big);
        b.ifd0 = {b.Short(0x0100, 1234), b.Short(0x0101, 987)};
        PlExifContext ctx;
        ASSERT_EQ(Read(ctx, b.Jpeg()), eOk);
        const IPlExifTag* tag = nullptr;
        ASSERT_EQ(ctx.GetTag(eTagImageWidth, tag), eOk);
        EXPECT_EQ(tag->GetType(), 4u);
        tag->Release();
        EXPECT_EQ(Long(ctx, eTagImageWidth), 1234u) << big;
        EXPECT_EQ(Long(ctx, eTagImageLength), 987u) << big;
    }
}

// A big-endian segment with a GPS entry, an IFD1 marking compression 6 and a 9-byte thumbnail. The
// thumbnail must come back byte for byte.
TEST(ExifReader, LocatesTheThumbnailOrDropsIfd1)
{
    const Bytes thumb = {0xFF, 0xD8, 1, 2, 3, 4, 5, 0xFF, 0xD9};
    CExifJpegBuilder b = Camera(true);
    b.gps = {{0x0000, 1, 4, {2, 3, 0, 0}}};
    b.ifd1 = {b.Short(0x0103, 6)};
    b.thumbnail = thumb;
    PlExifContext ctx;
    ASSERT_EQ(Read(ctx, b.Jpeg()), eOk);
    unsigned long size = 0;
    ASSERT_EQ(ctx.GetThumbnailSize(size), eOk);
    ASSERT_EQ(size, thumb.size());
    ASSERT_NE(ctx.GetThumbnail(), nullptr);
    EXPECT_EQ(Bytes(ctx.GetThumbnail(), ctx.GetThumbnail() + size), thumb);

    // A length of 0, and a thumbnail reaching past the segment: IFD1 goes, the read succeeds.
    for (uint32_t length : {0u, 0x10000u})
    {
        // IFD1 is given an explicit offset of 100 and a length of either 0 or 0x10000, which is
        // more than a 16-bit segment length can cover. Either way the read succeeds, the IFD1 is
        // dropped, and the count stays at Camera's seven.
        CExifJpegBuilder c = Camera(false);
        c.ifd1 = {c.Short(0x0103, 6), c.Long(0x0201, 100), c.Long(0x0202, length)};
        PlExifContext bad;
        ASSERT_EQ(Read(bad, c.Jpeg()), eOk) << length;
        EXPECT_EQ(bad.GetThumbnail(), nullptr);
        EXPECT_EQ(bad.GetThumbnailSize(size), eErrNotFound);
        EXPECT_EQ(bad.GetNumTags(), 7) << "IFD1 and its tags are dropped";
    }
}
