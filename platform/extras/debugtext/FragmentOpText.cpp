/*
 * Turns fragment operation calls, given as numeric op, register, mask and modifier values, into
 * lines of readable text. The three ColorFragmentOp methods build one line each from the helper
 * functions and hand it to Append, which adds it to the text of the program selected by mProgram.
 * A call with more arguments than its op takes is passed down to the method for fewer. Building an
 * operand also records which constants the text uses, so it has a lasting side effect.
 */
#include "platform/extras/debugtext/FragmentOpText.h"

#include <OpenGL/gl.h>

#include <cstdio>

namespace QEL {

namespace {

// Null means that the op is not a two-argument one. ColorFragmentOp3 relies on that to decide
// whether to hand the call down.
const char* TwoArgumentOpName(uint32_t op)
{
    switch (op - kFragmentOpMark) {
    case GL_ADD_ATI: return "ADD";
    case GL_MUL_ATI: return "MUL";
    case GL_SUB_ATI: return "SUB";
    case GL_DOT3_ATI: return "DOT3";
    case GL_DOT4_ATI: return "DOT4";
    default: return nullptr;
    }
}

// Looked up after moves and two-argument ops have been ruled out.
const char* ThreeArgumentOpName(uint32_t op)
{
    switch (op - kFragmentOpMark) {
    case GL_MAD_ATI: return "MAD";
    case GL_LERP_ATI: return "LERP";
    case GL_CND_ATI: return "CND";
    case GL_CND0_ATI: return "CND0";
    case GL_DOT2_ADD_ATI: return "DOT2ADD";
    default: return nullptr;
    }
}

bool IsMove(uint32_t op) { return op == kFragmentOpMark + GL_MOV_ATI; }

} // namespace

std::string FragmentDestinationModifierText(uint32_t modifier)
{
    // The table order, not the bit order, sets the order of the suffixes: 0x41 gives ".2x.sat",
    // while 0x48 gives ".sat.half". Zero gives an empty string.
    const struct {
        uint32_t bit;
        const char* text;
    } kinds[] = {{0x1, ".2x"}, {0x2, ".4x"}, {0x4, ".8x"}, {0x40, ".sat"}, {0x8, ".half"}, {0x10, ".quarter"}, {0x20, ".eighth"}};
    std::string text;
    for (const auto& k : kinds)
        if (modifier & k.bit)
            text += k.text;
    return text;
}

std::string FragmentArgumentModifierText(uint32_t modifier)
{
    // Suffixes again follow the table, so 0x6 gives ".neg.comp" and 0x9 gives ".2x.bias". Bits
    // outside the table are ignored.
    const struct {
        uint32_t bit;
        const char* text;
    } kinds[] = {{0x4, ".neg"}, {0x1, ".2x"}, {0x8, ".bias"}, {0x2, ".comp"}};
    std::string text;
    for (const auto& k : kinds)
        if (modifier & k.bit)
            text += k.text;
    return text;
}

std::string FragmentMaskText(uint32_t mask)
{
    // Takes both channel enums and bit masks. The enums must be matched first, because their low
    // bits mean nothing here: GL_RED is 0x1903, which the bit tests below would turn into ".rg".
    switch (mask) {
    case 0: return std::string();
    case GL_RED: return ".r";
    case GL_GREEN: return ".g";
    case GL_BLUE: return ".b";
    case GL_ALPHA: return ".a";
    case GL_RGB: return ".rgb";
    case GL_RGBA: return ".rgba";
    default: break;
    }
    // Bits 1, 2 and 4 stand for r, g and b, so 5 gives ".rb" and 7 gives ".rgb".
    std::string text = ".";
    if (mask & 1)
        text += 'r';
    if (mask & 2)
        text += 'g';
    if (mask & 4)
        text += 'b';
    return text;
}

std::string FragmentOpText::OperandText(uint32_t operand)
{
    // Registers and constants arrive with kFragmentOpMark added, as does the secondary colour;
    // textures, the primary colour, zero and one arrive as plain GL values.
    if (operand >= kFragmentOpMark + GL_REG_0_ATI && operand <= kFragmentOpMark + GL_REG_0_ATI + 5)
        return "r" + std::to_string(operand - kFragmentOpMark - GL_REG_0_ATI);
    if (operand >= kFragmentOpMark + GL_CON_0_ATI && operand <= kFragmentOpMark + GL_CON_0_ATI + 7) {
        const unsigned i = operand - kFragmentOpMark - GL_CON_0_ATI;
        // Naming a constant marks it as used: the fourth one gives "c3" and sets mConstantUsed[3].
        // Call this only for operands that really go into the text.
        mConstantUsed[i] = true;
        mAnyConstantUsed = true;
        return "c" + std::to_string(i);
    }
    if (operand >= GL_TEXTURE0 && operand <= GL_TEXTURE0 + 31)
        return "t" + std::to_string(operand - GL_TEXTURE0);
    if (operand == GL_PRIMARY_COLOR_ARB)
        return "color0";
    if (operand == kFragmentOpMark + GL_SECONDARY_INTERPOLATOR_ATI)
        return "color1";
    if (operand == GL_ZERO)
        return "0";
    if (operand == GL_ONE)
        return "1";
    // An unknown operand is reported and yields no text, and the caller still writes its line.
    std::fputs("makeArgStr: bad arg value\n", stderr);
    return std::string();
}

std::string FragmentOpText::ArgumentText(uint32_t arg, uint32_t rep, uint32_t mod)
{
    // The leading comma lets arguments be joined straight after the destination. Register 1 with
    // GL_ALPHA and modifier 0x1 gives ", r1.a.2x".
    return ", " + OperandText(arg) + FragmentMaskText(rep) + FragmentArgumentModifierText(mod);
}

void FragmentOpText::Append(const std::string& line)
{
    std::string& text = mTexts[mProgram];
    // Keeps the text at no more than kProgramTextSize - 1 characters. With 10 characters of room,
    // a line of 25 keeps its first 10, and later lines add nothing. The subtraction is unsigned,
    // so the text must never already be longer than the limit.
    const size_t room = kProgramTextSize - 1 - text.size();
    text.append(line, 0, line.size() < room ? line.size() : room);
}

// dst must be a marked register value, since its number comes from plain subtraction without a
// range check. A move of GL_TEXTURE0 to register 2 with mask 0 and modifier 0x40 gives "    MOV
// r2.rgb.sat, t0;".
void FragmentOpText::ColorFragmentOp1(uint32_t op, uint32_t dst, uint32_t dstMask, uint32_t dstMod, uint32_t arg1, uint32_t arg1Rep,
                                      uint32_t arg1Mod)
{
    const bool valid = IsMove(op);
    if (!valid)
        std::fputs("glColorFragmentOp1ATI invalid op;\n", stderr);
    std::string line = std::string("    ") + (valid ? "MOV" : "") + " r" + std::to_string(dst - kFragmentOpMark - GL_REG_0_ATI);
    // A zero mask means all three colour channels for a destination, but FragmentMaskText would
    // write nothing for it, so 7 is passed instead.
    line += FragmentMaskText(dstMask == 0 ? 7 : dstMask) + FragmentDestinationModifierText(dstMod);
    line += ArgumentText(arg1, arg1Rep, arg1Mod) + ";\n";
    Append(line);
    mOperationWritten = true;
}

void FragmentOpText::ColorFragmentOp2(uint32_t op, uint32_t dst, uint32_t dstMask, uint32_t dstMod, uint32_t arg1, uint32_t arg1Rep,
                                      uint32_t arg1Mod, uint32_t arg2, uint32_t arg2Rep, uint32_t arg2Mod)
{
    // Handing a move over before any text is built drops the second argument, so a constant in it
    // is not marked as used.
    if (IsMove(op)) {
        ColorFragmentOp1(op, dst, dstMask, dstMod, arg1, arg1Rep, arg1Mod);
        return;
    }
    const char* name = TwoArgumentOpName(op);
    std::string line;
    if (!name) {
        std::fputs("glColorFragmentOp2ATI invalid op;", stderr);
        if (!mOperationWritten)
            line += '\n';
    }
    line += std::string("    ") + (name ? name : "") + " r" + std::to_string(dst - kFragmentOpMark - GL_REG_0_ATI);
    line += FragmentMaskText(dstMask == 0 ? 7 : dstMask) + FragmentDestinationModifierText(dstMod);
    line += ArgumentText(arg1, arg1Rep, arg1Mod) + ArgumentText(arg2, arg2Rep, arg2Mod) + ";\n";
    Append(line);
    mOperationWritten = true;
}

void FragmentOpText::ColorFragmentOp3(uint32_t op, uint32_t dst, uint32_t dstMask, uint32_t dstMod, uint32_t arg1, uint32_t arg1Rep,
                                      uint32_t arg1Mod, uint32_t arg2, uint32_t arg2Rep, uint32_t arg2Mod, uint32_t arg3, uint32_t arg3Rep,
                                      uint32_t arg3Mod)
{
    if (IsMove(op)) {
        ColorFragmentOp1(op, dst, dstMask, dstMod, arg1, arg1Rep, arg1Mod);
        return;
    }
    // The third argument is dropped here in the same way: a MUL given three arguments is written
    // with two.
    if (TwoArgumentOpName(op)) {
        ColorFragmentOp2(op, dst, dstMask, dstMod, arg1, arg1Rep, arg1Mod, arg2, arg2Rep, arg2Mod);
        return;
    }
    const char* name = ThreeArgumentOpName(op);
    if (!name)
        std::fputs("glColorFragmentOp3ATI invalid op;", stderr);
    std::string line = std::string("    ") + (name ? name : "") + " r" + std::to_string(dst - kFragmentOpMark - GL_REG_0_ATI);
    line += FragmentMaskText(dstMask == 0 ? 7 : dstMask) + FragmentDestinationModifierText(dstMod);
    // A MAD into register 0 from register 1, constant 2 and texture 0 ends up as "    MAD r0.rgb,
    // r1, c2, t0;" when masks and modifiers are zero.
    line += ArgumentText(arg1, arg1Rep, arg1Mod) + ArgumentText(arg2, arg2Rep, arg2Mod) + ArgumentText(arg3, arg3Rep, arg3Mod) + ";\n";
    Append(line);
    mOperationWritten = true;
}

} // namespace QEL
