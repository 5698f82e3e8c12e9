// ExifTag.cpp - reading and storing tag values in the context's byte order.

#include "ExifTag.h"

#include "ExifContext.h"
#include "ExifGuard.h"
#include "ExifString.h"
#include "ExifTagDef.h"
#include "ExifText.h"

#include <climits>
#include <cstring>
#include <utility>

namespace PlExif
{

namespace
{

// atoi over a field copied into a zero-filled buffer: white space, sign, digits.
int FieldToInt(const char* field)
{
    // Whitespace is a space or tab through carriage return. After it come an optional sign and
    // then decimal digits, and reading stops at the first other character. An empty or non-numeric
    // field gives 0, and "  -12x" gives -12.
    const char* p = field;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + (*p++ - '0');
    return negative ? -value : value;
}

} // namespace

// The value pointer is kept as given, not copied; m_ownValue stays empty until Store replaces the
// value. The file type starts equal to the declared type.
CExifTag::CExifTag(uint32_t type, uint16_t tag, CExifContext* context, EExifIfd ifd, uint32_t count,
                   uint8_t* value)
    : m_wTag(tag), m_nType(type), m_nFileType(type), m_nCount(value ? count : 0), m_pValue(value),
      m_nIfd(ifd), m_pContext(context)
{
}

CExifTag::CExifTag(CExifContext* context, const SExifTagDef& row, uint32_t count, uint8_t* value)
    : CExifTag(row.type, static_cast<uint16_t>(row.tag), context, static_cast<EExifIfd>(row.ifd),
               count, value)
{
}

CExifTag::~CExifTag() = default;

void* CExifTag::operator new(size_t size)
{
    return PlOSAL::AllocateText(size);
}

void* CExifTag::operator new(size_t size, const std::nothrow_t&) noexcept
{
    return PlOSAL::TryAllocateText(size);
}

void CExifTag::operator delete(void* block, size_t size) noexcept
{
    PlOSAL::FreeText(block, size);
}

unsigned long CExifTag::AddRef() const
{
    return static_cast<unsigned long>(m_nRefs.Increment());
}

unsigned long CExifTag::Release() const
{
    const long n = m_nRefs.Decrement();
    if (n == 0)
        delete this;
    return static_cast<unsigned long>(n);
}

unsigned long CExifTag::GetTagIdCount() const
{
    return kTagIdCount;
}

unsigned long CExifTag::GetType() const
{
    return m_nType;
}

bool CExifTag::IsBigEndian() const
{
    return m_pContext != nullptr && m_pContext->IsBigEndian();
}

// A value of 4 bytes or less counts 0 here. Two SHORTs (4 bytes) count 0; one RATIONAL (8 bytes)
// counts 8.
uint64_t CExifTag::GetOutOfLineSize() const
{
    const uint64_t size = GetValueSize();
    return size > 4 ? size : 0;
}

const SExifTagDef* CExifTag::FindOwnRow() const
{
    return FindRow(m_nIfd, m_wTag);
}

EError CExifTag::GetDisplayName(IPlExifString*& name) const
{
    return Guarded(
        [&]
        {
            const SExifTagDef* row = FindOwnRow();
            if (row == nullptr)
                return eErrFailed;
            return CExifString::HandOut(LoadTextOrEmpty(row->nameId), name);
        });
}

EError CExifTag::GetValueText(IPlExifString*& text) const
{
    return Guarded(
        [&]
        {
            const SExifTagDef* row = FindOwnRow();
            if (row == nullptr)
                return eErrFailed;
            PlWString value;
            // The row's formatter fills value, which starts empty. A formatter error is passed on
            // unchanged and nothing is handed out.
            const EError result = row->formatter(*this, value);
            if (result != eOk)
                return result;
            return CExifString::HandOut(std::move(value), text);
        });
}

// A value is present when there is a pointer and at least one element; every reading operation
// then reads only within the value size of the declared type.
#define PL_REQUIRE_VALUE()                                                                         \
    if (m_pValue == nullptr || m_nCount == 0)                                                      \
    return eErrNoValue

EError CExifTag::GetShort(unsigned short& value) const
{
    PL_REQUIRE_VALUE();
    if (m_nType != eTypeShort)
        return eErrWrongType;
    value = ReadU16(m_pValue, IsBigEndian());
    return eOk;
}

EError CExifTag::GetLong(unsigned long& value) const
{
    PL_REQUIRE_VALUE();
    // A LONG tag whose file stored a SHORT, or a SHORT tag, reads only 16 bits. A stored SHORT 640
    // answers 640.
    if (m_nType == eTypeLong && m_nFileType == eTypeLong)
        value = ReadU32(m_pValue, IsBigEndian());
    else if ((m_nType == eTypeLong && m_nFileType == eTypeShort) || m_nType == eTypeShort)
        value = ReadU16(m_pValue, IsBigEndian());
    else
        return eErrWrongType;
    return eOk;
}

EError CExifTag::GetSLong(long& value) const
{
    PL_REQUIRE_VALUE();
    if (m_nType != eTypeSLong)
        return eErrWrongType;
    // The 32 bits are read as int32_t before widening, so 0xFFFFFFFF answers -1 rather than a
    // large positive long.
    value = static_cast<int32_t>(ReadU32(m_pValue, IsBigEndian()));
    return eOk;
}

// The text comes from the row's formatter rather than the raw bytes. A tag with no row in its
// directory answers eErrFailed.
EError CExifTag::GetStringText(PlWString& text) const
{
    PL_REQUIRE_VALUE();
    if (m_nType != eTypeAscii)
        return eErrWrongType;
    const SExifTagDef* row = FindOwnRow();
    if (row == nullptr)
        return eErrFailed;
    return row->formatter(*this, text);
}

EError CExifTag::GetString(IPlExifString*& text) const
{
    return Guarded(
        [&]
        {
            PlWString value;
            const EError result = GetStringText(value);
            if (result != eOk)
                return result;
            return CExifString::HandOut(std::move(value), text);
        });
}

EError CExifTag::GetRational(unsigned long& numerator, unsigned long& denominator) const
{
    PL_REQUIRE_VALUE();
    if (m_nType != eTypeRational)
        return eErrWrongType;
    // Only the first pair is read, and a zero denominator is returned as it is.
    numerator = ReadU32(m_pValue, IsBigEndian());
    denominator = ReadU32(m_pValue + 4, IsBigEndian());
    return eOk;
}

EError CExifTag::GetRationalAt(uint32_t& numerator, uint32_t& denominator, uint32_t index) const
{
    PL_REQUIRE_VALUE();
    // The index is checked before the type, so an index at or past the count answers eErrFailed
    // even for a wrongly typed tag.
    if (index >= m_nCount)
        return eErrFailed;
    if (m_nType != eTypeRational)
        return eErrWrongType;
    // Each rational takes 8 bytes, and the offset is computed in 64 bits; index 2 reads bytes 16
    // to 23.
    const uint8_t* p = m_pValue + uint64_t(index) * 8;
    numerator = ReadU32(p, IsBigEndian());
    denominator = ReadU32(p + 4, IsBigEndian());
    return eOk;
}

EError CExifTag::GetSRational(int32_t& numerator, int32_t& denominator) const
{
    PL_REQUIRE_VALUE();
    if (m_nType != eTypeSRational)
        return eErrWrongType;
    numerator = static_cast<int32_t>(ReadU32(m_pValue, IsBigEndian()));
    denominator = static_cast<int32_t>(ReadU32(m_pValue + 4, IsBigEndian()));
    return eOk;
}

EError CExifTag::GetByteAt(uint8_t& value, uint32_t index) const
{
    PL_REQUIRE_VALUE();
    // The bound is the value size in bytes, which for BYTE equals the count.
    if (index >= GetValueSize())
        return eErrFailed;
    if (m_nType != eTypeByte)
        return eErrWrongType;
    value = m_pValue[index];
    return eOk;
}

EError CExifTag::GetByte(uint8_t& value) const
{
    PL_REQUIRE_VALUE();
    if (m_nType != eTypeByte)
        return eErrWrongType;
    value = m_pValue[0];
    return eOk;
}

// Each field has a fixed offset and length. Fields are read only within the value size, so a value
// of 11 bytes fills year, month and day, while the hour at offset 11 and every later field read 0.
void CExifTag::ParseDateTime(PlOSAL::SPlDateTime& when) const
{
    // YYYY:MM:DD HH:MM:SS; a field beyond the end of the value reads as 0.
    struct SField
    {
        uint32_t offset;
        uint32_t length;
        uint16_t PlOSAL::SPlDateTime::*member;
    };
    static const SField kFields[] = {
        {0, 4, &PlOSAL::SPlDateTime::wYear},    {5, 2, &PlOSAL::SPlDateTime::wMonth},
        {8, 2, &PlOSAL::SPlDateTime::wDay},     {11, 2, &PlOSAL::SPlDateTime::wHour},
        {14, 2, &PlOSAL::SPlDateTime::wMinute}, {17, 2, &PlOSAL::SPlDateTime::wSecond}};
    when = PlOSAL::SPlDateTime();
    const uint64_t size = m_pValue ? GetValueSize() : 0;
    for (const SField& f : kFields)
    {
        // The buffer holds five zeroed bytes and a field takes at most four, so FieldToInt always
        // sees a terminated text.
        char buffer[5] = {};
        for (uint32_t i = 0; i < f.length && f.offset + i < size; ++i)
            buffer[i] = static_cast<char>(m_pValue[f.offset + i]);
        when.*f.member = static_cast<uint16_t>(FieldToInt(buffer));
    }
}

EError CExifTag::GetDateTime(SYSTEMTIME& dateTime) const
{
    PL_REQUIRE_VALUE();
    // Only the two date tags are accepted; any other ASCII tag answers eErrWrongType.
    if (m_nType != eTypeAscii || (m_wTag != kTagDateTime && m_wTag != kTagDateTimeOriginal))
        return eErrWrongType;
    PlOSAL::SPlDateTime when;
    ParseDateTime(when);
    dateTime.wYear = when.wYear;
    dateTime.wMonth = when.wMonth;
    // The text carries neither weekday nor milliseconds, so both are set to 0.
    dateTime.wDayOfWeek = 0;
    dateTime.wDay = when.wDay;
    dateTime.wHour = when.wHour;
    dateTime.wMinute = when.wMinute;
    dateTime.wSecond = when.wSecond;
    dateTime.wMilliseconds = 0;
    return eOk;
}

// The missing-value checks are split around the type check. A null pointer answers eErrNoValue
// first, while a zero size is noticed only after the type matched.
EError CExifTag::GetUndefined(IPlExifBuffer*& bytes) const
{
    if (m_pValue == nullptr)
        return eErrNoValue;
    if (m_nType != eTypeUndefined)
        return eErrWrongType;
    if (GetValueSize() == 0)
        return eErrNoValue;
    return CExifBuffer::HandOut(m_pValue, static_cast<size_t>(GetValueSize()), bytes);
}

#undef PL_REQUIRE_VALUE

// This base setter, like the seven after it, answers eErrWrongType without reading its arguments.
EError CExifTag::SetBytes(const unsigned char*, unsigned long)
{
    return eErrWrongType;
}
EError CExifTag::SetString(const wchar_t*)
{
    return eErrWrongType;
}
EError CExifTag::SetShorts(const unsigned short*, unsigned long)
{
    return eErrWrongType;
}
EError CExifTag::SetLongs(const unsigned long*, unsigned long)
{
    return eErrWrongType;
}
EError CExifTag::SetRationals(const unsigned long*, unsigned long)
{
    return eErrWrongType;
}
EError CExifTag::SetUndefined(const unsigned char*, unsigned long)
{
    return eErrWrongType;
}
EError CExifTag::SetSLongs(const long*, unsigned long)
{
    return eErrWrongType;
}
EError CExifTag::SetSRationals(const long*, unsigned long)
{
    return eErrWrongType;
}

// Only the declared type can be stored. A value that grows, or a tag with no value yet, gets a new
// owned block. A value of equal or smaller size is overwritten where it lies.
EError CExifTag::Store(uint32_t type, const uint8_t* bytes, uint32_t count)
{
    if (m_nType != type)
        return eErrWrongType;
    const uint64_t n = ValueSize(type, count);
    const uint64_t c = m_pValue ? GetValueSize() : 0;
    const uint64_t outOfLineBefore = c > 4 ? c : 0;
    // With no context the whole kApp1Budget counts as room.
    const uint32_t room = m_pContext ? m_pContext->GetBudgetRoom() : kApp1Budget;
    if (n > c || m_pValue == nullptr)
    {
        // Only the growth is charged against the room: going from 8 to 24 bytes needs 16 bytes of
        // room.
        if (room < (n > c ? n - c : 0))
            return eErrTooLarge;
        CByteBlock block;
        if (!block.Allocate(static_cast<size_t>(n)))
            return eErrOutOfMemory;
        // The copy is skipped for a size of 0, so bytes may then be null.
        if (n != 0)
            std::memcpy(block.Data(), bytes, static_cast<size_t>(n));
        // Assigning m_ownValue releases any earlier owned block. m_pValue is repointed at once so
        // that it never refers to the released block.
        m_ownValue = std::move(block);
        m_pValue = m_ownValue.Data();
    }
    else if (n != 0)
    {
        // In place, into the context's APP1 copy when the value lies there.
        std::memmove(m_pValue, bytes, static_cast<size_t>(n));
    }
    // The count is set in both branches, so a shrunk value reads with its new, smaller count.
    m_nCount = count;
    // The value now has the declared type, whatever type the file had used.
    m_nFileType = m_nType;
    const uint64_t outOfLineAfter = n > 4 ? n : 0;
    CExifIfd* ifd = m_pContext ? m_pContext->Ifd(m_nIfd) : nullptr;
    // The directory's byte size changes only when this object is the tag filed under its number
    // there, and only by the change in out-of-line size. Going from 8 to 24 bytes adds 16; going
    // from 8 to 4 bytes subtracts 8.
    if (ifd != nullptr && ifd->Find(m_wTag) == this)
        ifd->m_nByteSize =
            static_cast<uint32_t>(ifd->m_nByteSize + outOfLineAfter - outOfLineBefore);
    return eOk;
}

} // namespace PlExif
