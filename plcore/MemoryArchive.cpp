/*
 * Presents a byte span to the unzip layer as a read-only file through its 64-bit file-function
 * table. Every callback reaches the MemoryArchiveSource through `opaque`, and `position` is the
 * only state they share. Open hands back `opaque` as the stream, so each callback ignores its
 * stream argument. Write always reports 0 bytes, while Close and Error always report success.
 */
#include "plcore/MemoryArchive.h"

#include "plcore/MinizipApi.h"

#include <algorithm>
#include <cstring>

namespace plcore
{
namespace
{

MemoryArchiveSource& Source(voidpf opaque)
{
    return *static_cast<MemoryArchiveSource*>(opaque);
}

voidpf ZCALLBACK Open(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK Read(voidpf opaque, voidpf, void* buffer, uLong size)
{
    MemoryArchiveSource& s = Source(opaque);
    // A Seek may leave position past the end; reads there yield 0.
    const uint64_t left = s.position < s.bytes.size() ? s.bytes.size() - s.position : 0;
    const uLong n = static_cast<uLong>(std::min<uint64_t>(left, size));
    if (n > 0)
        std::memcpy(buffer, s.bytes.data() + s.position, n);
    s.position += n;
    return n;
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK Tell(voidpf opaque, voidpf)
{
    return Source(opaque).position;
}

long ZCALLBACK Seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    MemoryArchiveSource& s = Source(opaque);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s.position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = s.bytes.size();
    // Only wrap-around is refused; seeking beyond the end is allowed.
    if (offset > UINT64_MAX - base)
        return -1;
    s.position = base + offset;
    return 0;
}

int ZCALLBACK Close(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK Error(voidpf, voidpf)
{
    return 0;
}

} // namespace

void* OpenMemoryArchive(MemoryArchiveSource& source)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = Open;
    functions.zread_file = Read;
    functions.zwrite_file = Write;
    functions.ztell64_file = Tell;
    functions.zseek64_file = Seek;
    functions.zclose_file = Close;
    functions.zerror_file = Error;
    functions.opaque = &source;
    // Reset so that reopening the same source starts at the first byte.
    source.position = 0;
    return unzOpen2_64("memory", &functions);
}

} // namespace plcore
