// The values given on the command line (TAG=VALUE), parsed once by the tag's declared type and
// then applied to the tag of each photo. Pure parsing; applying touches one context's tag, on
// the thread that uses that context.
#pragma once

#include "PlExif.h"

#include <string>
#include <vector>

namespace plexif
{

struct SParsedValue
{
    unsigned nType = 0;               // TIFF type of the tag
    bool bText = false;               // set as text (ASCII tags, the user comment)
    std::wstring text;                // bText
    std::vector<unsigned char> bytes; // BYTE and UNDEFINED
    std::vector<unsigned short> shorts;
    std::vector<unsigned long> longs; // LONG values, or RATIONAL pairs
    std::vector<long> signedPairs;    // SRATIONAL pairs
};

// Parses value for the known tag id; false with a problem in the user's words.
bool ParseTagValue(unsigned id, const std::string& value, SParsedValue& parsed,
                   std::string& problem);

// Sets the parsed value on the tag.
PlExif::EError ApplyTagValue(PlExif::IPlExifTag* tag, const SParsedValue& parsed);

} // namespace plexif
