/*
 * Returns why a '/'-separated path could not be created on Windows, as an English sentence, or an
 * empty string when every component passes. Components are checked in order and the first failure
 * wins. Within each component the tests run in this order: control characters, reserved
 * characters, a trailing dot or blank, and then a device name through IsReservedDeviceName.
 */
#include "plcore/CreatableName.h"

#include "plcore/EntryName.h"

namespace plcore
{

std::string UncreatableNameReason(std::u16string_view path)
{
    constexpr std::u16string_view kReserved = u"<>:\"|?*\\";
    size_t start = 0;
    // The loop runs while start <= size, so the empty component after a final '/', or that of an
    // empty path, is visited too; end + 1 then passes the size and ends the loop.
    while (start <= path.size())
    {
        size_t end = path.find(u'/', start);
        if (end == path.npos)
            end = path.size();
        const std::u16string_view component = path.substr(start, end - start);
        for (const char16_t c : component)
        {
            if (c < 0x20)
            {
                // Two hex digits suffice because c < 0x20; e.g. a tab, 0x09, is reported as
                // U+0009.
                static const char kHex[] = "0123456789ABCDEF";
                return std::string("it holds the control character U+00") + kHex[c >> 4] +
                       kHex[c & 0xF] + ", which Windows does not allow in a name";
            }
            // Every character in kReserved is ASCII, so the cast to char keeps the character as it
            // was.
            if (kReserved.find(c) != kReserved.npos)
                return std::string("it holds \"") + static_cast<char>(c) +
                       "\", which Windows does not allow in a name (< > : \" | ? * \\)";
        }
        if (!component.empty() && (component.back() == u'.' || component.back() == u' '))
            return "a part of it ends in a dot or a blank, which Windows drops";
        if (IsReservedDeviceName(component))
            return "a part of it is a device name on Windows (CON, PRN, AUX, NUL, COM1-9, "
                   "LPT1-9, CONIN$, CONOUT$), also with an extension";
        start = end + 1;
    }
    return {};
}

} // namespace plcore
