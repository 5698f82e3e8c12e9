// ExifString.cpp - the text and byte objects handed to clients.

#include "ExifString.h"

#include "ExifGuard.h"
#include "osal/PlTextStorage.h"

#include <utility>

namespace PlExif
{

// Copying the text into the new string can throw. Any exception becomes a null answer, which keeps
// the noexcept promise.
CExifString* CExifString::Create(const PlOSAL::PlWString& text) noexcept
{
    try
    {
        // The nothrow form of new uses the class's own operator new, so the block comes from the
        // text storage pools and a failed allocation gives null instead of throwing.
        CExifString* s = new (std::nothrow) CExifString();
        if (s != nullptr)
            s->m_text = text;
        return s;
    }
    catch (...)
    {
        return nullptr;
    }
}

void* CExifString::operator new(size_t size, const std::nothrow_t&) noexcept
{
    return PlOSAL::TryAllocateText(size);
}

void CExifString::operator delete(void* block, size_t size) noexcept
{
    PlOSAL::FreeText(block, size);
}

EError CExifString::HandOut(const PlOSAL::PlWString& text, IPlExifString*& out) noexcept
{
    CExifString* s = Create(text);
    if (s == nullptr)
    {
        out = nullptr;
        return eErrOutOfMemory;
    }
    // The single reference taken here is the caller's. The caller's Release brings the count back
    // to zero and deletes the string.
    s->AddRef();
    out = s;
    return eOk;
}

EError CExifString::HandOut(PlOSAL::PlWString&& text, IPlExifString*& out) noexcept
{
    // The text is moved in only after the allocation succeeded, so on eErrOutOfMemory the caller's
    // text still holds its contents.
    CExifString* s = new (std::nothrow) CExifString();
    if (s == nullptr)
    {
        out = nullptr;
        return eErrOutOfMemory;
    }
    s->m_text = std::move(text);
    s->AddRef();
    out = s;
    return eOk;
}

unsigned long CExifString::AddRef()
{
    return static_cast<unsigned long>(m_nRefs.Increment());
}

unsigned long CExifString::Release()
{
    // At zero the object deletes itself and answers 0; nothing may touch it after that.
    const long n = m_nRefs.Decrement();
    if (n == 0)
        delete this;
    return static_cast<unsigned long>(n);
}

EError CExifString::GetString(wchar_t* buffer, long count)
{
    // A null buffer or a count of zero or less writes nothing and still answers eOk. Otherwise all
    // count slots are written: text "abc" with count 5 gives a, b, c, NUL, NUL; with count 2 it
    // gives a, b and no terminator.
    if (buffer == nullptr || count <= 0)
        return eOk;
    const size_t room = static_cast<size_t>(count);
    for (size_t i = 0; i < room; ++i)
        buffer[i] = i < m_text.size() ? static_cast<wchar_t>(m_text[i]) : L'\0';
    return eOk;
}

long CExifString::GetLength()
{
    return static_cast<long>(m_text.size());
}

CExifBuffer* CExifBuffer::Create(const uint8_t* bytes, size_t size) noexcept
{
    // The size must fit the 32-bit m_nSize, and null bytes are accepted only with size 0.
    if (size > UINT32_MAX || (bytes == nullptr && size != 0))
        return nullptr;
    CExifBuffer* b = new (std::nothrow) CExifBuffer();
    if (b == nullptr)
        return nullptr;
    // If the copy fails, the half-built buffer is deleted here, because no reference exists yet.
    if (!b->m_pData.Assign(bytes, size))
    {
        delete b;
        return nullptr;
    }
    b->m_nSize = static_cast<uint32_t>(size);
    return b;
}

EError CExifBuffer::HandOut(const uint8_t* bytes, size_t size, IPlExifBuffer*& out) noexcept
{
    CExifBuffer* b = Create(bytes, size);
    if (b == nullptr)
    {
        out = nullptr;
        return eErrOutOfMemory;
    }
    b->AddRef();
    out = b;
    return eOk;
}

unsigned long CExifBuffer::AddRef()
{
    return static_cast<unsigned long>(m_nRefs.Increment());
}

unsigned long CExifBuffer::Release()
{
    const long n = m_nRefs.Decrement();
    if (n == 0)
        delete this;
    return static_cast<unsigned long>(n);
}

const unsigned char* CExifBuffer::GetData()
{
    return m_pData.Data();
}

unsigned long CExifBuffer::GetSize()
{
    return m_nSize;
}

} // namespace PlExif
