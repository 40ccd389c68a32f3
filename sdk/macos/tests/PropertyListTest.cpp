/*
 * Checks that property lists written as XML read back equal, that text XML cannot carry is
 * refused, that malformed input gives null, and that number conversions report loss. The tests
 * share no state and can run in any order. Parse and Text carry bytes between std::string and
 * CFData, and what a Create call returns is released by the code that made it.
 */
#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFPropertyList.h"
#include "CoreFoundation/CFString.h"
#include "sdk/macos/src/CFStringUTF8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Returns a list the caller must release, or null when the text does not parse. The byte count
// comes from the string's size, so an embedded NUL would not cut the text short.
CFPropertyListRef Parse(const std::string& text)
{
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
    CFRelease(data);
    return list;
}

// CFData has no terminating NUL, so the length has to be passed. The result is a copy and stays
// valid after the data is released.
std::string Text(CFDataRef data)
{
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

} // namespace

TEST(PropertyList, EveryValueTypeSurvivesWriteAndRead)
{
    // These callbacks make the dictionary retain its keys and values, so the test still owns its
    // own references and releases them at the end.
    CFMutableDictionaryRef root = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const SInt32 count = -42;
    const SInt16 depth = 32;
    const double ratio = 0.9f; // a single-precision value keeps its digits
    // 1099511627776, too large for 32 bits, so a reader that narrowed integers would fail the
    // comparison.
    const SInt64 big = 1LL << 40;
    CFNumberRef n1 = CFNumberCreate(nullptr, kCFNumberSInt32Type, &count);
    CFNumberRef n2 = CFNumberCreate(nullptr, kCFNumberSInt16Type, &depth);
    CFNumberRef n3 = CFNumberCreate(nullptr, kCFNumberDoubleType, &ratio);
    CFNumberRef n4 = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
    CFStringRef text = MacStandIn::CreateCFString("a < b & \"quoted\" \xC3\xA9");
    const UInt8 bytes[] = {0, 1, 2, 250, 255};
    CFDataRef data = CFDataCreate(nullptr, bytes, sizeof bytes);
    const void* items[] = {n1, kCFBooleanFalse};
    CFArrayRef array = CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks);
    CFDictionarySetValue(root, CFSTR("count"), n1);
    CFDictionarySetValue(root, CFSTR("depth"), n2);
    CFDictionarySetValue(root, CFSTR("ratio"), n3);
    CFDictionarySetValue(root, CFSTR("big"), n4);
    CFDictionarySetValue(root, CFSTR("text"), text);
    CFDictionarySetValue(root, CFSTR("flag"), kCFBooleanTrue);
    CFDictionarySetValue(root, CFSTR("bytes"), data);
    CFDictionarySetValue(root, CFSTR("list"), array);

    CFDataRef written = CFPropertyListCreateData(nullptr, root, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    ASSERT_NE(written, nullptr);
    // Within element text "<" and "&" are escaped, while quotes and the UTF-8 bytes stay as they
    // are. The line break and tab are part of the match, so a change of indentation fails here.
    EXPECT_NE(Text(written).find("<key>text</key>\n\t<string>a &lt; b &amp; \"quoted\" \xC3\xA9</string>"), std::string::npos);
    CFPropertyListRef back = CFPropertyListCreateWithData(nullptr, written, 0, nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    // Compares the contents, including the nested array and the bytes, so it covers every entry at
    // once.
    EXPECT_TRUE(CFEqual(back, root));

    double ratioBack = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(back), CFSTR("ratio"))),
                     kCFNumberDoubleType, &ratioBack);
    // The comparison is exact. 0.9f widened to double is about 0.89999997615814, so writing it as
    // plain 0.9 would read back as a different number.
    EXPECT_EQ(ratioBack, ratio);

    for (CFTypeRef object : {static_cast<CFTypeRef>(back), static_cast<CFTypeRef>(written), static_cast<CFTypeRef>(root),
                             static_cast<CFTypeRef>(n1), static_cast<CFTypeRef>(n2), static_cast<CFTypeRef>(n3),
                             static_cast<CFTypeRef>(n4), static_cast<CFTypeRef>(text), static_cast<CFTypeRef>(data),
                             static_cast<CFTypeRef>(array)})
        CFRelease(object);
}

TEST(PropertyList, WrittenListReadsBackOrIsRefused)
{
    // A written file that its own reader rejects loses every value in it, so
    // text XML cannot hold is refused instead; carriage returns survive.
    const struct {
        // A std::string with an explicit length, because "nul\0inside" is 10 bytes long and a C
        // string would end after the first three.
        std::string text;
        bool writable;
    } cases[] = {
        {"line\r\nbreak\r", true},
        {"tab\tand\nnewline", true},
        {"bell\x07", false},
        {std::string("nul\0inside", 10), false},
        {"\xEF\xBF\xBE", false}, // U+FFFE
    };
    for (const auto& c : cases) {
        CFStringRef text = MacStandIn::CreateCFString(c.text);
        ASSERT_NE(text, nullptr);
        // The text is tried as a value and as a key, since either place could lose or spoil it.
        for (const bool asKey : {false, true}) {
            CFMutableDictionaryRef root = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            CFDictionarySetValue(root, asKey ? text : CFSTR("key"), asKey ? static_cast<CFTypeRef>(kCFBooleanTrue) : text);
            CFDataRef written = CFPropertyListCreateData(nullptr, root, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
            EXPECT_EQ(written != nullptr, c.writable) << c.text << (asKey ? " as a key" : "");
            // The validity check has to agree with the writer: what it accepts can be written, and
            // what it rejects cannot.
            EXPECT_EQ(CFPropertyListIsValid(root, kCFPropertyListXMLFormat_v1_0) != 0, c.writable) << c.text;
            if (written) {
                CFPropertyListRef back = CFPropertyListCreateWithData(nullptr, written, 0, nullptr, nullptr);
                ASSERT_NE(back, nullptr) << c.text;
                // An XML parser turns a raw "\r\n" or "\r" into "\n", so "line\r\nbreak\r" comes
                // back equal only if its carriage returns were written as character references.
                EXPECT_TRUE(CFEqual(back, root)) << c.text;
                CFRelease(back);
                CFRelease(written);
            }
            CFRelease(root);
        }
        CFRelease(text);
    }
}

TEST(PropertyList, MalformedInputGivesNull)
{
    // Each entry is rejected for its own reason, from empty input and bad nesting to scalars whose
    // text does not fit their type.
    const char* const kBad[] = {
        "",
        "<plist><dict><key>a</key></dict></plist>",                  // key without value
        "<plist><dict><string>x</string></dict></plist>",            // value without key
        "<plist><integer>12x</integer></plist>",
        "<plist><real>abc</real></plist>",
        "<plist><data>!!!!</data></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><string>one</string><string>two</string></plist>",   // two roots
        "<plist><string><string>nested</string></string></plist>",
        "<plist><unknown/></plist>",
        "<dict></dict>",                                             // no plist element
        "<plist><dict><key>a</key><string>unclosed</dict></plist>",
    };
    for (const char* text : kBad) {
        CFPropertyListRef list = Parse(text);
        // EXPECT lets the loop go on, so one run reports every entry that was wrongly accepted;
        // such a list is then released.
        EXPECT_EQ(list, nullptr) << text;
        if (list)
            CFRelease(list);
    }
}

TEST(PropertyList, NumbersConvertAndReportLoss)
{
    const double value = 2.5;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberDoubleType, &value);
    SInt32 truncated = 0;
    // False means that something was lost, not that nothing was stored: 2.5 still arrives as 2.
    EXPECT_FALSE(CFNumberGetValue(number, kCFNumberSInt32Type, &truncated));
    EXPECT_EQ(truncated, 2);
    CFRelease(number);

    const SInt32 wide = 70000;
    number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &wide);
    SInt16 narrow = 0;
    // 70000 is above 32767, the largest SInt16. Only the reported loss is checked, not what ends
    // up in narrow.
    EXPECT_FALSE(CFNumberGetValue(number, kCFNumberSInt16Type, &narrow));
    SInt64 exact = 0;
    // The same number converts without loss to a wider type, so the result depends on the target
    // and not on the number alone.
    EXPECT_TRUE(CFNumberGetValue(number, kCFNumberSInt64Type, &exact));
    EXPECT_EQ(exact, 70000);
    CFRelease(number);
}
