// Whether Windows can create a file under a given name at all, for a packer that must not build a
// setup file whose every install fails. Portable; pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace plcore
{

// Empty when Windows can create every component of the "/"-separated `path`; otherwise why not:
// a control character (U+0000 to U+001F), one of < > : " | ? * \ (a "\" would even split the
// name into folders), a device name with or without an extension, or a component that ends in a
// dot or a blank (Windows drops them, so the file lands under another name).
std::string UncreatableNameReason(std::u16string_view path);

} // namespace plcore
