/*
 * Drives one fuzz input through PlEXIF and aborts through Check on any inconsistency. FuzzExifRead
 * reads the bytes from memory. An input of at least 128 bytes that reads as ok, no-EXIF or failed
 * also goes through FileRound, which repeats the read from a scratch file, adds an Artist tag,
 * rewrites the file and checks that only the EXIF segment changed. A successful read is formatted
 * through every accessor, copied and formatted again. Its segment is then written, wrapped in a
 * minimal JPEG, read back and written a second time, which must give identical bytes.
 */
#include "FuzzExifRead.h"

#include "PlExif.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
// Windows spells the process-id call _getpid; the alias keeps ScratchFile's call the same on both
// systems.
#define getpid _getpid
#else
#include <unistd.h>
#endif

using namespace PlExif;

namespace
{

void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "fuzz_exif: %s\n", what);
        std::abort();
    }
}

void Consume(IPlExifString* s)
{
    if (!s)
        return;
    // GetLength plus one wide character is passed as the capacity; the text itself is discarded,
    // since only the call matters.
    std::vector<wchar_t> buf(static_cast<size_t>(s->GetLength()) + 1);
    s->GetString(buf.data(), static_cast<long>(buf.size()));
    s->Release();
}

void FormatEverything(const PlExifContext& ctx)
{
    IPlExifTagIterator* it = nullptr;
    Check(ctx.GetTagIterator(it) == eOk, "no iterator");
    IPlExifTag* tag = nullptr;
    long seen = 0;
    // Every tag is driven through every accessor whether or not its type fits; the typed getters'
    // results are ignored, and only the string and buffer results are consumed.
    while (it->Next(tag) == eOk)
    {
        ++seen;
        IPlExifString* s = nullptr;
        if (tag->GetDisplayName(s) == eOk)
            Consume(s);
        if (tag->GetValueText(s) == eOk)
            Consume(s);
        if (tag->GetString(s) == eOk)
            Consume(s);
        unsigned short sh;
        unsigned long ul, ul2;
        long sl;
        SYSTEMTIME when;
        tag->GetShort(sh);
        tag->GetLong(ul);
        tag->GetSLong(sl);
        tag->GetRational(ul, ul2);
        tag->GetDateTime(when);
        IPlExifBuffer* b = nullptr;
        if (tag->GetUndefined(b) == eOk)
        {
            // Reading the last byte the buffer claims through a volatile keeps the access from
            // being optimised away, so a size larger than the data shows as an out-of-bounds read.
            volatile unsigned char sink = b->GetSize() ? b->GetData()[b->GetSize() - 1] : 0;
            (void)sink;
            b->Release();
        }
        tag->Release();
    }
    it->Release();
    // The number of tags walked must equal the number reported.
    Check(seen == ctx.GetNumTags(), "iterator and GetNumTags disagree");
    unsigned long size = 0;
    const unsigned char* thumb = ctx.GetThumbnail();
    if (thumb && ctx.GetThumbnailSize(size) == eOk && size)
    {
        volatile unsigned char sink = thumb[size - 1];
        (void)sink;
    }
}

// A JPEG image around a segment: SOI, the segment, EOI, padded to the 128-byte header window.
std::vector<unsigned char> Jpeg(IPlExifBuffer* segment)
{
    std::vector<unsigned char> jpeg = {0xFF, 0xD8};
    jpeg.insert(jpeg.end(), segment->GetData(), segment->GetData() + segment->GetSize());
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    if (jpeg.size() < 128)
        jpeg.resize(128, 0);
    return jpeg;
}

std::vector<unsigned char> Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The file of the file round, in memory where the system offers it; removed at exit.
const std::string& ScratchFile()
{
    // The function-local static builds the path once per process, with the pid in it so that
    // parallel fuzz processes do not share a file; its destructor removes the file at exit.
    static const struct SScratch
    {
        std::string path;
        ~SScratch() { std::remove(path.c_str()); }
    } scratch{[]
              {
                  std::error_code ec;
                  const std::filesystem::path shm = "/dev/shm";
                  // /dev/shm holds the file in memory on Linux; where it is absent, including on
                  // Windows, the system temp directory is used.
                  const std::filesystem::path dir = std::filesystem::is_directory(shm, ec)
                                                        ? shm
                                                        : std::filesystem::temp_directory_path();
                  return (dir / ("fuzz_exif_" + std::to_string(::getpid()) + ".jpg")).string();
              }()};
    return scratch.path;
}

// The same bytes as a file: the walk through the file gives the answers the walk through
// memory gave, and a rewrite replaces only the EXIF segment (or inserts one where the walk
// reached the image data), every other byte kept; a file it cannot walk stays as it was.
void FileRound(const uint8_t* data, size_t size, EError fromMemory, const PlExifContext& read)
{
    const std::string& path = ScratchFile();
    // Each char widens to one wchar_t, which leaves an ASCII path unchanged.
    const std::wstring wide(path.begin(), path.end());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    PlExifContext ctx;
    // The file read must return exactly the memory read's result, including the error.
    Check(ctx.ReadFromFile(wide.c_str()) == fromMemory, "file and memory reads disagree");
    Check(PlExifContext::IsTaggedFile(wide.c_str()) == fromMemory,
          "IsTaggedFile and ReadFromFile disagree");

    // A copy of the memory-read context gets an Artist tag, so even an input without EXIF has a
    // segment to write.
    PlExifContext writer(read);
    IPlExifTag* tag = nullptr;
    Check(writer.CreateTag(eTagArtist, tag) == eOk, "no tag");
    tag->SetString(L"fuzz");
    tag->Release();
    const std::vector<unsigned char> before(data, data + size);
    const EError written = writer.WriteToFile(wide.c_str());
    const std::vector<unsigned char> after = Slurp(path);
    if (written != eOk)
    {
        Check(after == before, "a refused write changed the file");
        return;
    }
    // The new file is the old one with one run of bytes replaced by the segment: the old EXIF
    // segment, or nothing where the segment was inserted.
    IPlExifBuffer* segment = nullptr;
    Check(writer.WriteWholeApp1ToBuffer(segment) == eOk, "a written context does not build");
    const std::vector<unsigned char> seg(segment->GetData(),
                                         segment->GetData() + segment->GetSize());
    segment->Release();
    Check(after.size() >= seg.size() && before.size() + seg.size() >= after.size(),
          "a rewrite changed more than one segment");
    // Length of the replaced run, found by balancing the sizes: 1000 bytes before, a 300-byte
    // segment and 1100 bytes after give old = 200.
    const size_t old = before.size() + seg.size() - after.size();
    size_t k = 0;
    // k stops at the first differing byte, which lies past the segment start when the new segment
    // begins like the old one; it is clamped so the segment fits, then walked back until the
    // segment matches there.
    while (k < after.size() && k < before.size() && after[k] == before[k])
        ++k;
    if (k + seg.size() > after.size())
        k = after.size() - seg.size();
    while (k > 0 && std::memcmp(after.data() + k, seg.data(), seg.size()) != 0)
        --k;
    // The file must be the first k original bytes, then the segment, then the original bytes after
    // the replaced run.
    Check(std::memcmp(after.data() + k, seg.data(), seg.size()) == 0 &&
              std::memcmp(after.data(), before.data(), k) == 0 && k + old <= before.size() &&
              std::memcmp(after.data() + k + seg.size(), before.data() + k + old,
                          before.size() - k - old) == 0,
          "a rewrite changed bytes outside the EXIF segment");
    static const unsigned char kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    // Without EXIF in the input the segment was inserted and replaced nothing; otherwise the
    // replaced run must start with an APP1 marker FF E1, two length bytes, then the Exif header.
    if (fromMemory == eErrNoExif)
        Check(old == 0, "a rewrite replaced a segment that was not EXIF");
    else
        Check(old >= 10 && before[k] == 0xFF && before[k + 1] == 0xE1 &&
                  std::memcmp(before.data() + k + 4, kExif, 6) == 0,
              "a rewrite replaced something other than the EXIF segment");
    // (A file that shrank below the 128 bytes any read asks for is refused as too short.)
    PlExifContext again;
    Check(again.ReadFromFile(wide.c_str()) == (after.size() < 128 ? eErrFailed : eOk),
          "a rewritten file does not read back");
}

} // namespace

void FuzzExifRead(const uint8_t* data, size_t size)
{
    PlExifContext ctx;
    const EError e = ctx.ReadFromData(data, static_cast<unsigned long>(size));
    // Only the three results the file round can predict take it; other errors, and inputs under
    // 128 bytes, skip it.
    if (size >= 128 && (e == eOk || e == eErrNoExif || e == eErrFailed))
        FileRound(data, size, e, ctx);
    if (e != eOk)
    {
        // A failed read must leave the context empty.
        Check(ctx.GetNumTags() == 0, "a failed read left tags behind");
        return;
    }
    FormatEverything(ctx);
    // The copy must carry every tag across; formatting it rechecks the count and every accessor.
    const PlExifContext copy(ctx);
    FormatEverything(copy);

    IPlExifBuffer* first = nullptr;
    // A context that cannot build a segment ends the input here without failing.
    if (ctx.WriteWholeApp1ToBuffer(first) != eOk)
        return;
    const std::vector<unsigned char> jpeg = Jpeg(first);
    PlExifContext again;
    Check(again.ReadFromData(jpeg.data(), static_cast<unsigned long>(jpeg.size())) == eOk,
          "a written segment does not read back");
    FormatEverything(again);
    IPlExifBuffer* second = nullptr;
    Check(again.WriteWholeApp1ToBuffer(second) == eOk, "a read-back segment does not write");
    // Write, read and write must reach a fixed point: the second segment equals the first byte for
    // byte.
    Check(second->GetSize() == first->GetSize() &&
              std::memcmp(second->GetData(), first->GetData(), first->GetSize()) == 0,
          "writing a read-back segment changes it");
    second->Release();
    first->Release();
}
