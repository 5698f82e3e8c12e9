// CheckEntryNames: the start-up check that no entry of the payload would be written outside the
// extraction folder or under another name. Such a file is refused as damaged before anything is
// created or written. Main thread (it reads the current language).
#pragma once

#include <string>

namespace stub
{

// Empty when every name is safe (or the archive cannot be read at all, which extraction
// reports); otherwise the message for a damaged setup file, naming `path`, the stub's own file.
std::wstring CheckEntryNames(const std::wstring& path);

} // namespace stub
