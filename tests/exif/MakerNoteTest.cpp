// Maker notes in a rewrite: the layout told by signature and make, the offsets shifted when a
// TIFF-based note moves, the bytes kept past a note's end, and the builder keeping a pinned
// value at its offset.

#include "io/App1Builder.h"
#include "ExifTypes.h"
#include "io/MakerNote.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace PlExif;

namespace
{

std::vector<uint8_t> Bytes(const char* text, size_t size, size_t total = 64)
{
    std::vector<uint8_t> out(total, 0);
    std::memcpy(out.data(), text, size);
    return out;
}

TEST(MakerNote, LayoutFromSignatureOrMake)
{
    struct SCase
    {
        const char* name;
        std::vector<uint8_t> note;
        const char* make;
        EMakerNoteBase base;
        size_t ifdStart;
        int byteOrder;
    };
    std::vector<uint8_t> nikon3 = Bytes("Nikon\0\x02\x10\0\0MM\0\x2a\0\0\0\x08", 18);
    std::vector<uint8_t> olympus = Bytes("OLYMPUS\0MM\x03\0", 12);
    const SCase cases[] = {
        {"Nikon type 3: own TIFF header", nikon3, "NIKON", EMakerNoteBase::eSelf, 18, 1},
        {"Nikon type 2", Bytes("Nikon\0\x01\0", 8), "NIKON", EMakerNoteBase::eTiff, 8, -1},
        {"Olympus new", olympus, "OLYMPUS", EMakerNoteBase::eSelf, 12, 1},
        {"Olympus old", Bytes("OLYMP\0\x01\0", 8), "OLYMPUS", EMakerNoteBase::eTiff, 8, -1},
        {"Panasonic", Bytes("Panasonic\0\0\0", 12), "Panasonic", EMakerNoteBase::eTiff, 12, -1},
        {"Pentax AOC, own order", Bytes("AOC\0II", 6), "PENTAX", EMakerNoteBase::eTiff, 6, 0},
        {"Casio QVC", Bytes("QVC\0\0\0", 6), "CASIO", EMakerNoteBase::eTiff, 6, 1},
        {"Canon: no signature", Bytes("\x05\0", 2), "Canon", EMakerNoteBase::eTiff, 0, -1},
        {"Minolta variant that is no directory", Bytes("MLY0", 4), "Minolta",
         EMakerNoteBase::eUnknown, 0, -1},
        {"unsigned note of another make", Bytes("\x05\0", 2), "Kodak", EMakerNoteBase::eUnknown,
         0, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SMakerNoteLayout layout =
            MakerNoteLayout(c.note.data(), c.note.size(), c.make, std::strlen(c.make));
        EXPECT_EQ(c.base, layout.eBase);
        if (c.base == EMakerNoteBase::eUnknown)
            continue;
        EXPECT_EQ(c.ifdStart, layout.nIfdStart);
        EXPECT_EQ(c.byteOrder, layout.nByteOrder);
    }
}

// A little-endian Canon-style note at TIFF offset 100: a directory of three entries at its
// start, one value inside it, one pointing elsewhere in the segment, one inline, and the
// trailer with the note's offset.
struct SCanonNote
{
    static constexpr uint32_t kAt = 100;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(64, 0);

    SCanonNote()
    {
        uint8_t* p = bytes.data();
        WriteU16(p, 3, false);
        Entry(0, 0x0001, 3, 4, kAt + 40); // 8 bytes inside the note
        Entry(1, 0x0002, 3, 4, 20);       // 8 bytes elsewhere in the segment
        Entry(2, 0x0003, 3, 2, 0x00070006);
        std::memcpy(p + 56, "II\x2a\0", 4);
        WriteU32(p + 60, kAt, false);
    }
    void Entry(int i, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        uint8_t* e = bytes.data() + 2 + 12 * i;
        WriteU16(e, tag, false);
        WriteU16(e + 2, type, false);
        WriteU32(e + 4, count, false);
        WriteU32(e + 8, value, false);
    }
    uint32_t Field(int i) const { return ReadU32(bytes.data() + 2 + 12 * i + 8, false); }
};

TEST(MakerNote, MovedTiffBasedNoteHasItsOwnOffsetsShifted)
{
    SCanonNote note;
    const SMakerNoteLayout layout = MakerNoteLayout(note.bytes.data(), note.bytes.size(), "Canon", 5);
    // The segment is big-endian: the note's own order is found from its directory.
    RebaseMakerNote(note.bytes.data(), note.bytes.size(), note.bytes.size(), layout, true,
                    SCanonNote::kAt, 300);
    EXPECT_EQ(300u + 40, note.Field(0));
    EXPECT_EQ(20u, note.Field(1));
    EXPECT_EQ(0x00070006u, note.Field(2));
    EXPECT_EQ(300u, ReadU32(note.bytes.data() + 60, false));

    // Moving back towards the front works alike.
    RebaseMakerNote(note.bytes.data(), note.bytes.size(), note.bytes.size(), layout, true, 300,
                    SCanonNote::kAt);
    EXPECT_EQ(SCanonNote::kAt + 40, note.Field(0));
}

TEST(MakerNote, SelfBasedAndUnknownNotesAreNotTouched)
{
    SCanonNote note;
    const std::vector<uint8_t> before = note.bytes;
    for (const SMakerNoteLayout& layout :
         {SMakerNoteLayout{EMakerNoteBase::eSelf, 0, 0, 0, false}, SMakerNoteLayout{}})
    {
        RebaseMakerNote(note.bytes.data(), note.bytes.size(), note.bytes.size(), layout, false,
                        SCanonNote::kAt, 300);
        EXPECT_EQ(before, note.bytes);
    }
}

TEST(MakerNote, ExtentCoversValuesRunningPastTheEnd)
{
    SCanonNote note;
    const SMakerNoteLayout layout = MakerNoteLayout(note.bytes.data(), note.bytes.size(), "Canon", 5);
    // Entry 0's eight bytes start 4 bytes before the note's end, entry 1 starts right there.
    note.Entry(0, 0x0001, 3, 4, SCanonNote::kAt + 60);
    note.Entry(1, 0x0002, 3, 4, SCanonNote::kAt + 68);
    EXPECT_EQ(76u, MakerNoteExtent(note.bytes.data(), 64, layout, false, SCanonNote::kAt));
    // Never far beyond the note.
    note.Entry(1, 0x0002, 3, 400, SCanonNote::kAt + 68);
    EXPECT_EQ(68u, MakerNoteExtent(note.bytes.data(), 64, layout, false, SCanonNote::kAt));
    note.Entry(1, 0x0002, 3, 4, SCanonNote::kAt + 68);
    // A single LONG just past the end may be a directory the note keeps there.
    note.Entry(0, 0x0001, 3, 1, 0);
    note.Entry(1, 0x0E10, 4, 1, SCanonNote::kAt + 66);
    EXPECT_EQ(72u, MakerNoteExtent(note.bytes.data(), 64, layout, false, SCanonNote::kAt));
    // Unknown layouts keep their stated size.
    EXPECT_EQ(64u,
              MakerNoteExtent(note.bytes.data(), 64, SMakerNoteLayout{}, false, SCanonNote::kAt));
}

TEST(App1Builder, PinnedValueKeepsItsOffsetWithOthersAroundIt)
{
    const uint8_t small[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<uint8_t> note(40, 0xAB);
    auto entry = [](uint16_t tag, const uint8_t* value, uint32_t size) {
        CApp1Builder::SEntry e;
        e.wTag = tag;
        e.wType = 7;
        e.nCount = size;
        e.pValue = value;
        e.nValueSize = size;
        return e;
    };
    struct SCase
    {
        const char* name;
        uint32_t pin;
        uint32_t noteAt;
    };
    // The directory of three entries ends at TIFF offset 8 + 42 = 50.
    const SCase cases[] = {
        {"room for one value before the note", 70, 70},
        {"room for both values before it", 100, 100},
        {"pinned inside the directory: packed", 20, 50 + 24},
        {"pinned where the segment would overflow: packed", 65500, 50 + 24},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CApp1Builder builder(false);
        builder.Begin();
        CApp1Builder::SEntry entries[] = {entry(1, small, 12), entry(2, small, 12),
                                          entry(0x927C, note.data(), 40)};
        entries[2].nPinnedOffset = c.pin;
        builder.WriteDirectory(entries, 3);
        ASSERT_TRUE(builder.Finish());
        EXPECT_EQ(c.noteAt, entries[2].nWrittenOffset);
        const uint8_t* at = builder.At(entries[2].nWrittenOffset, 40);
        ASSERT_NE(nullptr, at);
        EXPECT_EQ(0, std::memcmp(at, note.data(), 40));
        // Every value is where its entry says, none overlaps the note.
        for (int i = 0; i < 2; ++i)
        {
            const uint32_t off = entries[i].nWrittenOffset;
            EXPECT_TRUE(off + 12 <= entries[2].nWrittenOffset || off >= entries[2].nWrittenOffset + 40);
            EXPECT_EQ(0, std::memcmp(builder.At(off, 12), small, 12));
        }
    }
}

} // namespace
