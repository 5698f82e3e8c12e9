// PlExifCValues.cpp - tags by id: typed reads of the first element, display texts, typed writes
// that create the tag where it is missing, and removal.

#include "c/PlExifCSupport.h"

#include "ExifTag.h"

#include <cstring>
#include <vector>

using namespace PlExif;
using namespace PlExif::CApi;

namespace
{

// Checks an array argument: present unless empty, and small enough for a segment.
EError CheckArray(const void* values, size_t count, size_t elementSize)
{
    // A null array is accepted only with count 0. Dividing the limit by the element size, instead
    // of multiplying count, keeps a huge count from wrapping, e.g. for 8-byte rationals any count
    // above kMaxValueBytes/8 is refused.
    if (values == nullptr && count != 0)
        return eErrFailed;
    if (count > kMaxValueBytes / elementSize)
        return eErrTooLarge;
    return eOk;
}

// A typed read of the first element into a fixed-width value.
template <class TOut, class TLib>
EError ReadScalar(const plexif_context* context, int id, EError (IPlExifTag::*get)(TLib&) const,
                  TOut* value)
{
    // A null output is refused before any tag lookup.
    if (value == nullptr)
        return eErrFailed;
    return ReadTag(context, id,
                   [&](const IPlExifTag& tag)
                   {
                       TLib v{};
                       const EError e = (tag.*get)(v);
                       // The caller's value is written only on success and is converted from the
                       // library's type by static_cast.
                       if (e == eOk)
                           *value = static_cast<TOut>(v);
                       return e;
                   });
}

// A text of a tag (display value or ASCII string), copied out as UTF-8.
EError ReadText(const plexif_context* context, int id,
                EError (IPlExifTag::*get)(IPlExifString*&) const, char* buffer, size_t capacity,
                size_t* size)
{
    const EError e = ReadTag(context, id,
                             [&](const IPlExifTag& tag) -> EError
                             {
                                 IPlExifString* text = nullptr;
                                 const EError got = (tag.*get)(text);
                                 if (got != eOk)
                                     return got;
                                 return CopyText(TakeText(text), buffer, capacity, size);
                             });
    // eErrTooLarge passes through as CopyText left it; other failures, lookup failures included,
    // go through Failed with buffer and size.
    return e == eOk || e == eErrTooLarge ? e : Failed(e, buffer, capacity, size);
}

// An array write: the array checked, then `write(tag, count)` on the tag.
template <class T, class F>
EError WriteValues(plexif_context* context, int id, const T* values, size_t count,
                   size_t elementSize, F&& write)
{
    // The context is checked here and the array by CheckArray before WriteTag runs, so a bad
    // argument never reaches the tag; the count is narrowed only after CheckArray has bounded it.
    if (context == nullptr)
        return eErrFailed;
    const EError checked = CheckArray(values, count, elementSize);
    if (checked != eOk)
        return checked;
    return WriteTag(context, id,
                    [&](IPlExifTag& tag) { return write(tag, static_cast<unsigned long>(count)); });
}

} // namespace

// --- Tags by id ------------------------------------------------------------------------------

plexif_error PLEXIF_CALL plexif_tag_type(const plexif_context* context, int id, unsigned* type)
{
    // A null `type` is refused before the tag is looked up.
    if (type == nullptr)
        return eErrFailed;
    return ReadTag(context, id,
                   [&](const IPlExifTag& tag)
                   {
                       *type = static_cast<unsigned>(tag.GetType());
                       return eOk;
                   });
}

plexif_error PLEXIF_CALL plexif_get_value_text(const plexif_context* context, int id, char* buffer,
                                               size_t capacity, size_t* size)
{
    return ReadText(context, id, &IPlExifTag::GetValueText, buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_get_short(const plexif_context* context, int id, uint16_t* value)
{
    return ReadScalar(context, id, &IPlExifTag::GetShort, value);
}

plexif_error PLEXIF_CALL plexif_get_long(const plexif_context* context, int id, uint32_t* value)
{
    return ReadScalar(context, id, &IPlExifTag::GetLong, value);
}

plexif_error PLEXIF_CALL plexif_get_slong(const plexif_context* context, int id, int32_t* value)
{
    return ReadScalar(context, id, &IPlExifTag::GetSLong, value);
}

plexif_error PLEXIF_CALL plexif_get_rational(const plexif_context* context, int id,
                                             uint32_t* numerator, uint32_t* denominator)
{
    // Both outputs must be present; each is written only when GetRational succeeds.
    if (numerator == nullptr || denominator == nullptr)
        return eErrFailed;
    return ReadTag(context, id,
                   [&](const IPlExifTag& tag)
                   {
                       unsigned long n = 0, d = 0;
                       const EError e = tag.GetRational(n, d);
                       if (e == eOk)
                       {
                           *numerator = static_cast<uint32_t>(n);
                           *denominator = static_cast<uint32_t>(d);
                       }
                       return e;
                   });
}

plexif_error PLEXIF_CALL plexif_get_string(const plexif_context* context, int id, char* buffer,
                                           size_t capacity, size_t* size)
{
    return ReadText(context, id, &IPlExifTag::GetString, buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_get_datetime(const plexif_context* context, int id,
                                             plexif_datetime* value)
{
    if (value == nullptr)
        return eErrFailed;
    return ReadTag(context, id,
                   [&](const IPlExifTag& tag)
                   {
                       SYSTEMTIME t{};
                       const EError e = tag.GetDateTime(t);
                       if (e == eOk)
                           *value = {t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                                     t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
                       return e;
                   });
}

plexif_error PLEXIF_CALL plexif_get_undefined(const plexif_context* context, int id, void* buffer,
                                              size_t capacity, size_t* size)
{
    const EError e = ReadTag(context, id,
                             [&](const IPlExifTag& tag) -> EError
                             {
                                 IPlExifBuffer* bytes = nullptr;
                                 const EError got = tag.GetUndefined(bytes);
                                 // A success that yields no buffer counts as eErrFailed; the
                                 // buffer is released right after the copy.
                                 if (got != eOk || bytes == nullptr)
                                     return got != eOk ? got : eErrFailed;
                                 const EError copied = CopyOut(bytes->GetData(), bytes->GetSize(),
                                                               buffer, capacity, size);
                                 bytes->Release();
                                 return copied;
                             });
    // Only `size` goes to Failed here, while the text readers also pass the buffer.
    return e == eOk || e == eErrTooLarge ? e : Failed(e, size);
}

plexif_error PLEXIF_CALL plexif_set_bytes(plexif_context* context, int id, const uint8_t* values,
                                          size_t count)
{
    return WriteValues(context, id, values, count, 1,
                       [&](IPlExifTag& tag, unsigned long n) { return tag.SetBytes(values, n); });
}

plexif_error PLEXIF_CALL plexif_set_string(plexif_context* context, int id, const char* text)
{
    if (text == nullptr)
        return eErrFailed;
    std::wstring wide;
    // The text is converted to UTF-16 for every tag, even ASCII ones that do not use `wide`, so
    // invalid UTF-8 is refused whatever the tag.
    const EError converted = Guarded([&] { return Utf8ToWide(text, wide) ? eOk : eErrFailed; });
    if (converted != eOk)
        return converted;
    const size_t length = std::strlen(text);
    // The stored length counts the terminating NUL, so "Canon" takes 6 bytes; it is checked before
    // WriteTag may create the tag.
    if (length + 1 > kMaxValueBytes)
        return eErrTooLarge;
    return WriteTag(context, id,
                    [&](IPlExifTag& tag) -> EError
                    {
                        // An ASCII tag keeps the UTF-8 bytes themselves, as other EXIF tools
                        // write and read them; the C++ SetString stays 7-bit. The user comment
                        // takes the text as UTF-16.
                        if (tag.GetType() != eTypeAscii)
                            return tag.SetString(wide.c_str());
                        return static_cast<CExifTag&>(tag).Store(
                            eTypeAscii, reinterpret_cast<const uint8_t*>(text),
                            static_cast<uint32_t>(length + 1));
                    });
}

plexif_error PLEXIF_CALL plexif_set_shorts(plexif_context* context, int id, const uint16_t* values,
                                           size_t count)
{
    // Element size 2 bounds the count for SHORT values.
    return WriteValues(context, id, values, count, 2,
                       [&](IPlExifTag& tag, unsigned long n) { return tag.SetShorts(values, n); });
}

plexif_error PLEXIF_CALL plexif_set_longs(plexif_context* context, int id, const uint32_t* values,
                                          size_t count)
{
    return WriteValues(context, id, values, count, 4,
                       [&](IPlExifTag& tag, unsigned long n)
                       {
                           // The values are widened into unsigned long, which SetLongs takes and
                           // which is 8 bytes on LP64 platforms, so the uint32_t array cannot be
                           // passed directly; the budget still counts 4 bytes each.
                           const std::vector<unsigned long> longs(values, values + count);
                           return tag.SetLongs(longs.data(), n);
                       });
}

plexif_error PLEXIF_CALL plexif_set_rationals(plexif_context* context, int id,
                                              const uint32_t* pairs, size_t count)
{
    // Count is in numerator/denominator pairs, 8 bytes each, so count 3 copies 6 numbers;
    // CheckArray has bounded count, so 2 * count cannot overflow.
    return WriteValues(context, id, pairs, count, 8,
                       [&](IPlExifTag& tag, unsigned long n)
                       {
                           const std::vector<unsigned long> longs(pairs, pairs + 2 * count);
                           return tag.SetRationals(longs.data(), n);
                       });
}

plexif_error PLEXIF_CALL plexif_set_srationals(plexif_context* context, int id,
                                               const int32_t* pairs, size_t count)
{
    return WriteValues(context, id, pairs, count, 8,
                       [&](IPlExifTag& tag, unsigned long n)
                       {
                           // Same pair layout as the unsigned rationals, widened to long for
                           // SetSRationals.
                           const std::vector<long> longs(pairs, pairs + 2 * count);
                           return tag.SetSRationals(longs.data(), n);
                       });
}

plexif_error PLEXIF_CALL plexif_set_undefined(plexif_context* context, int id, const void* bytes,
                                              size_t size)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    // Here `size` is the byte count, checked with element size 1.
    return WriteValues(context, id, data, size, 1,
                       [&](IPlExifTag& tag, unsigned long n) { return tag.SetUndefined(data, n); });
}

plexif_error PLEXIF_CALL plexif_remove_tag(plexif_context* context, int id)
{
    // RemoveTag's code goes back unchanged, including eTagRemoved, which has the top bit set but
    // reports that the removal happened.
    return context ? context->context.RemoveTag(TagId(id)) : eErrFailed;
}
