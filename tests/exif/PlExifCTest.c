/* PlExifCTest.c - the C interface of PlEXIF (PlExifC.h) from a C program: every function's main
 * path, its error codes, null handles, too-small buffers and non-ASCII paths in UTF-8. Built as C
 * by the host build (under the sanitizers) and, against the installed header and DLL, by MinGW's
 * C compiler for a run under Wine.
 *
 *     PlExifCTest WORK_FOLDER      (a writable folder, made if missing; a UTF-8 path)
 */
#ifndef _WIN32
#define _POSIX_C_SOURCE 200809L
#endif

#include <PlExifC.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

/* g_checks counts every CHECK, CHECK_ERR and CHECK_STR that runs, and g_failures counts the ones
   that failed. main prints both and exits with 1 when g_failures is not zero. */
static int g_checks;
static int g_failures;
/* The work folder from the command line. main sets it before any test runs, and PathIn puts it in
   front of every file name. */
static const char* g_dir;

/* A failed check prints the file, the line and the condition's text, and the run goes on, so one
   run reports every failure. The do/while(0) makes the macro act as one statement, so it can
   follow an if without braces, as it does in TestExport. */
#define CHECK(cond)                                                                                \
    do                                                                                             \
    {                                                                                              \
        ++g_checks;                                                                                \
        if (!(cond))                                                                               \
        {                                                                                          \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond);                     \
            ++g_failures;                                                                          \
        }                                                                                          \
    } while (0)

/* An error code as expected; both named on failure. */
#define CHECK_ERR(expr, expected)                                                                  \
    do                                                                                             \
    {                                                                                              \
        const plexif_error got_ = (expr);                                                          \
        ++g_checks;                                                                                \
        if (got_ != (expected))                                                                    \
        {                                                                                          \
            fprintf(stderr, "%s:%d: %s answered %s (0x%08lX), expected %s\n", __FILE__, __LINE__,  \
                    #expr, plexif_error_name(got_), (unsigned long)got_,                           \
                    plexif_error_name(expected));                                                  \
            ++g_failures;                                                                          \
        }                                                                                          \
    } while (0)

/* Both arguments are evaluated once. A null actual counts as a failure and prints as "(null)"
   instead of reaching strcmp. The expected text must not be null. */
#define CHECK_STR(actual, expected)                                                                \
    do                                                                                             \
    {                                                                                              \
        const char* a_ = (actual);                                                                 \
        const char* e_ = (expected);                                                               \
        ++g_checks;                                                                                \
        if (a_ == NULL || strcmp(a_, e_) != 0)                                                     \
        {                                                                                          \
            fprintf(stderr, "%s:%d: %s is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, #actual, \
                    a_ ? a_ : "(null)", e_);                                                       \
            ++g_failures;                                                                          \
        }                                                                                          \
    } while (0)

/* ---- Files with UTF-8 names, opened without the library ------------------------------------ */

static FILE* OpenUtf8(const char* path, const char* mode)
{
#ifdef _WIN32
    /* These buffers hold as many wide characters as the 1024-byte path arrays built by PathIn. */
    wchar_t wpath[1024], wmode[8];
    /* A length of -1 makes the conversion include the terminating zero. MB_ERR_INVALID_CHARS makes
       bad UTF-8 fail the call. A failed conversion, including one that does not fit, gives NULL,
       the same as a failed fopen. */
    if (!MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wpath, 1024) ||
        !MultiByteToWideChar(CP_UTF8, 0, mode, -1, wmode, 8))
        return NULL;
    /* The wide-character open reaches names that the ANSI code page cannot spell. */
    return _wfopen(wpath, wmode);
#else
    /* Outside Windows, the UTF-8 bytes go to fopen unchanged. */
    return fopen(path, mode);
#endif
}

/* Failure is ignored, including when the folder already exists. If the folder is unusable, the
   first WriteBytes check fails instead. */
static void MakeFolder(const char* path)
{
#ifdef _WIN32
    wchar_t wpath[1024];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wpath, 1024))
        _wmkdir(wpath);
#else
    /* The process umask narrows the 0777 mode. */
    mkdir(path, 0777);
#endif
}

/* snprintf cuts a path that does not fit and still ends it with a zero, so a long name is
   truncated rather than overflowing out. */
static void PathIn(char* out, size_t size, const char* name)
{
    snprintf(out, size, "%s/%s", g_dir, name);
}

/* Returns 1 only when every byte was written and the file closed without error. Otherwise it
   returns 0. */
static int WriteBytes(const char* path, const void* data, size_t size)
{
    FILE* f = OpenUtf8(path, "wb");
    if (f == NULL)
        return 0;
    /* With an item size of 1, fwrite returns the number of bytes written, so a short write makes
       ok false. */
    const int ok = fwrite(data, 1, size, f) == size;
    /* fclose is the left operand of &&, so it always runs and the handle is released even after a
       short write. */
    return fclose(f) == 0 && ok;
}

/* The size of a file, -1 when it cannot be opened. */
static long FileSize(const char* path)
{
    /* Measures the file by seeking to its end. A file that cannot be opened gives -1, which no
       real size equals. */
    FILE* f = OpenUtf8(path, "rb");
    if (f == NULL)
        return -1;
    fseek(f, 0, SEEK_END);
    /* ftell at the end position is the byte count of a binary stream. */
    const long size = ftell(f);
    fclose(f);
    return size;
}

/* ---- Inputs made here ----------------------------------------------------------------------- */

/* A comment far from ASCII (UserComment keeps UTF-16, ASCII tags UTF-8). */
static const char kComment[] = "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
/* Plain ASCII, unlike kComment, so get_string can read it back exactly. */
static const char kArtist[] = "A. Photographer";

/* A big-endian EXIF segment with Make "Abc" and a tag the library does not know (0x9999,
 * SHORT 7) in IFD0. */
/* clang-format off */
static const unsigned char kUnknownTagApp1[] = {
    0xFF, 0xE1, 0x00, 0x2E, 'E', 'x', 'i', 'f', 0, 0,
    'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                            /* TIFF header */
    0x00, 0x02,                                                              /* two entries */
    0x01, 0x0F, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 'A', 'b', 'c', 0x00,     /* Make */
    0x99, 0x99, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00,  /* unknown */
    0x00, 0x00, 0x00, 0x00};                                                 /* no IFD1 */
/* clang-format on */

/* A JPEG image of at least the 128 bytes the library looks at: SOI, the segment given (if any),
 * a comment segment, EOI. Free it with free(). */
static unsigned char* MakeJpeg(const unsigned char* segment, size_t size, size_t* total)
{
    /* sizeof kText includes the terminating zero, so the zero is copied into the comment segment
       as well. */
    static const char kText[] = "Made by the C interface test of PlEXIF. The comment makes the "
                                "image longer than the 128 bytes the reader looks at first, so "
                                "that even an image without metadata has them.";
    /* A JPEG segment length counts its own two length bytes plus the payload, so the text's size
       plus 2 is the value written after the FF FE marker. */
    const size_t comment = sizeof kText + 2;
    /* SOI (2 bytes), the given segment, the comment marker (2 bytes), the comment's length and
       text, and EOI (2 bytes). */
    unsigned char* out = (unsigned char*)malloc(2 + size + 2 + comment + 2);
    unsigned char* p = out;
    if (out == NULL)
        return NULL;
    *p++ = 0xFF;
    *p++ = 0xD8;
    /* With a null segment and a size of 0, the memcpy is skipped; only the pointer moves, by zero. */
    if (size > 0)
        memcpy(p, segment, size);
    p += size;
    *p++ = 0xFF;
    *p++ = 0xFE;
    *p++ = (unsigned char)(comment >> 8);
    *p++ = (unsigned char)comment;
    /* The two length bytes before this copy are big-endian, high byte first, as JPEG segment
       lengths are. */
    memcpy(p, kText, sizeof kText);
    p += sizeof kText;
    *p++ = 0xFF;
    *p++ = 0xD9;
    *total = (size_t)(p - out);
    /* *total is set only on this path. On failure the caller gets NULL and its size variable is
       left unchanged. */
    return out;
}

/* A JPEG image without metadata. */
static unsigned char* g_bare;
/* The byte count of g_bare. main sets it before the tests run, and several tests compare file and
   buffer sizes against it. */
static size_t g_bareSize;

/* A thumbnail: any bytes between SOI and EOI. */
static const unsigned char kThumb[] = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x01, 0x02,
                                       0x11, 0x22, 0x33, 0x44, 0x55, 0xFF, 0xD9};

/* Fills a context with one value of every kind. */
static void FillCamera(plexif_context* ctx)
{
    /* The value arrays are static const so the pointers handed to the setters stay valid. Their
       counts are in values, not array elements. */
    static const uint16_t orientation[] = {6};
    /* Rationals go in as numerator/denominator pairs, so these two numbers are one value, 72/1,
       which is what a count of 1 means in the setter call. */
    static const uint32_t resolution[] = {72, 1};
    static const uint32_t width[] = {320};
    static const uint8_t version[] = {2, 3, 0, 0};
    /* Three rationals (53/1, 33/1, 1811/100) in six numbers. TestList later finds them as 24
       little-endian bytes. */
    static const uint32_t latitude[] = {53, 1, 33, 1, 1811, 100};
    /* One signed rational, -2/3. TestExport checks that both of its halves come out sign-extended. */
    static const int32_t bias[] = {-2, 3};
    /* Eleven bytes with zeros inside. The setter is given 11, so the literal's terminating zero is
       not stored, and the embedded zeros show that UNDEFINED data is counted rather than
       zero-ended. */
    static const char method[] = "ASCII\0\0\0GPS";
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_Make, "Testmaker"), PLEXIF_OK);
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_Artist, kArtist), PLEXIF_OK);
    /* UserComment is not an ASCII tag, so later tests read it with get_value_text. get_string
       refuses it with WRONG_TYPE. */
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_UserComment, kComment), PLEXIF_OK);
    /* get_datetime later splits this text into 2010, 9, 17, 8, 11, 7 with 0 milliseconds. */
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_DateTime, "2010:09:17 08:11:07"), PLEXIF_OK);
    CHECK_ERR(plexif_set_shorts(ctx, PLEXIF_TAG_Orientation, orientation, 1), PLEXIF_OK);
    CHECK_ERR(plexif_set_rationals(ctx, PLEXIF_TAG_XResolution, resolution, 1), PLEXIF_OK);
    CHECK_ERR(plexif_set_longs(ctx, PLEXIF_TAG_PixelXDimension, width, 1), PLEXIF_OK);
    CHECK_ERR(plexif_set_bytes(ctx, PLEXIF_TAG_GPSVersionID, version, 4), PLEXIF_OK);
    CHECK_ERR(plexif_set_rationals(ctx, PLEXIF_TAG_GPSLatitude, latitude, 3), PLEXIF_OK);
    CHECK_ERR(plexif_set_srationals(ctx, PLEXIF_TAG_ExposureBiasValue, bias, 1), PLEXIF_OK);
    CHECK_ERR(plexif_set_undefined(ctx, PLEXIF_TAG_GPSProcessingMethod, method, 11), PLEXIF_OK);
}

/* ---- Cases ---------------------------------------------------------------------------------- */

static void TestErrorNames(void)
{
    /* Pairs each code with the name plexif_error_name must give. The last two rows use codes
       outside the named set, which must both answer "unknown". */
    static const struct
    {
        plexif_error code;
        const char* name;
    } kNames[] = {
        {PLEXIF_OK, "eOk"},
        {PLEXIF_ERR_FAILED, "eErrFailed"},
        {PLEXIF_ERR_FILE_OPEN, "eErrFileOpen"},
        {PLEXIF_ERR_FILE_TYPE, "eErrFileType"},
        {PLEXIF_ERR_NO_EXIF, "eErrNoExif"},
        {PLEXIF_ERR_NO_TAGS, "eErrNoTags"},
        {PLEXIF_ERR_NOT_FOUND, "eErrNotFound"},
        {PLEXIF_TAG_REMOVED, "eTagRemoved"},
        {PLEXIF_ERR_WRONG_TYPE, "eErrWrongType"},
        {PLEXIF_ERR_END_OF_TAGS, "eErrEndOfTags"},
        {PLEXIF_ERR_OUT_OF_MEMORY, "eErrOutOfMemory"},
        {PLEXIF_ERR_TOO_LARGE, "eErrTooLarge"},
        {PLEXIF_ERR_READ_ONLY_TAG, "eErrReadOnlyTag"},
        {PLEXIF_ERR_NO_VALUE, "eErrNoValue"},
        {0x80000003u, "unknown"},
        {0x80000007u, "unknown"},
    };
    size_t i;
    /* sizeof over sizeof gives the number of rows, so rows added to the table are checked without
       other changes. */
    for (i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        CHECK_STR(plexif_error_name(kNames[i].code), kNames[i].name);
}

static void TestTagTable(void)
{
    /* The outputs start at arbitrary values, so each check sees what tag_info wrote rather than
       what was there before. */
    unsigned dir = 99, number = 0, type = 0;
    int id;
    CHECK_STR(plexif_tag_name(PLEXIF_TAG_ImageWidth), "ImageWidth");
    CHECK_STR(plexif_tag_name(PLEXIF_TAG_InteroperabilityIndex), "InteroperabilityIndex");
    /* The valid ids are 0 to PLEXIF_TAG_COUNT - 1. One below and one past that range both give
       NULL. */
    CHECK(plexif_tag_name(-1) == NULL);
    CHECK(plexif_tag_name(PLEXIF_TAG_COUNT) == NULL);
    /* Every id's name must lead back to that same id. This holds only if no two ids share a name. */
    for (id = 0; id < PLEXIF_TAG_COUNT; ++id)
        CHECK(plexif_find_tag(plexif_tag_name(id)) == id);
    /* As these cases show, the lookup ignores case and accepts an "eTag" prefix. A longer word
       such as "Maker" does not match, and an empty or null name gives -1. */
    CHECK(plexif_find_tag("make") == PLEXIF_TAG_Make);
    CHECK(plexif_find_tag("eTagDateTimeOriginal") == PLEXIF_TAG_DateTimeOriginal);
    CHECK(plexif_find_tag("ETAGMODEL") == PLEXIF_TAG_Model);
    CHECK(plexif_find_tag("Maker") == -1);
    CHECK(plexif_find_tag("") == -1);
    CHECK(plexif_find_tag(NULL) == -1);

    /* The type codes are the TIFF field types: 2 is ASCII, 3 SHORT, 5 RATIONAL and 10 SRATIONAL.
       They are checked in the same way throughout this file. */
    CHECK_ERR(plexif_tag_info(PLEXIF_TAG_GPSLatitude, &dir, &number, &type), PLEXIF_OK);
    CHECK(dir == PLEXIF_DIR_GPS && number == 0x0002 && type == 5);
    /* Null output pointers are allowed; tag_info fills only the outputs it is given. */
    CHECK_ERR(plexif_tag_info(PLEXIF_TAG_FocalLengthIn35mmFilm, &dir, &number, NULL), PLEXIF_OK);
    CHECK(dir == PLEXIF_DIR_IFD0 && number == 0xA405);
    CHECK_ERR(plexif_tag_info(PLEXIF_TAG_InteroperabilityIndex, &dir, NULL, NULL), PLEXIF_OK);
    CHECK(dir == PLEXIF_DIR_INTEROP);
    CHECK_ERR(plexif_tag_info(PLEXIF_TAG_JPEGInterchangeFormat, &dir, NULL, NULL), PLEXIF_OK);
    CHECK(dir == PLEXIF_DIR_IFD1);
    /* An id out of range answers NOT_FOUND, even when every output pointer is null. */
    CHECK_ERR(plexif_tag_info(PLEXIF_TAG_COUNT, &dir, &number, &type), PLEXIF_ERR_NOT_FOUND);
    CHECK_ERR(plexif_tag_info(-1, NULL, NULL, NULL), PLEXIF_ERR_NOT_FOUND);
}

static void TestDisplayNamesAndLanguage(void)
{
    /* Big enough for every display name checked here, so only the deliberately small buffers give
       TOO_LARGE. */
    char text[64];
    /* Starts non-empty so the test can see that a failed call empties the buffer by writing a zero
       to its first byte. */
    char tiny[4] = "xyz";
    size_t size = 0;
    /* Makes the display names English, which the checks below and the "Manufacturer" checks in
       TestList rely on. */
    plexif_set_language(0x0409);
    /* A null buffer with a size of 0 is a size query. It answers OK with the needed byte count,
       terminator included: 12 letters + 1 = 13. */
    CHECK_ERR(plexif_display_name(PLEXIF_TAG_Make, NULL, 0, &size), PLEXIF_OK);
    CHECK(size == sizeof "Manufacturer");
    CHECK_ERR(plexif_display_name(PLEXIF_TAG_Make, text, sizeof text, &size), PLEXIF_OK);
    CHECK_STR(text, "Manufacturer");
    /* A 4-byte buffer is too small. The call answers TOO_LARGE, still reports 13, and empties the
       buffer. */
    CHECK_ERR(plexif_display_name(PLEXIF_TAG_Make, tiny, sizeof tiny, &size), PLEXIF_ERR_TOO_LARGE);
    CHECK(size == sizeof "Manufacturer" && tiny[0] == '\0');
    /* Exactly the room the text needs. */
    CHECK_ERR(plexif_display_name(PLEXIF_TAG_Make, text, sizeof "Manufacturer", NULL), PLEXIF_OK);
    /* 12 bytes holds every letter but not the terminator, and that is already too small: the
       terminator counts toward the room needed. */
    CHECK_ERR(plexif_display_name(PLEXIF_TAG_Make, text, sizeof "Manufacturer" - 1, NULL),
              PLEXIF_ERR_TOO_LARGE);
    /* A null buffer with a nonzero size is refused outright, and the size output is reset to 0. */
    CHECK_ERR(plexif_display_name(PLEXIF_TAG_Make, NULL, 5, &size), PLEXIF_ERR_FAILED);
    CHECK(size == 0);
    /* An unknown id gives NOT_FOUND, sets size to 0 and empties the buffer. */
    CHECK_ERR(plexif_display_name(PLEXIF_TAG_COUNT, text, sizeof text, &size),
              PLEXIF_ERR_NOT_FOUND);
    CHECK(size == 0 && text[0] == '\0');
    /* A null size pointer is allowed on the failing path too. */
    CHECK_ERR(plexif_display_name(-5, text, sizeof text, NULL), PLEXIF_ERR_NOT_FOUND);

    /* German (Switzerland) selects German: a non-ASCII text out in UTF-8. */
    plexif_set_language(0x0807);
    /* The name comes out in UTF-8. size counts bytes, not characters, so the two-byte umlaut adds
       2 to strlen + 1. */
    CHECK_ERR(plexif_display_name(PLEXIF_TAG_Make, text, sizeof text, &size), PLEXIF_OK);
    CHECK_STR(text, "Ger\xC3\xA4tehersteller");
    CHECK(size == strlen(text) + 1);
    /* Sets English back for the tests that run later and expect English names. */
    plexif_set_language(0x0409);
}

/* Hands a null context or list to every entry point. The frees and clears must do nothing, every
   other call answers FAILED, and the size, text and list outputs must be reset. */
static void TestNullHandles(void)
{
    /* Starts as "x" so that a failed text call can be seen emptying it. */
    char text[16] = "x";
    unsigned char bytes[16];
    /* 77 is nonzero, so each reset of size to 0 can be seen. */
    size_t size = 77;
    uint16_t u16 = 0;
    uint32_t u32 = 0, u32b = 0;
    int32_t s32 = 0;
    unsigned type = 0;
    plexif_datetime when;
    plexif_tag_list* list = (plexif_tag_list*)text; /* any value: it must be set to NULL */
    const uint8_t one = 1;

    /* These three return nothing, so they only have to come back without crashing. */
    plexif_context_free(NULL);
    plexif_clear(NULL);
    plexif_list_free(NULL);
    CHECK(plexif_context_copy(NULL) == NULL);
    CHECK_ERR(plexif_read_file(NULL, "a.jpg"), PLEXIF_ERR_FAILED);
    /* g_bare is a valid image, so the FAILED here comes from the null context alone. */
    CHECK_ERR(plexif_read_data(NULL, g_bare, g_bareSize), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_write_file(NULL, "a.jpg"), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_write_app1(NULL, bytes, sizeof bytes, &size), PLEXIF_ERR_FAILED);
    /* write_app1 resets the size output even though the call fails. */
    CHECK(size == 0);
    CHECK(plexif_tag_count(NULL) == 0);
    CHECK_ERR(plexif_list_tags(NULL, &list), PLEXIF_ERR_FAILED);
    CHECK(list == NULL);
    CHECK(plexif_list_size(NULL) == 0);
    CHECK(plexif_list_big_endian(NULL) == 0);
    /* A null list fails even when every output pointer is null too. */
    CHECK_ERR(plexif_list_entry(NULL, 0, NULL, NULL, NULL, NULL, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_list_raw(NULL, 0, bytes, sizeof bytes, &size), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_list_display_name(NULL, 0, text, sizeof text, &size), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_list_value_text(NULL, 0, text, sizeof text, &size), PLEXIF_ERR_FAILED);
    /* The failing text calls above emptied the buffer through their text argument. */
    CHECK(text[0] == '\0');
    CHECK_ERR(plexif_tag_type(NULL, PLEXIF_TAG_Make, &type), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_value_text(NULL, PLEXIF_TAG_Make, text, sizeof text, &size),
              PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_short(NULL, PLEXIF_TAG_Orientation, &u16), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_long(NULL, PLEXIF_TAG_ImageWidth, &u32), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_slong(NULL, PLEXIF_TAG_ImageWidth, &s32), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_rational(NULL, PLEXIF_TAG_XResolution, &u32, &u32b), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_string(NULL, PLEXIF_TAG_Make, text, sizeof text, &size),
              PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_datetime(NULL, PLEXIF_TAG_DateTime, &when), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_undefined(NULL, PLEXIF_TAG_UserComment, bytes, sizeof bytes, &size),
              PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_bytes(NULL, PLEXIF_TAG_GPSAltitudeRef, &one, 1), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_string(NULL, PLEXIF_TAG_Make, "x"), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_shorts(NULL, PLEXIF_TAG_Orientation, &u16, 1), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_longs(NULL, PLEXIF_TAG_ImageWidth, &u32, 1), PLEXIF_ERR_FAILED);
    /* The null context is refused even with a count of 0. */
    CHECK_ERR(plexif_set_rationals(NULL, PLEXIF_TAG_XResolution, &u32, 0), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_srationals(NULL, PLEXIF_TAG_ExposureBiasValue, &s32, 0),
              PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_undefined(NULL, PLEXIF_TAG_UserComment, bytes, 1), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_remove_tag(NULL, PLEXIF_TAG_Make), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_thumbnail(NULL, bytes, sizeof bytes, &size), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_thumbnail(NULL, kThumb, sizeof kThumb), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_remove_thumbnail(NULL), PLEXIF_ERR_FAILED);
    /* This call takes only a path, so here the null is the path itself. */
    CHECK_ERR(plexif_is_tagged_file(NULL), PLEXIF_ERR_FAILED);
}

/* Passes null pointers for paths, outputs and input arrays to a context that holds tags. Each call
   is refused with FAILED and the stored values stay as they were. */
static void TestNullArguments(void)
{
    plexif_context* ctx = plexif_context_new();
    CHECK(ctx != NULL);
    FillCamera(ctx);
    CHECK_ERR(plexif_read_file(ctx, NULL), PLEXIF_ERR_FAILED);
    CHECK(plexif_tag_count(ctx) == 0); /* a failed read empties the context */
    /* Refills the context, which the failed read emptied, so the refusals below have values to
       leave alone. */
    FillCamera(ctx);
    CHECK_ERR(plexif_write_file(ctx, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_list_tags(ctx, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_tag_type(ctx, PLEXIF_TAG_Make, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_short(ctx, PLEXIF_TAG_Orientation, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_long(ctx, PLEXIF_TAG_PixelXDimension, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_slong(ctx, PLEXIF_TAG_PixelXDimension, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_rational(ctx, PLEXIF_TAG_XResolution, NULL, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_datetime(ctx, PLEXIF_TAG_DateTime, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_Make, NULL), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_bytes(ctx, PLEXIF_TAG_GPSVersionID, NULL, 4), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_shorts(ctx, PLEXIF_TAG_Orientation, NULL, 1), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_longs(ctx, PLEXIF_TAG_PixelXDimension, NULL, 1), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_rationals(ctx, PLEXIF_TAG_XResolution, NULL, 1), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_srationals(ctx, PLEXIF_TAG_ExposureBiasValue, NULL, 1), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_undefined(ctx, PLEXIF_TAG_GPSProcessingMethod, NULL, 3),
              PLEXIF_ERR_FAILED);
    /* A null thumbnail is refused even with a length of 10. */
    CHECK_ERR(plexif_set_thumbnail(ctx, NULL, 10), PLEXIF_ERR_FAILED);
    /* Values unchanged by the refused calls. */
    {
        /* The refused set_shorts call above must not have changed the 6 that FillCamera stored. */
        uint16_t orientation = 0;
        CHECK_ERR(plexif_get_short(ctx, PLEXIF_TAG_Orientation, &orientation), PLEXIF_OK);
        CHECK(orientation == 6);
    }
    plexif_context_free(ctx);
}

/* A new context holds no tags. Listing it works, reading an absent tag gives NOT_FOUND, and writes
   are refused without touching their output. */
static void TestEmptyContext(void)
{
    plexif_context* ctx = plexif_context_new();
    plexif_tag_list* list = NULL;
    unsigned char bytes[8];
    /* Starts nonzero so the reset to 0 on failure shows. */
    size_t size = 5;
    uint16_t u16 = 0;
    char path[1024];
    CHECK(ctx != NULL);
    CHECK(plexif_tag_count(ctx) == 0);
    /* An empty context still yields a real list of size 0, and entry 0 of that list is already
       END_OF_TAGS. */
    CHECK_ERR(plexif_list_tags(ctx, &list), PLEXIF_OK);
    CHECK(list != NULL && plexif_list_size(list) == 0);
    CHECK_ERR(plexif_list_entry(list, 0, NULL, NULL, NULL, NULL, NULL), PLEXIF_ERR_END_OF_TAGS);
    plexif_list_free(list);
    CHECK_ERR(plexif_get_short(ctx, PLEXIF_TAG_Orientation, &u16), PLEXIF_ERR_NOT_FOUND);
    /* With nothing to write, write_app1 answers FAILED rather than NO_TAGS and reports size 0. */
    CHECK_ERR(plexif_write_app1(ctx, bytes, sizeof bytes, &size), PLEXIF_ERR_FAILED);
    CHECK(size == 0);
    PathIn(path, sizeof path, "empty.jpg");
    CHECK(WriteBytes(path, g_bare, g_bareSize));
    /* NO_TAGS leaves the file on disk as it was, so its size still equals g_bareSize. */
    CHECK_ERR(plexif_write_file(ctx, path), PLEXIF_ERR_NO_TAGS);
    CHECK(FileSize(path) == (long)g_bareSize);
    CHECK_ERR(plexif_get_thumbnail(ctx, bytes, sizeof bytes, &size), PLEXIF_ERR_NOT_FOUND);
    /* Removing a thumbnail that is not there answers OK. */
    CHECK_ERR(plexif_remove_thumbnail(ctx), PLEXIF_OK);
    CHECK_ERR(plexif_remove_tag(ctx, PLEXIF_TAG_Make), PLEXIF_OK); /* no IFD0: nothing to do */
    plexif_context_free(ctx);
}

/* Finds the list entry of a tag number in a directory; -1 if absent. */
static long FindEntry(const plexif_tag_list* list, unsigned directory, unsigned number)
{
    /* A linear scan that skips entries list_entry cannot read. The index is returned as a long so
       that -1 can mean "absent", and callers cast it back to size_t only after checking it is not
       negative. */
    size_t i;
    for (i = 0; i < plexif_list_size(list); ++i)
    {
        unsigned d = 0, n = 0;
        if (plexif_list_entry(list, i, NULL, &d, &n, NULL, NULL) == PLEXIF_OK && d == directory &&
            n == number)
            return (long)i;
    }
    return -1;
}

/* Runs every getter and setter on the values from FillCamera: each kind of value, the size
   queries, wrong types, refused writes, and removal. */
static void TestSetAndGet(void)
{
    plexif_context* ctx = plexif_context_new();
    char text[64];
    /* Starts as "abc" so the emptying by a too-small call can be seen. */
    char small[4] = "abc";
    unsigned char bytes[64];
    size_t size = 0;
    uint16_t u16 = 0;
    uint32_t num = 0, den = 0, u32 = 0;
    int32_t s32 = 0;
    unsigned type = 0;
    plexif_datetime when;
    /* Two SHORTs, used to try writing a SHORT array over the ASCII Make tag. */
    static const uint16_t two[] = {1, 2};
    /* Static keeps the 70000 bytes off the stack. That is more than the 16-bit length of a JPEG
       segment can cover. */
    static unsigned char huge[70000];

    FillCamera(ctx);
    /* FillCamera set 11 tags; at least 10 must be counted. */
    CHECK(plexif_tag_count(ctx) >= 10);

    CHECK_ERR(plexif_tag_type(ctx, PLEXIF_TAG_Make, &type), PLEXIF_OK);
    CHECK(type == 2);
    CHECK_ERR(plexif_tag_type(ctx, PLEXIF_TAG_ExposureBiasValue, &type), PLEXIF_OK);
    CHECK(type == 10);
    CHECK_ERR(plexif_tag_type(ctx, PLEXIF_TAG_Model, &type), PLEXIF_ERR_NOT_FOUND);
    CHECK_ERR(plexif_tag_type(ctx, PLEXIF_TAG_COUNT, &type), PLEXIF_ERR_NOT_FOUND);

    /* size is 10: the 9 letters of "Testmaker" plus the terminator. */
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Make, text, sizeof text, &size), PLEXIF_OK);
    CHECK_STR(text, "Testmaker");
    CHECK(size == 10);
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Make, NULL, 0, &size), PLEXIF_OK);
    CHECK(size == 10);
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Make, small, sizeof small, &size),
              PLEXIF_ERR_TOO_LARGE);
    CHECK(size == 10 && small[0] == '\0');
    /* As with display names, a null buffer with a nonzero size is FAILED, not a size query. */
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Make, NULL, 4, &size), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Artist, text, sizeof text, NULL), PLEXIF_OK);
    CHECK_STR(text, kArtist);
    /* size equals sizeof kComment, which is the UTF-8 bytes plus the terminator. This holds only
       if the text came back exactly. */
    CHECK_ERR(plexif_get_value_text(ctx, PLEXIF_TAG_UserComment, text, sizeof text, &size),
              PLEXIF_OK);
    CHECK_STR(text, kComment);
    CHECK(size == sizeof kComment);
    /* get_string serves ASCII tags only, and UserComment is not one. */
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_UserComment, text, sizeof text, &size),
              PLEXIF_ERR_WRONG_TYPE);
    /* ASCII tags keep the UTF-8 bytes themselves (read back as bytes: how a formatter shows
     * them depends on the platform's code page). */
    {
        plexif_tag_list* list = NULL;
        unsigned char raw[16];
        long at;
        /* Software is IFD0 tag 0x0131. Its raw value is 9 bytes: the 8 UTF-8 bytes of the text and
           the terminator. */
        CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_Software, "Zo\xC3\xAB \xE6\x97\xA5"),
                  PLEXIF_OK);
        CHECK_ERR(plexif_list_tags(ctx, &list), PLEXIF_OK);
        at = FindEntry(list, PLEXIF_DIR_IFD0, 0x0131);
        CHECK(at >= 0);
        CHECK_ERR(plexif_list_raw(list, (size_t)at, raw, sizeof raw, &size), PLEXIF_OK);
        CHECK(size == 9 && memcmp(raw, "Zo\xC3\xAB \xE6\x97\xA5", 9) == 0);
        plexif_list_free(list);
    }
    /* A wrong type sets size to 0 and empties the buffer. */
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Orientation, text, sizeof text, &size),
              PLEXIF_ERR_WRONG_TYPE);
    CHECK(size == 0 && text[0] == '\0');
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Model, text, sizeof text, &size),
              PLEXIF_ERR_NOT_FOUND);

    CHECK_ERR(plexif_get_short(ctx, PLEXIF_TAG_Orientation, &u16), PLEXIF_OK);
    CHECK(u16 == 6);
    CHECK_ERR(plexif_get_short(ctx, PLEXIF_TAG_Make, &u16), PLEXIF_ERR_WRONG_TYPE);
    CHECK_ERR(plexif_get_long(ctx, PLEXIF_TAG_PixelXDimension, &u32), PLEXIF_OK);
    CHECK(u32 == 320);
    CHECK_ERR(plexif_get_long(ctx, PLEXIF_TAG_Orientation, &u32), PLEXIF_OK); /* SHORT widens */
    CHECK(u32 == 6);
    /* get_slong does not take an unsigned LONG, although get_long does take a SHORT. */
    CHECK_ERR(plexif_get_slong(ctx, PLEXIF_TAG_PixelXDimension, &s32), PLEXIF_ERR_WRONG_TYPE);
    CHECK_ERR(plexif_get_rational(ctx, PLEXIF_TAG_XResolution, &num, &den), PLEXIF_OK);
    CHECK(num == 72 && den == 1);
    /* GPSLatitude holds three rationals; get_rational gives the first, 53/1. */
    CHECK_ERR(plexif_get_rational(ctx, PLEXIF_TAG_GPSLatitude, &num, &den), PLEXIF_OK);
    CHECK(num == 53 && den == 1);
    /* A signed rational is refused by the unsigned getter. */
    CHECK_ERR(plexif_get_rational(ctx, PLEXIF_TAG_ExposureBiasValue, &num, &den),
              PLEXIF_ERR_WRONG_TYPE);
    /* DateTime carries no fraction of a second, so milliseconds comes out 0. */
    CHECK_ERR(plexif_get_datetime(ctx, PLEXIF_TAG_DateTime, &when), PLEXIF_OK);
    CHECK(when.year == 2010 && when.month == 9 && when.day == 17 && when.hour == 8 &&
          when.minute == 11 && when.second == 7 && when.milliseconds == 0);
    CHECK_ERR(plexif_get_datetime(ctx, PLEXIF_TAG_Make, &when), PLEXIF_ERR_WRONG_TYPE);

    /* Unlike strings, UNDEFINED data gets no terminator added: the size is exactly the 11 bytes
       stored. */
    CHECK_ERR(plexif_get_undefined(ctx, PLEXIF_TAG_GPSProcessingMethod, NULL, 0, &size), PLEXIF_OK);
    CHECK(size == 11);
    /* A too-small buffer still reports the 11 bytes needed. */
    CHECK_ERR(plexif_get_undefined(ctx, PLEXIF_TAG_GPSProcessingMethod, bytes, 10, &size),
              PLEXIF_ERR_TOO_LARGE);
    CHECK(size == 11);
    CHECK_ERR(plexif_get_undefined(ctx, PLEXIF_TAG_GPSProcessingMethod, bytes, sizeof bytes, &size),
              PLEXIF_OK);
    CHECK(size == 11 && memcmp(bytes, "ASCII\0\0\0GPS", 11) == 0);
    /* A wrong type resets size to 0. */
    CHECK_ERR(plexif_get_undefined(ctx, PLEXIF_TAG_Make, bytes, sizeof bytes, &size),
              PLEXIF_ERR_WRONG_TYPE);
    CHECK(size == 0);

    CHECK_ERR(plexif_get_value_text(ctx, PLEXIF_TAG_Make, text, sizeof text, &size), PLEXIF_OK);
    CHECK_STR(text, "Testmaker");
    /* Only a non-empty text is required, so the exact wording of the rational is not fixed by this
       test. */
    CHECK_ERR(plexif_get_value_text(ctx, PLEXIF_TAG_XResolution, NULL, 0, &size), PLEXIF_OK);
    CHECK(size > 1);
    /* A 1-byte buffer has room only for the terminator, so it is too small, and that byte becomes
       zero. */
    CHECK_ERR(plexif_get_value_text(ctx, PLEXIF_TAG_XResolution, small, 1, &size),
              PLEXIF_ERR_TOO_LARGE);
    CHECK(small[0] == '\0');
    CHECK_ERR(plexif_get_value_text(ctx, PLEXIF_TAG_Model, text, sizeof text, &size),
              PLEXIF_ERR_NOT_FOUND);

    /* Refused writes leave the context as it was: a tag made for them goes again. */
    CHECK_ERR(plexif_set_shorts(ctx, PLEXIF_TAG_Make, two, 2), PLEXIF_ERR_WRONG_TYPE);
    /* The refused SHORT write left Make's old text in place. */
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Make, text, sizeof text, NULL), PLEXIF_OK);
    CHECK_STR(text, "Testmaker");
    /* Compression was not in the context before this call. It is still absent after the refusal,
       so a refused set removes any tag it created. */
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_Compression, "6"), PLEXIF_ERR_WRONG_TYPE);
    CHECK_ERR(plexif_tag_type(ctx, PLEXIF_TAG_Compression, &type), PLEXIF_ERR_NOT_FOUND);
    /* The Interoperability tag is set and then removed; removing a present tag answers
       TAG_REMOVED. */
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_InteroperabilityIndex, "R98"), PLEXIF_OK);
    CHECK_ERR(plexif_remove_tag(ctx, PLEXIF_TAG_InteroperabilityIndex), PLEXIF_TAG_REMOVED);
    /* Pointer tags such as ExifIFDPointer are read-only: setting one answers READ_ONLY_TAG. */
    CHECK_ERR(plexif_set_longs(ctx, PLEXIF_TAG_ExifIFDPointer, &u32, 1), PLEXIF_ERR_READ_ONLY_TAG);
    /* An invalid id makes a setter answer FAILED, where tag_type answers NOT_FOUND. */
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_COUNT, "x"), PLEXIF_ERR_FAILED);
    /* Each of the three texts breaks UTF-8 in the way its first word says. Every one is refused
       with FAILED, and the check that follows shows Model was never created. */
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_Model, "bad \xC3\x28 text"), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_Model, "overlong \xC0\xAF"), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_set_string(ctx, PLEXIF_TAG_Model, "cut \xE6\x97"), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_tag_type(ctx, PLEXIF_TAG_Model, &type), PLEXIF_ERR_NOT_FOUND);
    CHECK_ERR(plexif_set_undefined(ctx, PLEXIF_TAG_GPSAreaInformation, huge, sizeof huge),
              PLEXIF_ERR_TOO_LARGE);
    /* 65500 bytes is refused as well, so the limit lies below the full 16-bit segment length. */
    CHECK_ERR(plexif_set_undefined(ctx, PLEXIF_TAG_GPSAreaInformation, huge, 65500),
              PLEXIF_ERR_TOO_LARGE);
    CHECK_ERR(plexif_tag_type(ctx, PLEXIF_TAG_GPSAreaInformation, &type), PLEXIF_ERR_NOT_FOUND);
    /* A count of SIZE_MAX rationals is refused as TOO_LARGE. */
    CHECK_ERR(plexif_set_rationals(ctx, PLEXIF_TAG_GPSLongitude, &u32, (size_t)-1),
              PLEXIF_ERR_TOO_LARGE);

    /* The managed tags are there, without a value until the context is written and read. */
    CHECK_ERR(plexif_get_long(ctx, PLEXIF_TAG_ExifIFDPointer, &u32), PLEXIF_ERR_NO_VALUE);

    /* Removing tags. */
    CHECK_ERR(plexif_remove_tag(ctx, PLEXIF_TAG_Artist), PLEXIF_TAG_REMOVED);
    /* After removal the tag reads as NOT_FOUND. */
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Artist, text, sizeof text, NULL),
              PLEXIF_ERR_NOT_FOUND);
    /* Removing the same IFD0 tag a second time answers TAG_REMOVED again, not NOT_FOUND. */
    CHECK_ERR(plexif_remove_tag(ctx, PLEXIF_TAG_Artist), PLEXIF_TAG_REMOVED);
    /* Pointer tags cannot be removed either. */
    CHECK_ERR(plexif_remove_tag(ctx, PLEXIF_TAG_GPSInfoIFDPointer), PLEXIF_ERR_READ_ONLY_TAG);
    CHECK_ERR(plexif_remove_tag(ctx, PLEXIF_TAG_COUNT), PLEXIF_ERR_FAILED);
    /* The second removal of the Interoperability tag answers OK, unlike the second Artist removal
       above. */
    CHECK_ERR(plexif_remove_tag(ctx, PLEXIF_TAG_InteroperabilityIndex), PLEXIF_OK);

    /* Clear empties it. */
    plexif_clear(ctx);
    /* After a clear the context is as empty as a new one. */
    CHECK(plexif_tag_count(ctx) == 0);
    CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Make, text, sizeof text, NULL),
              PLEXIF_ERR_NOT_FOUND);
    plexif_context_free(ctx);
}

/* Builds a list from FillCamera's tags and checks its order, its fields, its raw bytes and its
   texts, and that it lives on after its context. It then lists a big-endian segment holding a tag
   the library does not know. */
static void TestList(void)
{
    plexif_context* ctx = plexif_context_new();
    plexif_tag_list* list = NULL;
    char text[128], expected[128];
    unsigned char raw[64];
    size_t size = 0, i;
    long at;
    int id = 0;
    unsigned dir = 0, number = 0, type = 0, lastDir = 0, lastNumber = 0;
    uint32_t count = 0;
    unsigned char* jpeg;
    size_t jpegSize = 0;

    FillCamera(ctx);
    CHECK_ERR(plexif_list_tags(ctx, &list), PLEXIF_OK);
    /* The list may hold more entries than tag_count reports, never fewer. */
    CHECK(plexif_list_size(list) >= plexif_tag_count(ctx));
    /* A context built in memory lists as little-endian, which is why 0 is expected. */
    CHECK(plexif_list_big_endian(list) == 0);
    /* Order: IFD0, GPS, Exif, Interop, IFD1, each by ascending tag number. */
    for (i = 0; i < plexif_list_size(list); ++i)
    {
        CHECK_ERR(plexif_list_entry(list, i, &id, &dir, &number, &type, &count), PLEXIF_OK);
        CHECK(dir <= PLEXIF_DIR_IFD1);
        /* The order must be strictly increasing, so a repeated directory and number fails. The
           first entry has nothing to compare with. */
        CHECK(i == 0 || dir > lastDir || (dir == lastDir && number > lastNumber));
        /* Every tag FillCamera set is a known one, so every id must be in range. */
        CHECK(id >= 0 && id < PLEXIF_TAG_COUNT);
        lastDir = dir;
        lastNumber = number;
    }
    /* The index equal to the list size is the first one past the end. */
    CHECK_ERR(plexif_list_entry(list, plexif_list_size(list), &id, NULL, NULL, NULL, NULL),
              PLEXIF_ERR_END_OF_TAGS);

    /* Make is IFD0 tag 0x010F. Its count of 10 and its raw size of 10 both include the terminator. */
    at = FindEntry(list, PLEXIF_DIR_IFD0, 0x010F);
    CHECK(at >= 0);
    CHECK_ERR(plexif_list_entry(list, (size_t)at, &id, &dir, &number, &type, &count), PLEXIF_OK);
    CHECK(id == PLEXIF_TAG_Make && type == 2 && count == 10);
    CHECK_ERR(plexif_list_raw(list, (size_t)at, NULL, 0, &size), PLEXIF_OK);
    CHECK(size == 10);
    /* A 9-byte buffer misses only the terminator, and that is already too small. */
    CHECK_ERR(plexif_list_raw(list, (size_t)at, raw, 9, &size), PLEXIF_ERR_TOO_LARGE);
    CHECK_ERR(plexif_list_raw(list, (size_t)at, NULL, 9, &size), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_list_raw(list, (size_t)at, raw, sizeof raw, &size), PLEXIF_OK);
    CHECK(size == 10 && memcmp(raw, "Testmaker", 10) == 0);
    CHECK_ERR(plexif_list_display_name(list, (size_t)at, text, sizeof text, &size), PLEXIF_OK);
    CHECK_STR(text, "Manufacturer");
    /* The too-small call still reports 13, the size that "Manufacturer" needs. */
    CHECK_ERR(plexif_list_display_name(list, (size_t)at, text, 3, &size), PLEXIF_ERR_TOO_LARGE);
    CHECK(size == sizeof "Manufacturer" && text[0] == '\0');
    CHECK_ERR(plexif_list_value_text(list, (size_t)at, text, sizeof text, &size), PLEXIF_OK);
    CHECK_STR(text, "Testmaker");
    /* The value text is the stored string, so its size equals the raw count of 10. */
    CHECK_ERR(plexif_list_value_text(list, (size_t)at, NULL, 0, &size), PLEXIF_OK);
    CHECK(size == 10);
    /* An index far past the end gives END_OF_TAGS and sets size to 0. */
    CHECK_ERR(plexif_list_raw(list, 100000, raw, sizeof raw, &size), PLEXIF_ERR_END_OF_TAGS);
    CHECK(size == 0);
    CHECK_ERR(plexif_list_display_name(list, 100000, text, sizeof text, &size),
              PLEXIF_ERR_END_OF_TAGS);
    CHECK_ERR(plexif_list_value_text(list, 100000, text, sizeof text, &size),
              PLEXIF_ERR_END_OF_TAGS);

    /* Rationals: three pairs, little-endian. */
    at = FindEntry(list, PLEXIF_DIR_GPS, 0x0002);
    /* Three rationals of 8 bytes each make 24 bytes, each number stored as 4 little-endian bytes.
       So raw[0] is the 53, raw[4] is its denominator 1, and raw[16] is the low byte of the third
       numerator, 1811. */
    CHECK(at >= 0);
    CHECK_ERR(plexif_list_entry(list, (size_t)at, &id, NULL, NULL, &type, &count), PLEXIF_OK);
    CHECK(id == PLEXIF_TAG_GPSLatitude && type == 5 && count == 3);
    CHECK_ERR(plexif_list_raw(list, (size_t)at, raw, sizeof raw, &size), PLEXIF_OK);
    CHECK(size == 24 && raw[0] == 53 && raw[4] == 1 && raw[16] == (1811 & 0xFF));

    /* Each known entry's texts equal those of the tag itself. */
    at = FindEntry(list, PLEXIF_DIR_IFD0, 0x0112);
    /* Orientation is IFD0 tag 0x0112. The list's value text must match the one get_value_text
       gives for it. */
    CHECK(at >= 0);
    CHECK_ERR(plexif_list_value_text(list, (size_t)at, text, sizeof text, NULL), PLEXIF_OK);
    CHECK_ERR(plexif_get_value_text(ctx, PLEXIF_TAG_Orientation, expected, sizeof expected, NULL),
              PLEXIF_OK);
    CHECK_STR(text, expected);

    /* The list is a snapshot: it outlives changes and its context. */
    plexif_clear(ctx);
    /* Both the clear and the free happen before the list is searched, so the entry found here
       comes from the list's own copy. */
    plexif_context_free(ctx);
    CHECK(FindEntry(list, PLEXIF_DIR_IFD0, 0x010F) >= 0);
    plexif_list_free(list);

    /* A tag the library does not know, in a big-endian segment. */
    ctx = plexif_context_new();
    /* Wraps the big-endian segment in SOI, a comment segment and EOI. */
    jpeg = MakeJpeg(kUnknownTagApp1, sizeof kUnknownTagApp1, &jpegSize);
    CHECK_ERR(plexif_read_data(ctx, jpeg, jpegSize), PLEXIF_OK);
    free(jpeg);
    CHECK_ERR(plexif_list_tags(ctx, &list), PLEXIF_OK);
    /* The segment's TIFF header starts with 'MM', so the list reports big-endian. */
    CHECK(plexif_list_big_endian(list) == 1);
    at = FindEntry(list, PLEXIF_DIR_IFD0, 0x9999);
    CHECK(at >= 0);
    CHECK_ERR(plexif_list_entry(list, (size_t)at, &id, NULL, NULL, &type, &count), PLEXIF_OK);
    /* A tag the library does not know lists with id -1, but its type and count come from the
       entry: one SHORT. */
    CHECK(id == -1 && type == 3 && count == 1);
    /* The raw bytes keep the file's big-endian order, so the value 7 comes out as 0, 7. */
    CHECK_ERR(plexif_list_raw(list, (size_t)at, raw, sizeof raw, &size), PLEXIF_OK);
    CHECK(size == 2 && raw[0] == 0 && raw[1] == 7);
    /* With no known id there is no name or value text: NOT_FOUND, size 0, and the buffer emptied. */
    CHECK_ERR(plexif_list_display_name(list, (size_t)at, text, sizeof text, &size),
              PLEXIF_ERR_NOT_FOUND);
    CHECK(size == 0 && text[0] == '\0');
    CHECK_ERR(plexif_list_value_text(list, (size_t)at, text, sizeof text, &size),
              PLEXIF_ERR_NOT_FOUND);
    at = FindEntry(list, PLEXIF_DIR_IFD0, 0x010F);
    CHECK_ERR(plexif_list_raw(list, (size_t)at, raw, sizeof raw, &size), PLEXIF_OK);
    /* The segment stores Make with a count of 4, so the raw value holds "Abc" and its terminator. */
    CHECK(size == 4 && memcmp(raw, "Abc", 4) == 0);
    plexif_list_free(list);
    plexif_context_free(ctx);
}

/* Reads a little-endian number of the export layout. */
static uint32_t LE(const unsigned char* p, int bytes)
{
    /* Builds the value from the last byte down to the first, so for 2 bytes {0x34, 0x12} the
       result is 0x1234. */
    uint32_t v = 0;
    while (bytes-- > 0)
        v = (v << 8) | p[bytes];
    return v;
}

/* The bulk export holds what the tag list holds, in the documented layout. */
static void TestExport(void)
{
    /* Checks the bulk export byte by byte against the same context's tag list. The offsets used
       below define the layout: a header, fixed-size entries, and then the data those entries point
       to. */
    plexif_context* ctx = plexif_context_new();
    plexif_tag_list* list = NULL;
    unsigned char* buf;
    unsigned char raw[64];
    size_t size = 0, plain = 0, i, rawSize;
    const unsigned char* e;

    /* An empty context exports only the header. */
    CHECK_ERR(plexif_export_tags(ctx, 0, NULL, 0, &size), PLEXIF_OK);
    CHECK(size == PLEXIF_EXPORT_HEADER_SIZE);
    FillCamera(ctx);
    CHECK_ERR(plexif_export_tags(ctx, 0, NULL, 0, &plain), PLEXIF_OK);
    /* The texts flag adds names and value texts, so its export is larger than the plain one. */
    CHECK_ERR(plexif_export_tags(ctx, PLEXIF_EXPORT_TEXTS, NULL, 0, &size), PLEXIF_OK);
    CHECK(size > plain);
    /* 0x80 is not a known flag, so it is refused. */
    CHECK_ERR(plexif_export_tags(ctx, 0x80, NULL, 0, &size), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_export_tags(NULL, 0, NULL, 0, &size), PLEXIF_ERR_FAILED);
    /* The size is asked for again because the refused calls above wrote to it. */
    CHECK_ERR(plexif_export_tags(ctx, PLEXIF_EXPORT_TEXTS, NULL, 0, &size), PLEXIF_OK);
    buf = (unsigned char*)malloc(size);
    /* One byte short is too small. The call answers TOO_LARGE and writes the same needed size
       back. */
    CHECK_ERR(plexif_export_tags(ctx, PLEXIF_EXPORT_TEXTS, buf, size - 1, &size),
              PLEXIF_ERR_TOO_LARGE);
    CHECK_ERR(plexif_export_tags(ctx, PLEXIF_EXPORT_TEXTS, buf, size, &size), PLEXIF_OK);
    /* The header: "PLXE" at 0, then the version at 4, the flags at 6, the entry count at 8 and the
       total size at 12. All numbers are little-endian. */
    CHECK(memcmp(buf, "PLXE", 4) == 0 && LE(buf + 4, 2) == PLEXIF_EXPORT_VERSION);
    CHECK(LE(buf + 6, 2) == PLEXIF_EXPORT_TEXTS && LE(buf + 12, 4) == size);
    CHECK_ERR(plexif_list_tags(ctx, &list), PLEXIF_OK);
    CHECK(LE(buf + 8, 4) == plexif_list_size(list));
    /* The loop stops at the smaller of the two counts, so a count mismatch, already reported
       above, cannot read past either one. */
    for (i = 0; i < plexif_list_size(list) && i < LE(buf + 8, 4); ++i)
    {
        int id = 0;
        unsigned dir = 0, number = 0, type = 0;
        uint32_t count = 0;
        /* Entries are PLEXIF_EXPORT_ENTRY_SIZE bytes each and come straight after the header. */
        e = buf + PLEXIF_EXPORT_HEADER_SIZE + i * PLEXIF_EXPORT_ENTRY_SIZE;
        CHECK_ERR(plexif_list_entry(list, i, &id, &dir, &number, &type, &count), PLEXIF_OK);
        /* In each entry: the tag number is at 0, the type at 2, the count at 4, the directory byte
           at 8 and the flag byte at 9. */
        CHECK(LE(e, 2) == number && LE(e + 2, 2) == type && LE(e + 4, 4) == count);
        /* The id at 10 is a signed 16-bit number, so an unknown id comes back as -1. */
        CHECK(e[8] == dir && (int16_t)LE(e + 10, 2) == id);
        CHECK_ERR(plexif_list_raw(list, i, raw, sizeof raw, &rawSize), PLEXIF_OK);
        /* The raw data's offset (at 12) and length (at 16) must point inside the buffer, and the
           bytes there must equal the list's raw bytes. */
        CHECK(LE(e + 16, 4) == rawSize && LE(e + 12, 4) + rawSize <= size);
        CHECK(memcmp(buf + LE(e + 12, 4), raw, rawSize) == 0);
        /* A numeric tag has HAS_FIRST set. Its first value is a 64-bit number at 36 to 43, and a
           rational's denominator is at 44. */
        if (id == PLEXIF_TAG_Orientation)
            CHECK(e[9] & PLEXIF_EXPORT_HAS_FIRST && LE(e + 36, 4) == 6 && LE(e + 40, 4) == 0);
        if (id == PLEXIF_TAG_XResolution)
            CHECK(e[9] & PLEXIF_EXPORT_HAS_FIRST && LE(e + 36, 4) == 72 && LE(e + 44, 4) == 1);
        if (id == PLEXIF_TAG_ExposureBiasValue) /* -2/3, sign-extended */
            CHECK(LE(e + 36, 4) == 0xFFFFFFFEu && LE(e + 40, 4) == 0xFFFFFFFFu);
        if (id == PLEXIF_TAG_Make)
        {
            /* An ASCII tag has only the name and text flags. Its first value and denominator stay
               0. The name is at 20 with its length at 24, and the text is at 28 with its length at
               32. These lengths (12 and 9) leave out the terminator that the API sizes count. */
            CHECK(e[9] == (PLEXIF_EXPORT_HAS_NAME | PLEXIF_EXPORT_HAS_TEXT));
            CHECK(LE(e + 36, 4) == 0 && LE(e + 44, 4) == 0);
            CHECK(LE(e + 24, 4) == 12 && memcmp(buf + LE(e + 20, 4), "Manufacturer", 12) == 0);
            CHECK(LE(e + 32, 4) == 9 && memcmp(buf + LE(e + 28, 4), "Testmaker", 9) == 0);
        }
    }
    plexif_list_free(list);
    free(buf);
    plexif_context_free(ctx);
}

/* Writes the tags as a bare APP1 segment and reads them back from memory. It then puts that
   segment into an image or swaps it for another, and shows that a copied context is separate from
   its source. */
static void TestApp1AndData(void)
{
    plexif_context* ctx = plexif_context_new();
    plexif_context* back = plexif_context_new();
    unsigned char small[8];
    unsigned char* app1;
    unsigned char* jpeg;
    size_t size = 0, got = 0;
    char text[64];

    FillCamera(ctx);
    CHECK_ERR(plexif_write_app1(ctx, NULL, 0, &size), PLEXIF_OK);
    /* The upper bound is the 2-byte marker plus the largest 16-bit segment length: 2 + 65535. */
    CHECK(size > 100 && size <= 65537);
    /* The buffer is filled with 0xAA so the test can see that a too-small write_app1 leaves the
       buffer untouched, unlike the text getters, which empty theirs. */
    memset(small, 0xAA, sizeof small);
    CHECK_ERR(plexif_write_app1(ctx, small, sizeof small, &got), PLEXIF_ERR_TOO_LARGE);
    CHECK(got == size && small[0] == 0xAA);
    /* As with the getters, a null buffer with a nonzero size is FAILED. */
    CHECK_ERR(plexif_write_app1(ctx, NULL, 8, &got), PLEXIF_ERR_FAILED);
    app1 = (unsigned char*)malloc(size);
    jpeg = (unsigned char*)malloc(size + 4);
    CHECK_ERR(plexif_write_app1(ctx, app1, size, &got), PLEXIF_OK);
    /* The segment starts with the APP1 marker FF E1. The two length bytes follow, and the "Exif"
       header starts at offset 4. Comparing 6 bytes of the literal also checks the two zero bytes
       after "Exif". */
    CHECK(got == size && app1[0] == 0xFF && app1[1] == 0xE1 && memcmp(app1 + 4, "Exif\0", 6) == 0);

    /* SOI, the segment, EOI: read from memory. */
    jpeg[0] = 0xFF;
    /* The image is the smallest one this library reads: SOI, the segment and EOI, which makes size
       + 4 bytes. */
    jpeg[1] = 0xD8;
    memcpy(jpeg + 2, app1, size);
    jpeg[size + 2] = 0xFF;
    jpeg[size + 3] = 0xD9;
    CHECK_ERR(plexif_read_data(back, jpeg, size + 4), PLEXIF_OK);
    /* Reading the segment back must give the same number of tags that were written. */
    CHECK(plexif_tag_count(back) == plexif_tag_count(ctx));
    CHECK_ERR(plexif_get_string(back, PLEXIF_TAG_Artist, text, sizeof text, NULL), PLEXIF_OK);
    CHECK_STR(text, kArtist);
    CHECK_ERR(plexif_get_value_text(back, PLEXIF_TAG_UserComment, text, sizeof text, NULL),
              PLEXIF_OK);
    CHECK_STR(text, kComment);

    /* The bare image has no EXIF segment. The read answers NO_EXIF and empties the context that
       held the read-back tags. */
    CHECK_ERR(plexif_read_data(back, g_bare, g_bareSize), PLEXIF_ERR_NO_EXIF);
    CHECK(plexif_tag_count(back) == 0);
    CHECK_ERR(plexif_read_data(back, NULL, 10), PLEXIF_ERR_FILE_TYPE);
    /* Any error is accepted for this non-JPEG text, but the context must still be empty
       afterwards. */
    CHECK(plexif_read_data(back, "not a jpeg", 10) != PLEXIF_OK);
    CHECK(plexif_tag_count(back) == 0);

    /* The bare image gets the segment after SOI; an image with one gets it replaced. */
    {
        unsigned char* out;
        size_t outSize = 0;
        /* The output is the bare image plus the segment, which is inserted right after SOI. */
        CHECK_ERR(plexif_write_data(ctx, g_bare, g_bareSize, NULL, 0, &outSize), PLEXIF_OK);
        CHECK(outSize == g_bareSize + size);
        out = (unsigned char*)malloc(outSize);
        CHECK_ERR(plexif_write_data(ctx, g_bare, g_bareSize, out, outSize - 1, &got),
                  PLEXIF_ERR_TOO_LARGE);
        CHECK_ERR(plexif_write_data(ctx, g_bare, g_bareSize, out, outSize, &got), PLEXIF_OK);
        CHECK(got == outSize && memcmp(out + 2, app1, size) == 0);
        /* After the segment, the bare image continues unchanged from the byte after its SOI. */
        CHECK(memcmp(out + 2 + size, g_bare + 2, g_bareSize - 2) == 0);
        /* back was emptied above, so its segment holds only Make. Swapping it in for ctx's larger
           segment makes the output shorter. */
        CHECK_ERR(plexif_set_string(back, PLEXIF_TAG_Make, "Other"), PLEXIF_OK);
        CHECK_ERR(plexif_write_data(back, out, outSize, NULL, 0, &got), PLEXIF_OK);
        CHECK(got < outSize);
        /* Input that is not a JPEG answers FAILED and reports size 0. */
        CHECK_ERR(plexif_write_data(ctx, "not a jpeg", 10, NULL, 0, &got), PLEXIF_ERR_FAILED);
        CHECK(got == 0);
        plexif_clear(back);
        /* A cleared context has nothing to write, so it answers NO_TAGS. */
        CHECK_ERR(plexif_write_data(back, out, outSize, NULL, 0, &got), PLEXIF_ERR_NO_TAGS);
        free(out);
    }

    /* Copies are independent. */
    {
        /* Changing the copy leaves ctx alone, and freeing ctx leaves the copy working. */
        plexif_context* copy = plexif_context_copy(ctx);
        CHECK(copy != NULL);
        CHECK_ERR(plexif_set_string(copy, PLEXIF_TAG_Make, "Other"), PLEXIF_OK);
        CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Make, text, sizeof text, NULL), PLEXIF_OK);
        CHECK_STR(text, "Testmaker");
        plexif_context_free(ctx);
        /* ctx is set to NULL after the free; nothing later in this function uses it. */
        ctx = NULL;
        CHECK_ERR(plexif_get_string(copy, PLEXIF_TAG_Make, text, sizeof text, NULL), PLEXIF_OK);
        CHECK_STR(text, "Other");
        plexif_context_free(copy);
    }
    free(app1);
    free(jpeg);
    plexif_context_free(back);
}

static void TestThumbnail(void)
{
    plexif_context* ctx = plexif_context_new();
    unsigned char bytes[64];
    size_t size = 0;
    FillCamera(ctx);
    /* The thumbnail gets the same size query, too-small buffer and null buffer checks as the other
       byte getters. */
    CHECK_ERR(plexif_set_thumbnail(ctx, kThumb, sizeof kThumb), PLEXIF_OK);
    CHECK_ERR(plexif_get_thumbnail(ctx, NULL, 0, &size), PLEXIF_OK);
    CHECK(size == sizeof kThumb);
    CHECK_ERR(plexif_get_thumbnail(ctx, bytes, sizeof kThumb - 1, &size), PLEXIF_ERR_TOO_LARGE);
    CHECK_ERR(plexif_get_thumbnail(ctx, NULL, 3, &size), PLEXIF_ERR_FAILED);
    CHECK_ERR(plexif_get_thumbnail(ctx, bytes, sizeof bytes, &size), PLEXIF_OK);
    CHECK(size == sizeof kThumb && memcmp(bytes, kThumb, sizeof kThumb) == 0);
    CHECK_ERR(plexif_remove_thumbnail(ctx), PLEXIF_OK);
    /* After removal the thumbnail answers NOT_FOUND and size 0. */
    CHECK_ERR(plexif_get_thumbnail(ctx, bytes, sizeof bytes, &size), PLEXIF_ERR_NOT_FOUND);
    CHECK(size == 0);
    plexif_context_free(ctx);
}

/* Writing, reading and probing files, one of them with a name far from ASCII. */
static void TestFiles(void)
{
    /* The second name has an upper-case ".JPEG" extension, and the whole cycle must work for it
       just as for "plain.jpg". */
    static const char* const kNames[] = {
        "plain.jpg",
        "\xC3\x9C"
        "berbl\xC3\xBC"
        "ck \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.JPEG", /* Überblück 日本 😀.JPEG */
    };
    size_t i;
    char path[1024], text[64];
    unsigned char bytes[64];
    size_t size = 0;
    for (i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
    {
        plexif_context* ctx = plexif_context_new();
        plexif_context* back = plexif_context_new();
        /* Each name starts from two new contexts and a fresh bare image, so the runs do not depend
           on each other. */
        PathIn(path, sizeof path, kNames[i]);
        CHECK(WriteBytes(path, g_bare, g_bareSize));
        /* The bare file has no EXIF yet, so both probing it and reading it answer NO_EXIF. */
        CHECK_ERR(plexif_is_tagged_file(path), PLEXIF_ERR_NO_EXIF);
        CHECK_ERR(plexif_read_file(back, path), PLEXIF_ERR_NO_EXIF);
        FillCamera(ctx);
        CHECK_ERR(plexif_set_thumbnail(ctx, kThumb, sizeof kThumb), PLEXIF_OK);
        CHECK_ERR(plexif_write_file(ctx, path), PLEXIF_OK);
        /* The file grows by the segment that was inserted. */
        CHECK(FileSize(path) > (long)g_bareSize);
        CHECK_ERR(plexif_is_tagged_file(path), PLEXIF_OK);
        CHECK_ERR(plexif_read_file(back, path), PLEXIF_OK);
        CHECK(plexif_tag_count(back) > 0);
        CHECK_ERR(plexif_get_string(back, PLEXIF_TAG_Artist, text, sizeof text, NULL), PLEXIF_OK);
        CHECK_STR(text, kArtist);
        CHECK_ERR(plexif_get_value_text(back, PLEXIF_TAG_UserComment, text, sizeof text, NULL),
                  PLEXIF_OK);
        CHECK_STR(text, kComment);
        {
            uint32_t pointer = 0;
            /* The managed pointer answers NO_VALUE on a context built in memory, but after a write
               and a read it has a value. It must be past the 8-byte TIFF header. */
            CHECK_ERR(plexif_get_long(back, PLEXIF_TAG_ExifIFDPointer, &pointer), PLEXIF_OK);
            CHECK(pointer > 8);
        }
        CHECK_ERR(plexif_get_thumbnail(back, bytes, sizeof bytes, &size), PLEXIF_OK);
        CHECK(size == sizeof kThumb && memcmp(bytes, kThumb, size) == 0);

        /* A second write replaces the segment. */
        CHECK_ERR(plexif_set_string(back, PLEXIF_TAG_Artist, "Second"), PLEXIF_OK);
        CHECK_ERR(plexif_write_file(back, path), PLEXIF_OK);
        CHECK_ERR(plexif_read_file(ctx, path), PLEXIF_OK);
        CHECK_ERR(plexif_get_string(ctx, PLEXIF_TAG_Artist, text, sizeof text, NULL), PLEXIF_OK);
        CHECK_STR(text, "Second");
        plexif_context_free(ctx);
        plexif_context_free(back);
    }

    {
        plexif_context* ctx = plexif_context_new();
        FillCamera(ctx);
        /* Not a JPEG name. */
        PathIn(path, sizeof path, "photo.png");
        CHECK(WriteBytes(path, g_bare, g_bareSize));
        CHECK_ERR(plexif_is_tagged_file(path), PLEXIF_ERR_FILE_TYPE);
        CHECK_ERR(plexif_write_file(ctx, path), PLEXIF_ERR_FILE_TYPE);
        CHECK_ERR(plexif_read_file(ctx, path), PLEXIF_ERR_FILE_TYPE);
        /* A failed read empties the context here too. */
        CHECK(plexif_tag_count(ctx) == 0);
        /* Missing files. */
        FillCamera(ctx);
        /* A missing file with a non-ASCII name answers FILE_OPEN, not FAILED, so the UTF-8 path
           itself is accepted. */
        PathIn(path, sizeof path, "missing \xC3\xA9t\xC3\xA9.jpg");
        CHECK_ERR(plexif_is_tagged_file(path), PLEXIF_ERR_FILE_OPEN);
        CHECK_ERR(plexif_write_file(ctx, path), PLEXIF_ERR_FILE_OPEN);
        CHECK_ERR(plexif_read_file(ctx, path), PLEXIF_ERR_FILE_OPEN);
        /* Paths that are not UTF-8. */
        PathIn(path, sizeof path, "bad \xFF name.jpg");
        FillCamera(ctx);
        CHECK_ERR(plexif_is_tagged_file(path), PLEXIF_ERR_FAILED);
        CHECK_ERR(plexif_write_file(ctx, path), PLEXIF_ERR_FAILED);
        CHECK_ERR(plexif_read_file(ctx, path), PLEXIF_ERR_FAILED);
        CHECK(plexif_tag_count(ctx) == 0);
        plexif_context_free(ctx);
    }
}

/* Exits with 2 on a wrong command line, 1 when any check failed, and 0 otherwise. */
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s WORK_FOLDER\n", argv[0]);
        return 2;
    }
    g_dir = argv[1];
    /* The folder must exist before the first test writes a file into it. */
    MakeFolder(g_dir);
    /* The bare image is made before any test runs, since most of them use g_bare or g_bareSize. */
    g_bare = MakeJpeg(NULL, 0, &g_bareSize);
    /* The order matters: TestDisplayNamesAndLanguage leaves English selected, and TestList relies
       on that for "Manufacturer". */
    TestErrorNames();
    TestTagTable();
    TestDisplayNamesAndLanguage();
    TestNullHandles();
    TestNullArguments();
    TestEmptyContext();
    TestSetAndGet();
    TestList();
    TestExport();
    TestApp1AndData();
    TestThumbnail();
    TestFiles();
    free(g_bare);
    printf("%d checks, %d failed\n", g_checks, g_failures);
    return g_failures == 0 ? 0 : 1;
}
