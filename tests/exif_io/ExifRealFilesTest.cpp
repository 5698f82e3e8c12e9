// Photos made by real tools (the fixtures generated into the build tree) and, where present,
// the shared corpus of camera files: each is read and probed (both answer alike), written into
// a copy and read back; the copy gives the same segment, the same thumbnail, one EXIF segment
// where the first one stood, and every other byte of the file unchanged.
#include "JpegSegments.h"
#include "PlExif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace PlExif;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace
{

Bytes Get(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The path as the library under test is given it (a drive path under Wine).
std::wstring LibraryPath(const fs::path& p)
{
#ifdef _WIN32
    std::wstring w = p.wstring();
    return w.size() > 1 && w[0] == L'/' ? L"Z:" + w : w;
#else
    return p.wstring();
#endif
}

Bytes Segment(const PlExifContext& ctx)
{
    IPlExifBuffer* buf = nullptr;
    if (ctx.WriteWholeApp1ToBuffer(buf) != eOk)
        return {};
    Bytes out(buf->GetData(), buf->GetData() + buf->GetSize());
    buf->Release();
    return out;
}

Bytes Thumbnail(const PlExifContext& ctx)
{
    unsigned long size = 0;
    const unsigned char* p = ctx.GetThumbnail();
    return p && ctx.GetThumbnailSize(size) == eOk ? Bytes(p, p + size) : Bytes();
}

// Every segment but the EXIF one, and the bytes around them: what a rewrite keeps as it is.
void ExpectSameBesidesExif(const Bytes& written, const Bytes& original)
{
    const pltest::SJpegParts is = pltest::SplitJpeg(written), was = pltest::SplitJpeg(original);
    EXPECT_EQ(pltest::CountExifSegments(is), 1u);
    EXPECT_EQ(is.lead, was.lead);
    EXPECT_EQ(is.rest, was.rest);
    std::vector<Bytes> kept, before;
    for (const Bytes& segment : is.segments)
        if (!pltest::IsExifSegment(segment))
            kept.push_back(segment);
    for (const Bytes& segment : was.segments)
        if (!pltest::IsExifSegment(segment))
            before.push_back(segment);
    EXPECT_EQ(kept, before);
    // The new segment stands where the first EXIF segment stood.
    auto firstExif = [](const pltest::SJpegParts& parts)
    {
        size_t i = 0;
        while (i < parts.segments.size() && !pltest::IsExifSegment(parts.segments[i]))
            ++i;
        return i;
    };
    EXPECT_EQ(firstExif(is), firstExif(was));
}

std::vector<fs::path> Jpegs(const fs::path& dir)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
    {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif")
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Reads every file, rewrites a copy and compares; answers how many files had EXIF data.
size_t RoundTripAll(const fs::path& dir)
{
    const fs::path work = fs::temp_directory_path() / "exif_io_roundtrip";
    fs::create_directories(work);
    size_t tagged = 0;
    for (const fs::path& file : Jpegs(dir))
    {
        SCOPED_TRACE(file.filename().string());
        PlExifContext ctx;
        const EError e = ctx.ReadFromFile(LibraryPath(file).c_str());
        // Damaged directories are refused as a whole (eErrFailed), by the probe as well.
        EXPECT_TRUE(e == eOk || e == eErrNoExif || e == eErrFailed) << std::hex << e;
        EXPECT_EQ(PlExifContext::IsTaggedFile(LibraryPath(file).c_str()), e);
        // The same image held in memory gives the same answer and the same segment.
        const Bytes original = Get(file);
        PlExifContext fromMemory;
        EXPECT_EQ(
            fromMemory.ReadFromData(original.data(), static_cast<unsigned long>(original.size())),
            e);
        if (e != eOk)
            continue;
        ++tagged;
        EXPECT_EQ(Segment(fromMemory), Segment(ctx));
        const fs::path copy = work / ("copy" + file.extension().string());
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        // The shared photos are read-only, and the library leaves a read-only file alone.
        fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
        PlExifContext again;
        if (ctx.WriteToFile(LibraryPath(copy).c_str()) != eOk ||
            again.ReadFromFile(LibraryPath(copy).c_str()) != eOk)
        {
            ADD_FAILURE() << "the rewritten copy does not read back";
            continue;
        }
        // The same segment: every written tag with its type, count and bytes. (An IFD1 that
        // describes no JPEG thumbnail is not written, so tag counts may differ.)
        EXPECT_EQ(Segment(again), Segment(ctx));
        EXPECT_EQ(Thumbnail(again), Thumbnail(ctx));
        ExpectSameBesidesExif(Get(copy), original);
    }
    fs::remove_all(work);
    return tagged;
}

} // namespace

TEST(ExifRealFiles, FixturesFromExifToolAndImageMagick)
{
    const fs::path dir = PL_EXIF_FIXTURES;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    // Every fixture but the two without EXIF (plain.jfif, bare.jpg) has it, also where other
    // segments stand before it (xmp-first.jpg, segments-jfif.jpg, segments-bare.jpeg).
    EXPECT_EQ(RoundTripAll(dir), Jpegs(dir).size() - 2);

    PlExifContext ctx;
    ASSERT_EQ(ctx.ReadFromFile(LibraryPath(dir / "le-thumb-vendor.JPG").c_str()), eOk);
    EXPECT_FALSE(Thumbnail(ctx).empty());
    EXPECT_EQ(Thumbnail(ctx).at(0), 0xFF);
}

TEST(ExifRealFiles, SharedCorpus)
{
    const fs::path dir = PL_EXIF_CORPUS;
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    EXPECT_GE(RoundTripAll(dir), 50u);
}
