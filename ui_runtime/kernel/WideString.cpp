/*
 * Turns UTF-32 text into UTF-8 with one strict conversion into a buffer sized for the longest
 * possible result, and reports failure after terminating what was written.
 */
#include "ui_runtime/kernel/WideString.h"

#include "ui_runtime/kernel/Utf.h"

namespace Kivra {

static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide texts hold UTF-32 characters");

bool ConvertToUtf8(const std::wstring& wide, AK_STRING& narrow)
{
    // One character takes at most 4 bytes in UTF-8, so 3 characters get 12 zeroed bytes.
    narrow.assign(wide.size() * 4, '\0');
    if (wide.empty())
        return true;
    const uint32_t* source = reinterpret_cast<const uint32_t*>(wide.data());
    uint8_t* const begin = reinterpret_cast<uint8_t*>(narrow.data());
    uint8_t* const end = begin + narrow.size();
    uint8_t* target = begin;
    const EConversionResult result = Utf32ToUtf8(&source, source + wide.size(), &target, end, kStrictConversion);
    // The string's own terminator stands after the last of the 4 x n characters.
    *target = 0;
    if (result != kConversionOK)
        return false;
    return IsLegalUtf8Sequence(target, end);
}

} // namespace Kivra
