// Debugging aids of the OpenGL side: the text writer that turns fragment
// operations of the ATI fragment-shader interface into lines of assembly-like
// text for the fragment program being recorded, and (FixedFunctionDump.h)
// the dump of the fixed-function state.
//
// Registers, constants, the secondary interpolator and the operations are
// taken with 0xBAD00000 added to their published enumerant values, so that a
// recorded call is never mistaken for a real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace QEL {

constexpr uint32_t kFragmentOpMark = 0xBAD00000u;

class FragmentOpText {
public:
    static constexpr size_t kProgramTextSize = 4096; // each program's text, its terminator included

    // The program whose text the operations append to.
    void SelectProgram(unsigned index) { mProgram = index; }
    const std::string& ProgramText(unsigned index) { return mTexts[index]; }

    // Each appends its line to the selected program's text (a line that
    // does not fit is cut at the buffer's end). An operation code the form
    // does not take prints "glColorFragmentOp<n>ATI invalid op;" on standard
    // error and the line goes without its name.
    void ColorFragmentOp1(uint32_t op, uint32_t dst, uint32_t dstMask, uint32_t dstMod, uint32_t arg1, uint32_t arg1Rep, uint32_t arg1Mod);
    void ColorFragmentOp2(uint32_t op, uint32_t dst, uint32_t dstMask, uint32_t dstMod, uint32_t arg1, uint32_t arg1Rep, uint32_t arg1Mod,
                          uint32_t arg2, uint32_t arg2Rep, uint32_t arg2Mod);
    void ColorFragmentOp3(uint32_t op, uint32_t dst, uint32_t dstMask, uint32_t dstMod, uint32_t arg1, uint32_t arg1Rep, uint32_t arg1Mod,
                          uint32_t arg2, uint32_t arg2Rep, uint32_t arg2Mod, uint32_t arg3, uint32_t arg3Rep, uint32_t arg3Mod);

    bool ConstantUsed(unsigned i) const { return i < 8 && mConstantUsed[i]; }
    bool AnyConstantUsed() const { return mAnyConstantUsed; }
    bool OperationWritten() const { return mOperationWritten; }

    // The operand's text ("r2", "c0", "t1", "color0", "color1", "0", "1");
    // empty, with "makeArgStr: bad arg value" on standard error, for any other.
    std::string OperandText(uint32_t operand);

private:
    void Append(const std::string& line);
    std::string ArgumentText(uint32_t arg, uint32_t rep, uint32_t mod);

    std::map<unsigned, std::string> mTexts;
    unsigned mProgram = 0;
    bool mConstantUsed[8] = {};
    bool mAnyConstantUsed = false;
    bool mOperationWritten = false;
};

// The suffix texts: ".2x.sat" for a destination modifier, ".neg.bias" for an
// argument modifier, ".rgb" for a mask or replicate value.
std::string FragmentDestinationModifierText(uint32_t modifier);
std::string FragmentArgumentModifierText(uint32_t modifier);
std::string FragmentMaskText(uint32_t mask);

} // namespace QEL
