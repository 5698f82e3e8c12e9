/*
 * Renders one photo's EXIF context three ways: a text report, a JSON object, and a list of tag
 * values by id. SKnownTags fetches the known tags once per report. The raw directory entries come
 * from writing the whole APP1 segment to a buffer and listing it. The text report prints the known
 * tags in the iterator's order and then only the unknown raw entries. The JSON report walks every
 * raw entry and adds the library's name and value where the tag is known.
 */
#include "PhotoReport.h"

#include "PlexifTags.h"
#include "SegmentEntries.h"
#include "TextCodec.h"
#include "tools/common/JsonText.h"

#include <charconv>
#include <cstdio>

using namespace PlExif;
using pltools::HexDigits;
using pltools::JsonString;

namespace plexif
{

namespace
{

// Takes over the string: it is released here after its UTF-16 text is copied, and null gives an
// empty string.
std::string Text(IPlExifString* s)
{
    if (!s)
        return {};
    const long n = s->GetLength();
    std::wstring w(static_cast<size_t>(n), L'\0');
    if (n > 0)
        s->GetString(w.data(), n);
    s->Release();
    return WideToUtf8(w);
}

// Known tags of a context, by id; null where absent.
struct SKnownTags
{
    const IPlExifTag* tags[kTagCount] = {};
    // Each known id is asked for once. A failing GetTag leaves a null slot, and the destructor
    // releases every slot that holds a tag.
    explicit SKnownTags(const PlExifContext& ctx)
    {
        for (unsigned id = 0; id < kTagCount; ++id)
            if (ctx.GetTag(static_cast<EExifTagId>(id), tags[id]) != eOk)
                tags[id] = nullptr;
    }
    ~SKnownTags()
    {
        for (const IPlExifTag* t : tags)
            if (t)
                const_cast<IPlExifTag*>(t)->Release();
    }
    SKnownTags(const SKnownTags&) = delete;
    SKnownTags& operator=(const SKnownTags&) = delete;
    // Matches by pointer, so a tag from the iterator counts as known only if GetTag handed out the
    // same object.
    int IdOf(const IPlExifTag* tag) const
    {
        for (unsigned id = 0; id < kTagCount; ++id)
            if (tags[id] == tag)
                return static_cast<int>(id);
        return -1;
    }
};

std::string DisplayName(const IPlExifTag* tag)
{
    IPlExifString* s = nullptr;
    return const_cast<IPlExifTag*>(tag)->GetDisplayName(s) == eOk ? Text(s) : std::string();
}

std::string ValueText(const IPlExifTag* tag, bool& ok)
{
    IPlExifString* s = nullptr;
    // ok is false when GetValueText does not answer eOk, and then an empty string is returned.
    ok = const_cast<IPlExifTag*>(tag)->GetValueText(s) == eOk;
    return ok ? Text(s) : std::string();
}

bool Segment(const PlExifContext& ctx, bool& bigEndian, std::vector<SSegmentEntry>& out)
{
    IPlExifBuffer* buf = nullptr;
    out.clear();
    // On failure, out stays cleared and false is returned.
    if (ctx.WriteWholeApp1ToBuffer(buf) != eOk || !buf)
        return false;
    const bool ok = ListSegmentEntries(buf->GetData(), buf->GetSize(), bigEndian, out);
    buf->Release();
    return ok;
}

template <typename... TArgs> void Append(std::string& out, const char* pattern, TArgs... args)
{
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    // A line too long for the 512-byte buffer, or a formatting error, appends nothing.
    if (n > 0 && static_cast<size_t>(n) < sizeof buffer)
        out.append(buffer, static_cast<size_t>(n));
}

void AppendNumber(std::string& out, unsigned long value)
{
    // 24 characters hold any 64-bit unsigned value, which has at most 20 digits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

std::string TextReport(const std::string& file, const PlExifContext& ctx, bool header)
{
    std::string out;
    if (header)
        out += "== " + file + "\n";
    SKnownTags known(ctx);
    IPlExifTagIterator* it = nullptr;
    if (ctx.GetTagIterator(it) == eOk && it)
    {
        const IPlExifTag* tag = nullptr;
        while (it->Next(tag) == eOk)
        {
            if (known.IdOf(tag) >= 0)
            {
                bool ok = false;
                const std::string value = ValueText(tag, ok);
                out += DisplayName(tag) + ": " + (ok ? value : "(no value)") + "\n";
            }
            const_cast<IPlExifTag*>(tag)->Release();
        }
        it->Release();
    }
    bool big = false;
    std::vector<SSegmentEntry> entries;
    // A failed Segment leaves entries empty, so the report just has no raw lines.
    Segment(ctx, big, entries);
    // Only entries without a known tag id get a raw line here. A count of 1 reads "1 value", and a
    // count of 3 reads "3 values".
    for (const auto& e : entries)
        if (FindTagId(e.nDirectory, e.wTag) < 0)
            Append(out, "[%s 0x%04X]: %s, %u value%s\n", DirectoryName(e.nDirectory), e.wTag,
                   TypeName(e.wType), e.nCount, e.nCount == 1 ? "" : "s");
    unsigned long size = 0;
    if (ctx.GetThumbnail() && ctx.GetThumbnailSize(size) == eOk)
        Append(out, "[thumbnail]: %lu bytes\n", size);
    return out;
}

std::string JsonReport(const std::string& file, const PlExifContext& ctx)
{
    bool big = false;
    std::vector<SSegmentEntry> entries;
    Segment(ctx, big, entries);
    // When Segment fails, big stays false, so the byte order reads II and the tag list is empty.
    std::string out = "{\"file\":" + JsonString(file) + ",\"byteOrder\":\"" + (big ? "MM" : "II") +
                      "\",\"tags\":[";
    bool firstTag = true;
    for (const auto& e : entries)
    {
        out += firstTag ? "{\"ifd\":\"" : ",{\"ifd\":\"";
        firstTag = false;
        out += DirectoryName(e.nDirectory);
        out += "\",\"tag\":";
        AppendNumber(out, e.wTag);
        out += ",\"type\":";
        AppendNumber(out, e.wType);
        out += ",\"typeName\":\"";
        out += TypeName(e.wType);
        out += "\",\"count\":";
        AppendNumber(out, e.nCount);
        out += ",\"raw\":\"" + HexDigits(e.raw) + "\"";
        const int id = FindTagId(e.nDirectory, e.wTag);
        const IPlExifTag* tag = nullptr;
        // A raw entry with a known id gains id, name and display fields, and a value only when the
        // library can render one.
        if (id >= 0 && ctx.GetTag(static_cast<EExifTagId>(id), tag) == eOk && tag)
        {
            bool ok = false;
            const std::string value = ValueText(tag, ok);
            out += ",\"id\":";
            AppendNumber(out, static_cast<unsigned>(id));
            out += ",\"name\":" + JsonString(TagName(id).pszName) +
                   ",\"display\":" + JsonString(DisplayName(tag));
            if (ok)
                out += ",\"value\":" + JsonString(value);
            const_cast<IPlExifTag*>(tag)->Release();
        }
        out += '}';
    }
    unsigned long size = 0;
    // thumbnail is an object holding the size when one is present, else null.
    if (ctx.GetThumbnail() && ctx.GetThumbnailSize(size) == eOk)
    {
        out += "],\"thumbnail\":{\"size\":";
        AppendNumber(out, size);
        out += "}}";
    }
    else
        out += "],\"thumbnail\":null}";
    return out;
}

std::vector<std::pair<unsigned, std::string>> TagValues(const PlExifContext& ctx)
{
    std::vector<std::pair<unsigned, std::string>> values;
    SKnownTags known(ctx);
    // Values come in tag id order, leaving out absent tags and tags without value text, as the
    // pairs CCsvTable::Add takes.
    for (unsigned id = 0; id < kTagCount; ++id)
    {
        if (!known.tags[id])
            continue;
        bool ok = false;
        std::string value = ValueText(known.tags[id], ok);
        if (ok)
            values.emplace_back(id, std::move(value));
    }
    return values;
}

} // namespace plexif
