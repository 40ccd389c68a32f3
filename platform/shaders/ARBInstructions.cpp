// Operands and the arithmetic, constant, address and flow-control
// instructions of the ARB translator.
#include "platform/shaders/ARBTranslator.h"

#include <array>
#include <cmath>
#include <cstring>

using QEL::StringPrintf;

namespace ARBTranslator {

namespace {

// Removes leading spaces only; a text of spaces alone becomes empty.
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// The operand with its sign flipped, for the lines that negate an operand text.
std::string Negated(const std::string& operand)
{
    // " -r0.x" gives "r0.x" and " r1" gives "-r1", so a double minus is not written.
    const std::string t = Trim(operand);
    return !t.empty() && t[0] == '-' ? t.substr(1) : "-" + t;
}

// The source modifiers that begin with a minus: negate, and the negated bias, sign and times-two
// forms. Modifier 12, the negated absolute value, is left out because ABS would drop the sign;
// OperandText negates after the ABS instead.
bool IsNegatingModifier(uint32_t modifier)
{
    return modifier == 1 || modifier == 3 || modifier == 5 || modifier == 8;
}

} // namespace

std::string Translator::ComparisonText(uint32_t code)
{
    for (const QELComparisonInfo& c : kQELComparisons)
        if (c.code == code)
            return c.arbCondition;
    QEL::ShaderTranslationError("Unknown comparison operator!");
    return std::string();
}

// Reads one operand from reader_ and returns its text, beginning with a space or "_SAT " so that
// it can be joined straight to a mnemonic. Lines that must run before the instruction go to prep,
// those after it to follow. Position 0 is the destination; other positions also number the
// temporaries, so two sources of one instruction do not share one. Each call consumes tokens, so
// operands must be asked for in token order. On an error it reports and returns an empty text.
std::string Translator::OperandText(std::string* prep, std::string* follow, bool defining, int position, bool scalar)
{
    const uint32_t t = reader_.Next();
    // Parameter tokens have their top bit set; a token without it is not an operand.
    if (!(t & 0x80000000u)) {
        QEL::ShaderTranslationError("Invalid operand found");
        return std::string();
    }
    const int n = QEL::RegisterNumber(t);
    const int type = QEL::RegisterType(t);
    const bool destination = position == 0;

    if (defining) {
        // Marks the constant as given by def, so that later reads use its own PARAM name and not
        // an element of the constant array.
        RegisterUse(2, n) = kDefinedConstant;
    } else if (QEL::IsOutputRegisterType(type)) {
        // Bits 16 to 19 are the write mask; the masks of all writes to one output are joined.
        RegisterUse(type, n) |= uint8_t((t >> 16) & 0xF);
        usedRanges_[type & 31].Widen(n);
    } else {
        NoteRegisterUse(type, n);
    }
    QELRegisterTypeInfo row;
    QEL::LookupRegisterType(version_, type, n, &row);

    std::string suffix;
    const uint32_t shift = (t >> 24) & 0xF;
    if (destination) {
        uint32_t modifiers = t & 0xF00000u;
        // A depth output is saturated even when the shader does not ask for it.
        if (type == 9)
            modifiers |= 0x100000u;
        modifiers &= 0x100000u; // partial precision and centroid mean nothing here
        // _SAT in a vertex program needs NV_vertex_program3. Without it the modifier is dropped
        // here, and Generic clamps through a temporary.
        if (modifiers && vertex_) {
            if (nvVertexProgram3_)
                AddOption("NV_vertex_program3");
            else
                modifiers = 0;
        }
        if (modifiers)
            suffix = "_SAT";
        // The saturation moves from the instruction to the MUL that scales its result, so the
        // clamp comes last: 0.75 times 2 is 1.5 and then 1.0. Clamping first would leave 1.5. The
        // rest of this MUL is added below, once the register name is known.
        if (shift) {
            *follow += "MUL" + suffix;
            suffix.clear();
        }
    }
    std::string text = suffix + " ";
    const uint32_t modifier = (t >> 24) & 0xF;
    if (!destination && IsNegatingModifier(modifier))
        text += "-";

    std::string name;
    int number = n;
    bool numbered = row.index == -1;
    std::string depthLine;
    // The texture coordinate a vertex shader writes, or -1 for any other operand. Coordinates in
    // the fix-up mask go to a temporary TXCn instead of the output.
    const int coordinate = destination && type == 6 ? (major_ == 3 ? OutputTexCoord(n) : n) : -1;
    if (coordinate >= 0 && coordinate < 8 && (coordinateFixupMask_ & (1 << coordinate))) {
        name = "TXC";
        number = coordinate;
        numbered = true;
        AddTemporary(StringPrintf("TXC%d", coordinate));
    } else if (destination && type == 9) {
        // Direct3D writes the depth as a scalar and ARB takes it from oDepth.z, so the value goes
        // through a temporary whose x is moved after the instruction.
        name = "rFragDepth";
        numbered = false;
        AddTemporary("rFragDepth");
        depthLine = "MOV_SAT oDepth.z, rFragDepth.x;\n";
    } else if (!row.arbName) {
        QEL::ShaderTranslationError(StringPrintf("Unsupported register type '%s'", row.d3dName ? row.d3dName : "?"));
        return std::string();
    } else {
        name = row.arbName;
    }
    text += name;

    if ((t & 0x2000u) && major_ >= 2 && QEL::RegisterType(reader_.Peek()) == 15) {
        // Loops are unrolled, so aL has a known value in each copy of the body.
        reader_.Next();
        if (loops_.empty() || !loops_.back().isLoop) {
            QEL::ShaderTranslationError("aL outside a loop");
            return std::string();
        }
        // Computed in 64 bits because the counter comes from defi and may be any 32-bit number.
        // For base 4 and counter 3 the register is 7, written as "7" after the name if def gave
        // it, otherwise as "[7]".
        const int64_t wide = int64_t(n) + loops_.back().counter;
        if (type != 2 || wide < 0 || wide >= constantLimit_) {
            QEL::ShaderTranslationError(StringPrintf("c[%lld] exceeds sMaxSupportedConst (%d)", static_cast<long long>(wide), constantLimit_));
            return std::string();
        }
        const int reg = int(wide);
        if (RegisterUsed(2, reg) == kDefinedConstant) {
            text += std::to_string(reg);
        } else {
            NoteRegisterUse(2, reg);
            text += "[" + std::to_string(reg) + "]";
        }
    } else if (t & 0x2000u) {
        // An offset from a0.x must lie between -64 and 63, so larger register numbers are reached
        // from a base added to the address. From base 0, register 100 sets the base to 100 and the
        // offset to 0; register 130 then needs offset 30 and no new base. Register 10 would need
        // -90, so the base returns to 0. A new base clears addressCache_, which forces a0.x to be
        // loaded again.
        int offset = n;
        if (major_ >= 2) {
            const uint32_t relative = reader_.Next();
            offset = n - relativeBase_;
            if (offset < -64 || offset > 63) {
                addressCache_ = -1;
                if (n <= 63) {
                    relativeBase_ = 0;
                    offset = n;
                } else {
                    relativeBase_ = n == 162 ? 161 : n;
                    offset = n - relativeBase_;
                    *prep += StringPrintf("ADD rAddrPlus, rAddr, %d;\n", relativeBase_);
                }
            }
            // Only a0.x is used for indexing, so it is loaded with the wanted component of the
            // address; the load is left out while that component and the base stay the same.
            const int component = int((relative >> 16) & 3);
            if (component != addressCache_) {
                *prep += StringPrintf("ARL a0.x, %s.%c;\n", relativeBase_ != 0 ? "rAddrPlus" : "rAddr", "xyzw"[component]);
                addressCache_ = component;
            }
        }
        text += "[a0.x + " + std::to_string(offset) + "]";
        if (type == 2 && n < constantLimit_)
            usedRanges_[2].Widen(n); // a def'd base register is part of the array too
        // In shader model 1 the offset is the register number itself, without a base, so it can
        // exceed 63.
        if (offset > 63)
            QEL::ShaderTranslationError(StringPrintf("indirect offset %d is out of range (max: 63)", offset));
    } else if (type == 2 && RegisterUsed(2, n) != kDefinedConstant && !defining) {
        text += "[" + std::to_string(n) + "]";
        if (n >= constantLimit_)
            QEL::ShaderTranslationError(StringPrintf("c[%d] exceeds sMaxSupportedConst (%d)", n, constantLimit_));
    } else if (numbered) {
        text += std::to_string(number);
    }

    // Puts rPaired in place of the register name and keeps the space and sign in front of it.
    if (!destination && coIssue_.ReadsCopy(type, n)) {
        const size_t at = text.find_first_not_of(" -");
        text = text.substr(0, at) + "rPaired";
    }
    if (type == 2 && pixel_ && major_ == 1 && !destination && !defining) {
        // ps 1.x reads its float constants, defined or set, clamped to the range of its arithmetic.
        const size_t at = text.find_first_not_of(" -");
        const std::string clamped = "rConst" + std::to_string(position);
        // The position is part of the name, so two constants in one instruction keep separate
        // clamped copies. The sign stays outside the clamp.
        AddTemporary(clamped);
        *prep += "MAX " + clamped + ", " + text.substr(at) + ", -1.0;\nMIN " + clamped + ", " + clamped + ", 1.0;\n";
        text = text.substr(0, at) + clamped;
    }

    if (destination) {
        // Kept without the mask because the MUL reads the register back as a source, where a mask
        // such as .xy is no valid swizzle. A times-two shift on r0.xy gives "MUL r0.xy, r0, 2.0;".
        const std::string unmasked = text;
        text += QEL::WriteMaskText(t);
        if (shift) {
            const char* factor = "";
            // The shift is a signed four-bit power of two: 1 to 3 multiply by 2, 4 and 8, while
            // 15, 14 and 13 stand for -1, -2 and -3 and divide by 2, 4 and 8.
            switch (shift) {
            case 1: factor = "2.0"; break;
            case 2: factor = "4.0"; break;
            case 3: factor = "8.0"; break;
            case 13: factor = "0.125"; break;
            case 14: factor = "0.25"; break;
            case 15: factor = "0.5"; break;
            default: break;
            }
            *follow += text + "," + unmasked + ", " + factor + ";\n";
        }
        *follow += depthLine;
        return text;
    }

    // A plain minus is already in the text. Other modifiers are worked out on the whole register
    // into rTempN, and the swizzle is then applied to that temporary.
    if (modifier != 0 && modifier != 1) {
        const std::string temporary = "rTemp" + std::to_string(position);
        const std::string& x = text;
        std::string line;
        switch (modifier) {
        // The negated forms have their minus in x already, so the constant changes sign as well:
        // modifier 3 turns 0.2 into -0.2 + 0.5 = 0.3, which is -(0.2 - 0.5). Modifier 4 turns 0.75
        // into 0.5.
        case 2: line = "ADD " + temporary + "," + x + ", -0.5;\n"; break;
        case 3: line = "ADD " + temporary + "," + x + ", 0.5;\n"; break;
        case 4: line = "MAD " + temporary + "," + x + ", 2.0, -1.0;\n"; break;
        case 5: line = "MAD " + temporary + "," + x + ", 2.0, 1.0;\n"; break;
        case 7:
        case 8: line = "ADD " + temporary + "," + x + "," + x + ";\n"; break;
        case 11: line = "ABS " + temporary + "," + x + ";\n"; break;
        case 12: line = "ABS " + temporary + "," + x + ";\nMOV " + temporary + ", -" + temporary + ";\n"; break;
        // The complement 1 - x: 0.25 gives 0.75.
        case 6: line = "ADD " + temporary + ", " + Negated(x) + ", 1.0;\n"; break;
        case 9: QEL::ShaderTranslationError("Source register modifier D3DSPSM_DZ not implemented"); break;
        case 10: QEL::ShaderTranslationError("Source register modifier D3DSPSM_DW not implemented"); break;
        case 13: QEL::ShaderTranslationError("Source register modifier D3DSPSM_NOT not implemented"); break;
        default: QEL::ShaderTranslationError("Source register modifier not supported!"); break;
        }
        *prep += line;
        AddTemporary(temporary);
        text = " " + temporary;
    }
    // A scalar operand must name one component, so one without a swizzle reads x.
    const std::string swizzle = QEL::SwizzleText(t);
    if (!swizzle.empty())
        text += swizzle;
    else if (scalar)
        text += ".x";
    return text;
}

// Used for a loop that runs no times. The loop instruction itself is already read, so the depth
// starts at 1 and reaches 0 at its own end, not at that of a nested loop. If the program ends
// first, translation stops.
void Translator::SkipLoopBody()
{
    // Past the matching endrep / endloop; every instruction of shader model 2
    // and up states its length.
    int depth = 1;
    while (depth > 0 && reader_.Has(1)) {
        const uint32_t token = reader_.Next();
        // A comment block gives its length in bits 16 to 30. It is skipped whole, since its data
        // could look like opcodes.
        if ((token & 0xFFFF) == 0xFFFE) {
            reader_.Seek(reader_.Position() + ((token >> 16) & 0x7FFF));
            continue;
        }
        const uint32_t opcode = token & 0xFFFF;
        // 38 and 27 open rep and loop, 39 and 29 close them.
        if (opcode == 38 || opcode == 27)
            ++depth;
        else if (opcode == 39 || opcode == 29)
            --depth;
        else if (token == 0x0000FFFFu)
            break;
        reader_.Seek(reader_.Position() + ((token >> 24) & 0xF));
    }
    if (depth > 0) {
        QEL::ShaderTranslationError("Loop without its end");
        stopped_ = true;
    }
}

// Skips the side of an if that does not run. Returns 42 when it stopped after an else, 43 after
// the endif, and 0 when the program ended first, which also stops translation. The reader is left
// behind the instruction found.
uint32_t Translator::SkipBranch(bool stopAtElse)
{
    int depth = 0;
    while (reader_.Has(1)) {
        const uint32_t token = reader_.Next();
        if ((token & 0xFFFF) == 0xFFFE) {
            reader_.Seek(reader_.Position() + ((token >> 16) & 0x7FFF));
            continue;
        }
        if (token == 0x0000FFFFu)
            break;
        const uint32_t opcode = token & 0xFFFF;
        reader_.Seek(reader_.Position() + ((token >> 24) & 0xF));
        // A nested if raises the depth, so its else and endif are passed over: in if, if, else,
        // endif, else the first else is met at depth 1 and the second at depth 0, where it is
        // returned.
        if (opcode == 40 || opcode == 41) {
            ++depth;
        } else if (opcode == 43) {
            if (depth-- == 0)
                return 43;
        } else if (opcode == 42 && depth == 0 && stopAtElse) {
            return 42;
        }
    }
    QEL::ShaderTranslationError("if without its endif");
    stopped_ = true;
    return 0;
}

// Reads a branch condition that is known during translation. Returns false, with translation
// stopped, when the register is a predicate or has no defb. Modifier 13 is a logical not: with b0
// defined as true, !b0 gives 0.
bool Translator::StaticBool(int* value)
{
    const uint32_t token = reader_.Next();
    if (QEL::RegisterType(token) == 19) {
        QEL::ShaderTranslationError("Branch on the predicate register: ARB programs have no predicate register");
        stopped_ = true;
        return false;
    }
    const auto found = definedBools_.find(QEL::RegisterNumber(token));
    if (QEL::RegisterType(token) != 14 || found == definedBools_.end()) {
        // Programs without branches follow only a condition known here.
        QEL::ShaderTranslationError("Branch on a bool register that defb does not give: ARB programs cannot branch");
        stopped_ = true;
        return false;
    }
    *value = found->second != (((token >> 24) & 0xF) == 13);
    return true;
}

// Continues reading at the label's body, so a subroutine is translated again at each call. The
// caller must have read all operands of the call first, because the position saved here is where
// ret goes on. A missing label or a fifth nested call stops translation.
void Translator::Call(int label)
{
    const size_t body = QEL::FindLabel(reader_.Tokens(), reader_.Count(), label);
    if (body == 0 || returns_.size() >= 4) {
        QEL::ShaderTranslationError(body == 0 ? StringPrintf("Call of label l%d, which the shader lacks", label) : "Subroutine calls nest deeper than 4");
        stopped_ = true;
        return;
    }
    returns_.push_back(reader_.Position());
    reader_.Seek(body);
}

// Takes one operand as raw tokens, with the extra token of a relative address from shader model 2
// on. Serves to replay an operand or to step over it.
std::vector<uint32_t> Translator::ParameterTokens()
{
    std::vector<uint32_t> tokens{reader_.Next()};
    if ((tokens[0] & 0x2000u) && major_ >= 2)
        tokens.push_back(reader_.Next());
    return tokens;
}

// Translates instructions that have a direct ARB counterpart: mnemonic, destination, then sources
// in order. tokenCount includes the destination, so the sources run from 1 to tokenCount - 1.
void Translator::Generic(const QELOpcodeInfo& row)
{
    const bool scalar = (row.flags & kOpcodeScalarSources) != 0;
    // A vertex program without saturation of its own clamps through rSAT.
    const bool clampAfter = vertex_ && !nvVertexProgram3_ && (reader_.Peek() & 0x100000u);
    std::string prep, follow;
    const std::string destination = OperandText(&prep, &follow, false, 0, false);
    std::string lines = std::string(row.arbName) + (clampAfter ? " rSAT" : destination);
    for (int position = 1; position < row.tokenCount; ++position)
        lines += "," + OperandText(&prep, &follow, false, position, scalar);
    lines += ";\n";
    if (clampAfter) {
        // The unclamped result goes to rSAT, is bounded there by cTXC.z and cTXC.w, and reaches
        // the destination with its mask in the last line. needsTXC_ records that the program uses
        // that constant.
        AddTemporary("rSAT");
        lines += "MAX rSAT, rSAT, cTXC.z;\n";
        lines += "MIN" + destination + ", rSAT, cTXC.w;\n";
        needsTXC_ = true;
    }
    Flush(prep, lines, follow);
}

// Writes a matrix product as one dot product per matrix row. m3x3 with destination r0, vector v0
// and matrix c4 gives DP3 into r0.x with c4, r0.y with c5 and r0.z with c6.
void Translator::ExpandMatrixMultiply(uint32_t opcode)
{
    int rows = 4;
    const char* mnemonic = "DP4";
    switch (opcode) {
    case 20: rows = 4; mnemonic = "DP4"; break; // m4x4
    case 21: rows = 3; mnemonic = "DP4"; break; // m4x3
    case 22: rows = 4; mnemonic = "DP3"; break; // m3x4
    case 23: rows = 3; mnemonic = "DP3"; break; // m3x3
    case 24: rows = 2; mnemonic = "DP3"; break; // m3x2
    default: break;
    }
    const std::vector<uint32_t> destination = ParameterTokens();
    const std::vector<uint32_t> source0 = ParameterTokens();
    const std::vector<uint32_t> source1 = ParameterTokens();
    // Without all three operands there is nothing to replay.
    if (reader_.Overrun())
        return;
    // Each row is put together as tokens and read by OperandText through reader_, so the real
    // reader is set aside and must be put back after the loop.
    const TokenReader saved = reader_;
    for (int i = 0; i < rows; ++i) {
        std::vector<uint32_t> tokens = destination;
        // Replaces the write mask with the single component of this row: x, y, z, then w.
        tokens[0] = (tokens[0] & ~0xF0000u) | (0x10000u << i);
        tokens.insert(tokens.end(), source0.begin(), source0.end());
        std::vector<uint32_t> matrix = source1;
        // Adds the row to the register number in the low 11 bits and masks the sum, so that a
        // carry cannot reach the other fields.
        matrix[0] = (matrix[0] & ~0x7FFu) | ((matrix[0] + uint32_t(i)) & 0x7FFu);
        tokens.insert(tokens.end(), matrix.begin(), matrix.end());
        reader_ = TokenReader(tokens.data(), tokens.size());
        std::string prep, follow;
        const std::string d = OperandText(&prep, &follow, false, 0, false);
        const std::string s0 = OperandText(&prep, &follow, false, 1, false);
        const std::string s1 = OperandText(&prep, &follow, false, 2, false);
        Flush(prep, mnemonic + d + "," + s0 + "," + s1 + ";\n", follow);
    }
    reader_ = saved;
}

// Translates one instruction whose token is already read, and returns false for an opcode it does
// not handle. Flow cases that choose where reading goes on set jumped_; errors that make the rest
// untranslatable set stopped_.
bool Translator::ArithmeticOrFlow(uint32_t instruction, const QELOpcodeInfo& row)
{
    const uint32_t opcode = instruction & 0xFFFF;
    std::string prep, follow;
    // Each call takes the next operand from the stream. The cases call it in separate declarators,
    // which run from left to right; inside one expression the order would not be certain.
    auto operand = [&](int position, bool scalar = false) { return OperandText(&prep, &follow, false, position, scalar); };
    switch (opcode) {
    case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 14: case 16: case 17: case 19: case 33: case 35:
        Generic(row);
        return true;
    case 1: { // mov
        const std::string d = operand(0);
        // A move to the address register becomes ARL, which takes a scalar source.
        const bool address = d.find("a0") != std::string::npos;
        const std::string s = operand(1, address);
        Flush(prep, (address ? "ARL" : "MOV") + d + "," + s + ";\n", follow);
        return true;
    }
    case 6: { // rcp
        const uint32_t destinationToken = reader_.Peek();
        const bool saturates = (destinationToken & 0x100000u) != 0;
        const std::string d = operand(0);
        const std::string s = operand(1, true);
        std::string lines = "RCP" + d + "," + s + ";\n";
        // Caps the result, so the reciprocal of 0.00001 gives 65535.0 and not 100000. A
        // destination saturated by _SAT needs no cap.
        if (!(saturates && (pixel_ || nvVertexProgram3_))) {
            // Read back unmasked: a two- or three-letter mask is no swizzle.
            const std::string unmasked = d.substr(0, d.size() - QEL::WriteMaskText(destinationToken).size());
            lines += "MIN" + d + "," + unmasked + ", 65535.0;\n";
        }
        Flush(prep, lines, follow);
        return true;
    }
    case 18: { // lrp
        const std::string d = operand(0), s0 = operand(1), s1 = operand(2), s2 = operand(3);
        if (pixel_) {
            Flush(prep, "LRP" + d + "," + s0 + "," + s1 + "," + s2 + ";\n", follow);
        } else {
            // A vertex program has no LRP, so this computes s0 * (s1 - s2) + s2: 0.25 between 8
            // and 4 gives 5. The destination is written in the last line only, so it may also be a
            // source.
            AddTemporary("rLRP");
            Flush(prep, "SUB rLRP," + s1 + "," + s2 + ";\nMAD" + d + "," + s0 + ", rLRP," + s2 + ";\n", follow);
        }
        return true;
    }
    case 20: case 21: case 22: case 23: case 24:
        ExpandMatrixMultiply(opcode);
        return true;
    case 32: { // pow
        // exp(src1 log(src0)) of the magnitude, with log's -FLT_MAX for 0:
        // 0 to the 0 is 1, to a positive power 0, to a negative one infinity.
        AddTemporary("rPOW");
        const std::string d = operand(0), s0 = operand(1, true), s1 = operand(2, true);
        Flush(prep,
              "ABS rPOW.x," + s0 + ";\nLG2 rPOW.x, rPOW.x;\nMAX rPOW.x, rPOW.x, -3.40282347e38;\nMUL rPOW.x, rPOW.x," + s1 +
                  ";\nEX2" + d + ", rPOW.x;\n",
              follow);
        return true;
    }
    case 15: { // log: of the magnitude, -FLT_MAX for 0
        AddTemporary("rLOG");
        const std::string d = operand(0), s = operand(1, true);
        Flush(prep, "ABS rLOG.x," + s + ";\nLG2 rLOG.x, rLOG.x;\nMAX" + d + ", rLOG.x, -3.40282347e38;\n", follow);
        return true;
    }
    case 36: { // nrm
        // For (3, 4, 0) the dot product is 25 and its inverse root 0.2, giving (0.6, 0.8, 0). The
        // tiny addend keeps the root finite for a zero vector, whose result is then 0.
        AddTemporary("rNorm");
        const std::string d = operand(0), s = operand(1);
        Flush(prep,
            "DP3 rNorm.x," + s + "," + s + ";\nADD rNorm.x, rNorm.x, 1.0e-16;\nRSQ rNorm.x, rNorm.x;\nMUL" + d + ", rNorm.x," + s + ";\n",
            follow);
        return true;
    }
    case 37: { // sincos
        const std::string d = operand(0), s = operand(1, true);
        // In shader model 2 the instruction carries two more constant operands; they are read and
        // dropped because the series has its own.
        if (major_ == 2) {
            ParameterTokens();
            ParameterTokens();
        }
        if (pixel_) {
            Flush(prep, "SCS" + d + "," + s + ";\n", follow);
            return true;
        }
        // The constants and temporaries are declared once, however many sincos follow. For angle
        // 0, x starts at 0.5, which FRC and the scaling turn into 0 with cosine 1; y starts at
        // 0.25 and becomes minus a quarter turn with cosine 0, the sine of 0.
        if (!sincosDeclared_) {
            sincosDeclared_ = true;
            AddTemporary("rSCS0");
            AddTemporary("rSCS1");
            declarations_ += "PARAM scs0 = { 0.0416666418, -0.5, 1.0, 0.0 };\n";
            declarations_ += "PARAM scs1 = { 0.159154937, 0.25, 0.5, -0.00138883968 };\n";
            declarations_ += "PARAM scs2 = { 6.28318548, -3.14159274, -2.52398507e-007, 2.47609005e-005 };\n";
        }
        // The series below computes a cosine; x starts half a turn from the
        // angle (the cosine) and y a quarter turn (the sine), as Direct3D
        // puts them.
        Flush(prep,
            "MAD rSCS1.xy," + s + ", scs1.x, scs1.zyzw;\n"
            "FRC rSCS0.xy, rSCS1;\n"
            "MAD rSCS0.xy, rSCS0, scs2.x, scs2.y;\n"
            "MUL rSCS0.xy, rSCS0, rSCS0;\n"
            "MAD rSCS1.xy, rSCS0, scs2.z, scs2.w;\n"
            "MAD rSCS1.xy, rSCS0, rSCS1, scs1.w;\n"
            "MAD rSCS1.xy, rSCS0, rSCS1, scs0.x;\n"
            "MAD rSCS1.xy, rSCS0, rSCS1, scs0.y;\n"
            "MAD" + d + ", rSCS0, rSCS1, scs0.z;\n",
            follow);
        return true;
    }
    case 78: { // expp
        const std::string d = operand(0), s = operand(1, true);
        if (major_ == 1) {
            Flush(prep, "EXP" + d + "," + s + ";\n", follow);
        } else {
            // EXP puts the power itself in z and other values in the rest, so z is copied to all
            // written components.
            AddTemporary("rEXPP");
            Flush(prep, "EXP rEXPP," + s + ";\nMOV" + d + ", rEXPP.z;\n", follow);
        }
        return true;
    }
    case 79: { // logp
        AddTemporary("rLOGP");
        const std::string d = operand(0), s = operand(1, true);
        Flush(prep, "LOG rLOGP," + s + ";\nMOV" + d + ", rLOGP.z;\n", follow);
        return true;
    }
    case 80: { // cnd
        const std::string d = operand(0);
        std::string condition;
        if (major_ == 1 && minor_ < 4) {
            // The operand is still read, to keep the stream in step.
            ParameterTokens(); // ps 1.0 - 1.3 always test r0.a
            condition = coIssue_.ReadsCopy(0, 0) ? " rPaired.a" : " r0.a";
        } else {
            condition = operand(1);
        }
        const std::string s1 = operand(2), s2 = operand(3);
        // CMP picks its first choice below zero, so 0.5 minus the condition is tested: 0.7 gives
        // -0.2 and picks s1, while exactly 0.5 gives 0 and picks s2.
        AddTemporary("rCND");
        Flush(prep, "ADD rCND, " + Negated(condition) + ", 0.5;\nCMP" + d + ", rCND," + s1 + "," + s2 + ";\n", follow);
        return true;
    }
    case 88: { // cmp: src0 >= 0 picks src1
        const std::string d = operand(0), s0 = operand(1), s1 = operand(2), s2 = operand(3);
        // ARB's CMP takes its second operand when the first is below zero, so the two choices
        // change places.
        Flush(prep, "CMP" + d + "," + s0 + "," + s2 + "," + s1 + ";\n", follow);
        return true;
    }
    case 89: { // bem rN.xy, s0, s1: s0 offset by stage N's bump-environment matrix times s1
        // Peeked before operand(0) consumes the token. The destination's number chooses the stage.
        const int stage = QEL::RegisterNumber(reader_.Peek()) & 7;
        const std::string d = operand(0), s0 = operand(1), s1 = operand(2);
        bumpStages_ |= 1u << stage;
        // Both sources are copied first, so the destination may be one of them. The new x is s0.x
        // + e0.x * s1.x + e0.y * s1.y, and y uses e1 in the same way.
        AddTemporary("rBEM");
        AddTemporary("rBEM1");
        const std::string e0 = StringPrintf("bumpEnv%d_0", stage), e1 = StringPrintf("bumpEnv%d_1", stage);
        const std::string base = d.substr(0, d.find('.'));
        Flush(prep,
            "MOV rBEM1," + s1 + ";\nMOV rBEM," + s0 + ";\nMAD rBEM.x, " + e0 + ".x, rBEM1.x, rBEM.x;\nMAD rBEM.x, " + e0 + ".y, rBEM1.y, rBEM.x;\n"
                "MAD rBEM.y, " + e1 + ".x, rBEM1.x, rBEM.y;\nMAD rBEM.y, " + e1 + ".y, rBEM1.y, rBEM.y;\nMOV" + base + ".xy, rBEM;\n",
            follow);
        return true;
    }
    case 90: { // dp2add
        // Puts 1.0 and s2 in the z components so that one DP3 does it all: (1, 2) and (3, 4) plus
        // 5 give 3 + 8 + 5 = 16. OperandText may already have used rTemp1 for s0 and rTemp2 for
        // s1; each is copied onto itself, so neither overwrites the other.
        AddTemporary("rTemp1");
        AddTemporary("rTemp2");
        const std::string d = operand(0), s0 = operand(1), s1 = operand(2), s2 = operand(3);
        Flush(prep,
            "MOV rTemp1.xy," + s0 + ";\nMOV rTemp2.xy," + s1 + ";\nMOV rTemp1.z, 1.0;\nMOV rTemp2.z," + s2 + ";\nDP3" + d
                + ", rTemp1, rTemp2;\n",
            follow);
        return true;
    }
    case 81: { // def
        const int reg = QEL::RegisterNumber(reader_.Peek());
        const std::string d = OperandText(&prep, &follow, true, 0, false);
        float values[4];
        for (float& v : values) {
            const uint32_t bits = reader_.Next();
            // The token holds the bits of a float, so they are copied and not converted.
            std::memcpy(&v, &bits, 4);
        }
        if (std::isnan(values[0]) || std::isnan(values[1]) || std::isnan(values[2]) || std::isnan(values[3])) {
            QEL::ShaderTranslationError(StringPrintf("def c%d holds a NaN: an ARB program has no way to write one", reg));
            return true;
        }
        const std::string vector = "{ " + QEL::FloatLiteral(values[0]) + ", " + QEL::FloatLiteral(values[1]) + ", " +
                                   QEL::FloatLiteral(values[2]) + ", " + QEL::FloatLiteral(values[3]) + " }";
        declarations_ += "PARAM" + d + " = " + vector + ";\n";
        definedVectors_[reg] = vector;
        return true;
    }
    case 48: { // defi
        // Kept for rep and loop, which read the values as count, first aL and step.
        const int reg = QEL::RegisterNumber(reader_.Next());
        std::array<int, 4> values {};
        for (int& v : values)
            v = int32_t(reader_.Next());
        integerConstants_[reg] = values;
        return true;
    }
    case 38:   // rep i#
    case 27: { // loop aL, i#
        if (opcode == 27)
            reader_.Next();
        const uint32_t counter = reader_.Next();
        const auto found = integerConstants_.find(QEL::RegisterNumber(counter));
        if (QEL::RegisterType(counter) != 7 || found == integerConstants_.end()) {
            // Programs without branches run a loop only as copies of its body.
            QEL::ShaderTranslationError("Loop count is not given by defi: ARB programs cannot loop");
            stopped_ = true;
            return true;
        }
        LoopFrame frame;
        // With defi values 3, 5, 2 the body is translated three times, with aL at 5, 7 and 9.
        // start is the first token of the body, where the end instruction returns to.
        frame.isLoop = opcode == 27;
        frame.remaining = std::min(found->second[0], 255);
        frame.counter = found->second[1];
        frame.step = found->second[2];
        frame.start = reader_.Position();
        if (frame.remaining <= 0) {
            SkipLoopBody();
            jumped_ = true;
            return true;
        }
        loops_.push_back(frame);
        return true;
    }
    case 39:   // endrep
    case 29: { // endloop
        if (loops_.empty() || loops_.back().isLoop != (opcode == 29)) {
            QEL::ShaderTranslationError(opcode == 29 ? "Encountered D3DSIO_ENDLOOP with no matching LOOP" : "Encountered D3DSIO_ENDREP with no matching REP");
            return true;
        }
        LoopFrame& frame = loops_.back();
        // The body just finished is counted here, so a count of 3 returns to the start twice.
        if (--frame.remaining <= 0) {
            loops_.pop_back();
            return true;
        }
        // Counts the returns of all loops together, because nesting multiplies them: a loop of 40
        // inside a loop of 40 would need 1599.
        if (++unrolledBodies_ > 1024) {
            QEL::ShaderTranslationError("Unrolled loops exceed 1024 copies of their bodies: more than an ARB program can hold, since it cannot loop");
            stopped_ = true;
            return true;
        }
        frame.counter += frame.step;
        reader_.Seek(frame.start);
        jumped_ = true;
        return true;
    }
    case 47: { // defb
        const int reg = QEL::RegisterNumber(reader_.Next());
        definedBools_[reg] = reader_.Next() != 0;
        return true;
    }
    case 40: { // if b#
        int value = 0;
        if (!StaticBool(&value))
            return true;
        // A true condition runs on into the body, and 't' tells the later else to skip its side. A
        // false one goes to the else. Without an else SkipBranch has already passed the endif, so
        // nothing is pushed.
        if (value) {
            staticIfs_.push_back('t');
        } else if (SkipBranch(true) == 42) {
            staticIfs_.push_back('e'); // the else side runs, up to its endif
        }
        jumped_ = true;
        return true;
    }
    case 25:   // call l#
    case 26: { // callnz l#, b#
        const int label = QEL::RegisterNumber(reader_.Next());
        int value = 1;
        if (opcode == 26 && !StaticBool(&value))
            return true;
        // The operands are read by now, so a callnz that is not taken goes on right behind them.
        if (value)
            Call(label);
        jumped_ = true;
        return true;
    }
    case 28: // ret
        // With no call open, ret ends the main program; otherwise reading goes on behind the last
        // call.
        if (returns_.empty()) {
            mainEnded_ = true;
        } else {
            reader_.Seek(returns_.back());
            returns_.pop_back();
            jumped_ = true;
        }
        return true;
    case 30: // label: reached only by a call
        QEL::ShaderTranslationError("Encountered D3DSIO_LABEL inside the main program");
        reader_.Next();
        return true;
    case 34: { // sgn: (0 < x) - (x < 0); vs 2.x names two scratch registers after the source
        AddTemporary("rSGN");
        // Taken from the instruction's length before the operands are read, so the scratch
        // registers can be stepped over.
        const size_t end = reader_.Position() + size_t(std::max<int>(0, int((instruction >> 24) & 0xF)));
        const std::string d = operand(0), s0 = operand(1);
        if (major_ >= 2 && reader_.Position() < end)
            reader_.Seek(end);
        // For -3 rSGN is 1 and the destination 0, giving -1; for 0 both are 0. The source is last
        // read in the line that first writes the destination, so they may be the same register.
        Flush(prep, "SLT rSGN," + s0 + ", 0.0;\nSLT" + d + ", 0.0," + s0 + ";\nSUB" + d + "," + d.substr(0, d.find('.')) + ", rSGN;\n", follow);
        return true;
    }
    case 46: { // mova
        AddTemporary("rAddr");
        AddTemporary("rAddrPlus");
        NoteRegisterUse(3, 0);
        const std::vector<uint32_t> destination = ParameterTokens();
        // The address goes to the temporary rAddr; OperandText loads a0.x from it when an operand
        // needs it. With 0.5 added, 2.6 becomes 3.1 and floors to 3, and 2.4 becomes 2.9 and
        // floors to 2.
        const std::string d = "rAddr" + QEL::WriteMaskText(destination[0]);
        const std::string s = operand(1, true);
        // ARL floors; Direct3D rounds the address to the nearest integer.
        Flush(prep, "ADD " + d + "," + s + ", 0.5;\n", follow);
        // a0.x and the base were made from the old address, so the next relative operand must load
        // them again.
        addressCache_ = -1;
        relativeBase_ = 0;
        return true;
    }
    case 41: { // if_comp
        const std::string s0 = operand(1, true), s1 = operand(2, true);
        // The comparison is in bits 16 to 18 of the instruction. SUBC sets the condition codes
        // from s0 - s1, and IF tests the x component.
        const std::string condition = ComparisonText((instruction >> 16) & 7);
        if (pixel_ && nvFragmentProgram2_) {
            AddOption("NV_fragment_program2");
            AddTemporary("rIFC");
            Flush(prep, "SUBC rIFC," + s0 + "," + s1 + ";\n", follow);
            Body("IF " + condition + ".x;\n");
        } else {
            QEL::ShaderTranslationError("D3DSIO_IFC unimplemented opcode");
        }
        insideIf_ = true;
        return true;
    }
    case 42: // else
        // The taken side ends here. SkipBranch also consumes the endif, so the entry is popped
        // now; a static if leaves no branch in the program text.
        if (!staticIfs_.empty() && staticIfs_.back() == 't') {
            SkipBranch(false);
            staticIfs_.pop_back();
            jumped_ = true;
        } else if (!insideIf_) {
            QEL::ShaderTranslationError("Encountered D3DSIO_ELSE with no matching IF");
        } else if (pixel_ && nvFragmentProgram2_) {
            AddOption("NV_fragment_program2");
            Body("ELSE;\n");
        } else {
            Body("# ELSE\n");
        }
        return true;
    case 43: // endif
        if (!staticIfs_.empty()) {
            staticIfs_.pop_back();
        } else if (!insideIf_) {
            QEL::ShaderTranslationError("Encountered D3DSIO_ENDIF with no matching IF");
        } else {
            if (pixel_ && nvFragmentProgram2_) {
                AddOption("NV_fragment_program2");
                Body("ENDIF;\n");
            } else {
                Body("# ENDIF\n");
            }
            insideIf_ = false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace ARBTranslator
