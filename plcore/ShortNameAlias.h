// Short (8.3) names: on a volume that keeps them, Windows gives every file whose name does not fit
// eight characters and a three-character extension a second name such as ABCDEF~1.TXT, and that
// name opens the file as well. A payload entry that is spelled like the short name of another
// entry of its folder could therefore be written over it. Portable; pure functions, any thread.
#pragma once

#include <string_view>

namespace plcore
{

// True when the file name `name` (one component) has the shape of a generated short name: a
// basis of one to six characters, "~", a number from 1 without leading zero, eight characters at
// most before the optional "." and extension of one to three characters.
bool HasShortNameShape(std::u16string_view name);

// True when the file name `name` (one component) has the shape of a generated short name and is
// the one Windows would give `longName` (another component of the same folder) with that number.
// Windows builds the basis from
// `longName` without its last extension: blanks and dots removed, upper-cased, + , ; = [ ] made
// "_", cut to six characters (fewer as the number grows); the extension from the first three of
// the extension's characters. A character beyond ASCII, which Windows turns into the OEM code
// page's letter or "_", matches whatever stands there. A `longName` that fits 8.3 itself gets no
// short name. The hashed form that Windows takes after the fourth collision (two characters and
// four hex digits) is not recognised.
bool IsShortNameAliasOf(std::u16string_view name, std::u16string_view longName);

} // namespace plcore
