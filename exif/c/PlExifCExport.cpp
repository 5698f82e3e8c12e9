// PlExifCExport.cpp - the bulk export: the tag list of a context packed into one buffer whose
// layout PlExifC.h documents, so that a foreign-function caller reads every tag with one call.

#include "c/PlExifCSupport.h"
#include "c/PlExifCTagList.h"

#include "ExifTypes.h"

#include <cstring>
#include <vector>

using namespace PlExif;
using namespace PlExif::CApi;

namespace
{

// Appends bytes to the data area and records their place in an entry's offset/size pair.
class CExportWriter
{
public:
    explicit CExportWriter(size_t entries)
        : m_bytes(PLEXIF_EXPORT_HEADER_SIZE + entries * PLEXIF_EXPORT_ENTRY_SIZE)
    {
    }

    uint8_t* Entry(size_t index)
    {
        return m_bytes.data() + PLEXIF_EXPORT_HEADER_SIZE + index * PLEXIF_EXPORT_ENTRY_SIZE;
    }

    // Appends `size` bytes and writes their offset and size at `field` of entry `index`.
    void Append(size_t index, size_t field, const void* data, size_t size)
    {
        const size_t offset = m_bytes.size();
        if (size > 0)
        {
            m_bytes.resize(offset + size);
            std::memcpy(m_bytes.data() + offset, data, size);
        }
        WriteU32(Entry(index) + field, static_cast<uint32_t>(offset), false);
        WriteU32(Entry(index) + field + 4, static_cast<uint32_t>(size), false);
    }

    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

void Export(const plexif_tag_list& list, bool bTexts, std::vector<uint8_t>& out)
{
    CExportWriter writer(list.entries.size());
    for (size_t i = 0; i < list.entries.size(); ++i)
    {
        const SListEntry& e = list.entries[i];
        uint8_t* entry = writer.Entry(i);
        WriteU16(entry, e.wTag, false);
        WriteU16(entry + 2, e.wType, false);
        WriteU32(entry + 4, e.nCount, false);
        entry[8] = static_cast<uint8_t>(e.nDirectory);
        entry[9] = 0;
        WriteU16(entry + 10, static_cast<uint16_t>(static_cast<int16_t>(e.nId)), false);
        writer.Append(i, 12, e.raw.data(), e.raw.size());
        uint8_t flags = 0;
        if (bTexts && e.name.eResult == eOk)
        {
            flags |= PLEXIF_EXPORT_HAS_NAME;
            writer.Append(i, 20, e.name.strText.data(), e.name.strText.size());
        }
        if (bTexts && e.value.eResult == eOk)
        {
            flags |= PLEXIF_EXPORT_HAS_TEXT;
            writer.Append(i, 28, e.value.strText.data(), e.value.strText.size());
        }
        writer.Entry(i)[9] = flags;
    }
    std::vector<uint8_t>& bytes = writer.Bytes();
    std::memcpy(bytes.data(), "PLXE", 4);
    WriteU16(bytes.data() + 4, PLEXIF_EXPORT_VERSION, false);
    WriteU16(bytes.data() + 6,
             static_cast<uint16_t>((list.bBigEndian ? PLEXIF_EXPORT_BIG_ENDIAN : 0) |
                                   (bTexts ? PLEXIF_EXPORT_TEXTS : 0)),
             false);
    WriteU32(bytes.data() + 8, static_cast<uint32_t>(list.entries.size()), false);
    WriteU32(bytes.data() + 12, static_cast<uint32_t>(bytes.size()), false);
    out.swap(bytes);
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
            std::vector<uint8_t> bytes;
            Export(list, bTexts, bytes);
            if (bytes.size() > kMax32) // offsets are 32-bit
                return eErrFailed;
            return CopyOut(bytes.data(), bytes.size(), buffer, capacity, size);
        });
    return e == eOk || e == eErrTooLarge ? e : Failed(e, size);
}
