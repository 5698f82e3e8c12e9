// The automatic choice of the installation language at start-up: the languages that the payload's
// setup-information file offers, matched against the user's interface language. Portable; the
// system's interface language comes through a function (SystemUiLanguageTag on Windows).
// User-interface thread, during start-up.
#pragma once

#include "plcore/IniFile.h"

#include <functional>
#include <map>
#include <string>

namespace stub
{

// Lower-case culture code → display text, in ordinal order of the codes.
using LanguageMap = std::map<std::wstring, std::wstring>;

// Gives the user's interface language as a lower-case RFC 1766 tag ("de", "en-us", "zh-tw",
// "no"); false when the conversion is not available on this system (then the payload counts as
// offering no languages).
using UiLanguageTagFn = std::function<bool(std::wstring& tag)>;

// Fills `languageMap` with the languages the payload offers (one per section "lang_<code>") and
// their display names, shortened to the language's name ("Deutsch") where no other offered code
// shares the language. Then chooses, into `culture` (lower case), the offered code that best fits
// the interface language: the tag itself, the tag after a fixed substitution (the Chinese
// variants, "no" → "nb-no"), the first offered code of the same primary language in section
// order, and last the file's "Culture" of section "main". `culture` keeps its value when none of
// these is offered.
// Returns true when the payload offers languages. False, with `culture` unchanged, when it offers
// none (the map stays empty) or when `uiTag` answers false (the map is filled all the same).
bool DetermineInstallLanguage(const plcore::CIniFile& ini, LanguageMap& languageMap,
                              std::wstring& culture, const UiLanguageTagFn& uiTag);

#ifdef _WIN32
// The user's default interface language as a lower-case RFC 1766 tag, converted by mlang.dll's
// LcidToRfc1766W; mlang.dll is loaded from the system folder only, for this call, and freed
// again. False when the library or the function is missing; an empty tag when the conversion
// fails. Defined in stub/i18n/UiLanguageTag.cpp.
bool SystemUiLanguageTag(std::wstring& tag);
#endif

} // namespace stub
