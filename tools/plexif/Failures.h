// The reasons plexif gives when a photo cannot be read or changed, as one line each on standard
// error. Any thread builds a reason; the caller prints it.
#pragma once

#include "PlExif.h"

#include <string>

namespace plexif
{

// The user's words for a library result.
const char* ErrorText(PlExif::EError e);

// "plexif: FILE: WHAT: REASON" (WHAT left out when empty), with its line end.
std::string FailureLine(const std::string& file, const std::string& what,
                        const std::string& reason);

// The reason a file could not be opened for writing: read-only, else the library's text.
std::string WriteFailureReason(const std::string& file, PlExif::EError e);

} // namespace plexif
