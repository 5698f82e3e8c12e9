/* PlExifC.h - the plain C interface of the PlEXIF library, for every compiler and for the
 * foreign-function interfaces of other languages (Python's ctypes, C#, Go, ...). Exported with C
 * linkage from the same library as PlExif.h (libPlEXIF.so, PlEXIF.dll), __cdecl on Windows, so
 * the names are undecorated and a program imports them by name with any compiler.
 *
 * A context is used by one thread at a time; the functions without a context (tag table, error
 * names, language) may be called from any thread, plexif_set_language before formatting starts.
 *
 * Conventions of every function:
 * - Results are the library's error codes (plexif_error, the values of PlExif::EError): 0 is
 *   success, every failure has the top bit set. No C++ type and no exception crosses this header.
 * - Texts in and out are UTF-8, paths too (converted to UTF-16 inside on Windows). A text that is
 *   not valid UTF-8 is refused with PLEXIF_ERR_FAILED.
 * - A null handle or a null pointer where a value is needed answers PLEXIF_ERR_FAILED (functions
 *   without an error result answer 0, NULL or nothing). Out-pointers marked "optional" may be NULL.
 * - Copy-out functions take (buffer, capacity, size): *size (optional) receives the number of
 *   bytes the whole result needs, texts counting their terminating NUL. buffer NULL with
 *   capacity 0 only asks for that size and answers PLEXIF_OK. A buffer smaller than that answers
 *   PLEXIF_ERR_TOO_LARGE and receives nothing (a text buffer of at least one byte receives an
 *   empty text). A failure answers its code and sets *size to 0.
 * - Everything handed out (contexts, tag lists) is released with its _free function; a tag list
 *   is a snapshot that stays valid after its context is changed or freed.
 */
#ifndef PLEXIF_C_H
#define PLEXIF_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PLEXIF_C_LINKAGE extern "C"
#else
#define PLEXIF_C_LINKAGE
#endif

#if defined(PLEXIF_STATIC)
#define PLEXIF_C_API PLEXIF_C_LINKAGE
#elif defined(_WIN32)
#if defined(PLEXIF_BUILD)
#define PLEXIF_C_API PLEXIF_C_LINKAGE __declspec(dllexport)
#else
#define PLEXIF_C_API PLEXIF_C_LINKAGE __declspec(dllimport)
#endif
#else
#define PLEXIF_C_API PLEXIF_C_LINKAGE __attribute__((visibility("default")))
#endif

#ifdef _WIN32
#define PLEXIF_CALL __cdecl
#else
#define PLEXIF_CALL
#endif

/* Error codes: the values of PlExif::EError. */
typedef uint32_t plexif_error;
#define PLEXIF_OK ((plexif_error)0x00000000u)
#define PLEXIF_ERR_FAILED ((plexif_error)0x80000000u)        /* bad argument, damaged data, I/O */
#define PLEXIF_ERR_FILE_OPEN ((plexif_error)0x80000001u)     /* the file cannot be opened */
#define PLEXIF_ERR_FILE_TYPE ((plexif_error)0x80000002u)     /* not a JPEG file name; no data */
#define PLEXIF_ERR_NO_EXIF ((plexif_error)0x80000004u)       /* no EXIF APP1 segment */
#define PLEXIF_ERR_NO_TAGS ((plexif_error)0x80000005u)       /* nothing to write */
#define PLEXIF_ERR_NOT_FOUND ((plexif_error)0x80000006u)     /* no such tag, id or thumbnail */
#define PLEXIF_TAG_REMOVED ((plexif_error)0x80000008u)       /* plexif_remove_tag did its work */
#define PLEXIF_ERR_WRONG_TYPE ((plexif_error)0x80000009u)    /* the value does not fit the tag */
#define PLEXIF_ERR_END_OF_TAGS ((plexif_error)0x8000000Au)   /* index past the last tag */
#define PLEXIF_ERR_OUT_OF_MEMORY ((plexif_error)0x8000000Bu) /* no memory for a result */
#define PLEXIF_ERR_TOO_LARGE ((plexif_error)0x8000000Cu)     /* APP1 budget, or buffer too small */
#define PLEXIF_ERR_READ_ONLY_TAG ((plexif_error)0x8000000Du) /* managed by the library */
#define PLEXIF_ERR_NO_VALUE ((plexif_error)0x8000000Eu)      /* the tag holds no value */

/* The 86 tags the library knows, numbered as PlExif::EExifTagId (PLEXIF_TAG_Make is eTagMake).
 * JPEGInterchangeFormat, JPEGInterchangeFormatLength and the three directory pointers are
 * managed by the library: readable, never set or removed by a client. */
typedef enum plexif_tag_id
{
    PLEXIF_TAG_ImageWidth = 0,
    PLEXIF_TAG_ImageLength = 1,
    PLEXIF_TAG_Compression = 2,
    PLEXIF_TAG_PhotometricInterpretation = 3,
    PLEXIF_TAG_ImageDescription = 4,
    PLEXIF_TAG_Make = 5,
    PLEXIF_TAG_Model = 6,
    PLEXIF_TAG_Orientation = 7,
    PLEXIF_TAG_SamplesPerPixel = 8,
    PLEXIF_TAG_XResolution = 9,
    PLEXIF_TAG_YResolution = 10,
    PLEXIF_TAG_PlanarConfiguration = 11,
    PLEXIF_TAG_ResolutionUnit = 12,
    PLEXIF_TAG_Software = 13,
    PLEXIF_TAG_DateTime = 14,
    PLEXIF_TAG_Artist = 15,
    PLEXIF_TAG_Copyright = 16,
    PLEXIF_TAG_JPEGInterchangeFormat = 17,
    PLEXIF_TAG_JPEGInterchangeFormatLength = 18,
    PLEXIF_TAG_YCbCrPositioning = 19,
    PLEXIF_TAG_ExifIFDPointer = 20,
    PLEXIF_TAG_GPSInfoIFDPointer = 21,
    PLEXIF_TAG_InteroperabilityIFDPointer = 22,
    PLEXIF_TAG_ExposureTime = 23,
    PLEXIF_TAG_FNumber = 24,
    PLEXIF_TAG_ExposureProgram = 25,
    PLEXIF_TAG_SpectralSensitivity = 26,
    PLEXIF_TAG_ISOSpeedRatings = 27,
    PLEXIF_TAG_DateTimeOriginal = 28,
    PLEXIF_TAG_DateTimeDigitized = 29,
    PLEXIF_TAG_CompressedBitsPerPixel = 30,
    PLEXIF_TAG_ShutterSpeedValue = 31,
    PLEXIF_TAG_ApertureValue = 32,
    PLEXIF_TAG_BrightnessValue = 33,
    PLEXIF_TAG_ExposureBiasValue = 34,
    PLEXIF_TAG_MaxApertureValue = 35,
    PLEXIF_TAG_MeteringMode = 36,
    PLEXIF_TAG_LightSource = 37,
    PLEXIF_TAG_Flash = 38,
    PLEXIF_TAG_FocalLength = 39,
    PLEXIF_TAG_UserComment = 40,
    PLEXIF_TAG_SubSecTime = 41,
    PLEXIF_TAG_SubSecTimeOriginal = 42,
    PLEXIF_TAG_SubSecTimeDigitized = 43,
    PLEXIF_TAG_ColorSpace = 44,
    PLEXIF_TAG_PixelXDimension = 45,
    PLEXIF_TAG_PixelYDimension = 46,
    PLEXIF_TAG_FlashEnergy = 47,
    PLEXIF_TAG_FocalPlaneXResolution = 48,
    PLEXIF_TAG_FocalPlaneYResolution = 49,
    PLEXIF_TAG_FocalPlaneResolutionUnit = 50,
    PLEXIF_TAG_ExposureIndex = 51,
    PLEXIF_TAG_SensingMethod = 52,
    PLEXIF_TAG_FocalLengthIn35mmFilm = 53,
    PLEXIF_TAG_GPSVersionID = 54,
    PLEXIF_TAG_GPSLatitudeRef = 55,
    PLEXIF_TAG_GPSLatitude = 56,
    PLEXIF_TAG_GPSLongitudeRef = 57,
    PLEXIF_TAG_GPSLongitude = 58,
    PLEXIF_TAG_GPSAltitudeRef = 59,
    PLEXIF_TAG_GPSAltitude = 60,
    PLEXIF_TAG_GPSTimeStamp = 61,
    PLEXIF_TAG_GPSSatellites = 62,
    PLEXIF_TAG_GPSStatus = 63,
    PLEXIF_TAG_GPSMeasureMode = 64,
    PLEXIF_TAG_GPSDOP = 65,
    PLEXIF_TAG_GPSSpeedRef = 66,
    PLEXIF_TAG_GPSSpeed = 67,
    PLEXIF_TAG_GPSTrackRef = 68,
    PLEXIF_TAG_GPSTrack = 69,
    PLEXIF_TAG_GPSImgDirectionRef = 70,
    PLEXIF_TAG_GPSImgDirection = 71,
    PLEXIF_TAG_GPSMapDatum = 72,
    PLEXIF_TAG_GPSDestLatitudeRef = 73,
    PLEXIF_TAG_GPSDestLatitude = 74,
    PLEXIF_TAG_GPSDestLongitudeRef = 75,
    PLEXIF_TAG_GPSDestLongitude = 76,
    PLEXIF_TAG_GPSDestBearingRef = 77,
    PLEXIF_TAG_GPSDestBearing = 78,
    PLEXIF_TAG_GPSDestDistanceRef = 79,
    PLEXIF_TAG_GPSDestDistance = 80,
    PLEXIF_TAG_GPSProcessingMethod = 81,
    PLEXIF_TAG_GPSAreaInformation = 82,
    PLEXIF_TAG_GPSDateStamp = 83,
    PLEXIF_TAG_GPSDifferential = 84,
    PLEXIF_TAG_InteroperabilityIndex = 85
} plexif_tag_id;
#define PLEXIF_TAG_COUNT 86

/* Directories, in the order the tags are listed. */
#define PLEXIF_DIR_IFD0 0u
#define PLEXIF_DIR_GPS 1u
#define PLEXIF_DIR_EXIF 2u
#define PLEXIF_DIR_INTEROP 3u
#define PLEXIF_DIR_IFD1 4u

/* The date and time of PlExif::IPlExifTag::GetDateTime (the Windows SYSTEMTIME record). */
typedef struct plexif_datetime
{
    uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
} plexif_datetime;

typedef struct plexif_context plexif_context;
typedef struct plexif_tag_list plexif_tag_list;

/* ---- Contexts ---------------------------------------------------------------------------- */

/* A new, empty context (NULL when out of memory); free it with plexif_context_free. */
PLEXIF_C_API plexif_context* PLEXIF_CALL plexif_context_new(void);
/* An independent deep copy (NULL for a null handle or when out of memory). */
PLEXIF_C_API plexif_context* PLEXIF_CALL plexif_context_copy(const plexif_context* context);
PLEXIF_C_API void PLEXIF_CALL plexif_context_free(plexif_context* context);
/* Drops every tag and the thumbnail. */
PLEXIF_C_API void PLEXIF_CALL plexif_clear(plexif_context* context);

/* Replaces the context's content by the EXIF data of a JPEG file (.jpg, .jpeg, .jpe, .jfif) or
 * of a JPEG file image in memory (at least 128 bytes); a failed read leaves the context empty.
 * PLEXIF_ERR_FILE_TYPE (also for data NULL), _FILE_OPEN, _NO_EXIF, _FAILED. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_read_file(plexif_context* context, const char* path);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_read_data(plexif_context* context, const void* data,
                                                       size_t size);
/* PLEXIF_OK when the file carries EXIF data; PLEXIF_ERR_NO_EXIF, _FILE_TYPE, _FILE_OPEN, _FAILED
 * otherwise. Needs no context. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_is_tagged_file(const char* path);

/* Rewrites a JPEG file with the context's EXIF data (safely: on failure the file is unchanged).
 * PLEXIF_ERR_NO_TAGS, _FILE_TYPE, _FILE_OPEN, _FAILED. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_write_file(const plexif_context* context,
                                                        const char* path);
/* Copies out the complete EXIF APP1 segment, marker included. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_write_app1(const plexif_context* context, void* buffer,
                                                        size_t capacity, size_t* size);

/* The JPEG image `jpeg` with the context's EXIF segment in place of its own (or, when it has
 * none, after SOI and APP0), byte for byte what plexif_write_file makes of such a file; the
 * result never exceeds jpeg_size + 65538 bytes. PLEXIF_ERR_NO_TAGS (nothing to write),
 * _FAILED (not a JPEG image, or one damaged before its image data). */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_write_data(const plexif_context* context,
                                                        const void* jpeg, size_t jpeg_size,
                                                        void* buffer, size_t capacity,
                                                        size_t* size);

/* Number of tags in all five directories (0 for a null handle). */
PLEXIF_C_API size_t PLEXIF_CALL plexif_tag_count(const plexif_context* context);

/* ---- Listing: every tag as it is written ------------------------------------------------- */

/* A snapshot of the context's tags in the order IFD0, GPS, Exif, Interop, IFD1, each directory
 * in ascending tag number, with the tags the library does not know (kept as read) among them.
 * An empty context gives an empty list. Free it with plexif_list_free. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_list_tags(const plexif_context* context,
                                                       plexif_tag_list** list);
PLEXIF_C_API void PLEXIF_CALL plexif_list_free(plexif_tag_list* list);
/* Number of entries (0 for a null handle). */
PLEXIF_C_API size_t PLEXIF_CALL plexif_list_size(const plexif_tag_list* list);
/* 1 when the raw values are big-endian (Motorola, "MM"), 0 for little-endian or a null handle. */
PLEXIF_C_API int PLEXIF_CALL plexif_list_big_endian(const plexif_tag_list* list);
/* Entry `index`: the tag's id (-1 for a tag the library does not know), directory
 * (PLEXIF_DIR_...), EXIF tag number, TIFF type and count; every out-pointer is optional.
 * PLEXIF_ERR_END_OF_TAGS past the last entry. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_list_entry(const plexif_tag_list* list, size_t index,
                                                        int* id, unsigned* directory,
                                                        unsigned* tag_number, unsigned* type,
                                                        uint32_t* count);
/* The value bytes as written, in the list's byte order (count times the element size). */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_list_raw(const plexif_tag_list* list, size_t index,
                                                      void* buffer, size_t capacity, size_t* size);
/* Display name and display value in the language current when the list was made;
 * PLEXIF_ERR_NOT_FOUND for a tag the library does not know, PLEXIF_ERR_NO_VALUE for a known tag
 * without a value. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_list_display_name(const plexif_tag_list* list,
                                                               size_t index, char* buffer,
                                                               size_t capacity, size_t* size);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_list_value_text(const plexif_tag_list* list,
                                                             size_t index, char* buffer,
                                                             size_t capacity, size_t* size);

/* ---- Bulk export: every tag in one buffer ------------------------------------------------ */

/* The tags of plexif_list_tags (same order, same raw bytes) packed into one buffer, for readers
 * that want everything at once (a foreign-function interface pays per call, not per byte).
 * Copy-out convention as above (a buffer of 256 KiB holds the export of almost every photo).
 * flags: PLEXIF_EXPORT_TEXTS adds each known tag's display name and value text (in the current
 * language); without it the export skips formatting and is faster.
 *
 * Layout, version 1. Every number of the layout is little-endian; offsets count from the start
 * of the buffer; the raw values keep the byte order of the segment (flag BIG_ENDIAN).
 *   header, 16 bytes:
 *     0  4  "PLXE"
 *     4  2  version (1); a reader refuses another version
 *     6  2  flags: PLEXIF_EXPORT_BIG_ENDIAN, PLEXIF_EXPORT_TEXTS
 *     8  4  number of entries N
 *    12  4  size of the whole buffer
 *   N entries of PLEXIF_EXPORT_ENTRY_SIZE (52) bytes from offset 16:
 *     0  2  EXIF tag number
 *     2  2  TIFF type as written (1 BYTE ... 12 DOUBLE, or any other number the file had)
 *     4  4  count of elements
 *     8  1  directory (PLEXIF_DIR_...)
 *     9  1  entry flags: PLEXIF_EXPORT_HAS_NAME, _HAS_TEXT, _HAS_FIRST
 *    10  2  id (PLEXIF_TAG_...), signed; -1 for a tag the library does not know
 *    12  4  offset, 16 4 size: the raw value bytes
 *    20  4  offset, 24 4 size: the display name, UTF-8 without NUL (when HAS_NAME)
 *    28  4  offset, 32 4 size: the value text, UTF-8 without NUL (when HAS_TEXT; a known tag
 *           whose value the library cannot format, or that has no value, has none)
 *    36  8  first element (when HAS_FIRST), signed: the number of a BYTE, SHORT, LONG, SBYTE
 *           or SLONG value, the numerator of a RATIONAL or SRATIONAL one
 *    44  8  its denominator for RATIONAL and SRATIONAL (when HAS_FIRST), else 0
 *   then the bytes the entries point at. */
#define PLEXIF_EXPORT_VERSION 1u
#define PLEXIF_EXPORT_HEADER_SIZE 16u
#define PLEXIF_EXPORT_ENTRY_SIZE 52u
#define PLEXIF_EXPORT_TEXTS 0x0002u      /* flag of the call and of the header */
#define PLEXIF_EXPORT_BIG_ENDIAN 0x0001u /* header flag: raw values are big-endian ("MM") */
#define PLEXIF_EXPORT_HAS_NAME 0x01u     /* entry flag */
#define PLEXIF_EXPORT_HAS_TEXT 0x02u     /* entry flag */
#define PLEXIF_EXPORT_HAS_FIRST 0x04u    /* entry flag: an integer or rational value whose raw
                                            bytes hold count whole elements */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_export_tags(const plexif_context* context,
                                                         unsigned flags, void* buffer,
                                                         size_t capacity, size_t* size);

/* ---- Tags by id -------------------------------------------------------------------------- */

/* The TIFF type of a present tag (1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED,
 * 10 SRATIONAL); PLEXIF_ERR_NOT_FOUND when the context does not hold it. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_tag_type(const plexif_context* context, int id,
                                                      unsigned* type);
/* The value formatted for display, in the current language. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_get_value_text(const plexif_context* context, int id,
                                                            char* buffer, size_t capacity,
                                                            size_t* size);
/* Typed reads of the first element; PLEXIF_ERR_WRONG_TYPE when the type does not fit,
 * PLEXIF_ERR_NO_VALUE for a tag without a value. plexif_get_long also reads SHORT values;
 * plexif_get_slong is for SLONG values (none of the 86 known tags is one); plexif_get_string is
 * for ASCII tags (the text as the tag's formatter gives it), plexif_get_datetime for DateTime and
 * DateTimeOriginal; plexif_get_undefined copies an UNDEFINED value. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_get_short(const plexif_context* context, int id,
                                                       uint16_t* value);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_get_long(const plexif_context* context, int id,
                                                      uint32_t* value);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_get_slong(const plexif_context* context, int id,
                                                       int32_t* value);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_get_rational(const plexif_context* context, int id,
                                                          uint32_t* numerator,
                                                          uint32_t* denominator);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_get_string(const plexif_context* context, int id,
                                                        char* buffer, size_t capacity,
                                                        size_t* size);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_get_datetime(const plexif_context* context, int id,
                                                          plexif_datetime* value);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_get_undefined(const plexif_context* context, int id,
                                                           void* buffer, size_t capacity,
                                                           size_t* size);

/* Typed writes: create the tag where it is missing and set its value. A write that fails
 * leaves the context as it was (a tag created for it is removed again). PLEXIF_ERR_WRONG_TYPE
 * when the function does not fit the tag's type, PLEXIF_ERR_READ_ONLY_TAG for the managed tags,
 * PLEXIF_ERR_TOO_LARGE past the 64 KiB budget of the segment. Counts are elements: values for
 * bytes, shorts and longs, numerator/denominator pairs for rationals. plexif_set_string suits
 * ASCII tags, which keep the text's UTF-8 bytes and a terminating NUL (unlike the C++ SetString,
 * which stores 7-bit ASCII), and UserComment, which stores it as UTF-16. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_set_bytes(plexif_context* context, int id,
                                                       const uint8_t* values, size_t count);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_set_string(plexif_context* context, int id,
                                                        const char* text);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_set_shorts(plexif_context* context, int id,
                                                        const uint16_t* values, size_t count);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_set_longs(plexif_context* context, int id,
                                                       const uint32_t* values, size_t count);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_set_rationals(plexif_context* context, int id,
                                                           const uint32_t* pairs, size_t count);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_set_srationals(plexif_context* context, int id,
                                                            const int32_t* pairs, size_t count);
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_set_undefined(plexif_context* context, int id,
                                                           const void* bytes, size_t size);
/* PLEXIF_TAG_REMOVED once the tag's directory existed (the tag is gone now, whether it was
 * there or not), PLEXIF_OK when the directory did not exist; PLEXIF_ERR_READ_ONLY_TAG, _FAILED. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_remove_tag(plexif_context* context, int id);

/* ---- Thumbnail --------------------------------------------------------------------------- */

/* Copies out the JPEG thumbnail; PLEXIF_ERR_NOT_FOUND when there is none. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_get_thumbnail(const plexif_context* context,
                                                           void* buffer, size_t capacity,
                                                           size_t* size);
/* Stores a copy of a JPEG thumbnail with its length tags. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_set_thumbnail(plexif_context* context,
                                                           const void* data, size_t size);
/* Removes the thumbnail and IFD1: PLEXIF_OK once it is gone (unlike the C++ RemoveThumbnail,
 * which answers eErrFailed also then). */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_remove_thumbnail(plexif_context* context);

/* ---- Tag table, language, error names ---------------------------------------------------- */

/* The tag's name as in PLEXIF_TAG_..., such as "DateTimeOriginal" (static text; NULL for an id
 * out of range). */
PLEXIF_C_API const char* PLEXIF_CALL plexif_tag_name(int id);
/* The id of a tag name, case ignored, with or without the "eTag" prefix; -1 when unknown. */
PLEXIF_C_API int PLEXIF_CALL plexif_find_tag(const char* name);
/* Where a known tag lives and its declared TIFF type; optional out-pointers;
 * PLEXIF_ERR_NOT_FOUND for an id out of range. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_tag_info(int id, unsigned* directory,
                                                      unsigned* tag_number, unsigned* type);
/* The tag's display name in the current language; needs no context. */
PLEXIF_C_API plexif_error PLEXIF_CALL plexif_display_name(int id, char* buffer, size_t capacity,
                                                          size_t* size);
/* Process-wide display language from a Windows language id: German (primary language 7) or
 * English (every other value). Until it is called, texts follow the user's language. */
PLEXIF_C_API void PLEXIF_CALL plexif_set_language(uint16_t language_id);
/* The name of an error code as in PlExif::EError, such as "eErrNoExif" (static text; "eOk" for
 * 0, "unknown" for a value the library never answers). */
PLEXIF_C_API const char* PLEXIF_CALL plexif_error_name(plexif_error error);

#endif /* PLEXIF_C_H */
