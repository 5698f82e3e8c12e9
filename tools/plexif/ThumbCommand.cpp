// plexif thumb get|set|rm: the embedded JPEG thumbnail of one photo.
#include "CommandLine.h"
#include "Commands.h"
#include "Failures.h"
#include "TextCodec.h"

#include <cstdio>

using namespace PlExif;

namespace plexif
{

namespace
{

std::FILE* OpenFile(const std::string& path, bool write)
{
#ifdef _WIN32
    // On Windows the UTF-8 path is widened, so names outside the local code page still open.
    return _wfopen(Utf8ToWide(path).c_str(), write ? L"wb" : L"rb");
#else
    return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::FILE* f = OpenFile(path, false);
    if (!f)
        return false;
    bytes.clear();
    unsigned char buf[65536];
    size_t n = 0;
    // Reads in 64 KiB chunks until fread gives nothing. A read error, as opposed to end of file,
    // fails the whole read.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteWhole(const std::string& path, const unsigned char* data, size_t size)
{
    std::FILE* f = OpenFile(path, true);
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    // Buffered bytes may reach the disk only at close, so a failing fclose fails the write too.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

int Fail(const std::string& file, const std::string& what, const std::string& reason)
{
    std::fputs(FailureLine(file, what, reason).c_str(), stderr);
    return 1;
}

int Save(const std::string& file, const PlExifContext& ctx)
{
    const EError e = ctx.WriteToFile(Utf8ToWide(file).c_str());
    return e == eOk ? 0 : Fail(file, "not written", WriteFailureReason(file, e));
}

} // namespace

int Thumb(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage("thumb needs get, set or rm");
    const std::string& op = args[0];
    // Argument counts include the operation: get and set take FILE and an image file, and rm takes
    // only FILE. An unknown operation passes these checks and is refused next.
    if ((op == "get" || op == "set") && args.size() != 3)
        return Usage("thumb " + op + " needs FILE and an image file");
    if (op == "rm" && args.size() != 2)
        return Usage("thumb rm needs FILE");
    if (op != "get" && op != "set" && op != "rm")
        return Usage("unknown thumb command " + op);
    const std::string& file = args[1];
    PlExifContext ctx;
    const EError read = ctx.ReadFromFile(Utf8ToWide(file).c_str());
    if (op == "set")
    {
        // A file without EXIF data starts from an empty context.
        if (read != eOk && read != eErrNoExif)
            return Fail(file, "", ErrorText(read));
        std::vector<unsigned char> image;
        if (!ReadWhole(args[2], image))
            return Fail(args[2], "", "cannot read the thumbnail image");
        // A JPEG starts with the bytes FF D8. Anything shorter than four bytes, or without them,
        // is refused.
        if (image.size() < 4 || image[0] != 0xFF || image[1] != 0xD8)
            return Fail(args[2], "", "the thumbnail is not a JPEG image");
        const EError e =
            ctx.SetThumbnail(image.data(), static_cast<unsigned long>(image.size()), nullptr);
        // The photo is written only when the library took the thumbnail.
        return e == eOk ? Save(file, ctx) : Fail(file, "thumbnail", ErrorText(e));
    }
    // get and rm need a context that was read without error.
    if (read != eOk)
        return Fail(file, "", ErrorText(read));
    const unsigned char* data = ctx.GetThumbnail();
    unsigned long size = 0;
    // No thumbnail data, or no size for it, both mean there is none to get or remove.
    if (!data || ctx.GetThumbnailSize(size) != eOk)
        return Fail(file, "", "the file holds no thumbnail");
    if (op == "get")
        return WriteWhole(args[2], data, size) ? 0
                                               : Fail(args[2], "", "cannot write the thumbnail");
    ctx.RemoveThumbnail(); // answers eErrFailed by contract, also when it removed the thumbnail
    // Success is judged by GetThumbnail now giving null.
    if (ctx.GetThumbnail())
        return Fail(file, "thumbnail", ErrorText(eErrFailed));
    // The file is rewritten only after the removal is confirmed.
    return Save(file, ctx);
}

} // namespace plexif
