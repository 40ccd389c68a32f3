// UTF-8 and UTF-32 conversion. Both cursors advance past what was
// converted; nothing is ever written at or past the target end.
#pragma once

#include <cstdint>

namespace Kivra {

enum EConversionResult : int {
    kConversionOK = 0,
    kSourceExhausted = 1,   // the source ends inside a character
    kTargetExhausted = 2,
    kSourceIllegal = 3,
};

enum EConversionFlags : int {
    kStrictConversion = 0,
    kLenientConversion = 1,   // surrogates become U+FFFD (to UTF-32) or are written as they stand (to UTF-8)
};

EConversionResult Utf8ToUtf32(const uint8_t** source, const uint8_t* sourceEnd, uint32_t** target,
                              uint32_t* targetEnd, EConversionFlags flags);
EConversionResult Utf32ToUtf8(const uint32_t** source, const uint32_t* sourceEnd, uint8_t** target,
                              uint8_t* targetEnd, EConversionFlags flags);
bool IsLegalUtf8Sequence(const uint8_t* source, const uint8_t* sourceEnd);

} // namespace Kivra
