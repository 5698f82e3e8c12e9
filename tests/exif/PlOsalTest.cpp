// OS layer: 8-bit conversions, the file texts' code page and the path split.

#include "ExifJpegName.h"
#include "osal/PlAString.h"
#include "osal/PlPath.h"
#include "osal/PlPlatform.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace PlOSAL;

namespace
{

TEST(PlAString, PlainAsciiCodePageAndEmptyText)
{
    // Ä has no ASCII form, so it becomes 0x3F ('?'), while '1' (0x31) passes through unchanged.
    const PlAString ascii(u"\u00c41", kCodePageAscii);
    EXPECT_STREQ("\x3F\x31", ascii.GetText());
    const PlAString empty(u"", kCodePageAscii);
    EXPECT_FALSE(empty.HasText());
    EXPECT_STREQ("", empty.GetText());
    // Code page 65001 is UTF-8, so é becomes its two-byte sequence C3 A9.
    const PlAString utf8(u"\u00e9", 65001);
    EXPECT_STREQ("\xC3\xA9", utf8.GetText());
    // In code page 1252, é is the single byte E9 and € is 80.
    const PlAString latin(u"\u00e9\u20ac", 1252);
    EXPECT_STREQ("\xE9\x80", latin.GetText());
}

TEST(PlString, WideTextsAndFileTexts)
{
    EXPECT_EQ(u"Caf\u00e9", FromWide(L"Caf\u00e9"));
    EXPECT_EQ(u"", FromWide(nullptr));
    EXPECT_EQ(u"\xD83D\xDE00", FromUtf8("\xF0\x9F\x98\x80", 4));
    EXPECT_EQ("\xF0\x9F\x98\x80", ToUtf8(u"\xD83D\xDE00"));
    // A lone lead byte C3 with no continuation byte gives one U+FFFD replacement character.
    EXPECT_EQ(u"\xFFFD", FromUtf8("\xC3", 1));
#ifndef _WIN32
    // Camera texts: UTF-8 where valid, Windows-1252 otherwise.
    const uint8_t utf8[] = {'C', 'a', 'f', 0xC3, 0xA9};
    const uint8_t cp1252[] = {'C', 'a', 'f', 0xE9, 0x80};
    // C3 A9 is valid UTF-8, so it decodes to é.
    EXPECT_EQ(u"Caf\u00e9", FromAnsi(utf8, sizeof utf8));
    // E9 followed by 80 is not valid UTF-8, so the whole text is read as Windows-1252 and E9 and
    // 80 give é and €.
    EXPECT_EQ(u"Caf\u00e9\u20ac", FromAnsi(cp1252, sizeof cp1252));
    // A code point beyond the BMP becomes a surrogate pair, as it is on Windows.
    const wchar_t wide[] = {0x1F600, 0};
    // Here wchar_t holds the whole code point in one unit, and FromWide still splits it into the
    // same pair.
    EXPECT_EQ(u"\xD83D\xDE00", FromWide(wide));
#endif
}

// One row holds a path and the four parts PlPath is expected to split it into.
struct SPathCase
{
    const char16_t* path;
    const char16_t* drive;
    const char16_t* dir;
    const char16_t* name;
    const char16_t* ext;
};

TEST(PlPath, SplitsLocalUncAndUrlPaths)
{
    // A UNC path takes \\server\share as its drive and a URL takes scheme plus host; dots in
    // folder names never count as an extension.
    const SPathCase cases[] = {
        {u"C:\\Bilder\\a.b\\IMG_0001.JPG", u"C:", u"\\Bilder\\a.b\\", u"IMG_0001", u".JPG"},
        {u"IMG_0001", u"", u"", u"IMG_0001", u""},
        {u"/home/u/x.jpeg", u"", u"/home/u/", u"x", u".jpeg"},
        {u"\\\\server\\share\\pics\\x.jpeg", u"\\\\server\\share", u"\\pics\\", u"x", u".jpeg"},
        {u"\\\\server\\share", u"\\\\server\\share", u"\\", u"", u""},
        {u"\\\\server", u"\\\\server", u"", u"", u""},
        {u"http://host/a.b/pic.jpg", u"http://host", u"/a.b/", u"pic", u".jpg"},
        {u"http://host.example", u"http://host.example", u"", u"", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const SPathCase& tc : cases)
    {
        const PlPath path{PlWString(tc.path)};
        SCOPED_TRACE(ToUtf8(tc.path));
        EXPECT_EQ(tc.drive, path.GetDrive());
        EXPECT_EQ(tc.dir, path.GetDir());
        EXPECT_EQ(tc.name, path.GetName());
        EXPECT_EQ(tc.ext, path.GetExt());
        // Joining the four parts must give back the stored path, so the split drops nothing.
        EXPECT_EQ(PlWString(tc.drive) + tc.dir + tc.name + tc.ext, path.GetPath());
    }
    // A folder part longer than 255 characters leaves every part empty.
    const PlPath longFolder(u"C:\\" + PlWString(256, u'a') + u"\\x.jpg");
    // With 256 'a' characters the folder is one past the 255 limit.
    EXPECT_EQ(u"", longFolder.GetExt());
    EXPECT_FALSE(PlExif::IsJpegFileName(longFolder.GetPath()));
    EXPECT_FALSE(PlExif::IsJpegFileName(u"C:\\" + PlWString(256, u'a') + u"\\x.jpg"));
}

TEST(PlPath, JpegExtensionsIgnoringCase)
{
    // Only the text after the last dot of the last path part counts, and case is ignored.
    for (const char16_t* name : {u"photo.JPG", u"a.jpeg", u"b.Jpe", u"c.JFIF", u"d\\e.f.jpg"})
        EXPECT_TRUE(PlExif::IsJpegFileName(name)) << ToUtf8(name);
    // "jpg" has no dot, and "x.jpg.bak" ends in .bak.
    for (const char16_t* name : {u"photo.tif", u"jpg", u"x.jpg.bak", u"", u"x.jpgx"})
        EXPECT_FALSE(PlExif::IsJpegFileName(name)) << ToUtf8(name);
}

TEST(PlPath, JpegTestAgreesWithThePathSplit)
{
    // The extension test reads plain paths directly; it must answer what the split says.
    const PlWString names[] = {
        u"a.jpg", u"dir.jpg\\x", u"dir.jpg/x", u"C:.jpg", u"C:x.jpeg", u".jpg", u"..jpg",
        u"\\\\server\\share.jpg", u"\\\\server\\share\\p.jpg", u"\\\\srv.jpg",
        u"web:" u"//host.jpg", u"web:" u"//host/x.JPG", u"file:" u"///tmp/x.jpe", u"a:" u"//b.jpg", u"x.j\u00e9g",
        PlWString(251, u'a') + u".jpg", PlWString(252, u'a') + u".jpg",
        u"C:\\" + PlWString(250, u'a') + u"\\x.jpg", PlWString(300, u'a') + u".jpg"};
    // Each expected answer comes from the split itself: 251 'a' plus ".jpg" is 255 characters and
    // 252 'a' plus ".jpg" is 256, so the two cases land on either side of the limit.
    for (const PlWString& name : names)
    {
        PlWString ext = PlPath(name).GetExt();
        for (char16_t& c : ext)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        const bool expected = ext == u".jpg" || ext == u".jpeg" || ext == u".jpe" || ext == u".jfif";
        EXPECT_EQ(expected, PlExif::IsJpegFileName(name)) << ToUtf8(name);
    }
}

} // namespace

namespace
{

TEST(PlTextStorage, TextsOfEverySizeFromManyThreads)
{
    // Sizes on both sides of the pools' 64, 128, 256 and 512 characters and beyond them.
    const size_t sizes[] = {1, 63, 64, 65, 127, 128, 255, 256, 511, 512, 513, 5000};
    std::vector<std::thread> threads;
    // Each of the four threads fills its texts with its own letter, so storage shared wrongly
    // between threads would show a foreign last character.
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&sizes, t]
            {
                for (int round = 0; round < 200; ++round)
                {
                    std::vector<PlWString> texts;
                    for (size_t size : sizes)
                        texts.emplace_back(size, static_cast<char16_t>(u'a' + t));
                    for (size_t i = 0; i < texts.size(); ++i)
                    {
                        ASSERT_EQ(sizes[i], texts[i].size());
                        ASSERT_EQ(static_cast<char16_t>(u'a' + t), texts[i].back());
                    }
                }
            });
    }
    // The threads must be joined before the test returns, because each lambda holds sizes by
    // reference.
    for (auto& thread : threads)
        thread.join();
}

} // namespace
