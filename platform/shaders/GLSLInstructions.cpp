// Operands and the arithmetic and flow-control instructions of the GLSL
// translator: register names, source and destination parameters with their
// modifiers, and one GLSL expression or block line per instruction.
#include "platform/shaders/GLSLTranslator.h"

#include <algorithm>

using QEL::StringPrintf;

namespace GLSLTranslator {

namespace {

// What Direct3D's log gives for 0 (and pow builds on), in GLSL.
constexpr const char* kMinusFltMax = "-3.40282347e38";

} // namespace

// Turns a Direct3D register into the GLSL text that stands for it. Beyond the lookup it records
// what the shader uses: colour outputs, gl_FragData and the predicate. Calling it therefore has
// effects even if the text is thrown away. Branches that find no match leave name empty, and the
// check at the end turns that into an error and a placeholder, so callers never receive an empty
// name.
std::string Translator::RegisterName(int type, int n, bool txcAllowed)
{
    std::string name;
    switch (type) {
    case 0:
        name = Temporary("r" + std::to_string(n));
        break;
    case 1:
        // The vertex shader's v# must have been entered in attributes_ by a declaration before it
        // is read. The pixel shader's v# is a varying instead.
        if (vertex_) {
            const auto attribute = attributes_.find(n);
            if (attribute != attributes_.end())
                name = attribute->second.Name();
            else
                Error(StringPrintf("Input register v%d was not declared", n));
        } else {
            // From shader model 3 on, the declaration of v# decides which varying it is. Before
            // that the register number is enough.
            name = major_ >= 3 ? DeclaredVaryingName(n, true) : VaryingName(10, n, true);
        }
        break;
    case 2:
    case 7:
        // A constant that belongs to a known uniform is named as an element of that uniform. Other
        // constants fall back to the plain register file.
        if (const Uniform* u = FindConstantUniform(uint32_t(n), type))
            name = u->ElementName(uint32_t(n));
        else
            name = RegisterFileElement(type, n, std::string());
        // ps 1.x reads its float constants, defined or set, clamped to the range of its arithmetic.
        if (type == 2 && pixel_ && major_ == 1)
            name = "clamp(" + name + ", -1.0, 1.0)";
        break;
    case 3:
        // Type 3 has two meanings: the address register in vertex shaders, the texture register in
        // pixel shaders. In ps 1.0 to 1.3 t# is a temporary that instructions can overwrite, while
        // 1.4 and 2.x read the varying directly. In ps 3.0 the name stays empty and ends as an
        // error below.
        if (vertex_)
            name = Temporary("a" + std::to_string(n));
        else if (major_ == 1 && minor_ < 4)
            name = Temporary("t" + std::to_string(n));
        else if (major_ < 3)
            name = VaryingName(5, n, true);
        break;
    case 4:
        if (pixel_)
            Error("Unknown register type");
        else if (n == 0)
            name = VaryingName(0, 0, false);
        else if (n == 1 || n == 2)
            name = ScalarOutput(n);
        break;
    case 5:
        if (pixel_)
            Error("Unknown register type");
        else
            name = VaryingName(10, n, false);
        break;
    case 6: {
        if (pixel_) {
            Error("Unknown register type");
            break;
        }
        // Before model 3 the register number is the coordinate set itself, while in model 3
        // OutputTexCoord has to find the set.
        const int set = major_ < 3 ? n : OutputTexCoord(n);
        // A set whose bit is in coordinateFixMask_ is redirected to a temporary, unless the caller
        // passes txcAllowed as false to get the real varying. With a mask of 4, set 2 becomes TXC2
        // and set 1 keeps its varying. The range test must come before the shift, since shifting
        // by a negative or too large count is undefined in C++.
        if (txcAllowed && set >= 0 && set < 16 && (coordinateFixMask_ & (1u << set)))
            name = Temporary("TXC" + std::to_string(set));
        else
            name = major_ >= 3 ? DeclaredVaryingName(n, false) : VaryingName(5, n, false);
        break;
    }
    case 8:
        if (vertex_)
            Error("Unknown register type");
        else if (n == 0) {
            name = "gl_FragColor"; // becomes gl_FragData[0] when a further colour is written
            colourOutputs_ |= 1u;
        } else if (n < 4) {
            name = StringPrintf("gl_FragData[%d]", n);
            writesFragData_ = true;
            // Bit n of colourOutputs_ stands for colour n, so writing colours 0 and 2 leaves the
            // mask at 5.
            colourOutputs_ |= 1u << n;
        } else
            name = Temporary(StringPrintf("qelIgnoreFragData%d", n));
        // Colours from 4 up go to a temporary, so the instruction stays valid GLSL while its
        // result reaches no target.
        break;
    case 9:
        if (vertex_)
            Error("Unknown register type");
        else
            name = "gl_FragDepth";
        break;
    case 10:
        name = SamplerName(n);
        break;
    case 14: {
        // A bool in definedBools_ is used under its own name. One that is not found there is read
        // from the register file.
        const auto defined = definedBools_.find(n);
        name = defined != definedBools_.end() ? "b" + std::to_string(n) : RegisterFileElement(14, n, std::string());
        break;
    }
    case 15: // aL of the innermost loop
        name = LoopCounter();
        if (name.empty())
            Error("aL outside a loop");
        break;
    case 19: // the predicate register
        // Only p0 exists. Another number leaves the name empty and is reported below.
        if (n == 0) {
            usesPredicate_ = true;
            name = "p0";
        }
        break;
    case 18:
        Error("Register type not supported");
        break;
    case 17:
        if (n == 0)
            name = "vPos";
        else if (n == 1)
            name = "vFace";
        else
            Error("Register type not supported");
        break;
    default:
        Error("Unknown register type");
        break;
    }
    // The placeholder keeps the callers' string building going after an error. It is not valid
    // GLSL.
    if (name.empty()) {
        Error("Unsupported register");
        name = "<UNSUPPORTED>";
    }
    return name;
}

// Bits 16 to 23 of the token hold four two-bit component numbers, x lowest. 0xE4 is the identity
// .xyzw and gives no text, while 0x1B gives .wzyx.
std::string Translator::SwizzleText(uint32_t token, bool collapse)
{
    const uint32_t swizzle = (token >> 16) & 0xFF;
    if (swizzle == 0xE4)
        return std::string();
    static const char kLetters[] = "xyzw";
    std::string text = ".";
    const uint32_t first = swizzle & 3;
    // Multiplying by 0x55 repeats a two-bit number four times, so this tests whether one component
    // is replicated. 0xAA equals 2 * 0x55 and collapses to .z, which makes the result a float
    // instead of a vec4.
    if (collapse && swizzle == first * 0x55)
        return text + kLetters[first];
    for (int i = 0; i < 4; ++i)
        text += kLetters[(swizzle >> (2 * i)) & 3];
    return text;
}

// Operand tokens carry the top bit. The token is consumed even when the test fails, so a caller
// that gives up does not leave the reader where it was.
bool Translator::ReadParameter(uint32_t* token)
{
    *token = reader_.Next();
    if (*token & 0x80000000u)
        return true;
    Error("Invalid operand found");
    return false;
}

// Reads one source operand, which takes one token, or two with relative addressing from model 2
// on. The text is built from the inside out: register, then modifier, then swizzle. With collapse
// set the result is one component, chosen by lane; without it the operand keeps its full width. An
// invalid token gives an empty string.
std::string Translator::SourceOperand(bool collapse, int lane)
{
    uint32_t token = 0;
    if (!ReadParameter(&token))
        return std::string();
    const int n = QEL::RegisterNumber(token);
    const int type = QEL::RegisterType(token);
    std::string text;
    // Bit 0x2000 marks relative addressing. From model 2 on a second token names the address
    // register and its component. Model 1 has no such token and implies a0.x, so reading one there
    // would swallow the next operand.
    if (token & 0x2000u) {
        std::string address;
        if (major_ >= 2) {
            const uint32_t relative = reader_.Next();
            address = RegisterName(QEL::RegisterType(relative), QEL::RegisterNumber(relative), true) + SwizzleText(relative, true);
        } else {
            address = RegisterName(3, 0, true) + ".x";
        }
        // The base register decides which uniform is indexed, since the address is known only when
        // the shader runs.
        if (type == 2 || type == 7) {
            if (const Uniform* u = FindConstantUniform(uint32_t(n), type))
                text = u->IndexedName(uint32_t(n), address);
            else
                text = RegisterFileElement(type, n, address);
        } else {
            Error("Can only use relative addressing with D3DSPR_CONST or D3DSPR_CONSTINT!");
        }
    } else if (type == 19) {
        Error("The predicate register is read only by predicates, if, breakp and callnz");
    } else if (coIssue_.ReadsCopy(type, n)) {
        // The copy replaces only the register's name, so the operand's modifier and swizzle still
        // apply to it.
        text = "qelPaired";
    } else {
        text = RegisterName(type, n, true);
    }
    // The modifiers wrap their result in parentheses or a call, so that the swizzle added below
    // applies to the whole value and the caller can put operators around it. For example, modifier
    // 1 with swizzle .x on r0 gives (-(r0)).x.
    switch ((token >> 24) & 0xF) {
    case 0: break;
    case 1: text = "(-(" + text + "))"; break;
    case 2: text = "(" + text + " - 0.5)"; break;
    case 3: text = "(-(" + text + " - 0.5))"; break;
    case 4: text = "(" + text + " * 2.0 - 1.0)"; break;
    case 5: text = "(-(" + text + " * 2.0 - 1.0))"; break;
    case 6: text = "(1.0 - " + text + ")"; break;
    case 7: text = "(" + text + " * 2.0)"; break;
    case 8: text = "(" + text + " * -2.0)"; break;
    case 9: text = "vec4((" + text + ").xy / (" + text + ").z, (" + text + ").zw)"; break;
    case 10: text = "vec4((" + text + ").xy / (" + text + ").w, (" + text + ").zw)"; break;
    case 11: text = "abs(" + text + ")"; break;
    case 12: text = "(-abs(" + text + "))"; break;
    case 13: text = "(!" + text + ")"; break;
    default: Error("Source register modifier not supported!"); break;
    }
    // For a single component the lane picks which part of the swizzle is read: swizzle 0x1B with
    // lane 1 gives (0x1B >> 2) & 3 = 2, so .z. The & 3 keeps the index within the four letters.
    const uint32_t swizzle = (token >> 16) & 0xFF;
    if (collapse)
        text += std::string(".") + "xyzw"[(swizzle >> (2 * (lane & 3))) & 3];
    else if (swizzle != 0xE4)
        text += SwizzleText(token, false);
    return text;
}

// A matrix operand names only its first row, and the others are the registers that follow: c4 with
// three rows stands for c4, c5 and c6. The token is read once, then a token is made up for each
// row and passed through SourceOperand, so that modifiers, swizzle and relative addressing work as
// for any source. A failed read still returns rows empty strings, which keeps the caller's
// indexing in range.
std::vector<std::string> Translator::MatrixRowOperands(int rows)
{
    uint32_t token = 0;
    if (!ReadParameter(&token))
        return std::vector<std::string>(size_t(rows));
    const bool relative = (token & 0x2000u) && major_ >= 2;
    const uint32_t address = relative ? reader_.Next() : 0;
    // Saved with the whole operand consumed, so that restoring it puts the reader on what follows
    // the matrix.
    const QEL::TokenReader after = reader_;
    std::vector<std::string> operands;
    for (int i = 0; i < rows; ++i) {
        // Only the low 11 bits, the register number, change from row to row. Masking the sum keeps
        // a carry out of the type and flag bits.
        const uint32_t row[2] = {(token & ~0x7FFu) | ((token + uint32_t(i)) & 0x7FFu), address};
        // The reader now points into row, which lives for this pass of the loop only. Nothing but
        // the SourceOperand call may read from it, and the real reader must be put back after the
        // loop.
        reader_ = QEL::TokenReader(row, relative ? 2 : 1);
        operands.push_back(SourceOperand());
    }
    reader_ = after;
    return operands;
}

// Reads the destination, which comes first in the instruction, and so has to run before any
// SourceOperand call. It also leaves behind what later steps need: type, number, mask, the
// unmasked name, whether one component is written, and the modifiers for ApplyModifiers to wrap
// around the expression.
std::string Translator::DestinationOperand()
{
    uint32_t token = 0;
    if (!ReadParameter(&token))
        return std::string();
    const int n = QEL::RegisterNumber(token);
    const int type = QEL::RegisterType(token);
    const uint32_t mask = (token >> 16) & 0xF;
    destinationType_ = type;
    destinationNumber_ = n;
    destinationMask_ = mask;
    // The predicate token stands between destination and sources. Read any later, it would be
    // taken for the first source.
    ReadPredicate();
    if (QEL::IsOutputRegisterType(type))
        NoteOutputWrite(type, n, mask);
    // The shift field is a signed four-bit number: 1 to 3 multiply by 2, 4 and 8, while 13 to 15
    // stand for -3 to -1 and divide by 8, 4 and 2. The last column is the number passed to Support
    // for the GLSL helper.
    static const struct {
        uint32_t shift;
        const char* format;
        int support;
    } kShifts[] = {{1, "imod_x2(%s)", 8}, {2, "imod_x4(%s)", 9}, {3, "imod_x8(%s)", 10}, {13, "imod_d8(%s)", 11}, {14, "imod_d4(%s)", 12}, {15, "imod_d2(%s)", 13}};
    const uint32_t shift = (token >> 24) & 0xF;
    for (const auto& s : kShifts) {
        if (s.shift == shift) {
            resultModifiers_.push_back({s.format});
            Support(s.support);
        }
    }
    // Saturation is queued after the shift and so wraps around it: 0.7 doubled is 1.4 and then
    // becomes 1.0. The other order would let results above 1 through.
    if (token & 0x100000u) {
        resultModifiers_.push_back({"imod_sat(%s)"});
        Support(7);
    }
    std::string text = RegisterName(type, n, true);
    // The name without its mask is kept because WritePredicated saves and restores the register
    // through it.
    destinationRegister_ = text;
    if (mask == 0xF) {
        scalarDestination_ = false;
    } else {
        // The right side must have as many components as the mask writes. Masks that start at x
        // and have no gaps use a constructor. Others use a swizzle, so that values stay in their
        // own lanes: .xz takes the first and third component of the result.
        const std::string maskText = QEL::WriteMaskText(token);
        text += maskText;
        if (maskText == ".x")
            maskConversions_.push_back({"float(%s)"});
        else if (maskText == ".xy")
            maskConversions_.push_back({"vec2(%s)"});
        else if (maskText == ".xyz")
            maskConversions_.push_back({"vec3(%s)"});
        else
            maskConversions_.push_back({"(%s)" + maskText});
        // Two characters, the dot and one letter, mean that one component is written.
        scalarDestination_ = maskText.size() == 2;
    }
    // Depth is a float in GLSL whatever the mask says, so the result is narrowed to one component
    // first and then clamped to the depth range.
    if (type == 9) {
        scalarDestination_ = true;
        resultModifiers_.push_back({"float(%s)"});
        resultModifiers_.push_back({"clamp(%s, 0.0, 1.0)"});
    }
    return text;
}

std::string Translator::ApplyModifiers(const std::string& expression) const
{
    std::string text = expression;
    for (const Modifier& m : resultModifiers_)
        text = m.Apply(text);
    for (const Modifier& m : maskConversions_)
        text = m.Apply(text);
    return text;
}

// For instructions whose expression is a single float; call it after DestinationOperand. A
// one-component destination takes the float as it is, so the mask conversion is dropped, because a
// float cannot take a swizzle such as .y. A wider destination gets the float spread to a vec4 for
// the mask conversion to cut down.
void Translator::Scalar()
{
    if (scalarDestination_)
        maskConversions_.clear();
    else
        resultModifiers_.push_back({"vec4(%s)"});
}

// Translates one arithmetic instruction into destination_ and expression_, without modifiers or
// the assignment itself. It returns false for an opcode it does not handle. Each operand read
// moves the reader, so operands are read into separate variables in token order; calls joined in
// one expression could run in either order.
bool Translator::Arithmetic(uint32_t opcode)
{
    const bool dbz = QEL::GLSLPreventDBZ();
    switch (opcode) {
    case 1:    // mov
    case 46: { // mova
        destination_ = DestinationOperand();
        // A move to one component reads just the matching one: mov r0.y, c1.wzyx needs only c1.z.
        // The mask conversion then has to go, since the source is already a float.
        const bool scalar = scalarDestination_;
        const std::string src = SourceOperand(scalar, MaskLane());
        if (scalar)
            maskConversions_.clear();
        // Adding 0.5 before the floor sends halves upward: 2.5 gives 3 and -1.5 gives -1.
        if (opcode == 46)
            expression_ = "floor(" + src + " + 0.5)"; // mova rounds to the nearest integer
        else if (vertex_ && destinationType_ == 3)
            expression_ = "floor(" + src + ")"; // mov to a0 (vs 1.x) takes the floor
        else
            expression_ = src;
        return true;
    }
    case 2: case 3: case 5: case 10: case 11: case 12: case 13: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(), b = SourceOperand();
        // The expressions need no outer parentheses, since the modifier formats bring their own
        // and the assignment adds no operator.
        switch (opcode) {
        case 2: expression_ = a + " + " + b; break;
        case 3: expression_ = a + " - " + b; break;
        case 5: expression_ = a + " * " + b; break;
        case 10: expression_ = "min(" + a + ", " + b + ")"; break;
        case 11: expression_ = "max(" + a + ", " + b + ")"; break;
        // The comparison gives a bvec4, and the constructor turns it into 1.0 or 0.0 per component
        // as Direct3D expects.
        case 12: expression_ = "vec4(lessThan(" + a + ", " + b + "))"; break;
        default: expression_ = "vec4(greaterThanEqual(" + a + ", " + b + "))"; break;
        }
        return true;
    }
    case 4: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(), b = SourceOperand(), c = SourceOperand();
        expression_ = a + " * " + b + " + " + c;
        return true;
    }
    case 6: case 7: case 14: case 15: case 79: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(true);
        switch (opcode) {
        // With dbz set, the reciprocal is capped at 65535, so dividing by 0 does not put an
        // infinity into later arithmetic. Ordinary values such as 1 / 2 are unchanged.
        case 6: expression_ = dbz ? "min(1.0 / " + a + ", 65535.0)" : "1.0 / " + a; break;
        case 7: expression_ = "inversesqrt(abs(" + a + "))"; break; // of the magnitude, as rsq reads it
        case 14: expression_ = "exp2(" + a + ")"; break;
        default: expression_ = "max(log2(abs(" + a + ")), " + kMinusFltMax + ")"; break; // log of 0 is -FLT_MAX
        }
        Scalar();
        return true;
    }
    case 8: case 9: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(), b = SourceOperand();
        expression_ = opcode == 8 ? "dot(vec3(" + a + "), vec3(" + b + "))" : "dot(" + a + ", " + b + ")";
        Scalar();
        return true;
    }
    case 18: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(), b = SourceOperand(), c = SourceOperand();
        // Direct3D puts the weight first and GLSL puts it last, with the two ends swapped: weight
        // 0 gives c and weight 1 gives b. For weight 0.25, b = 8 and c = 4 the result is 5.
        expression_ = "mix(" + c + ", " + b + ", " + a + ")";
        return true;
    }
    case 19: case 35: {
        destination_ = DestinationOperand();
        expression_ = (opcode == 19 ? "fract(" : "abs(") + SourceOperand() + ")";
        return true;
    }
    case 32: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(true), b = SourceOperand(true);
        // pow is exp(src1 log(src0)) of the magnitude, with log's -FLT_MAX
        // for 0: 0 to the 0 is 1, to a positive power 0, to a negative one
        // infinity (GLSL leaves pow of 0 undefined).
        expression_ = "exp2(" + b + " * max(log2(abs(" + a + ")), " + kMinusFltMax + "))";
        Scalar();
        return true;
    }
    case 36: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand();
        // Bit 8 of the mask is w. It decides between the two forms, because only the first
        // produces a fourth component.
        if (destinationMask_ & 8) {
            // Direct3D scales all four components; normalize() gives three.
            const std::string length = "dot(vec3(" + a + "), vec3(" + a + "))";
            // With dbz set, the squared length has a floor of 1.0e-16. A vector with zero xyz is
            // then scaled by 1.0e8, and its xyz stay 0.
            expression_ = "(" + a + " * inversesqrt(" + (dbz ? "max(" + length + ", 1.0e-16)" : length) + "))";
        } else {
            // The tiny offset on x gives a zero vector a direction, so it normalizes to (1, 0, 0)
            // instead of dividing by zero.
            expression_ = dbz ? "normalize(vec3(" + a + ") + vec3(1.0e-8, 0.0, 0.0))" : "normalize(vec3(" + a + "))";
        }
        return true;
    }
    case 37: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(true);
        // Before model 3, sincos has two more constant operands. GLSL's functions do not need
        // them, but their tokens must still be consumed.
        if (major_ < 3) {
            reader_.Next();
            reader_.Next();
        }
        // x receives the cosine and y the sine. If only one is written, the plain GLSL function is
        // enough and the helper is not asked for.
        const uint32_t xy = destinationMask_ & 3;
        if (xy == 3) {
            expression_ = "sincos(" + a + ")";
            Support(2);
        } else if (xy == 1) {
            expression_ = "cos(" + a + ")";
            Scalar();
        } else if (xy == 2) {
            expression_ = "sin(" + a + ")";
            Scalar();
        }
        return true;
    }
    case 78: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(true);
        // The later form gives one value for all components and so needs Scalar. The model 1
        // helper supplies the components itself, and its result is left as it is.
        if (major_ >= 2) {
            expression_ = "exp2(" + a + ")";
            Scalar();
        } else {
            expression_ = "expp_vs_1_1(" + a + ")";
            Support(1);
        }
        return true;
    }
    case 20: case 21: case 22: case 23: case 24: {
        // m4x4, m4x3, m3x4, m3x3, m3x2: component i is the dot product of the
        // vector with row i of the matrix. The unused components are zero, so
        // that the write mask picks the rows it names.
        const int rows = opcode == 20 || opcode == 22 ? 4 : opcode == 24 ? 2 : 3;
        const bool threeColumns = opcode >= 22;
        destination_ = DestinationOperand();
        const std::string vector = SourceOperand();
        const std::vector<std::string> matrix = MatrixRowOperands(rows);
        expression_ = "vec4(";
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                expression_ += ", ";
            if (i >= rows)
                expression_ += "0.0";
            else if (threeColumns)
                expression_ += "dot(vec3(" + vector + "), vec3(" + matrix[size_t(i)] + "))";
            else
                expression_ += "dot(" + vector + ", " + matrix[size_t(i)] + ")";
        }
        expression_ += ")";
        return true;
    }
    case 88: {
        destination_ = DestinationOperand();
        // The comparison works per component, so with a single-component destination the three
        // sources are read in that same lane and stay floats. Mixing a float with a vec4 here
        // would not match a call to the helper.
        const bool scalar = scalarDestination_;
        const int lane = MaskLane();
        const std::string a = SourceOperand(scalar, lane), b = SourceOperand(scalar, lane), c = SourceOperand(scalar, lane);
        if (scalar)
            maskConversions_.clear();
        expression_ = "cmp(" + a + ", " + b + ", " + c + ")";
        Support(3);
        return true;
    }
    case 80: { // cnd: ps 1.0 - 1.3 test r0.a, which is what their source names
        destination_ = DestinationOperand();
        const bool scalar = scalarDestination_;
        const int lane = MaskLane();
        const std::string a = SourceOperand(scalar, lane), b = SourceOperand(scalar, lane), c = SourceOperand(scalar, lane);
        if (scalar)
            maskConversions_.clear();
        expression_ = "cnd(" + a + ", " + b + ", " + c + ")";
        Support(14);
        return true;
    }
    case 16: // lit
        destination_ = DestinationOperand();
        expression_ = "lit(" + SourceOperand() + ")";
        Support(15);
        return true;
    case 17: { // dst
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(), b = SourceOperand();
        // With a holding the squared distance in y and z, and b its reciprocal distance in y and
        // w, this gives 1, d, d * d and 1 / d, the terms used for attenuation.
        expression_ = "vec4(1.0, (" + a + ").y * (" + b + ").y, (" + a + ").z, (" + b + ").w)";
        return true;
    }
    case 33: { // crs
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(), b = SourceOperand();
        // The cross product has three components. The added 0.0 makes it a vec4, so that mask
        // conversions apply as elsewhere.
        expression_ = "vec4(cross(vec3(" + a + "), vec3(" + b + ")), 0.0)";
        return true;
    }
    case 34: { // sgn: vs 2.x names two scratch registers after the source
        destination_ = DestinationOperand();
        expression_ = "sign(" + SourceOperand() + ")";
        // Jumping to the instruction's end skips the scratch registers where they are present. The
        // test keeps the reader from moving backwards.
        if (instructionEnd_ > reader_.Position())
            reader_.Seek(instructionEnd_);
        return true;
    }
    case 91: case 92: { // dsx, dsy: Direct3D's y runs down the target; the device's flip says which way GL's runs
        // Derivatives exist only in the pixel shader, so in a vertex shader the opcode counts as
        // not handled.
        if (!pixel_)
            return false;
        destination_ = DestinationOperand();
        const std::string a = SourceOperand();
        if (opcode == 91) {
            expression_ = "dFdx(" + a + ")";
        } else {
            settings_->usesWindowFlip = 1;
            expression_ = "(dFdy(" + a + ") * " + WindowFlipUniform().Name() + ".y)";
        }
        return true;
    }
    case 89: { // bem rN.xy, s0, s1: s0 offset by stage N's bump-environment matrix times s1
        destination_ = DestinationOperand();
        // Keeping the stage within 0 to 7 bounds both the uniform's register and the bit set in
        // bumpStageMask.
        const int stage = destinationNumber_ & 7;
        const std::string a = SourceOperand(), b = SourceOperand();
        const std::string matrix = StringPrintf("bumpEnvMat%d", stage);
        // emplace leaves an existing entry alone, so several bem instructions on one stage share
        // one uniform.
        floatUniforms_.emplace(kBumpRegister + uint32_t(stage), Uniform::Pseudo(kBumpRegister + uint32_t(stage), 1)).first->second.name = matrix;
        settings_->bumpStageMask |= 1u << stage;
        // The matrix is packed in a vec4: xz feeds the first result and yw the second. For a
        // matrix of (1, 2, 3, 4) and s1 = (1, 1) the offset added to s0 is (4, 6). The zeros fill
        // up the vec4.
        expression_ = "vec4(vec2(" + a + ") + vec2(dot(" + matrix + ".xz, vec2(" + b + ")), dot(" + matrix + ".yw, vec2(" + b + "))), 0.0, 0.0)";
        return true;
    }
    case 90: {
        destination_ = DestinationOperand();
        const std::string a = SourceOperand(), b = SourceOperand(), c = SourceOperand(true);
        expression_ = "dot(vec2(" + a + "), vec2(" + b + ")) + " + c;
        Scalar();
        return true;
    }
    default:
        return false;
    }
}

// Writes block lines straight into body_ and tracks open blocks in blocks_: 'r' for rep, 'l' for
// loop and 'i' for a condition. setp is the exception and fills destination_ and expression_ as
// arithmetic does. Nesting errors are reported but still return true, so translation goes on.
// False means an unhandled opcode or a subroutine that could not be finished.
bool Translator::FlowControl(uint32_t token, uint32_t opcode)
{
    static const char* const kComparisons[] = {nullptr, ">", "==", ">=", "<", "!=", "<="};
    // Bits 16 to 18 of the instruction token select the operator. Codes 0 and 7 have none: they
    // are reported, and the operands are still read so that the reader stays in step.
    auto comparison = [&]() -> std::string {
        const uint32_t code = (token >> 16) & 7;
        const char* text = code >= 1 && code <= 6 ? kComparisons[code] : "";
        if (!text[0])
            Error("Unknown comparison operator!");
        const std::string a = SourceOperand(true), b = SourceOperand(true);
        return a + " " + text + " " + b;
    };
    // Only the innermost block may be closed. On a mismatch the stack is left unchanged and the
    // caller writes no brace.
    auto close = [&](char kind, const char* message) {
        if (blocks_.empty() || blocks_.back() != kind) {
            Error(message);
            return false;
        }
        blocks_.pop_back();
        return true;
    };
    switch (opcode) {
    case 38: { // rep
        // Taken before the push, so the outermost loop is number 0 and nested loops get different
        // names.
        const int d = LoopDepth();
        const std::string count = SourceOperand(true);
        // Each loop's counter lives in its own block, so that loops one after
        // the other may use the same name.
        body_ += StringPrintf("{\nint rep%d = ", d) + count + ";\n" + StringPrintf("while (rep%d-- > 0) {\n", d);
        blocks_.push_back('r');
        return true;
    }
    case 39: // endrep
        // Two braces are needed: one ends the while, the other the block that holds the counter.
        if (close('r', "Encountered D3DSIO_ENDREP with no matching REP"))
            body_ += "}\n}\n";
        return true;
    case 27: { // loop aL, i#: i.x turns, aL from i.y in steps of i.z
        // The first operand is aL itself. It is read only to get past it, since the name comes
        // from the nesting depth.
        uint32_t counter = 0;
        if (!ReadParameter(&counter))
            return true;
        const int d = LoopDepth();
        const std::string i = SourceOperand();
        const std::string aL = StringPrintf("aL%d", d);
        // With i0 = (3, 4, 2) the body runs three times, with aL at 4, 6 and 8. aL is a vec4 so
        // that a swizzle taken from an operand can follow its name.
        body_ += StringPrintf("{\nint loop%d = (", d) + i + ").x;\nvec4 " + aL + " = vec4(float((" + i + ").y));\n"
            + StringPrintf("while (loop%d-- > 0) {\n", d);
        // The step has to run after the body, so its line is kept until endloop. Steps are stacked
        // in the same order as the loops, and the last one belongs to the innermost.
        loopSteps_.push_back(aL + " += vec4(float((" + i + ").z));\n");
        blocks_.push_back('l');
        return true;
    }
    case 29: // endloop
        if (close('l', "Encountered D3DSIO_ENDLOOP with no matching LOOP")) {
            body_ += Indent() + "\t" + loopSteps_.back() + "}\n}\n";
            loopSteps_.pop_back();
        }
        return true;
    case 44: // break
        if (LoopDepth() == 0)
            Error("Encountered D3DSIO_BREAK outside a loop");
        body_ += Indent() + "break;\n";
        return true;
    case 45: { // break_comp
        if (LoopDepth() == 0)
            Error("Encountered D3DSIO_BREAKC outside a loop");
        const std::string test = comparison();
        body_ += Indent() + "if (" + test + ") break;\n";
        return true;
    }
    case 40: { // if b#
        body_ += "if (" + BoolCondition() + ") {\n";
        blocks_.push_back('i');
        return true;
    }
    case 25: { // call l#
        uint32_t label = 0;
        if (!ReadParameter(&label))
            return true;
        return Subroutine(QEL::RegisterNumber(label));
    }
    case 26: { // callnz l#, b#
        uint32_t label = 0;
        if (!ReadParameter(&label))
            return true;
        // The label comes before the condition in the token stream, so it has been read by now.
        // The condition is written out before the body is translated.
        body_ += "if (" + BoolCondition() + ") {\n";
        blocks_.push_back('i');
        const bool going = Subroutine(QEL::RegisterNumber(label));
        // The block is pushed while the body is translated and removed here without close, since
        // no endif belongs to a callnz.
        blocks_.pop_back();
        body_ += "}\n";
        return going;
    }
    case 94: { // setp_comp p0, a, b: one comparison per written component
        static const char* const kFunctions[] = {nullptr, "greaterThan", "equal", "greaterThanEqual", "lessThan", "notEqual", "lessThanEqual"};
        const uint32_t code = (token >> 16) & 7;
        destination_ = DestinationOperand();
        if (destinationType_ != 19 || code < 1 || code > 6) {
            Error(destinationType_ != 19 ? "setp writes a register other than p0" : "Unknown comparison operator!");
            destination_.clear();
            return true;
        }
        // The result is made of booleans. Float modifiers and constructors such as vec2() do not
        // fit it, so those queued by DestinationOperand are dropped.
        resultModifiers_.clear();
        maskConversions_.clear();
        const std::string a = SourceOperand(), b = SourceOperand();
        expression_ = std::string(kFunctions[code]) + "(" + a + ", " + b + ")";
        // The mask is copied from the destination as a swizzle instead: writing p0.xz gives
        // greaterThan(a, b).xz, two booleans for two components.
        if (destinationMask_ != 0xF)
            expression_ += destination_.substr(destination_.find('.'));
        return true;
    }
    case 96: // breakp p0.c
        if (LoopDepth() == 0)
            Error("Encountered D3DSIO_BREAKP outside a loop");
        body_ += Indent() + "if (" + BoolCondition() + ") break;\n";
        return true;
    case 28: // ret: the main program's ends it; a subroutine's is read by Subroutine
        // A ret read inside a subroutine must not end the main program, hence the depth test.
        if (callDepth_ == 0)
            mainEnded_ = true;
        return true;
    case 30: // label: subroutines come after the main program's ret
        Error("Encountered D3DSIO_LABEL inside the main program");
        ReadParameter(&token);
        return true;
    case 41: { // ifc
        const std::string test = comparison();
        body_ += "if (" + test + ") {\n";
        blocks_.push_back('i');
        return true;
    }
    case 42: // else
        // The 'i' stays on the stack, because the same endif closes the else part.
        if (blocks_.empty() || blocks_.back() != 'i')
            Error("Encountered D3DSIO_ELSE with no matching IF");
        else
            body_ += "}\nelse\n{\n";
        return true;
    case 43: // endif
        if (close('i', "Encountered D3DSIO_ENDIF with no matching IF"))
            body_ += "}\n";
        return true;
    default:
        return false;
    }
}

// Gives the condition for if, callnz and breakp, from either a bool register or one component of
// p0. Errors give the literal false, so the line built around it is still valid GLSL.
std::string Translator::BoolCondition()
{
    uint32_t token = 0;
    if (!ReadParameter(&token))
        return "false";
    // Modifier 13 is the logical not, the same code that SourceOperand writes as !.
    const bool negated = ((token >> 24) & 0xF) == 13;
    if (QEL::RegisterType(token) == 19 && QEL::RegisterNumber(token) == 0) {
        // The predicate's first swizzle component decides.
        static const char kLetters[] = "xyzw";
        return std::string(negated ? "!" : "") + RegisterName(19, 0, false) + "." + kLetters[(token >> 16) & 3];
    }
    if (QEL::RegisterType(token) != 14) {
        Error("Condition is not a bool register");
        return "false";
    }
    const std::string name = RegisterName(14, QEL::RegisterNumber(token), false);
    return negated ? "!" + name : name;
}

// Called from DestinationOperand, in the middle of reading an instruction. A predicateToken_ of 0
// means none has been read yet, which also stops a second read. An accepted token cannot be 0,
// since its register type is 19.
void Translator::ReadPredicate()
{
    // A predicated instruction's predicate token follows its first operand.
    if (!predicated_ || predicateToken_ != 0)
        return;
    predicateToken_ = reader_.Next();
    if (QEL::RegisterType(predicateToken_) != 19 || QEL::RegisterNumber(predicateToken_) != 0) {
        Error("The predicate of an instruction is not p0");
        predicateToken_ = 0;
    } else {
        usesPredicate_ = true;
    }
}

// Each written component tests its own part of the predicate's swizzle. The identity pairs x with
// p0.x and so on, while a replicated 0x55 makes every component test p0.y.
std::string Translator::PredicateComponent(int component) const
{
    static const char kLetters[] = "xyzw";
    const bool negated = ((predicateToken_ >> 24) & 0xF) == 13;
    return std::string(negated ? "!" : "") + "p0." + kLetters[(predicateToken_ >> (16 + 2 * component)) & 3];
}

// For r0.xy the output saves r0 in qelKeep, assigns r0.xy, then puts back r0.x where p0.x is false
// and r0.y where p0.y is false. The braces around it let the next predicated instruction use the
// name qelKeep again.
void Translator::WritePredicated()
{
    if (predicateToken_ == 0) {
        Error("Predicated instruction without its predicate");
        return;
    }
    // The instruction writes its whole mask; where the predicate is false the
    // component gets back the value it had before.
    const std::string indent = Indent();
    // Depth is a float, so it is saved as one and restored without a component letter. The loop
    // below then acts on its first pass only.
    const bool depth = destinationType_ == 9;
    const char* const type = destinationType_ == 19 ? "bvec4" : depth ? "float" : "vec4";
    body_ += indent + "{\n" + indent + "\t" + type + " qelKeep = " + destinationRegister_ + ";\n";
    body_ += indent + "\t" + destination_ + " = " + ApplyModifiers(expression_) + ";\n";
    static const char kLetters[] = "xyzw";
    for (int c = 0; c < 4; ++c) {
        if (depth ? c > 0 : !(destinationMask_ & (1u << c)))
            continue;
        const std::string component = depth ? std::string() : std::string(".") + kLetters[c];
        body_ += indent + "\tif (!(" + PredicateComponent(c) + ")) " + destinationRegister_ + component + " = qelKeep" + component + ";\n";
    }
    body_ += indent + "}\n";
}

// Translates the body of a label at the place of the call by moving the reader there and back.
// Returns true if translation can go on, which includes a missing label or too deep a nesting;
// both write nothing. The depth limit also ends a subroutine that calls itself, which would
// otherwise be expanded forever.
bool Translator::Subroutine(int label)
{
    if (callDepth_ >= 4) {
        Error("Subroutine calls nest deeper than 4");
        return true;
    }
    const size_t body = QEL::FindLabel(reader_.Tokens(), reader_.Count(), label);
    if (body == 0) {
        Error(StringPrintf("Call of label l%d, which the shader lacks", label));
        return true;
    }
    // The body is translated in place, so that it reads and writes the
    // caller's registers as the call would.
    const size_t back = reader_.Position();
    const size_t end = instructionEnd_;
    reader_.Seek(body);
    ++callDepth_;
    bool going = true;
    for (;;) {
        if (!reader_.Has(1)) {
            Error("Subroutine runs past the end of the shader");
            going = false;
            break;
        }
        const uint32_t token = reader_.Next();
        // The end token or the next label means that the body has run out without a ret. This is
        // reported, but what was translated is kept.
        if (token == 0x0000FFFFu || (token & 0xFFFF) == 30) {
            Error(StringPrintf("Subroutine l%d ends without ret", label));
            break;
        }
        // A comment token carries its length in words in bits 16 to 30. It is skipped whole, so
        // that its contents are not read as instructions.
        if ((token & 0xFFFF) == 0xFFFE) {
            reader_.Seek(reader_.Position() + ((token >> 16) & 0x7FFF));
            continue;
        }
        // This ret is consumed here and never reaches FlowControl.
        if ((token & 0xFFFF) == 28)
            break;
        // The call's own instruction line is not written by the body's instructions.
        const std::string destination = destination_, expression = expression_;
        if (!Instruction(token)) {
            going = false;
            break;
        }
        destination_ = destination;
        expression_ = expression;
    }
    // Reached on failure as well, since the loop is left by break, so depth and reader are
    // restored either way.
    --callDepth_;
    reader_.Seek(back);
    instructionEnd_ = end;
    return going;
}

// Counts open rep and loop blocks and passes over conditions: a rep holding an if that holds a
// loop gives 2.
int Translator::LoopDepth() const
{
    return int(std::count_if(blocks_.begin(), blocks_.end(), [](char kind) { return kind != 'i'; }));
}

// Finds the aL of the innermost loop. rep blocks raise the depth too, as they do in LoopDepth, so
// the number matches the one the loop was opened with. For a rep, a loop and another rep inside
// each other the result is aL1. With no loop open the string is empty.
std::string Translator::LoopCounter() const
{
    int depth = 0, innermost = -1;
    for (char kind : blocks_) {
        if (kind == 'i')
            continue;
        if (kind == 'l')
            innermost = depth;
        ++depth;
    }
    return innermost < 0 ? std::string() : StringPrintf("aL%d", innermost);
}

} // namespace GLSLTranslator
