/*
 * Converts between UTF-8 and UTF-32 one character at a time. Each character is checked for
 * complete input and enough room before it is written, so after an early stop both cursors stand
 * at the first character not converted. A caller can then go on from there with more input or
 * room. The UTF-8 reader and the standalone test share one legality check.
 */
#include "ui_runtime/kernel/Utf.h"

namespace Kivra {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kMaxLegalUtf32 = 0x10FFFF;

// Trailing bytes after each lead byte (0 to 5; lengths over 4 are illegal).
int TrailingBytes(uint8_t lead)
{
    // Continuation bytes 0x80 to 0xBF also give 0 here; IsLegalSequence later rejects them as
    // leads.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

bool IsLegalSequence(const uint8_t* bytes, int length)
{
    // The limit of 4 also keeps the index into the reader's four lead marks in range.
    if (length < 1 || length > 4)
        return false;
    for (int i = 1; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    }
    const uint8_t lead = bytes[0];
    if (length > 1) {
        const uint8_t second = bytes[1];
        if (lead == 0xE0 && second < 0xA0) return false;   // over-long
        if (lead == 0xED && second > 0x9F) return false;   // a surrogate
        if (lead == 0xF0 && second < 0x90) return false;   // over-long
        if (lead == 0xF4 && second > 0x8F) return false;   // above U+10FFFF
    }
    // Rejects stray continuation bytes, and 0xC0 and 0xC1, which could only encode values below
    // 0x80 in two bytes.
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}

} // namespace

bool IsLegalUtf8Sequence(const uint8_t* source, const uint8_t* sourceEnd)
{
    // The lead byte is read before any length test, so the range must not be empty.
    const int length = TrailingBytes(*source) + 1;
    if (length > sourceEnd - source)
        return false;
    return IsLegalSequence(source, length);
}

EConversionResult Utf8ToUtf32(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint32_t** targetStart,
                              uint32_t* targetEnd, EConversionFlags flags)
{
    EConversionResult result = kConversionOK;
    const uint8_t* source = *sourceStart;
    uint32_t* target = *targetStart;
    while (source < sourceEnd) {
        const int extra = TrailingBytes(*source);
        // This comes before the legality check, which reads all the bytes. With 2 bytes left and a
        // lead that needs 2 more, 2 >= 2 stops here.
        if (extra >= sourceEnd - source) {
            result = kSourceExhausted;
            break;
        }
        if (!IsLegalSequence(source, extra + 1)) {
            result = kSourceIllegal;
            break;
        }
        if (target >= targetEnd) {
            result = kTargetExhausted;
            break;
        }
        static const uint32_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
        // Strips the length bits from the lead, then adds 6 bits per trailing byte: E2 82 AC gives
        // 0x2, 0x82, then 0x20AC.
        uint32_t ch = uint32_t(*source) & ~kLeadMarks[extra];
        for (int i = 1; i <= extra; ++i)
            ch = (ch << 6) | (source[i] & 0x3Fu);
        if (ch > kMaxLegalUtf32) {
            result = kSourceIllegal;
            *target++ = kReplacementCharacter;
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            if (flags == kStrictConversion) {
                result = kSourceIllegal;
                break;
            }
            *target++ = kReplacementCharacter;
        } else {
            *target++ = ch;
        }
        source += extra + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

EConversionResult Utf32ToUtf8(const uint32_t** sourceStart, const uint32_t* sourceEnd, uint8_t** targetStart,
                              uint8_t* targetEnd, EConversionFlags flags)
{
    EConversionResult result = kConversionOK;
    const uint32_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd) {
        uint32_t ch = *source;
        if (flags == kStrictConversion && ch >= 0xD800 && ch <= 0xDFFF) {
            result = kSourceIllegal;
            break;
        }
        int bytes;
        bool illegal = false;
        if (ch < 0x80) bytes = 1;
        else if (ch < 0x800) bytes = 2;
        else if (ch < 0x10000) bytes = 3;
        else if (ch <= kMaxLegalUtf32) bytes = 4;
        else {
            // A value above 0x10FFFF is written as U+FFFD in three bytes and the loop goes on. The
            // illegal result is kept for the end, unless a later stop replaces it.
            bytes = 3;
            ch = kReplacementCharacter;
            illegal = true;
        }
        if (bytes > targetEnd - target) {
            result = kTargetExhausted;
            break;
        }
        static const uint8_t kLeadMarks[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
        // Fills from the last byte backward, 6 bits each: 0x20AC writes AC, then 82, and the
        // remaining 0x2 joins 0xE0 as E2.
        for (int i = bytes - 1; i > 0; --i) {
            target[i] = uint8_t(0x80 | (ch & 0x3F));
            ch >>= 6;
        }
        target[0] = uint8_t(ch | kLeadMarks[bytes]);
        target += bytes;
        ++source;
        if (illegal)
            result = kSourceIllegal;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace Kivra
