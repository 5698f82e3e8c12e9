// PlExifCExport.cpp - the bulk export: the tag list of a context packed into one buffer whose
// layout PlExifC.h documents, so that a foreign-function caller reads every tag with one call.
// The size is known before a byte is written, so the export goes straight into the caller's
// buffer.

#include "c/PlExifCSupport.h"
#include "c/PlExifCTagList.h"

#include "ExifTypes.h"

#include <cstring>

using namespace PlExif;
using namespace PlExif::CApi;

namespace
{

bool HasName(const SListEntry& e, bool bTexts)
{
    return bTexts && e.name.eResult == eOk;
}

bool HasText(const SListEntry& e, bool bTexts)
{
    return bTexts && e.value.eResult == eOk;
}

void WriteI64(uint8_t* p, int64_t v)
{
    WriteU32(p, static_cast<uint32_t>(static_cast<uint64_t>(v)), false);
    WriteU32(p + 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32), false);
}

// The first element of an integer or rational value, as the fields at 36 and 44 of an entry
// hold it; false for other types and for raw bytes that do not hold whole elements. (SSHORT
// counts one byte per element in the library, like every type it does not size, so it has no
// whole elements to give.)
bool FirstElement(const SListEntry& e, bool bigEndian, int64_t& value, int64_t& denominator)
{
    const uint8_t* p = e.raw.data();
    const size_t size = e.raw.size();
    denominator = 0;
    if (e.nCount == 0 || size != uint64_t(e.nCount) * ElementSize(e.wType))
        return false;
    switch (e.wType)
    {
    case eTypeByte:
        value = p[0];
        return true;
    case eTypeSByte:
        value = static_cast<int8_t>(p[0]);
        return true;
    case eTypeShort:
        value = ReadU16(p, bigEndian);
        return true;
    case eTypeLong:
        value = ReadU32(p, bigEndian);
        return true;
    case eTypeSLong:
        value = static_cast<int32_t>(ReadU32(p, bigEndian));
        return true;
    case eTypeRational:
        value = ReadU32(p, bigEndian);
        denominator = ReadU32(p + 4, bigEndian);
        return true;
    case eTypeSRational:
        value = static_cast<int32_t>(ReadU32(p, bigEndian));
        denominator = static_cast<int32_t>(ReadU32(p + 4, bigEndian));
        return true;
    default:
        return false;
    }
}

uint64_t ExportSize(const plexif_tag_list& list, bool bTexts)
{
    uint64_t size =
        PLEXIF_EXPORT_HEADER_SIZE + uint64_t(list.entries.size()) * PLEXIF_EXPORT_ENTRY_SIZE;
    for (const SListEntry& e : list.entries)
    {
        size += e.raw.size();
        if (HasName(e, bTexts))
            size += e.name.strText.size();
        if (HasText(e, bTexts))
            size += e.value.strText.size();
    }
    return size;
}

// Writes an export of exactly ExportSize bytes to `out`.
void Export(const plexif_tag_list& list, bool bTexts, uint8_t* out, size_t size)
{
    size_t data = PLEXIF_EXPORT_HEADER_SIZE + list.entries.size() * PLEXIF_EXPORT_ENTRY_SIZE;
    // Appends bytes to the data area and writes their offset and size at `field`.
    const auto append = [&](uint8_t* field, const void* bytes, size_t length)
    {
        if (length > 0)
            std::memcpy(out + data, bytes, length);
        WriteU32(field, static_cast<uint32_t>(data), false);
        WriteU32(field + 4, static_cast<uint32_t>(length), false);
        data += length;
    };
    std::memcpy(out, "PLXE", 4);
    WriteU16(out + 4, PLEXIF_EXPORT_VERSION, false);
    WriteU16(out + 6,
             static_cast<uint16_t>((list.bBigEndian ? PLEXIF_EXPORT_BIG_ENDIAN : 0) |
                                   (bTexts ? PLEXIF_EXPORT_TEXTS : 0)),
             false);
    WriteU32(out + 8, static_cast<uint32_t>(list.entries.size()), false);
    WriteU32(out + 12, static_cast<uint32_t>(size), false);
    uint8_t* entry = out + PLEXIF_EXPORT_HEADER_SIZE;
    for (const SListEntry& e : list.entries)
    {
        std::memset(entry, 0, PLEXIF_EXPORT_ENTRY_SIZE);
        WriteU16(entry, e.wTag, false);
        WriteU16(entry + 2, e.wType, false);
        WriteU32(entry + 4, e.nCount, false);
        entry[8] = static_cast<uint8_t>(e.nDirectory);
        WriteU16(entry + 10, static_cast<uint16_t>(static_cast<int16_t>(e.nId)), false);
        append(entry + 12, e.raw.data(), e.raw.size());
        if (HasName(e, bTexts))
        {
            entry[9] |= PLEXIF_EXPORT_HAS_NAME;
            append(entry + 20, e.name.strText.data(), e.name.strText.size());
        }
        if (HasText(e, bTexts))
        {
            entry[9] |= PLEXIF_EXPORT_HAS_TEXT;
            append(entry + 28, e.value.strText.data(), e.value.strText.size());
        }
        int64_t first = 0, denominator = 0;
        if (FirstElement(e, list.bBigEndian, first, denominator))
        {
            entry[9] |= PLEXIF_EXPORT_HAS_FIRST;
            WriteI64(entry + 36, first);
            WriteI64(entry + 44, denominator);
        }
        entry += PLEXIF_EXPORT_ENTRY_SIZE;
    }
}

} // namespace

plexif_error PLEXIF_CALL plexif_export_tags(const plexif_context* context, unsigned flags,
                                            void* buffer, size_t capacity, size_t* size)
{
    if (context == nullptr || (flags & ~PLEXIF_EXPORT_TEXTS) != 0)
        return Failed(eErrFailed, size);
    const EError e = Guarded(
        [&]() -> EError
        {
            const bool bTexts = (flags & PLEXIF_EXPORT_TEXTS) != 0;
            plexif_tag_list list;
            const EError listed = ListTags(context->context, bTexts, list);
            if (listed != eOk)
                return listed;
            const uint64_t length = ExportSize(list, bTexts);
            if (length > kMax32) // offsets are 32-bit
                return eErrFailed;
            SetSize(size, static_cast<size_t>(length));
            if (buffer == nullptr && capacity == 0)
                return eOk;
            if (buffer == nullptr)
                return eErrFailed;
            if (capacity < length)
                return eErrTooLarge;
            Export(list, bTexts, static_cast<uint8_t*>(buffer), static_cast<size_t>(length));
            return eOk;
        });
    return e == eOk || e == eErrTooLarge ? e : Failed(e, size);
}
