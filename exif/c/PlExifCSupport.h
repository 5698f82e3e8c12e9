// PlExifCSupport.h - what the files of the plain C interface share: the handle behind
// plexif_context, UTF-8 to and from the library's wide texts, the copy-out convention of
// PlExifC.h, and tag access held for one call. Internal to the library; no exception leaves it
// through these helpers' callers (each exported body runs under Guarded).
#pragma once

#include "PlExifC.h"

#include "ExifGuard.h"
#include "PlExif.h"

#include <cstdint>
#include <string>

struct plexif_context
{
    PlExif::PlExifContext context;
};

namespace PlExif::CApi
{

constexpr uint64_t kMax32 = 0xFFFFFFFFu;
// No value larger than a whole APP1 segment can be stored; larger requests are refused before
// anything is copied.
constexpr uint64_t kMaxValueBytes = 65536;

// UTF-8 to the library's wide texts: UTF-16 code units, one per wchar_t on every platform.
// False for text that is not valid UTF-8 (overlong forms and surrogates included).
bool Utf8ToWide(const char* text, std::wstring& out);
void AppendUtf8(std::string& out, uint32_t c);
// Takes over one reference to a library string and gives its text as UTF-8 (an unpaired
// surrogate becomes U+FFFD).
std::string TakeText(IPlExifString* text);

void SetSize(size_t* size, size_t value);
// The copy-out convention of PlExifC.h for bytes.
EError CopyOut(const void* data, size_t length, void* buffer, size_t capacity, size_t* size);
// The same for texts: the NUL counts, and a buffer that does not receive the text gets an
// empty one.
EError CopyText(const std::string& text, char* buffer, size_t capacity, size_t* size);
// A failed copy-out: its code, no size, an empty text.
EError Failed(EError e, char* buffer, size_t capacity, size_t* size);
EError Failed(EError e, size_t* size);

// Gives back the one reference a library object (string, buffer) was handed out with, at the
// end of the scope.
template <class T> class CReleaseAtEnd
{
public:
    explicit CReleaseAtEnd(T* p) : m_p(p) {}
    CReleaseAtEnd(const CReleaseAtEnd&) = delete;
    CReleaseAtEnd& operator=(const CReleaseAtEnd&) = delete;
    ~CReleaseAtEnd() { m_p->Release(); }

private:
    T* m_p;
};

inline EExifTagId TagId(int id)
{
    return static_cast<EExifTagId>(id);
}

// A tag reference held for the length of one call.
class CTagRef
{
public:
    CTagRef() = default;
    CTagRef(const CTagRef&) = delete;
    CTagRef& operator=(const CTagRef&) = delete;
    ~CTagRef() { Reset(); }
    void Reset()
    {
        if (m_pTag != nullptr)
            m_pTag->Release();
        m_pTag = nullptr;
    }
    const IPlExifTag*& Out() { return m_pTag; }
    const IPlExifTag& operator*() const { return *m_pTag; }

private:
    const IPlExifTag* m_pTag = nullptr;
};

// Runs `read` on a present tag of the context (the managed tags included).
template <class F> EError ReadTag(const plexif_context* context, int id, F&& read)
{
    if (context == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            CTagRef tag;
            const EError e = context->context.GetTag(TagId(id), tag.Out());
            if (e != eOk)
            {
                tag.Out() = nullptr; // not a reference on failure
                return e;
            }
            return read(*tag);
        });
}

// Creates the tag where missing and runs `write` on it; a tag created for a failed write is
// removed again, so the context is as it was.
template <class F> EError WriteTag(plexif_context* context, int id, F&& write)
{
    if (context == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            CTagRef existing;
            const bool existed = context->context.GetTag(TagId(id), existing.Out()) == eOk;
            if (!existed)
                existing.Out() = nullptr;
            existing.Reset();
            IPlExifTag* tag = nullptr;
            const EError created = context->context.CreateTag(TagId(id), tag);
            if (created != eOk)
                return created;
            const EError e = write(*tag);
            tag->Release();
            if (e != eOk && !existed)
                context->context.RemoveTag(TagId(id));
            return e;
        });
}

} // namespace PlExif::CApi
