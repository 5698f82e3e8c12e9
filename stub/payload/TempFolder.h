// The run's own folder in the user's temporary folder: "pln" and ten random characters, made
// exclusively, so two runs never share a folder and a run never takes one it did not make.
// Any thread.
#pragma once

#include <string>

namespace stub
{

// "pln" followed by 10 characters of a-z and 0-9, drawn from the system's cryptographic source.
std::wstring MakeTempFolderName();

// Creates a new folder below `parent` (made first when missing) named `name`, drawing a new name
// for as long as one exists already; the folder admits only the user, SYSTEM and the
// administrators (CPrivateFolderSecurity). Returns 0 or the Win32 error of the failed creation.
int CreateFreshFolder(const std::wstring& parent, std::wstring& name);

// The user's temporary folder in its long form, ending with "\".
std::wstring UserTempFolder();

} // namespace stub
