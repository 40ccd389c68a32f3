// Over our own tables (Mac Roman, Windows-1252) and the UTF-8 rules: the text encodings of the CoreFoundation stand-in.
#include "sdk/macos/src/TextEncodings.h"

#include <algorithm>
#include <array>

namespace QEL::CF {
namespace {

// Bytes 0x80 to 0xFF of Mac Roman (with the euro sign at 0xDB).
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Bytes 0x80 to 0x9F of Windows-1252; the five unassigned bytes keep their
// C1 control code, as Windows' own conversion does.
constexpr std::array<char16_t, 32> kWindows1252Low = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Has no failure result: DecodeBytes must refuse unsupported encodings, and ASCII bytes from 0x80
// up, before calling.
char16_t SingleByteToUnit(UInt8 byte, CFStringEncoding encoding)
{
    if (byte < 0x80)
        return byte;
    switch (encoding) {
    case kCFStringEncodingMacRoman: return kMacRomanHigh[byte - 0x80];
    // Windows-1252 differs from Latin-1 only in 0x80 to 0x9F: byte 0x80 becomes 0x20AC through the
    // table, while 0xE9 stays 0x00E9.
    case kCFStringEncodingWindowsLatin1: return byte < 0xA0 ? kWindows1252Low[byte - 0x80] : char16_t(byte);
    default: return byte;  // ISO Latin-1
    }
}

// The byte for a UTF-16 unit, or -1 when the encoding has none.
int UnitToSingleByte(char16_t unit, CFStringEncoding encoding)
{
    if (unit < 0x80)
        return unit;
    switch (encoding) {
    case kCFStringEncodingASCII: return -1;
    case kCFStringEncodingISOLatin1: return unit <= 0xFF ? int(unit) : -1;
    case kCFStringEncodingMacRoman: {
        // Searches the decoding table backwards, so both directions share one table. Example:
        // 0x20AC is found at index 0x5B, which gives byte 0xDB.
        const auto found = std::find(kMacRomanHigh.begin(), kMacRomanHigh.end(), unit);
        return found == kMacRomanHigh.end() ? -1 : int(0x80 + (found - kMacRomanHigh.begin()));
    }
    case kCFStringEncodingWindowsLatin1: {
        const auto found = std::find(kWindows1252Low.begin(), kWindows1252Low.end(), unit);
        // The table goes first because it also holds the five control codes that map to
        // themselves. Other units from 0x80 to 0x9F, such as 0x0080, are in neither range and give
        // -1.
        if (found != kWindows1252Low.end())
            return int(0x80 + (found - kWindows1252Low.begin()));
        return unit >= 0xA0 && unit <= 0xFF ? int(unit) : -1;
    }
    default: return -1;
    }
}

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Appends to out, and on a fault leaves there what was decoded before it. One bad sequence fails
// the whole run; no replacement character is put in.
bool DecodeUtf8(const UInt8* bytes, size_t length, std::u16string* out)
{
    size_t i = 0;
    while (i < length) {
        const UInt8 lead = bytes[i];
        char32_t code = 0;
        size_t extra = 0;
        // The lowest code that needs this many bytes. It rejects overlong forms: C0 80 decodes to
        // 0, which is below 0x80.
        char32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F, extra = 1, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F, extra = 2, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07, extra = 3, minimum = 0x10000;
        } else {
            // A continuation byte with no lead before it, or a byte from 0xF8 up.
            return false;
        }
        // Since i < length, the subtraction cannot wrap; the check keeps the loop below from
        // reading past the end of a cut-off sequence.
        if (extra > length - i - 1)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const UInt8 next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            // Example: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, six bits at a time.
            code = (code << 6) | (next & 0x3F);
        }
        // Surrogate codes are refused too, so the output holds surrogates only as the pairs made
        // below.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        // Example: 0x1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten
        // bits 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out->push_back(char16_t(0xD800 + (code >> 10)));
            out->push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out->push_back(char16_t(code));
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

// Must stay in step with the switches above: an encoding added here but not to SingleByteToUnit
// would be decoded as Latin-1.
bool IsSupportedEncoding(CFStringEncoding encoding)
{
    switch (encoding) {
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingWindowsLatin1:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingASCII:
    case kCFStringEncodingUTF8: return true;
    default: return false;
    }
}

// Earlier contents of out are dropped even when the encoding is refused. After a bad byte out
// holds the part before it, so a caller must go by the result.
bool DecodeBytes(const UInt8* bytes, size_t length, CFStringEncoding encoding, std::u16string* out)
{
    out->clear();
    if (!IsSupportedEncoding(encoding))
        return false;
    if (encoding == kCFStringEncodingUTF8)
        return DecodeUtf8(bytes, length, out);
    // Single-byte encodings give exactly one unit per byte.
    out->reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (encoding == kCFStringEncodingASCII && bytes[i] >= 0x80)
            return false;
        out->push_back(SingleByteToUnit(bytes[i], encoding));
    }
    return true;
}

// index must be below count, as units[index] is read unchecked. The caller moves on by the result;
// on 0 nothing was appended, and the caller must step past the unit itself.
size_t EncodeCharacter(const char16_t* units, size_t count, size_t index, CFStringEncoding encoding,
                       std::string* out)
{
    const char16_t unit = units[index];
    // The single-byte path looks at one unit at a time. No surrogate has a byte in these
    // encodings, so characters past 0xFFFF give 0.
    if (encoding != kCFStringEncodingUTF8) {
        const int byte = UnitToSingleByte(unit, encoding);
        if (byte < 0)
            return 0;
        out->push_back(char(byte));
        return 1;
    }
    char32_t code = unit;
    size_t used = 1;
    if (IsHighSurrogate(unit)) {
        // A high half at the end of the units, or without a low half after it, has no UTF-8 form;
        // the bounds test must come first.
        if (index + 1 >= count || !IsLowSurrogate(units[index + 1]))
            return 0;
        code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[index + 1]) - 0xDC00);
        used = 2;
    } else if (IsLowSurrogate(unit)) {
        return 0;
    }
    if (code < 0x80) {
        out->push_back(char(code));
    } else if (code < 0x800) {
        out->push_back(char(0xC0 | (code >> 6)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // Example: 0x20AC becomes E2 82 AC.
        out->push_back(char(0xE0 | (code >> 12)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (code >> 18)));
        out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    }
    return used;
}

}  // namespace QEL::CF
