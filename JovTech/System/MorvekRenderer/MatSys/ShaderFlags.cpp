/*
 * Turns letter-and-digit text into a packed feature word. SetFlags walks the text in pairs,
 * SetFlag picks the bit field that belongs to the letter, and Store overwrites that field and
 * keeps the rest, so a later pair for the same field wins. "U1L2S3" gives 1, 8 << 6 and 3 << 11,
 * together 0x1A01.
 */
#include "JovTech/System/MorvekRenderer/MatSys/ShaderFlags.h"

namespace {

void Store(uint32_t& bits, uint32_t shift, uint32_t mask, uint32_t value)
{
    bits = (bits & ~(mask << shift)) | ((value & mask) << shift);
}

} // namespace

void ShaderFlags::SetFlag(char letter, int value)
{
    const uint32_t v = uint32_t(value);
    switch (letter) {
    case 'U':
    case 'u': Store(bits, 0, 1, v); break;
    case 's': Store(bits, 1, 1, v); break;
    case 'd': Store(bits, 2, 1, v); break;
    case 't': Store(bits, 3, 1, v); break;
    case 'z': Store(bits, 4, 1, v); break;
    case 'T': Store(bits, 5, 1, v); break;
    case 'I': Store(bits, 6, 0xF, v); break;
    // 'L' shares bits 6-9 with 'I' but writes a translated value: 1 gives 4, 2 gives 8, 3 gives 1,
    // and the rest clear the field.
    case 'L': Store(bits, 6, 0xF, value == 1 ? 4 : value == 2 ? 8 : value == 3 ? 1 : 0); break;
    case 'P': Store(bits, 10, 1, v); break;
    case 'S': Store(bits, 11, 3, v); break;
    case 'A': Store(bits, 13, 1, v); break;
    case 'C': Store(bits, 14, 1, v); break;
    case 'M': Store(bits, 15, 1, v); break;
    case 'D': Store(bits, 16, 1, v); break;
    case 'N': Store(bits, 17, 1, v); break;
    case 'O': Store(bits, 18, 3, v); break;
    case 'h': Store(bits, 20, 1, v); break;
    case 'B': Store(bits, 21, 1, v); break;
    default: break;
    }
}

void ShaderFlags::SetFlags(const char* text)
{
    if (text == nullptr)
        return;
    while (*text != '\0') {
        const char letter = *text++;
        if (*text < '0' || *text > '9') {
            // A letter without its digit takes 0 and ends the text.
            SetFlag(letter, 0);
            return;
        }
        SetFlag(letter, *text++ - '0');
    }
}
