/*
 * Writes SetupValues.dat from the stub's RCDATA resources whose names start with "PLN". The names
 * are listed by loading the stub as a data file. Each value is read and cut at its first zero
 * byte, and empty values are skipped. The rest are written sorted by name as name=value lines.
 * When no value is left, no file is written and an empty path is returned.
 */
#include "stub/setup/SetupValuesFile.h"

#include "plcore/win32/FileSystem.h"
#include "plcore/win32/StdioFileA.h"
#include "stub/payload/FileResource.h"
#include "stub/payload/ModulePath.h"

#include <windows.h>

#include <map>
#include <vector>

namespace stub
{
namespace
{

BOOL CALLBACK CollectForwardedName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    // Resources with numeric ids have no name to compare, so they are skipped. Returning TRUE
    // keeps the enumeration going through every name.
    if (!IS_INTRESOURCE(name) && std::wstring(name).compare(0, 3, L"PLN") == 0)
        reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(name);
    return TRUE;
}

// Names of the RCDATA resources of `modulePath` that begin with "PLN" (case counts), in the
// order Windows lists them; empty when the file cannot be loaded.
std::vector<std::wstring> ForwardedNames(const std::wstring& modulePath)
{
    std::vector<std::wstring> names;
    // Loaded as a data file, so no code of the module runs and only its resources can be read.
    HMODULE module = ::LoadLibraryExW(modulePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return names;
    ::EnumResourceNamesW(module, MAKEINTRESOURCEW(10) /* RT_RCDATA */, CollectForwardedName,
                         reinterpret_cast<LONG_PTR>(&names));
    ::FreeLibrary(module);
    return names;
}

std::string ToAnsi(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    // An empty text, or one that cannot be converted, gives an empty string.
    std::string ansi(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), n,
                              nullptr, nullptr);
    return ansi;
}

} // namespace

std::wstring WriteSetupValuesFile(const std::wstring& folder)
{
    return WriteSetupValuesFile(folder, GetOwnModulePath());
}

std::wstring WriteSetupValuesFile(const std::wstring& folder, const std::wstring& modulePath)
{
    // Ordered by UTF-16 code units: PLNID < PLNID2 < ... < PLN_UPGRADEDELAY.
    std::map<std::wstring, std::string> values;
    for (const std::wstring& name : ForwardedNames(modulePath))
    {
        std::vector<BYTE> bytes;
        if (ReadFileResource(modulePath, name.c_str(), bytes) < 0)
            continue;
        std::string value(bytes.begin(), bytes.end());
        // Example: the bytes "ABC\0\0" give the value "ABC", and the line written is PLNID=ABC.
        value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
        if (!value.empty())
            values[name] = value;
    }
    if (values.empty())
        return {};

    const std::wstring path = plcore::JoinPath(folder, L"SetupValues.dat");
    plcore::CStdioFileA file;
    file.OpenForWriting(path);
    for (const auto& [name, value] : values)
        file.WriteString(ToAnsi(name) + "=" + value + "\n");
    file.Close();
    return path;
}

} // namespace stub
