// Inside of our CoreFoundation stand-in: conversions between UTF-16 and the single-byte and UTF-8 encodings.
#pragma once

#include <CoreFoundation/CFString.h>

#include <string>

namespace QEL::CF {

bool IsSupportedEncoding(CFStringEncoding encoding);
// The whole byte run as UTF-16; false when a byte sequence is not valid.
bool DecodeBytes(const UInt8* bytes, size_t length, CFStringEncoding encoding, std::u16string* out);
// Encodes the character starting at units[index] (a surrogate pair counts
// as one character); returns the UTF-16 units it used, or 0 when it has no
// form in the encoding. The bytes are appended to `out`.
size_t EncodeCharacter(const char16_t* units, size_t count, size_t index, CFStringEncoding encoding,
                       std::string* out);

}  // namespace QEL::CF
