// Texts as JSON strings: escapes, and bytes that are not UTF-8 never reaching the document.
#include "tools/common/JsonText.h"

#include <gtest/gtest.h>

namespace
{

TEST(JsonString, EscapesAndReplacesWhatIsNotUtf8)
{
    const struct
    {
        const char* name;
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "docs/readme.txt", "\"docs/readme.txt\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"control characters", "tab\there\n\x7f", "\"tab\\u0009here\\u000a\\u007f\""},
        {"UTF-8 kept", "Gr\xC3\xBC\xC3\x9F\xE6\x97\xA5\xF0\x9F\x98\x80",
         "\"Gr\xC3\xBC\xC3\x9F\xE6\x97\xA5\xF0\x9F\x98\x80\""},
        {"code page 437 byte",
         "\x81"
         "ber",
         "\"\\ufffdber\""},
        {"cut sequence at the end", "a\xE6\x97", "\"a\\ufffd\\ufffd\""},
        {"overlong slash", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    // The case name is printed with a failing expectation, so one loop still shows which input
    // broke.
    for (const auto& c : cases)
        EXPECT_EQ(pltools::JsonString(c.text), c.json) << c.name;
}

} // namespace
