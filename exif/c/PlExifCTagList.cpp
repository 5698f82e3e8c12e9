// PlExifCTagList.cpp - the tag list. It reads the entries back from the segment the context
// writes (WriteWholeApp1ToBuffer), so it shows the tags exactly as they are written, unknown ones
// included.

#include "c/PlExifCTagList.h"

#include "c/PlExifCSupport.h"
#include "c/PlExifCTagTable.h"
#include "io/TiffWalker.h"

using namespace PlExif;
using namespace PlExif::CApi;

namespace
{

// Reads the entries of one directory of a written segment; reports the value of its pointer
// tags (0x8769 Exif, 0x8825 GPS, 0xA005 Interop) and its next-directory offset.
struct SPointers
{
    // Each pointer field stays 0 when its tag is absent, and WalkDirectory treats offset 0 as "no
    // directory", so a missing pointer skips that walk; nNext stays 0 when the next-directory
    // offset cannot be read, which skips IFD1.
    uint32_t nExif = 0, nGps = 0, nInterop = 0, nNext = 0;
};

// Appends one SListEntry per entry, in the order the entries stand in the directory; nId stays -1
// here and is resolved by ListTags afterwards.
void WalkDirectory(const CTiffWalker& walker, const uint8_t* segment, uint32_t offset,
                   unsigned directory, std::vector<SListEntry>& out, SPointers& pointers)
{
    uint16_t count = 0;
    // Offset 0 or a directory the walker cannot open adds no entries and leaves `pointers` as it
    // was.
    if (offset == 0 || !walker.OpenDirectory(offset, count))
        return;
    for (uint16_t i = 0; i < count; ++i)
    {
        const STiffEntry e = walker.Entry(offset, i);
        SListEntry entry;
        entry.nDirectory = directory;
        entry.wTag = e.wTag;
        entry.wType = e.wType;
        entry.nCount = e.nCount;
        // The size is computed in 64 bits so a huge count cannot wrap, e.g. count 0x20000000 times
        // an element size of 8 gives 0x100000000, not 0; raw stays empty unless every value byte
        // lies inside the segment.
        const uint64_t bytes = uint64_t(e.nCount) * ElementSize(e.wType);
        if (walker.Contains(e.nValuePos, bytes))
            entry.raw.assign(segment + e.nValuePos, segment + e.nValuePos + bytes);
        // Offset 8 of an entry is its 4-byte value field, which for the pointer tags holds the
        // directory offset; it is read for every entry but kept only for the three pointers, each
        // recognised only in its own directory.
        const uint32_t value = walker.U32At(e.nEntryPos + 8);
        if (directory == PLEXIF_DIR_IFD0 && e.wTag == 0x8769)
            pointers.nExif = value;
        else if (directory == PLEXIF_DIR_IFD0 && e.wTag == 0x8825)
            pointers.nGps = value;
        else if (directory == PLEXIF_DIR_EXIF && e.wTag == 0xA005)
            pointers.nInterop = value;
        out.push_back(std::move(entry));
    }
    // Only the IFD0 walk's nNext is followed, to IFD1.
    if (!walker.NextDirectory(offset, count, pointers.nNext))
        pointers.nNext = 0;
}

// Walks IFD0, GPS, Exif, Interop, then IFD1, the listing order the C header promises. A bad
// identifier or header gives eErrFailed with no entries added, while an unreadable directory just
// contributes nothing and the result stays eOk.
EError ListSegment(const uint8_t* segment, size_t size, plexif_tag_list& list)
{
    CTiffWalker walker(segment, size);
    if (!walker.HasExifIdentifier() || !walker.ReadHeader())
        return eErrFailed;
    list.bBigEndian = walker.BigEndian();
    // `unused` receives the pointers of directories whose pointers are not followed; it is shared
    // by three walks and never read.
    SPointers ifd0, exif, unused;
    WalkDirectory(walker, segment, walker.Ifd0Offset(), PLEXIF_DIR_IFD0, list.entries, ifd0);
    WalkDirectory(walker, segment, ifd0.nGps, PLEXIF_DIR_GPS, list.entries, unused);
    WalkDirectory(walker, segment, ifd0.nExif, PLEXIF_DIR_EXIF, list.entries, exif);
    WalkDirectory(walker, segment, exif.nInterop, PLEXIF_DIR_INTEROP, list.entries, unused);
    WalkDirectory(walker, segment, ifd0.nNext, PLEXIF_DIR_IFD1, list.entries, unused);
    return eOk;
}

// Display name and value text of a known entry, from the context's tag.
void DescribeEntry(const PlExifContext& context, SListEntry& entry)
{
    // Unknown tags (id -1), and known ones GetTag cannot supply, keep both texts at their default
    // eErrNotFound, which CopyListText later answers.
    if (entry.nId < 0)
        return;
    CTagRef tag;
    if (context.GetTag(TagId(entry.nId), tag.Out()) != eOk)
    {
        tag.Out() = nullptr;
        return;
    }
    IPlExifString* text = nullptr;
    // Name and value keep separate results, so a known tag can have a display name while its value
    // text holds the library's failure code.
    entry.name.eResult = (*tag).GetDisplayName(text);
    if (entry.name.eResult == eOk)
        entry.name.strText = TakeText(text);
    // Reset so the second call starts from null rather than the pointer TakeText already consumed.
    text = nullptr;
    entry.value.eResult = (*tag).GetValueText(text);
    if (entry.value.eResult == eOk)
        entry.value.strText = TakeText(text);
}

// A null list and an index past the end both give null; EntryError tells the two apart.
const SListEntry* ListEntry(const plexif_tag_list* list, size_t index)
{
    return list != nullptr && index < list->entries.size() ? &list->entries[index] : nullptr;
}

EError EntryError(const plexif_tag_list* list)
{
    return list == nullptr ? eErrFailed : eErrEndOfTags;
}

// Copies out one of an entry's texts.
EError CopyListText(const plexif_tag_list* list, size_t index, SListText SListEntry::*member,
                    char* buffer, size_t capacity, size_t* size)
{
    // `member` selects SListEntry::name or SListEntry::value, so both text getters share this
    // path.
    const SListEntry* entry = ListEntry(list, index);
    if (entry == nullptr)
        return Failed(EntryError(list), buffer, capacity, size);
    const SListText& text = entry->*member;
    // A text that failed when the list was made replays that stored code as this call's failure.
    if (text.eResult != eOk)
        return Failed(text.eResult, buffer, capacity, size);
    return Guarded([&] { return CopyText(text.strText, buffer, capacity, size); });
}

} // namespace

namespace PlExif::CApi
{

EError ListTags(const PlExifContext& context, bool bTexts, plexif_tag_list& list)
{
    // An empty context returns eOk without touching `list`, so the caller's fresh list stays
    // empty.
    if (context.GetNumTags() <= 0)
        return eOk;
    IPlExifBuffer* app1 = nullptr;
    // A success that produces no buffer is treated as eErrFailed.
    const EError e = context.WriteWholeApp1ToBuffer(app1);
    if (e != eOk || app1 == nullptr)
        return e != eOk ? e : eErrFailed;
    // Releases the APP1 buffer on every return path; the list keeps no pointer into it, since
    // raw.assign copied the value bytes.
    const CReleaseAtEnd<IPlExifBuffer> release(app1);
    const EError listed = ListSegment(app1->GetData(), app1->GetSize(), list);
    if (listed != eOk)
        return listed;
    // Ids are resolved from (directory, tag number); without bTexts every text keeps eErrNotFound.
    for (SListEntry& entry : list.entries)
    {
        entry.nId = FindId(entry.nDirectory, entry.wTag);
        if (bTexts)
            DescribeEntry(context, entry);
    }
    return eOk;
}

} // namespace PlExif::CApi

// --- Listing ---------------------------------------------------------------------------------

plexif_error PLEXIF_CALL plexif_list_tags(const plexif_context* context, plexif_tag_list** list)
{
    // Cleared first, so the caller sees null on every failure, a null context included.
    if (list != nullptr)
        *list = nullptr;
    if (context == nullptr || list == nullptr)
        return eErrFailed;
    return Guarded(
        [&]() -> EError
        {
            auto* out = new plexif_tag_list;
            // SOwner deletes the new list on any exit, including an error result or an exception
            // from ListTags, until ownership is handed over.
            struct SOwner
            {
                plexif_tag_list* p;
                ~SOwner() { delete p; }
            } owner{out};
            const EError e = ListTags(context->context, true, *out);
            if (e != eOk)
                return e;
            *list = out;
            // Clearing p after storing *list hands the list to the caller instead of deleting it.
            owner.p = nullptr;
            return eOk;
        });
}

void PLEXIF_CALL plexif_list_free(plexif_tag_list* list)
{
    delete list;
}

size_t PLEXIF_CALL plexif_list_size(const plexif_tag_list* list)
{
    return list ? list->entries.size() : 0;
}

int PLEXIF_CALL plexif_list_big_endian(const plexif_tag_list* list)
{
    return list && list->bBigEndian ? 1 : 0;
}

plexif_error PLEXIF_CALL plexif_list_entry(const plexif_tag_list* list, size_t index, int* id,
                                           unsigned* directory, unsigned* tag_number,
                                           unsigned* type, uint32_t* count)
{
    const SListEntry* entry = ListEntry(list, index);
    if (entry == nullptr)
        return EntryError(list);
    if (id)
        *id = entry->nId;
    if (directory)
        *directory = entry->nDirectory;
    if (tag_number)
        *tag_number = entry->wTag;
    if (type)
        *type = entry->wType;
    if (count)
        *count = entry->nCount;
    return eOk;
}

plexif_error PLEXIF_CALL plexif_list_raw(const plexif_tag_list* list, size_t index, void* buffer,
                                         size_t capacity, size_t* size)
{
    const SListEntry* entry = ListEntry(list, index);
    if (entry == nullptr)
        return Failed(EntryError(list), size);
    return CopyOut(entry->raw.data(), entry->raw.size(), buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_list_display_name(const plexif_tag_list* list, size_t index,
                                                  char* buffer, size_t capacity, size_t* size)
{
    return CopyListText(list, index, &SListEntry::name, buffer, capacity, size);
}

plexif_error PLEXIF_CALL plexif_list_value_text(const plexif_tag_list* list, size_t index,
                                                char* buffer, size_t capacity, size_t* size)
{
    return CopyListText(list, index, &SListEntry::value, buffer, capacity, size);
}
