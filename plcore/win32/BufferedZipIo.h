// File functions for the unzip layer that read the archive through a 64 KiB buffer. The layer
// reads every header field with a call of its own; straight to the system that is one read
// call per byte, which dominates extracting many small files. One stream per thread.
#pragma once

#include "plcore/MinizipApi.h"

namespace plcore
{

// Fills `functions` with the buffered set over the wide-character Win32 file functions
// (filenames are wide paths, as for fill_win32_filefunc64W).
void FillBufferedWin32FileFunctions(zlib_filefunc64_def* functions);

} // namespace plcore
