#include "stub/i18n/LocalizedString.h"

#include <cstdarg>
#include <cwchar>

#include "stub/app/App.h"

#include <windows.h>

namespace stub
{

std::wstring LoadStringById(unsigned id)
{
    // With a zero buffer size LoadStringW hands out a pointer into the resource itself, so texts
    // of any length (the command-line help) come back whole.
    const wchar_t* pText = nullptr;
    int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&pText), 0);
    if (length <= 0 || pText == nullptr)
        return std::wstring();
    return std::wstring(pText, static_cast<size_t>(length));
}

std::wstring LoadLocalizedString(unsigned localId)
{
    return LoadStringById(localId + static_cast<unsigned>(GetApp().m_nLanguageBase));
}

std::wstring FormatPattern(const std::wstring& pattern, ...)
{
    wchar_t text[4096] = {};
    va_list args;
    va_start(args, pattern);
    const int n = _vsnwprintf(text, 4095, pattern.c_str(), args);
    va_end(args);
    return std::wstring(text, n >= 0 ? static_cast<size_t>(n) : std::wcslen(text));
}

} // namespace stub
