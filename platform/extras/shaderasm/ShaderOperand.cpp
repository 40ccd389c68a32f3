/*
 * Turns the text of one shader operand into its Direct3D 9 parameter token by peeling the text
 * apart in a fixed order. The sign, the bracketed address and the components are removed first, so
 * the later scans for register name, modifier and number do not trip over their letters and
 * digits. Doubtful text sets a note bit and still yields a token, while too many components or too
 * large a register number return false before anything is appended.
 */
#include "platform/extras/shaderasm/ShaderOperand.h"

#include <cctype>
#include <cstring>
#include <string>

namespace QEL {

namespace {

// Source modifier texts: what follows the register's '_', then '-' for a
// leading minus or '!' for a leading exclamation mark.
struct OperandModifier {
    const char* text;
    uint32_t value;
};
// Texts are matched whole, with the sign last: -r0_bx2 is looked up as "bx2-" and gives 5, a plain
// -r0 as "-" and gives 1. The pairs dz/db and dw/da are two spellings of one value.
const OperandModifier kOperandModifiers[] = {
    {"-", 1}, {"bias", 2}, {"bias-", 3}, {"bx2", 4}, {"bx2-", 5}, {"1-", 6}, {"x2", 7}, {"x2-", 8},
    {"dz", 9}, {"db", 9}, {"dw", 10}, {"da", 10}, {"abs", 11}, {"abs-", 12}, {"!", 13},
};

int OperandComponent(char c)
{
    switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
    }
}

// The loop-counter register as an address: its token, with the x swizzle.
constexpr uint32_t kLoopCounterAddressToken = 0xF0000800u;

} // namespace

// *notes is cleared on entry and filled only on success, so after a false return it reads 0
// whatever was noted before the failure.
bool ParseOperand(AsmParser* parser, bool isDestination, std::vector<uint32_t>* tokens, uint32_t destinationBits, uint32_t* notes)
{
    uint32_t noted = 0;
    if (notes)
        *notes = 0;
    std::string token = AsmReadToken(&parser->cursor);

    // Sign.
    char sign = 0;
    if (!token.empty() && (token[0] == '-' || token[0] == '!' || token[0] == '+')) {
        sign = token[0] == '+' ? 0 : token[0];
        token.erase(0, 1);
        // A sign standing alone, as in "- r0", leaves nothing behind, so the operand itself is the
        // next token.
        if (token.empty())
            token = AsmReadToken(&parser->cursor);
    }
    if (token.empty())
        noted |= kAsmNoteNoOperand;

    // Relative address: the bracketed text leaves the token.
    uint32_t relativeBit = 0;
    bool hasAddressToken = false;
    uint32_t addressToken = 0;
    const size_t open = token.find('[');
    if (open != std::string::npos) {
        const std::string address = BracketContents(token);
        const size_t close = token.rfind(']');
        // Only the bracketed part goes, so c2[a0.x].y becomes c2.y and its components are still
        // found below. Without a closing bracket everything from '[' on is dropped.
        token.erase(open, close == std::string::npos || close < open ? std::string::npos : close - open + 1);
        const size_t dot = address.find('.');
        // For a0.y the component is 1, and 1 * 0x55 repeats it in all four two-bit fields, giving
        // 0xB0550000.
        if (dot != std::string::npos && dot + 1 < address.size() && OperandComponent(address[dot + 1]) >= 0) {
            // The component stands replicated in the swizzle, as Direct3D 9's
            // relative-address tokens carry it.
            addressToken = 0xB0000000u | (uint32_t(OperandComponent(address[dot + 1])) * 0x55u) << 16;
            hasAddressToken = true;
        } else if (address.compare(0, 2, "aL") == 0) {
            // The loop counter has one component and is written without one.
            addressToken = kLoopCounterAddressToken;
            hasAddressToken = true;
        }
        if (hasAddressToken)
            relativeBit = 0x2000;
    }

    // Components, then the token is cut at its first '.'.
    uint32_t components = 0;
    bool hasComponents = false;
    const size_t lastDot = token.rfind('.');
    if (lastDot != std::string::npos) {
        int letters[8];
        size_t count = 0;
        size_t i = lastDot + 1;
        for (; i < token.size() && std::strchr("abgrwxyz", token[i]); ++i) {
            // Checked before the store, which keeps letters[] within bounds.
            if (count == 4)
                return false; // more than four components
            letters[count++] = OperandComponent(token[i]);
        }
        // Letters read before the stray character still count: .xyq is noted but encodes x and y.
        if (i < token.size() || count == 0)
            noted |= kAsmNoteNotComponents;
        hasComponents = count > 0;
        if (isDestination) {
            // A destination takes a write mask, where order and repeats do not matter: .xz gives
            // 0x50000.
            for (size_t k = 0; k < count; ++k)
                components |= 0x10000u << letters[k];
        } else if (count > 0) {
            // A source takes a swizzle of two bits per component, the last letter filling the
            // rest: .xy becomes x, y, y, y, which is 0x540000.
            for (size_t k = 0; k < 4; ++k)
                components |= uint32_t(letters[k < count ? k : count - 1]) << (16 + 2 * k);
        }
        token.resize(token.find('.'));
    }
    // The defaults are a mask of all four components and the swizzle that leaves xyzw in place.
    if (!hasComponents)
        components = isDestination ? 0xF0000u : 0xE40000u;

    // Register: the first run of letters.
    size_t nameStart = 0;
    while (nameStart < token.size() && !std::isalpha(static_cast<unsigned char>(token[nameStart])))
        ++nameStart;
    size_t nameEnd = nameStart;
    while (nameEnd < token.size() && std::isalpha(static_cast<unsigned char>(token[nameEnd])))
        ++nameEnd;
    const std::string name = token.substr(nameStart, nameEnd - nameStart);
    QELRegisterTypeInfo entry;
    int type = kAsmUnknownRegisterType;
    int fixedNumber = -1;
    if (LookupRegisterTypeByName(parser->versionToken, name.c_str(), &entry)) {
        type = entry.type;
        fixedNumber = entry.index;
    } else if (!(noted & kAsmNoteNoOperand)) {
        noted |= kAsmNoteUnknownRegister;
    }

    // Modifier: the piece after the first '_', with the sign.
    uint32_t modifier = 0;
    {
        const size_t underscore = token.find('_');
        std::string piece;
        if (underscore != std::string::npos) {
            const size_t next = token.find('_', underscore + 1);
            piece = token.substr(underscore + 1, next == std::string::npos ? std::string::npos : next - underscore - 1);
        }
        if (sign)
            piece += sign;
        if (!piece.empty()) {
            bool known = false;
            for (const OperandModifier& m : kOperandModifiers) {
                if (piece == m.text) {
                    modifier = m.value;
                    known = true;
                    break;
                }
            }
            if (!known)
                noted |= kAsmNoteUnknownModifier;
        }
    }

    // Number: the entry's own, else the first run of digits.
    uint32_t number = 0;
    if (fixedNumber >= 0) {
        number = uint32_t(fixedNumber);
    } else {
        size_t d = 0;
        while (d < token.size() && !std::isdigit(static_cast<unsigned char>(token[d])))
            ++d;
        for (; d < token.size() && std::isdigit(static_cast<unsigned char>(token[d])); ++d) {
            number = number * 10 + uint32_t(token[d] - '0');
            // Tested after each digit, so a long run of digits cannot overflow; c2047 passes and
            // c2048 fails.
            if (number > 0x7FF)
                return false; // beyond the register-number field
        }
    }

    // The register type is split over two fields, its low three bits at bit 28 and the next two at
    // bit 11. Type 10, a sampler, gives 0x20000000 and 0x800.
    uint32_t parameter = 0x80000000u | ((uint32_t(type) << 28) & 0x70000000u) | ((uint32_t(type) << 8) & 0x1800u) |
        (modifier << 24) | components | relativeBit | number;
    if (isDestination)
        parameter |= destinationBits;
    tokens->push_back(parameter);
    // Shader model 1 has only the relative bit in the parameter token; an extra token there would
    // be read as the next operand.
    if (parser->majorVersion > 1 && hasAddressToken)
        tokens->push_back(addressToken);
    if (notes)
        *notes = noted;
    return true;
}

} // namespace QEL
