// ReadSetupConfiguration: the start-up step that reads the product's setup-information file out
// of the payload, before anything is extracted, to learn which languages the product offers and
// whether the user may choose among them. Main thread, during start-up.
#pragma once

#include "stub/i18n/InstallLanguage.h"

#include <string>

namespace stub
{

enum : int
{
    SETUP_CONFIG_NOT_USABLE = 0, // no readable file, or it offers no languages: the run goes on
    SETUP_CONFIG_READ = 1,       // the product offers languages; `culture` may hold the choice
    SETUP_CONFIG_FAILED = 2,     // the archive could not be read; the message has been shown
};

// `culture` receives the automatic choice (unchanged when none), `languages` the offered ones
// with their display names, `showLanguageDialog` whether the product allows the language dialog.
int ReadSetupConfiguration(std::wstring& culture, LanguageMap& languages, bool& showLanguageDialog);

} // namespace stub
