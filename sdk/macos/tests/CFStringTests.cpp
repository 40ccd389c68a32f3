/*
 * Checks CFString conversion between bytes and UTF-16 units, its failure cases, and comparing,
 * searching and appending. The encoding test runs each case both ways: bytes to units, then back
 * to the same bytes. The other tests pin down how much is converted before a character that has no
 * equivalent, and how references are counted.
 */
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EncodingCase {
    // Read as a C string, so a case cannot contain a zero byte.
    const char* bytes;
    CFStringEncoding encoding;
    std::vector<UniChar> units;
};

TEST(CFString, EncodingsDecodeToTheirCharacters)
{
    // Byte 0x80 tells the encodings apart: U+00C4 in Mac Roman, U+20AC in Windows Latin 1, U+0080
    // in ISO Latin 1. In the UTF-8 case nine bytes become four units, as the last character needs
    // a surrogate pair.
    const EncodingCase cases[] = {
        { "abc", kCFStringEncodingMacRoman, { 'a', 'b', 'c' } },
        { "\x80\x8E\xA5\xDB\xF0", kCFStringEncodingMacRoman, { 0x00C4, 0x00E9, 0x2022, 0x20AC, 0xF8FF } },
        { "\x80\x92\x9F\xE9", kCFStringEncodingWindowsLatin1, { 0x20AC, 0x2019, 0x0178, 0x00E9 } },
        { "\x80\xE9\xFF", kCFStringEncodingISOLatin1, { 0x0080, 0x00E9, 0x00FF } },
        { "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", kCFStringEncodingUTF8, { 0x00E9, 0x20AC, 0xD83D, 0xDE00 } },
    };
    for (const EncodingCase& c : cases) {
        CFStringRef text = CFStringCreateWithCString(nullptr, c.bytes, c.encoding);
        ASSERT_NE(text, nullptr) << c.bytes;
        // Must hold before the copy below, whose buffer is sized from the expected units.
        ASSERT_EQ(CFStringGetLength(text), CFIndex(c.units.size())) << c.bytes;
        std::vector<UniChar> units(c.units.size());
        CFStringGetCharacters(text, CFRangeMake(0, CFIndex(units.size())), units.data());
        EXPECT_EQ(units, c.units) << c.bytes;
        char back[32];
        ASSERT_TRUE(CFStringGetCString(text, back, sizeof(back), c.encoding)) << c.bytes;
        EXPECT_STREQ(back, c.bytes);
        CFRelease(text);
    }
}

TEST(CFString, InvalidUtf8AndUnmappableCharactersFail)
{
    // In order: an overlong slash, a sequence cut short, an encoded surrogate half, and a byte
    // that UTF-8 never uses.
    const char* invalid[] = { "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xFF" };
    for (const char* bytes : invalid)
        EXPECT_EQ(CFStringCreateWithCString(nullptr, bytes, kCFStringEncodingUTF8), nullptr) << bytes;
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\x80", kCFStringEncodingASCII), nullptr);

    const UniChar units[] = { 'a', 0x0416, 'b' };  // Cyrillic Zhe has no Mac Roman byte
    CFStringRef text = CFStringCreateWithCharacters(nullptr, units, 3);
    char buffer[8];
    EXPECT_FALSE(CFStringGetCString(text, buffer, sizeof(buffer), kCFStringEncodingMacRoman));
    UInt8 bytes[8] = {};
    CFIndex used = 0;
    // With loss byte 0 the conversion stops at Zhe, giving one character and one byte. With '?'
    // all three characters are converted.
    EXPECT_EQ(CFStringGetBytes(text, CFRangeMake(0, 3), kCFStringEncodingMacRoman, 0, false, bytes, 8, &used), 1);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(CFStringGetBytes(text, CFRangeMake(0, 3), kCFStringEncodingMacRoman, '?', false, bytes, 8, &used), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(used)), "a?b");
    EXPECT_FALSE(CFStringGetCString(text, buffer, 3, kCFStringEncodingUTF8));  // "a", two bytes, "b" and the end
    EXPECT_TRUE(CFStringGetCString(text, buffer, 5, kCFStringEncodingUTF8));
    CFRelease(text);
}

TEST(CFString, CompareFindAndAppend)
{
    CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
    CFStringAppendCString(text, "Hello ", kCFStringEncodingUTF8);
    CFStringAppend(text, CFSTR("World"));
    EXPECT_TRUE(CFEqual(text, CFSTR("Hello World")));
    EXPECT_EQ(CFStringCompare(text, CFSTR("hello world"), kCFCompareCaseInsensitive), kCFCompareEqualTo);
    // 'H' (0x48) sorts before 'h' (0x68) once case counts.
    EXPECT_EQ(CFStringCompare(text, CFSTR("hello world"), 0), kCFCompareLessThan);
    const CFRange found = CFStringFind(text, CFSTR("WORLD"), kCFCompareCaseInsensitive);
    EXPECT_EQ(found.location, 6);
    EXPECT_EQ(found.length, 5);
    EXPECT_EQ(CFStringFind(text, CFSTR("moon"), 0).location, kCFNotFound);
    EXPECT_TRUE(CFStringHasPrefix(text, CFSTR("Hello")));
    EXPECT_TRUE(CFStringHasSuffix(text, CFSTR("World")));
    // Compares pointers: equal literals must yield the same constant object.
    EXPECT_EQ(CFSTR("Hello"), CFSTR("Hello"));
    CFRetain(text);
    EXPECT_EQ(CFGetRetainCount(text), 2);
    // Two releases, one for the retain and one for the creation.
    CFRelease(text);
    CFRelease(text);
}

}  // namespace
