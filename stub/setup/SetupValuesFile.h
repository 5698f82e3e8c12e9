// SetupValues.dat: the values of the stub's own resources whose names begin with "PLN", handed
// to the product's setup program as "NAME=value" lines. User-interface thread.
#pragma once

#include <string>

namespace stub
{

// Writes the non-empty values, in the order of their names, into SetupValues.dat in `folder`
// (replacing a stale one) and returns its path; returns empty, writing nothing, when there is no
// value to hand on. `modulePath` is the file whose resources are read (the stub's own by
// default). Throws CFileException when the file cannot be created or written.
std::wstring WriteSetupValuesFile(const std::wstring& folder);
std::wstring WriteSetupValuesFile(const std::wstring& folder, const std::wstring& modulePath);

} // namespace stub
