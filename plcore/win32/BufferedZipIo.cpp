/*
 * Wraps the unzip layer's wide-character Win32 file functions in a buffered set. Open opens the
 * file through the plain set and allocates a BufferedStream that owns the inner handle. Read
 * copies from a 64 KiB window and refills it at the stream's own position. Seek and Tell only move
 * or report that position, except for seeks from the end, which ask the file. Close releases the
 * inner handle and the stream together; writes always fail.
 */
#include "plcore/win32/BufferedZipIo.h"

#include <cstring>
#include <new>
#include <vector>

namespace plcore
{
namespace
{

// Any read with at least this many bytes still wanted skips the buffer.
constexpr size_t kBufferSize = 65536;

// The unbuffered Win32 set, filled once; it keeps no state of its own beyond its streams.
const zlib_filefunc64_def& Win32Functions()
{
    // A static local is initialised once, even when several threads make the first call at the
    // same time.
    static const zlib_filefunc64_def functions = []
    {
        zlib_filefunc64_def f;
        fill_win32_filefunc64W(&f);
        return f;
    }();
    return functions;
}

// position is kept apart from the inner handle's file pointer, which ReadAt moves to the needed
// offset before every read.
struct BufferedStream
{
    voidpf inner = nullptr;
    ZPOS64_T position = 0;    // where the next read starts
    ZPOS64_T bufferStart = 0; // file offset of buffer[0]
    size_t bufferLength = 0;  // valid bytes in the buffer
    std::vector<unsigned char> buffer;
};

BufferedStream* Stream(voidpf stream)
{
    return static_cast<BufferedStream*>(stream);
}

// Reads at `offset` from the file itself; the bytes read.
uLong ReadAt(BufferedStream& s, ZPOS64_T offset, void* into, uLong size)
{
    const zlib_filefunc64_def& f = Win32Functions();
    // Seeking on each read means the inner file pointer never has to follow position.
    if (f.zseek64_file(f.opaque, s.inner, offset, ZLIB_FILEFUNC_SEEK_SET) != 0)
        return 0;
    return f.zread_file(f.opaque, s.inner, into, size);
}

voidpf ZCALLBACK Open(voidpf, const void* filename, int mode)
{
    const zlib_filefunc64_def& f = Win32Functions();
    voidpf inner = f.zopen64_file(f.opaque, filename, mode);
    if (inner == nullptr)
        return nullptr;
    // The callbacks are called from C code, so failure is reported by returning null rather than
    // by an exception.
    auto* s = new (std::nothrow) BufferedStream;
    if (s == nullptr)
    {
        f.zclose_file(f.opaque, inner);
        return nullptr;
    }
    s->inner = inner;
    return s;
}

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buf, uLong size)
{
    BufferedStream& s = *Stream(stream);
    auto* out = static_cast<unsigned char*>(buf);
    uLong done = 0;
    while (done < size)
    {
        const bool inBuffer =
            s.position >= s.bufferStart && s.position < s.bufferStart + s.bufferLength;
        if (!inBuffer)
        {
            // Large reads go straight through; small ones refill the buffer.
            if (size - done >= kBufferSize)
            {
                const uLong n = ReadAt(s, s.position, out + done, size - done);
                s.position += n;
                return done + n;
            }
            // The buffer is allocated on the first small read, so streams that only make large
            // reads never allocate it.
            if (s.buffer.empty())
                s.buffer.resize(kBufferSize);
            s.bufferStart = s.position;
            s.bufferLength = ReadAt(s, s.position, s.buffer.data(), kBufferSize);
            if (s.bufferLength == 0)
                break; // end of file or a read error (which the error function reports)
        }
        // inBuffer guarantees that offset is below bufferLength, so n is at least 1 and the loop
        // advances.
        const size_t offset = static_cast<size_t>(s.position - s.bufferStart);
        const size_t n = std::min<size_t>(s.bufferLength - offset, size - done);
        std::memcpy(out + done, s.buffer.data() + offset, n);
        done += static_cast<uLong>(n);
        s.position += n;
    }
    return done;
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong)
{
    return 0; // archives are only read
}

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream)
{
    return Stream(stream)->position;
}

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    BufferedStream& s = *Stream(stream);
    switch (origin)
    {
    case ZLIB_FILEFUNC_SEEK_SET:
        // Only the position moves, so a later read that falls inside the current window needs no
        // system call.
        s.position = offset;
        return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
        s.position += offset;
        return 0;
    case ZLIB_FILEFUNC_SEEK_END:
    {
        const zlib_filefunc64_def& f = Win32Functions();
        if (f.zseek64_file(f.opaque, s.inner, offset, ZLIB_FILEFUNC_SEEK_END) != 0)
            return -1;
        // The new position is the file's length plus the offset, as the inner tell reports it.
        s.position = f.ztell64_file(f.opaque, s.inner);
        return 0;
    }
    default:
        return -1;
    }
}

int ZCALLBACK Close(voidpf, voidpf stream)
{
    BufferedStream* s = Stream(stream);
    const zlib_filefunc64_def& f = Win32Functions();
    const int result = f.zclose_file(f.opaque, s->inner);
    // The stream is freed whatever the close result is, and that result is passed back.
    delete s;
    return result;
}

int ZCALLBACK Error(voidpf, voidpf stream)
{
    const zlib_filefunc64_def& f = Win32Functions();
    return f.zerror_file(f.opaque, Stream(stream)->inner);
}

} // namespace

void FillBufferedWin32FileFunctions(zlib_filefunc64_def* functions)
{
    functions->zopen64_file = Open;
    functions->zread_file = Read;
    functions->zwrite_file = Write;
    functions->ztell64_file = Tell;
    functions->zseek64_file = Seek;
    functions->zclose_file = Close;
    functions->zerror_file = Error;
    // No callback uses opaque.
    functions->opaque = nullptr;
}

} // namespace plcore
