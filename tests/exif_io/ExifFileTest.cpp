// Reading and writing JPEG files: extensions, short files, insertion and replacement of the
// segment with the rest of the file unchanged, files held by another program, and writes that
// fail half-way leaving the original untouched with no temporary file behind.
#include "ExifJpegBuilder.h"
#include "JpegSegments.h"
#include "PlExif.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace PlExif;
using pltest::Bytes;
using pltest::CExifJpegBuilder;
namespace fs = std::filesystem;

namespace
{

class ExifFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("exif_io_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path Put(const char* name, const Bytes& bytes)
    {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return p;
    }
    static Bytes Get(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    size_t FilesInDir() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), {}));
    }

    fs::path m_dir;
};

Bytes Camera()
{
    CExifJpegBuilder b;
    b.ifd0 = {b.Text(0x010F, "Testmaker"), b.Short(0x0112, 6)};
    return b.Jpeg();
}

void SetMake(PlExifContext& ctx, const wchar_t* make)
{
    IPlExifTag* tag = nullptr;
    ASSERT_EQ(ctx.CreateTag(eTagMake, tag), eOk);
    EXPECT_EQ(tag->SetString(make), eOk);
    tag->Release();
}

Bytes Segment(const PlExifContext& ctx)
{
    IPlExifBuffer* buf = nullptr;
    EXPECT_EQ(ctx.WriteWholeApp1ToBuffer(buf), eOk);
    Bytes out(buf->GetData(), buf->GetData() + buf->GetSize());
    buf->Release();
    return out;
}

} // namespace

TEST_F(ExifFile, ChecksTheNameAndTheSizeBeforeReading)
{
    const Bytes jpeg = Camera();
    for (const char* name : {"photo.JPG", "photo.jpeg", "photo.Jpe", "photo.jfif"})
    {
        PlExifContext ctx;
        EXPECT_EQ(ctx.ReadFromFile(Put(name, jpeg).wstring().c_str()), eOk) << name;
        EXPECT_EQ(ctx.GetNumTags(), 2) << name;
        EXPECT_EQ(PlExifContext::IsTaggedFile((m_dir / name).wstring().c_str()), eOk) << name;
    }
    PlExifContext ctx;
    // Not opened at all: the file does not exist.
    EXPECT_EQ(ctx.ReadFromFile((m_dir / "photo.tif").wstring().c_str()), eErrFileType);
    EXPECT_EQ(ctx.ReadFromFile((m_dir / "missing.jpg").wstring().c_str()), eErrFileOpen);
    EXPECT_EQ(PlExifContext::IsTaggedFile((m_dir / "missing.jpg").wstring().c_str()), eErrFileOpen);

    const fs::path tiny = Put("tiny.jpg", Bytes(jpeg.begin(), jpeg.begin() + 100));
    EXPECT_EQ(ctx.ReadFromFile(tiny.wstring().c_str()), eErrFailed);
    EXPECT_EQ(PlExifContext::IsTaggedFile(tiny.wstring().c_str()), eErrFailed);

    CExifJpegBuilder b;
    b.ifd0 = {b.Short(0x0112, 1)};
    const fs::path xmp =
        Put("xmp.jpg", CExifJpegBuilder::Jpeg({CExifJpegBuilder::App1(b.Tiff(), "http")}));
    EXPECT_EQ(ctx.ReadFromFile(xmp.wstring().c_str()), eErrNoExif);
    EXPECT_EQ(PlExifContext::IsTaggedFile(xmp.wstring().c_str()), eErrNoExif);
}

TEST_F(ExifFile, InsertsReplacesAndKeepsTheRest)
{
    PlExifContext ctx;
    SetMake(ctx, L"Inserted");
    const Bytes seg = Segment(ctx);

    // A JFIF file without APP1 gets the segment right after its APP0.
    const Bytes app0 = CExifJpegBuilder::App0(18);
    const Bytes jfif = CExifJpegBuilder::Jpeg({app0});
    const fs::path plain = Put("plain.jpg", jfif);
    ASSERT_EQ(ctx.WriteToFile(plain.wstring().c_str()), eOk);
    Bytes expected(jfif.begin(), jfif.begin() + 2 + 18);
    expected.insert(expected.end(), seg.begin(), seg.end());
    expected.insert(expected.end(), jfif.begin() + 2 + 18, jfif.end());
    EXPECT_EQ(Get(plain), expected);

    // A bare JPEG gets it right after SOI.
    const Bytes bare = CExifJpegBuilder::Jpeg({});
    const fs::path barePath = Put("bare.jpg", bare);
    ASSERT_EQ(ctx.WriteToFile(barePath.wstring().c_str()), eOk);
    expected.assign(bare.begin(), bare.begin() + 2);
    expected.insert(expected.end(), seg.begin(), seg.end());
    expected.insert(expected.end(), bare.begin() + 2, bare.end());
    EXPECT_EQ(Get(barePath), expected);

    // An existing segment is replaced; an XMP segment in first place stays, and the EXIF
    // segment goes in before it.
    CExifJpegBuilder b;
    b.ifd0 = {b.Short(0x0112, 1)};
    for (const char* id : {"Exif", "http"})
    {
        const bool exif = std::string(id) == "Exif";
        const Bytes old = CExifJpegBuilder::App1(b.Tiff(), id);
        const Bytes file = CExifJpegBuilder::Jpeg({app0, old});
        const fs::path p = Put("replace.jpg", file);
        ASSERT_EQ(ctx.WriteToFile(p.wstring().c_str()), eOk) << id;
        expected.assign(file.begin(), file.begin() + 20);
        expected.insert(expected.end(), seg.begin(), seg.end());
        expected.insert(expected.end(),
                        file.begin() + 20 + (exif ? static_cast<long>(old.size()) : 0), file.end());
        EXPECT_EQ(Get(p), expected) << id;
    }
    EXPECT_EQ(FilesInDir(), 3u) << "no temporary file is left";

    // No SOI in the first 28 bytes: refused, file unchanged.
    const Bytes notJpeg(300, 0x42);
    const fs::path junk = Put("junk.jpg", notJpeg);
    EXPECT_EQ(ctx.WriteToFile(junk.wstring().c_str()), eErrFailed);
    EXPECT_EQ(Get(junk), notJpeg);
}

namespace
{

// What cameras and editors put in front of the EXIF segment, in several orders.
std::vector<std::pair<const char*, std::vector<Bytes>>> SegmentsBeforeExif()
{
    using B = CExifJpegBuilder;
    return {
        {"APP0, COM, APP2, APP13, XMP",
         {B::App0(), B::Comment(), B::IccProfile(), B::Iptc(), B::Xmp()}},
        {"COM first, no APP0", {B::Comment(), B::Xmp(), B::Iptc(), B::IccProfile()}},
        {"XMP first", {B::Xmp(), B::App0(), B::Comment()}},
        {"an APP0 of 300 bytes", {B::App0(300), B::IccProfile()}},
    };
}

} // namespace

TEST_F(ExifFile, ReadsAndRewritesTheExifBehindOtherSegmentsInPlace)
{
    CExifJpegBuilder b;
    b.ifd0 = {b.Text(0x010F, "Testmaker"), b.Short(0x0112, 6)};
    b.exif = {b.Rational(0x829A, 1, 125)};
    const Bytes app1 = CExifJpegBuilder::App1(b.Tiff());
    for (const auto& [what, before] : SegmentsBeforeExif())
    {
        SCOPED_TRACE(what);
        std::vector<Bytes> segments = before;
        segments.push_back(app1);
        segments.push_back(CExifJpegBuilder::Comment()); // and one after it
        const Bytes original = CExifJpegBuilder::Jpeg(segments);
        const fs::path p = Put("photo.jpg", original);

        PlExifContext fromFile, fromMemory;
        ASSERT_EQ(fromFile.ReadFromFile(p.wstring().c_str()), eOk);
        ASSERT_EQ(
            fromMemory.ReadFromData(original.data(), static_cast<unsigned long>(original.size())),
            eOk);
        EXPECT_EQ(PlExifContext::IsTaggedFile(p.wstring().c_str()), eOk);
        EXPECT_EQ(fromFile.GetNumTags(), 4);
        EXPECT_EQ(Segment(fromFile), Segment(fromMemory));

        SetMake(fromFile, L"Changed in place");
        ASSERT_EQ(fromFile.WriteToFile(p.wstring().c_str()), eOk);
        const Bytes written = Get(p);
        // The EXIF segment is replaced where it stood; every other byte is the same.
        const pltest::SJpegParts was = pltest::SplitJpeg(original), is = pltest::SplitJpeg(written);
        EXPECT_EQ(pltest::CountExifSegments(is), 1u);
        EXPECT_EQ(is.lead, was.lead);
        ASSERT_EQ(is.segments.size(), was.segments.size());
        for (size_t i = 0; i < was.segments.size(); ++i)
        {
            if (i == before.size())
                EXPECT_EQ(is.segments[i], Segment(fromFile)) << "the new EXIF segment";
            else
                EXPECT_EQ(is.segments[i], was.segments[i]) << "segment " << i;
        }
        EXPECT_EQ(is.rest, was.rest);

        PlExifContext again;
        ASSERT_EQ(again.ReadFromFile(p.wstring().c_str()), eOk);
        const IPlExifTag* make = nullptr;
        ASSERT_EQ(again.GetTag(eTagMake, make), eOk);
        IPlExifString* text = nullptr;
        ASSERT_EQ(make->GetString(text), eOk);
        std::wstring value(static_cast<size_t>(text->GetLength()) + 1, L'\0');
        text->GetString(value.data(), static_cast<long>(value.size()));
        value.resize(static_cast<size_t>(text->GetLength()));
        EXPECT_EQ(value, L"Changed in place");
        text->Release();
        make->Release();
        EXPECT_EQ(FilesInDir(), 1u);
    }
}

TEST_F(ExifFile, InsertsAfterSoiAndApp0OnlyWhenThereIsNoExifSegment)
{
    PlExifContext ctx;
    SetMake(ctx, L"Inserted");
    const Bytes seg = Segment(ctx);
    for (const auto& [what, before] : SegmentsBeforeExif())
    {
        SCOPED_TRACE(what);
        const Bytes original = CExifJpegBuilder::Jpeg(before);
        const fs::path p = Put("photo.jpg", original);
        EXPECT_EQ(PlExifContext::IsTaggedFile(p.wstring().c_str()), eErrNoExif);
        ASSERT_EQ(ctx.WriteToFile(p.wstring().c_str()), eOk);
        // Right after SOI, or after the APP0 that directly follows it; the XMP segment stays.
        const size_t at = 2 + (before.front()[1] == 0xE0 ? before.front().size() : 0);
        Bytes expected(original.begin(), original.begin() + static_cast<long>(at));
        expected.insert(expected.end(), seg.begin(), seg.end());
        expected.insert(expected.end(), original.begin() + static_cast<long>(at), original.end());
        EXPECT_EQ(Get(p), expected);
        EXPECT_EQ(PlExifContext::IsTaggedFile(p.wstring().c_str()), eOk);
    }
}

TEST_F(ExifFile, RefusesToGuessPastADamagedSegmentInFrontOfTheExif)
{
    using B = CExifJpegBuilder;
    CExifJpegBuilder b;
    b.ifd0 = {b.Text(0x010F, "Testmaker")};
    const Bytes app1 = B::App1(b.Tiff());
    Bytes beyond = B::IccProfile();
    beyond[2] = 0xFF; // longer than the file
    Bytes below = B::Comment();
    below[2] = 0x00;
    below[3] = 0x01; // shorter than its own length field
    const Bytes noMarker = {0x00, 0xE1, 0x00, 0x04, 0x00, 0x00};
    struct
    {
        const char* what;
        Bytes jpeg;
    } cases[] = {
        {"a length beyond the end", B::Jpeg({B::App0(), B::Comment(), beyond, app1})},
        {"a length of 1", B::Jpeg({B::App0(), below, app1})},
        {"no marker where one belongs", B::Jpeg({B::Xmp(), noMarker, app1})},
    };
    PlExifContext ctx;
    SetMake(ctx, L"X");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path p = Put("damaged.jpg", c.jpeg);
        PlExifContext fromFile, fromMemory;
        EXPECT_EQ(fromFile.ReadFromFile(p.wstring().c_str()), eErrNoExif);
        EXPECT_EQ(fromMemory.ReadFromData(c.jpeg.data(), static_cast<unsigned long>(c.jpeg.size())),
                  eErrNoExif);
        EXPECT_EQ(PlExifContext::IsTaggedFile(p.wstring().c_str()), eErrNoExif);
        // Whether an EXIF segment lies behind the damage cannot be told: no second one is
        // put in front, and the file stays as it was.
        EXPECT_EQ(ctx.WriteToFile(p.wstring().c_str()), eErrFailed);
        EXPECT_EQ(Get(p), c.jpeg);
        EXPECT_EQ(FilesInDir(), 1u);
    }
}

TEST_F(ExifFile, ReadsAndWritesNamesBeyondAscii)
{
    // The name as the system spells it (UTF-8 on Linux) and as the library is given it.
    const std::wstring wide = m_dir.wstring() + L"/Bild_\u00e4\u00df_\u65e5\U0001F4F7.jpg";
#ifdef _WIN32
    const fs::path p(wide);
#else
    const fs::path p = m_dir.string() + "/Bild_\xc3\xa4\xc3\x9f_\xe6\x97\xa5\xf0\x9f\x93\xb7.jpg";
#endif
    const Bytes jpeg = Camera();
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<long>(jpeg.size()));
    PlExifContext ctx;
    ASSERT_EQ(ctx.ReadFromFile(wide.c_str()), eOk);
    SetMake(ctx, L"Unicode");
    EXPECT_EQ(ctx.WriteToFile(wide.c_str()), eOk);
    EXPECT_EQ(PlExifContext::IsTaggedFile(wide.c_str()), eOk);
    EXPECT_NE(Get(p), jpeg);
    EXPECT_EQ(FilesInDir(), 1u);
}

#ifndef _WIN32
TEST_F(ExifFile, RefusesWhatIsNotARegularFile)
{
    // A FIFO with a photo's name must not block the read or the probe.
    const fs::path fifo = m_dir / "pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PlExifContext ctx;
    EXPECT_EQ(ctx.ReadFromFile(fifo.wstring().c_str()), eErrFileOpen);
    EXPECT_EQ(PlExifContext::IsTaggedFile(fifo.wstring().c_str()), eErrFileOpen);
    SetMake(ctx, L"X");
    EXPECT_EQ(ctx.WriteToFile(fifo.wstring().c_str()), eErrFileOpen);
    fs::create_directory(m_dir / "folder.jpg");
    EXPECT_EQ(ctx.ReadFromFile((m_dir / "folder.jpg").wstring().c_str()), eErrFileOpen);
}

TEST_F(ExifFile, ARewriteKeepsThePermissions)
{
    const fs::path p = Put("mode.jpg", Camera());
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    PlExifContext ctx;
    ASSERT_EQ(ctx.ReadFromFile(p.wstring().c_str()), eOk);
    SetMake(ctx, L"Mode");
    ASSERT_EQ(ctx.WriteToFile(p.wstring().c_str()), eOk);
    EXPECT_EQ(fs::status(p).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ExifFile, ARewriteLeavesAReadOnlyPhotoAsItIs)
{
    // Also for a privileged caller, who could open the file for writing anyway.
    const Bytes original = Camera();
    const fs::path p = Put("read-only.jpg", original);
    fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    PlExifContext ctx;
    ASSERT_EQ(ctx.ReadFromFile(p.wstring().c_str()), eOk);
    SetMake(ctx, L"Changed");
    EXPECT_EQ(ctx.WriteToFile(p.wstring().c_str()), eErrFileOpen);
    EXPECT_EQ(Get(p), original);
    EXPECT_EQ(FilesInDir(), 1u);
}
#endif

TEST_F(ExifFile, TheNextWriteRemovesACopyLeftByAKilledWrite)
{
    // A write killed between naming its finished copy and the rename leaves the copy under the
    // photo's own copy name; the next write of that photo takes it away.
    const fs::path p = Put("photo.jpg", Camera());
    Put(".photo.jpg.plexif~", Camera());
    const fs::path other = Put(".other.jpg.plexif~", Camera());
    PlExifContext ctx;
    ASSERT_EQ(ctx.ReadFromFile(p.wstring().c_str()), eOk);
    SetMake(ctx, L"Again");
    ASSERT_EQ(ctx.WriteToFile(p.wstring().c_str()), eOk);
    EXPECT_FALSE(fs::exists(m_dir / ".photo.jpg.plexif~"));
    EXPECT_TRUE(fs::exists(other)) << "another photo's copy is that photo's business";
    EXPECT_EQ(FilesInDir(), 2u);
}

#ifdef _WIN32
TEST_F(ExifFile, ACopyInWorkIsNotTakenAway)
{
    // A copy held open (as a writer holds its copy until the rename) cannot be removed: the
    // write fails and leaves the photo and that copy alone.
    const Bytes original = Camera();
    const fs::path p = Put("photo.jpg", original);
    const fs::path copy = Put(".photo.jpg.plexif~", Camera());
    HANDLE h =
        CreateFileW(copy.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    PlExifContext ctx;
    SetMake(ctx, L"Again");
    EXPECT_NE(ctx.WriteToFile(p.wstring().c_str()), eOk);
    CloseHandle(h);
    EXPECT_EQ(Get(p), original);
    EXPECT_TRUE(fs::exists(copy));
}
#endif

TEST_F(ExifFile, AnswersFileOpenWhileAnotherProgramHoldsTheFile)
{
    PlExifContext ctx;
    SetMake(ctx, L"Held");
    const Bytes original = Camera();
    const fs::path held = Put("held.jpg", original);
#ifdef _WIN32
    HANDLE h = CreateFileW(held.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
#else
    const int fd = ::open(held.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
#endif
    EXPECT_EQ(ctx.WriteToFile(held.wstring().c_str()), eErrFileOpen);
#ifdef _WIN32
    CloseHandle(h);
#else
    ::close(fd);
#endif
    EXPECT_EQ(Get(held), original);
    const fs::path other = Put("other.jpg", original);
    EXPECT_EQ(ctx.WriteToFile(other.wstring().c_str()), eOk);
    EXPECT_EQ(ctx.WriteToFile(held.wstring().c_str()), eOk) << "and the original once it is free";
}

TEST_F(ExifFile, ReportsNoTagsAndWrongNamesBeforeTouchingTheFile)
{
    const Bytes original = Camera();
    const fs::path p = Put("photo.jpg", original);
    PlExifContext empty;
    EXPECT_EQ(empty.WriteToFile(p.wstring().c_str()), eErrNoTags);
    PlExifContext ctx;
    SetMake(ctx, L"X");
    EXPECT_EQ(ctx.WriteToFile((m_dir / "photo.png").wstring().c_str()), eErrFileType);
    EXPECT_EQ(ctx.WriteToFile((m_dir / "missing.jpg").wstring().c_str()), eErrFileOpen);
    EXPECT_EQ(Get(p), original);
}

#ifndef _WIN32
TEST_F(ExifFile, AFailedWriteLeavesTheOriginalAndNoTemporaryFile)
{
    // A file-size limit makes the write of the new content fail part-way, as a full disk does.
    Bytes original = Camera();
    original.resize(200000, 0x5A); // a large "image" after the segment
    const fs::path p = Put("big.jpg", original);
    PlExifContext ctx;
    ASSERT_EQ(ctx.ReadFromFile(p.wstring().c_str()), eOk);
    SetMake(ctx, L"Changed");

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const EError e = ctx.WriteToFile(p.wstring().c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(e, eErrFailed);
    EXPECT_EQ(Get(p), original);
    EXPECT_EQ(FilesInDir(), 1u);
}
#endif

#ifdef _WIN32
// The writing side of the test below, started by it as a process of its own: rewrites the file
// it is given until it is killed. Skipped in an ordinary run.
TEST(ExifFileKilledWriter, RewritesUntilKilled)
{
    wchar_t target[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"PL_EXIF_KILL_TARGET", target, MAX_PATH))
        GTEST_SKIP() << "started only by ExifFile.AKilledWriteLeavesThePhotoWholeAndNothingBeside";
    for (unsigned n = 0;; ++n)
    {
        PlExifContext ctx;
        SetMake(ctx, n % 2 ? L"Odd" : L"Even");
        ctx.WriteToFile(target);
    }
}

TEST_F(ExifFile, AKilledWriteLeavesThePhotoWholeAndNothingBeside)
{
    Bytes original = Camera();
    original.resize(12 << 20, 0x5A); // image data of a large photo
    const fs::path p = Put("large.jpg", original);
    const pltest::SJpegParts was = pltest::SplitJpeg(original);

    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_filter=ExifFileKilledWriter.RewritesUntilKilled";
    ASSERT_TRUE(SetEnvironmentVariableW(L"PL_EXIF_KILL_TARGET", p.wstring().c_str()));
    unsigned seed = 7;
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi));
        seed = seed * 1103515245u + 12345u;
        Sleep(150 + (seed >> 16) % 400);
        TerminateProcess(pi.hProcess, 9);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // Wine closes a killed process's handles (and so deletes its marked copy) a moment after
        // the process counts as ended.
        for (int wait = 0; wait < 40 && FilesInDir() > 1; ++wait)
            Sleep(50);
        const fs::path copy = m_dir / ".large.jpg.plexif~";
        if (FilesInDir() == 2 && fs::exists(copy))
        {
            // Killed between naming the finished copy and the rename: the next write removes it.
            PlExifContext writer;
            SetMake(writer, L"Again");
            EXPECT_EQ(writer.WriteToFile(p.wstring().c_str()), eOk);
        }
        EXPECT_EQ(FilesInDir(), 1u) << "nothing left beside the photo";
        const pltest::SJpegParts is = pltest::SplitJpeg(Get(p));
        EXPECT_EQ(is.rest, was.rest);
        EXPECT_EQ(pltest::CountExifSegments(is), 1u);
        PlExifContext ctx;
        EXPECT_EQ(ctx.ReadFromFile(p.wstring().c_str()), eOk);
    }
    SetEnvironmentVariableW(L"PL_EXIF_KILL_TARGET", nullptr);
}
#endif
