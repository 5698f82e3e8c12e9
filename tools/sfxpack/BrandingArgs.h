// The options of `sfxpack pack` that give a setup file the product's icon and version
// information, and what the --json report says of them. Called from the command line's thread.
#pragma once

#include "tools/sfxpack/StubBranding.h"

#include <string>

namespace sfxpack
{

// When `option` is one of these options, takes its `value` (UTF-8) into `branding` and answers
// true; `problem` then says what is wrong with the value, or stays empty.
bool ParseBrandingOption(const std::string& option, const std::string& value, Branding& branding,
                         std::string& problem);

// The members "icon", "version_info", "file_version", "product_version" and "culture" of the
// pack report (a leading comma included), null or empty where nothing was set.
std::string BrandingJson(const Branding& branding, const std::string& culture);

} // namespace sfxpack
