// CheckEntryNames: the start-up check that every entry of the payload is written inside the
// extraction folder under its own name, and to a file of its own: no two entries name the same
// file as Windows compares names, and no file stands where another entry needs a folder. Such a
// file is refused as damaged before anything is created or written. Main thread (it reads the
// current language).
#pragma once

#include <string>

namespace stub
{

// Empty when every name is safe (or the archive cannot be read at all, which extraction
// reports); otherwise the message for a damaged setup file, naming `path`, the stub's own file.
std::wstring CheckEntryNames(const std::wstring& path);

} // namespace stub
