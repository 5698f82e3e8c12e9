// PlExifCContext.cpp - contexts of the C interface: making, copying and freeing them, reading
// and writing JPEG files and APP1 segments, and the thumbnail.

#include "c/PlExifCSupport.h"

#include "io/App1Locator.h"

#include <cstring>
#include <new>

using namespace PlExif;
using namespace PlExif::CApi;

// --- Contexts --------------------------------------------------------------------------------

plexif_context* PLEXIF_CALL plexif_context_new(void)
{
    return new (std::nothrow) plexif_context;
}

plexif_context* PLEXIF_CALL plexif_context_copy(const plexif_context* context)
{
    return context ? new (std::nothrow) plexif_context{context->context} : nullptr;
}

void PLEXIF_CALL plexif_context_free(plexif_context* context)
{
    delete context;
}

void PLEXIF_CALL plexif_clear(plexif_context* context)
{
    if (context != nullptr)
        context->context.Clear();
}

// A null or unconvertible path clears the context before failing, so the caller never keeps tags
// from an earlier read after a failed one.
plexif_error PLEXIF_CALL plexif_read_file(plexif_context* context, const char* path)
{
    if (context == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            std::wstring wide;
            if (path == nullptr || !Utf8ToWide(path, wide))
            {
                context->context.Clear();
                return eErrFailed;
            }
            return context->context.ReadFromFile(wide.c_str());
        });
}

plexif_error PLEXIF_CALL plexif_read_data(plexif_context* context, const void* data, size_t size)
{
    if (context == nullptr)
        return eErrFailed;
    // Sizes that do not fit in 32 bits cannot be passed on as the unsigned long length, so they
    // are refused, and the context is cleared as for any other failed read.
    if (uint64_t(size) > kMax32)
    {
        context->context.Clear();
        return eErrFailed;
    }
    return context->context.ReadFromData(static_cast<const unsigned char*>(data),
                                         static_cast<unsigned long>(size));
}

plexif_error PLEXIF_CALL plexif_is_tagged_file(const char* path)
{
    return Guarded(
        [&]() -> EError
        {
            std::wstring wide;
            if (path == nullptr || !Utf8ToWide(path, wide))
                return eErrFailed;
            return PlExifContext::IsTaggedFile(wide.c_str());
        });
}

plexif_error PLEXIF_CALL plexif_write_file(const plexif_context* context, const char* path)
{
    if (context == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            std::wstring wide;
            if (path == nullptr || !Utf8ToWide(path, wide))
                return eErrFailed;
            return context->context.WriteToFile(wide.c_str());
        });
}

plexif_error PLEXIF_CALL plexif_write_app1(const plexif_context* context, void* buffer,
                                           size_t capacity, size_t* size)
{
    // Failed sets *size to 0, so a caller that only asked for the size sees 0 together with the
    // error.
    if (context == nullptr)
        return Failed(eErrFailed, size);
    IPlExifBuffer* app1 = nullptr;
    // The buffer comes with one reference, given back after the copy; eOk with no buffer still
    // counts as a failure.
    const EError e = context->context.WriteWholeApp1ToBuffer(app1);
    if (e != eOk || app1 == nullptr)
        return Failed(e != eOk ? e : eErrFailed, size);
    const EError copied = CopyOut(app1->GetData(), app1->GetSize(), buffer, capacity, size);
    app1->Release();
    return copied;
}

plexif_error PLEXIF_CALL plexif_write_data(const plexif_context* context, const void* jpeg,
                                           size_t jpeg_size, void* buffer, size_t capacity,
                                           size_t* size)
{
    // Zeroed first, so every early return below leaves *size at 0.
    SetSize(size, 0);
    if (context == nullptr || jpeg == nullptr)
        return eErrFailed;
    const EError e = Guarded(
        [&]() -> EError
        {
            IPlExifBuffer* app1 = nullptr;
            const EError built = context->context.WriteWholeApp1ToBuffer(app1);
            if (built != eOk || app1 == nullptr)
                return context->context.GetNumTags() == 0 ? eErrNoTags
                       : built != eOk                     ? built
                                                          : eErrFailed;
            // Gives the buffer's reference back on every return from the lambda, the copy paths
            // included.
            const CReleaseAtEnd<IPlExifBuffer> release(app1);
            const auto* image = static_cast<const uint8_t*>(jpeg);
            CJpegMemory source(image, jpeg_size);
            uint64_t prefix = 0, resume = 0;
            // The output is the first prefix bytes of the image, the new segment, then the image
            // from resume on; for a 10000-byte JPEG with prefix 2, resume 5002 and a 3000-byte
            // segment, the tail is 4998 bytes and the total is 8000.
            if (!FindRewriteSpan(WalkJpeg(source), jpeg_size, prefix, resume))
                return eErrFailed;
            const size_t segment = app1->GetSize();
            const size_t tail = jpeg_size - static_cast<size_t>(resume);
            const size_t total = static_cast<size_t>(prefix) + segment + tail;
            // The size is set before the buffer checks, so a size query and a too-small buffer
            // both learn how much is needed.
            SetSize(size, total);
            if (buffer == nullptr && capacity == 0)
                return eOk;
            if (buffer == nullptr)
                return eErrFailed;
            if (capacity < total)
                return eErrTooLarge;
            auto* out = static_cast<uint8_t*>(buffer);
            std::memcpy(out, image, static_cast<size_t>(prefix));
            std::memcpy(out + prefix, app1->GetData(), segment);
            std::memcpy(out + prefix + segment, image + resume, tail);
            return eOk;
        });
    // eErrTooLarge keeps the reported size so the caller can retry; any other error zeroes it.
    return e == eOk || e == eErrTooLarge ? e : Failed(e, size);
}

size_t PLEXIF_CALL plexif_tag_count(const plexif_context* context)
{
    // A negative count from the library is reported as 0.
    const long count = context ? context->context.GetNumTags() : 0;
    return count > 0 ? static_cast<size_t>(count) : 0;
}

// --- Thumbnail -------------------------------------------------------------------------------

plexif_error PLEXIF_CALL plexif_get_thumbnail(const plexif_context* context, void* buffer,
                                              size_t capacity, size_t* size)
{
    if (context == nullptr)
        return Failed(eErrFailed, size);
    const unsigned char* data = context->context.GetThumbnail();
    // A context without a thumbnail answers eErrNotFound rather than an empty copy.
    if (data == nullptr)
        return Failed(eErrNotFound, size);
    unsigned long length = 0;
    const EError e = context->context.GetThumbnailSize(length);
    if (e != eOk)
        return Failed(e, size);
    return CopyOut(data, length, buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_set_thumbnail(plexif_context* context, const void* data,
                                              size_t size)
{
    if (context == nullptr || data == nullptr)
        return eErrFailed;
    // Unlike plexif_read_data, an oversized input here is eErrTooLarge and leaves the context as
    // it was.
    if (uint64_t(size) > kMax32)
        return eErrTooLarge;
    return context->context.SetThumbnail(static_cast<const unsigned char*>(data),
                                         static_cast<unsigned long>(size), nullptr);
}

plexif_error PLEXIF_CALL plexif_remove_thumbnail(plexif_context* context)
{
    if (context == nullptr)
        return eErrFailed;
    // The C++ operation answers eErrFailed also when it removed the thumbnail.
    context->context.RemoveThumbnail();
    // A context that had no thumbnail to begin with also answers eOk.
    return context->context.GetThumbnail() == nullptr ? eOk : eErrFailed;
}
