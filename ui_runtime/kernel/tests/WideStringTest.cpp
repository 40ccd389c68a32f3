/*
 * Runs ConvertToUtf8 over a table of wide strings and checks the text, the reported wholeness and
 * the size of the narrow string.
 */
#include "ui_runtime/kernel/WideString.h"

#include <gtest/gtest.h>

namespace {

using namespace Kivra;

TEST(UiWideStrings, ConversionKeepsTheTextBeforeTheStopAndSaysWhetherItWasWhole)
{
    struct Case {
        const char* what;
        std::wstring wide;
        const char* text;
        bool whole;
    };
    // An out-of-range value is replaced and conversion goes on to 'b', yet the text does not count
    // as whole.
    const Case cases[] = {
        {"empty", L"", "", true},
        {"abc", L"abc", "abc", true},
        {"two- and three-byte characters", L"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac", true},
        {"four-byte characters fill the buffer", std::wstring{wchar_t(0x1F600), wchar_t(0x10000)}, "\xf0\x9f\x98\x80\xf0\x90\x80\x80", false},
        {"a surrogate stops the text", std::wstring{L'a', wchar_t(0xD800), L'b'}, "a", false},
        {"above the last character", std::wstring{L'a', wchar_t(0x110000), L'b'}, "a\xef\xbf\xbd" "b", false},
    };
    for (const Case& c : cases) {
        AK_STRING narrow("left over");
        EXPECT_EQ(ConvertToUtf8(c.wide, narrow), c.whole) << c.what;
        // The size stays at four bytes per wide character: "abc" gives 12, with the text ending at
        // the first null.
        EXPECT_EQ(narrow.size(), 4 * c.wide.size()) << c.what;
        EXPECT_STREQ(narrow.c_str(), c.text) << c.what;
    }
}

} // namespace
