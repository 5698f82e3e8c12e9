// What `plexif show` prints for one photo read into a context: the text listing, the JSON object
// (also one line of JSON lines) and the display values by tag id for CSV. Built on any thread,
// one context per thread.
#pragma once

#include "PlExif.h"

#include <string>
#include <utility>
#include <vector>

namespace plexif
{

// "Display name: value" lines, then unknown entries and the thumbnail; headed "== FILE" when
// `header` is set.
std::string TextReport(const std::string& file, const PlExif::PlExifContext& ctx, bool header);

// {"file":...,"byteOrder":...,"tags":[...],"thumbnail":...} without a line end.
std::string JsonReport(const std::string& file, const PlExif::PlExifContext& ctx);

// The display value of every known tag that has one, by tag id in ascending order.
std::vector<std::pair<unsigned, std::string>> TagValues(const PlExif::PlExifContext& ctx);

} // namespace plexif
