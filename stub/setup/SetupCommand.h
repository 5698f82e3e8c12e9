// What the setup launch starts once every file is extracted: the product's setup program (or
// msiexec for an installer package) and its command line, read from the extracted
// setup-information file. User-interface thread.
#pragma once

#include "plcore/win32/HeldFiles.h"

#include <string>

namespace stub
{

struct SetupCommand
{
    std::wstring program;    // full path of what is started
    std::wstring parameters; // its command line after the program name, quoted
};

// Builds the command for the files extracted into `folder`: "/i" and the package for an
// installer package; else, when the product asks for forwarding, "-m" with SetupValues.dat
// (written here) and "/l" with the chosen culture; then the product's SetupParams; then the
// stub's own arguments (for a package without the stub's "l" option and its culture). Throws
// CFileException when SetupValues.dat cannot be written. `held`, when given, holds the extracted
// files: a SetupValues.dat that came with them is let go to be written over, and the one written
// is held in turn.
SetupCommand BuildSetupCommand(const std::wstring& folder, plcore::CHeldFiles* held = nullptr);

} // namespace stub
