// Reading a setup-information file from disk: the Win32 side of CIniFile (plcore/IniFile.h).
// A file object belongs to one thread.
#pragma once

#include "framework/File.h"

#include <string>

namespace plcore
{

// Reads the open `file` whole, from its start, and decodes it (DecodeIniText; 8-bit text in the
// system's ANSI code page) into `text`. Throws CFileException when reading fails or the file is
// 2 GiB or larger (std::bad_alloc when memory runs out before that).
void ReadTextFile(CFile& file, std::wstring& text);

} // namespace plcore
