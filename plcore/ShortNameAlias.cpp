#include "plcore/ShortNameAlias.h"

#include "plcore/FileNameCase.h"

#include <algorithm>
#include <string>

namespace plcore
{
namespace
{

// Stands in the basis or extension of a short name for a character beyond ASCII, which may come
// out of the OEM code page as any letter.
constexpr char16_t kAnyCharacter = 0xFFFF;

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// What of `part` of a long name goes into a short name, in the order Windows takes it.
std::u16string ShortNameCharacters(std::u16string_view part)
{
    constexpr std::u16string_view kReplaced = u"+,;=[]";
    std::u16string out;
    for (const char16_t c : part)
    {
        if (c == u' ' || c == u'.')
            continue;
        if (c >= 0x80)
            out.push_back(kAnyCharacter);
        else if (kReplaced.find(c) != kReplaced.npos)
            out.push_back(u'_');
        else
            out.push_back(UpcaseForFileName(c));
    }
    return out;
}

bool Matches(std::u16string_view shortPart, std::u16string_view expected)
{
    if (shortPart.size() != expected.size())
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (expected[i] != kAnyCharacter && UpcaseForFileName(shortPart[i]) != expected[i])
            return false;
    }
    return true;
}

// True when `name` is a valid 8.3 name as it stands (letter case aside), which needs no second one.
bool FitsEightDotThree(std::u16string_view name)
{
    constexpr std::u16string_view kInvalid = u" +,;=[]";
    const size_t dot = name.find(u'.');
    if (dot != name.rfind(u'.'))
        return false;
    const std::u16string_view base = name.substr(0, dot);
    const std::u16string_view extension =
        dot == name.npos ? std::u16string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        (dot != name.npos && extension.empty()))
        return false;
    for (const char16_t c : name)
    {
        if (c >= 0x80 || kInvalid.find(c) != kInvalid.npos)
            return false;
    }
    return true;
}

// Splits a name of the short-name shape into basis, number and extension; false for any other.
bool SplitShortName(std::u16string_view name, std::u16string_view& basis,
                    std::u16string_view& number, std::u16string_view& extension)
{
    const size_t dot = name.rfind(u'.');
    const std::u16string_view base = name.substr(0, dot);
    extension = dot == name.npos ? std::u16string_view() : name.substr(dot + 1);
    const size_t tilde = base.rfind(u'~');
    if (tilde == base.npos || tilde == 0 || tilde > 6 || base.size() > 8 ||
        (dot != name.npos && (extension.empty() || extension.size() > 3)))
        return false;
    basis = base.substr(0, tilde);
    number = base.substr(tilde + 1);
    if (number.empty() || number.front() == u'0')
        return false;
    for (const char16_t c : number)
    {
        if (!IsAsciiDigit(c))
            return false;
    }
    return true;
}

} // namespace

bool HasShortNameShape(std::u16string_view name)
{
    std::u16string_view basis, number, extension;
    return SplitShortName(name, basis, number, extension);
}

bool IsShortNameAliasOf(std::u16string_view name, std::u16string_view longName)
{
    std::u16string_view basis, number, extension;
    if (!SplitShortName(name, basis, number, extension))
        return false;
    if (FitsEightDotThree(longName) || SameFileName(name, longName))
        return false;

    // Leading dots are skipped; the extension is what follows the last dot after them.
    std::u16string_view rest =
        longName.substr(std::min(longName.find_first_not_of(u'.'), longName.size()));
    const size_t longDot = rest.rfind(u'.');
    const std::u16string longBasis = ShortNameCharacters(rest.substr(0, longDot));
    std::u16string longExtension =
        longDot == rest.npos ? std::u16string() : ShortNameCharacters(rest.substr(longDot + 1));
    if (longBasis.empty())
        return false;
    const size_t basisLength = std::min(longBasis.size(), 7 - std::min<size_t>(number.size(), 6));
    longExtension.resize(std::min<size_t>(longExtension.size(), 3));
    return Matches(basis, std::u16string_view(longBasis).substr(0, basisLength)) &&
           Matches(extension, longExtension);
}

} // namespace plcore
