#include "stub/i18n/InstallLanguage.h"

#include <windows.h>

#include <cwctype>

namespace stub
{
namespace
{

// Frees a library loaded for one call.
class CLibrary
{
public:
    explicit CLibrary(HMODULE hModule) : m_hModule(hModule) {}
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    ~CLibrary()
    {
        if (m_hModule != nullptr)
            ::FreeLibrary(m_hModule);
    }
    HMODULE Get() const { return m_hModule; }

private:
    HMODULE m_hModule;
};

// Room for the tag, with its terminating zero.
constexpr int kTagChars = 85;

} // namespace

bool SystemUiLanguageTag(std::wstring& tag)
{
    // Never from the folder the stub was started in: anyone may have left a mlang.dll there.
    const CLibrary mlang(::LoadLibraryExW(L"mlang.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (mlang.Get() == nullptr)
        return false;
    using LcidToRfc1766Fn = HRESULT(WINAPI*)(LCID, LPWSTR, INT);
    const auto lcidToRfc1766 = reinterpret_cast<LcidToRfc1766Fn>(
        reinterpret_cast<void*>(::GetProcAddress(mlang.Get(), "LcidToRfc1766W")));
    if (lcidToRfc1766 == nullptr)
        return false;

    wchar_t buffer[kTagChars] = {};
    const LCID lcid = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (FAILED(lcidToRfc1766(lcid, buffer, kTagChars)))
        buffer[0] = L'\0';
    buffer[kTagChars - 1] = L'\0';
    tag = buffer;
    for (wchar_t& c : tag)
        c = static_cast<wchar_t>(std::towlower(c));
    return true;
}

} // namespace stub
