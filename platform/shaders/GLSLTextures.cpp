// Texture instructions of the GLSL translator: texture-coordinate reads,
// texkill, the lookups of every sampler type, and the coordinate fix-ups for
// render targets stored upside down and for rectangle textures addressed in
// texels, in pixel shaders before the lookup and in vertex shaders on the
// texture-coordinate outputs.
#include "platform/shaders/GLSLTranslator.h"

using QEL::StringPrintf;

namespace GLSLTranslator {

namespace {

std::string Format2(const char* format, const std::string& a, const std::string& b)
{
    return Fill(Fill(format, a), b);
}

std::string Format3(const char* format, const std::string& a, const std::string& b, const std::string& c)
{
    return Fill(Fill(Fill(format, a), b), c);
}

} // namespace

// A sampler number above 15 is reported and treated as type 1, a 2D texture, so that the rest of
// the instruction can still be translated.
int Translator::ResolveSamplerType(int sampler, int defaultType)
{
    if (sampler > 15) {
        Error(StringPrintf("Shader accessing sampler %d, which exceeds MAX_SAMPLERS", sampler));
        return 1;
    }
    return QEL::ResolveSamplerType(sampler, defaultType, inputKey_, &outputKey_, &resolvedMask_);
}

// Besides giving the type, this enters the sampler into samplers_ with its type and name, which is
// what Sampler::Declaration works from.
int Translator::UsePixelSampler(int sampler, int defaultType)
{
    const int type = ResolveSamplerType(sampler, defaultType);
    samplers_.insert(Sampler {sampler, type, SamplerName(sampler)});
    return type;
}

// Vertex shaders have samplers 0 to 3. Their type comes from vertexSamplerKey_, which the dcl
// instructions fill in, and not through ResolveSamplerType with its default. An invalid number is
// reported and neither recorded nor put into the mask.
int Translator::UseVertexSampler(int sampler)
{
    if (sampler > 3) {
        Error(StringPrintf("Vertex shader accessing sampler %d, which exceeds 4 available", sampler));
        return 1;
    }
    const int type = QEL::GetSamplerType(sampler, vertexSamplerKey_);
    samplers_.insert(Sampler {sampler, type, SamplerName(sampler)});
    settings_->vertexSamplerMask |= 1u << sampler;
    return type;
}

// Reads the sampler operand and so moves the reader past it. Code that needs the sampler's number
// beforehand has to peek at the token first. A failed read gives an empty name.
std::string Translator::SamplerText()
{
    uint32_t token = 0;
    if (!ReadParameter(&token))
        return std::string();
    return RegisterName(10, QEL::RegisterNumber(token), false);
}

// Returns the coordinate text to use in the lookup. If a correction is needed, its lines go into
// body_ at once and the name of a temporary comes back, so this must run before the instruction
// that uses the result is emitted. Otherwise the text is returned unchanged.
std::string Translator::FixTexCoord(int sampler, int type, const std::string& coordinate, bool projective)
{
    std::string result = coordinate;
    if (QEL::TestSamplerUsedBit(sampler, flags_)) {
        // A render target is stored bottom row first.
        const std::string t = Temporary(StringPrintf("TXC%d", sampler));
        // A cube direction is centred on zero, so turning it over takes a change of sign and no
        // offset.
        if (type == 4) {
            body_ += t + ".xyz = vec3(" + result + ") * vec3(1.0, -1.0, 1.0);\n";
        } else if (projective) {
            body_ += t + " = vec4(" + result + ") * vec4(1.0, -1.0, 1.0, 1.0);\n";
            // This gives w - y, which becomes 1 - y/w after the lookup's division. With y = 1 and
            // w = 4, y turns into 3 and 3/4 is indeed 1 - 1/4.
            body_ += t + ".y = " + t + ".y + " + t + ".w;\n";
        } else {
            // Without a division the flip is 1 - y: 0.25 becomes 0.75.
            body_ += t + " = vec4(" + result + ") * vec4(1.0, -1.0, 1.0, 1.0) + vec4(0.0, 1.0, 0.0, 0.0);\n";
        }
        result = t;
    }
    // The scaling to texels must follow the flip, which works on coordinates from 0 to 1. For a
    // height of 256, y = 0.25 gives 0.75 and then 192; in the other order it would give 1 - 64.
    if ((flags_ & kQELFlagScaleRectangles) && type == 2) {
        const std::string t = Temporary(StringPrintf("TXC%d", sampler));
        body_ += t + " = vec4(" + result + ") * " + TexDimsUniform(sampler).Name() + ";\n";
        result = t;
    }
    return result;
}

// Builds the text of a lookup without emitting it. The plain forms cut the coordinate down to the
// components the function takes, while the Proj forms get it whole because they divide by its last
// component. 1D and cube lookups ignore projective, and an unknown type gives an empty string.
std::string Translator::Lookup(int type, bool projective, const std::string& coordinate, const std::string& sampler)
{
    const char* format = nullptr;
    switch (type) {
    case 0: format = "texture1D(%s, float(%s))"; break;
    case 1: format = projective ? "texture2DProj(%s, %s)" : "texture2D(%s, vec2(%s))"; break;
    case 2: format = projective ? "texture2DRectProj(%s, %s)" : "texture2DRect(%s, vec2(%s))"; break;
    case 3: format = projective ? "texture3DProj(%s, %s)" : "texture3D(%s, vec3(%s))"; break;
    case 4: format = "textureCube(%s, vec3(%s))"; break;
    case 5:
    case 6:
        if (hardwareShadow_) {
            if (type == 5)
                format = projective ? "shadow2DProj(%s, %s)" : "shadow2D(%s, vec3(%s))";
            else
                format = projective ? "shadow2DRectProj(%s, %s)" : "shadow2DRect(%s, vec3(%s))";
            break;
        }
        // Without hardware comparison the depth is read as an ordinary texel and the comparison
        // becomes part of the expression.
        return DepthCompare(type, projective, coordinate, sampler, std::string());
    default:
        return std::string();
    }
    return Format2(format, sampler, coordinate);
}

std::string Translator::DepthCompare(int type, bool projective, const std::string& coordinate, const std::string& sampler, const std::string& bias)
{
    // A depth texture read as a shadow map answers whether the coordinate's
    // depth lies at or in front of what the texture holds: 1 or 0 in every
    // component, as Direct3D 9's shadow-map lookups do.
    Support(16);
    const bool rectangle = type == 6;
    // Rectangle textures have no mipmap levels, so a bias has no meaning for them and is left out.
    const std::string tail = bias.empty() || rectangle ? ")" : ", " + bias + ")";
    std::string read;
    if (projective)
        read = std::string(rectangle ? "texture2DRectProj(" : "texture2DProj(") + sampler + ", " + coordinate + tail;
    else
        read = std::string(rectangle ? "texture2DRect(" : "texture2D(") + sampler + ", vec2(" + coordinate + ")" + tail;
    // The Proj functions divide only the position they look up. The reference depth is compared
    // outside of them and must be divided here: z = 2 with w = 4 compares as 0.5.
    const std::string depth = projective ? "(" + coordinate + ").z / (" + coordinate + ").w" : "(" + coordinate + ").z";
    return "depthCompare(" + read + ".x, " + depth + ")";
}

// The counterpart of Lookup with a level-of-detail bias as the last argument. Rectangle types go
// back to Lookup without it, and a depth texture compared in the shader passes the bias on to
// DepthCompare.
std::string Translator::BiasLookup(int type, bool projective, const std::string& coordinate, const std::string& sampler, const std::string& bias)
{
    const char* format = nullptr;
    switch (type) {
    case 0: format = "texture1D(%s, float(%s), %s)"; break;
    case 1: format = projective ? "texture2DProj(%s, %s, %s)" : "texture2D(%s, vec2(%s), %s)"; break;
    case 3: format = projective ? "texture3DProj(%s, %s, %s)" : "texture3D(%s, vec3(%s), %s)"; break;
    case 4: format = "textureCube(%s, vec3(%s), %s)"; break;
    case 5:
        if (!hardwareShadow_)
            return DepthCompare(type, projective, coordinate, sampler, bias);
        format = projective ? "shadow2DProj(%s, %s, %s)" : "shadow2D(%s, vec3(%s), %s)";
        break;
    case 2:
    case 6: // rectangle textures have no bias
        return Lookup(type, projective, coordinate, sampler);
    default:
        return std::string();
    }
    return Format3(format, sampler, coordinate, bias);
}

// texldl carries the level in the w of its coordinate, so the same text is inserted twice, once
// for the position and once for the level. Types outside 0 to 4 have no form here and give an
// empty string.
std::string Translator::LodLookup(int type, const std::string& coordinate, const std::string& sampler)
{
    static const char* const kFormats[] = {
        "texture1DLod(%s, float(%s), (%s).w)",
        "texture2DLod(%s, vec2(%s), (%s).w)",
        "texture2DRectLod(%s, vec2(%s), (%s).w)",
        "texture3DLod(%s, vec3(%s), (%s).w)",
        "textureCubeLod(%s, vec3(%s), (%s).w)",
    };
    if (type < 0 || type > 4)
        return std::string();
    return Format3(kFormats[type], sampler, coordinate, coordinate);
}

// Translates one texture instruction. False means that the opcode does not belong here or does not
// exist in this shader model; true means that it was dealt with, also when an operand could not be
// read. Results go to destination_ and expression_, while helper lines are appended to body_.
// Operands come from a stream, so the order of the reads below must match their order in the
// instruction.
bool Translator::TextureInstruction(uint32_t token, uint32_t opcode)
{
    // Pixel shaders 1.0 to 1.3 address textures by stage: the register number names the coordinate
    // set and the sampler alike. Version 1.4 and later take the coordinate as an operand.
    const bool ps13 = pixel_ && major_ == 1 && minor_ < 4;
    switch (opcode) {
    case 64: // texcoord tN; texcrd rD, tS
        destination_ = DestinationOperand();
        if (ps13) {
            // texcoord reads the coordinate clamped to 0-1
            expression_ = "clamp(" + VaryingName(5, destinationNumber_, true) + ", 0.0, 1.0)";
        } else {
            const uint32_t source = reader_.Next();
            expression_ = VaryingName(5, QEL::RegisterNumber(source), true);
        }
        return true;
    case 65: { // texkill
        const uint32_t parameter = reader_.Next();
        std::string argument;
        // Up to ps 1.3 texkill tests the interpolated coordinate of its register's number; later
        // versions test the register that the operand names.
        if (ps13)
            argument = VaryingName(5, QEL::RegisterNumber(parameter), true);
        else
            argument = RegisterName(QEL::RegisterType(parameter), QEL::RegisterNumber(parameter), true);
        ReadPredicate();
        // ps 1.x tests x, y and z; from ps 2.0 on w decides as well.
        const int components = major_ >= 2 ? 4 : 3;
        if (!predicated_) {
            Support(4);
            // The helper takes a vec4. For ps 1.x w is set to 0.0, which is not negative and so
            // cannot discard the pixel.
            body_ += Indent() + "texkill(" + (components == 3 ? "vec4(vec3(" + argument + "), 0.0)" : argument) + ");\n";
        } else if (predicateToken_ != 0) {
            // Only the components whose predicate holds are tested.
            static const char kLetters[] = "xyzw";
            // Joins one condition per component with or, so a negative component whose predicate
            // is false does not discard.
            std::string test;
            for (int c = 0; c < components; ++c)
                test += std::string(c ? " || " : "") + "(" + PredicateComponent(c) + " && " + argument + "." + kLetters[c] + " < 0.0)";
            body_ += Indent() + "if (" + test + ") discard;\n";
        }
        predicated_ = false;   // handled here: texkill writes no register
        return true;
    }
    case 66: { // tex, texld, texldp, texldb
        // From ps 2.0 on, bits 16 to 23 of the instruction token choose the variant: 1 is the
        // projected lookup and 2 the biased one. For ps 1.x the value is forced to 0.
        const uint32_t control = major_ >= 2 ? (token >> 16) & 0xFF : 0;
        bool projective = control == 1;
        const bool bias = control == 2;
        destination_ = DestinationOperand();
        std::string coordinate, biasText;
        int sampler = 0;
        if (ps13) {
            coordinate = VaryingName(5, destinationNumber_, true);
            sampler = destinationNumber_;
            // The stage's D3DTTFF_PROJECTED divides by its last coordinate.
            projective = sampler < 4 && (flags_ & (kQELFlagProjectedStage << sampler));
            // A stage with three coordinates divides by z. Repeating z in the place of w lets the
            // same Proj function do that division.
            if (projective && (flags_ & (kQELFlagProjectedByZ << sampler)))
                coordinate = coordinate + ".xyzz";
        } else if (major_ == 1) {
            // In ps 1.4 the sampler is the one numbered like the destination register, and there
            // is no sampler operand to read.
            coordinate = SourceOperand();
            sampler = destinationNumber_;
            projective = false;
        } else {
            coordinate = SourceOperand();
            // The number is needed to find the type, but the token has to stay in the stream for
            // SamplerText below.
            const uint32_t samplerToken = reader_.Peek(0);
            sampler = QEL::RegisterNumber(samplerToken);
            // The bias is taken from the coordinate before FixTexCoord, whose rectangle scaling
            // multiplies w as well.
            if (bias)
                biasText = "(" + coordinate + ").w";
        }
        const int type = UsePixelSampler(sampler, 1);
        const std::string samplerName = major_ >= 2 ? SamplerText() : RegisterName(10, sampler, false);
        coordinate = FixTexCoord(sampler, type, coordinate, projective);
        expression_ = bias ? BiasLookup(type, projective, coordinate, samplerName, biasText) : Lookup(type, projective, coordinate, samplerName);
        return true;
    }
    case 67:   // texbem tD, tS
    case 68: { // texbeml
        if (!ps13)
            return false;
        destination_ = DestinationOperand();
        uint32_t source = 0;
        if (!ReadParameter(&source))
            return true;
        const int stage = destinationNumber_ & 7;
        const std::string perturbation = RegisterName(3, QEL::RegisterNumber(source), false);
        // The stage's bump-environment matrix turns the perturbation's red and
        // green into an offset of the stage's own coordinate.
        const std::string matrix = StringPrintf("bumpEnvMat%d", stage);
        // emplace leaves an existing record in place, so several texbem instructions on one stage
        // share one uniform. The matrices take the first eight registers from kBumpRegister and
        // the luminance pairs the next eight: stage 2 uses offsets 2 and 10.
        floatUniforms_.emplace(kBumpRegister + uint32_t(stage), Uniform::Pseudo(kBumpRegister + uint32_t(stage), 1)).first->second.name = matrix;
        settings_->bumpStageMask |= 1u << stage;
        const std::string own = VaryingName(5, stage, true);
        // A projected stage's coordinate reaches the shader divided by its
        // last one; the perturbation offsets the divided coordinate.
        const bool projected = stage < 4 && (flags_ & (kQELFlagProjectedStage << stage));
        const std::string base = !projected ? "vec2(" + own + ")"
                                            : "(vec2(" + own + ") / " + own + ((flags_ & (kQELFlagProjectedByZ << stage)) ? ".z)" : ".w)");
        // The first dot gives the offset in u from x and z of the matrix, the second the offset in
        // v from y and w. With the matrix (0.5, 0, 0, 0.25) and a perturbation of (0.4, 0.8), both
        // offsets are 0.2.
        const std::string coordinate = base + " + vec2(dot(" + matrix + ".xz, " + perturbation + ".xy), dot(" + matrix + ".yw, "
            + perturbation + ".xy))";
        const int type = UsePixelSampler(stage, 1);
        // Any projection has been divided out by now, so w is 1 and the lookup is a plain one.
        const std::string fixed = FixTexCoord(stage, type, "vec4(" + coordinate + ", 0.0, 1.0)", false);
        expression_ = Lookup(type, false, fixed, RegisterName(10, stage, false));
        // texbeml also scales the colour by the perturbation's blue times the luminance scale plus
        // the offset: 0.5 with scale 2 and offset 0.1 gives 1.1.
        if (opcode == 68) {
            const std::string luminance = StringPrintf("bumpEnvLum%d", stage);
            floatUniforms_.emplace(kBumpRegister + 8 + uint32_t(stage), Uniform::Pseudo(kBumpRegister + 8 + uint32_t(stage), 1)).first->second.name = luminance;
            expression_ = "(" + expression_ + " * (" + perturbation + ".z * " + luminance + ".x + " + luminance + ".y))";
        }
        return true;
    }
    case 71: case 73: { // texm3x2pad, texm3x3pad tM, tS: a row of the matrix times the source
        if (!ps13)
            return false;
        uint32_t pad = 0;
        if (!ReadParameter(&pad))
            return true;
        const std::string source = SourceOperand();
        // padRows_ counts the rows since the last finished matrix, so the first pad fills x and
        // the second y.
        const char component = "xyz"[padRows_ % 3];
        ++padRows_;
        body_ += Indent() + Temporary("qelPad") + "." + component + " = dot(vec3(" + VaryingName(5, QEL::RegisterNumber(pad), true) + "), vec3(" + source + "));\n";
        return true;
    }
    case 72: case 74: case 76: case 77: case 84: case 86: case 83: case 85: { // the last row and what it gives
        if (!ps13)
            return false;
        destination_ = DestinationOperand();
        const int stage = destinationNumber_;
        const std::string source = SourceOperand();
        const std::string coordinate = VaryingName(5, stage, true);
        const std::string row = "dot(vec3(" + coordinate + "), vec3(" + source + "))";
        const std::string pad = Temporary("qelPad");
        const bool threeRows = opcode == 74 || opcode == 76 || opcode == 77 || opcode == 86;
        // The matrix is complete with this instruction, so the next pad must start at x again.
        padRows_ = 0;
        if (opcode == 83 || opcode == 85) { // texdp3tex, texdp3
            if (opcode == 85) {
                expression_ = "vec4(" + row + ")";
                return true;
            }
            const int type = UsePixelSampler(stage, 1);
            // The dot product is the u of the lookup. Storing it in the temporary gives
            // FixTexCoord a full vec4 to work on, with w at 1.
            body_ += Indent() + pad + " = vec4(" + row + ", 0.0, 0.0, 1.0);\n";
            expression_ = Lookup(type, false, FixTexCoord(stage, type, pad, false), RegisterName(10, stage, false));
            return true;
        }
        // The last row of a 3x3 product goes to z and that of a 3x2 product to y, after the rows
        // the pads have written.
        body_ += Indent() + pad + (threeRows ? ".z = " : ".y = ") + row + ";\n";
        if (opcode == 84) { // texm3x2depth: depth x / y
            // The result replaces the pixel's depth, not a register. A zero divisor gives depth 1,
            // and the quotient is held between 0 and 1.
            destination_ = "gl_FragDepth";
            expression_ = "clamp(" + pad + ".y == 0.0 ? 1.0 : " + pad + ".x / " + pad + ".y, 0.0, 1.0)";
            return true;
        }
        if (opcode == 86) { // texm3x3: the product itself
            expression_ = "vec4(" + pad + ".xyz, 1.0)";
            return true;
        }
        std::string lookup = pad;
        if (opcode == 76 || opcode == 77) { // the eye vector reflected about the product
            std::string eye;
            if (opcode == 76) {
                eye = "vec3(" + SourceOperand() + ")";
            } else {
                // Without an eye operand the vector is put together from the w components of three
                // consecutive coordinates: for stage 3 these are sets 1, 2 and 3.
                eye = "vec3(" + VaryingName(5, stage - 2, true) + ".w, " + VaryingName(5, stage - 1, true) + ".w, " + coordinate + ".w)";
            }
            const std::string n = pad + ".xyz";
            // Computes 2(N.E)/(N.N) N - E. Dividing by N.N makes a normal of any length but zero
            // work: N = (0, 0, 2) and E = (0, 1, 1) give (0, -1, 1).
            body_ += Indent() + pad + " = vec4(2.0 * dot(" + n + ", " + eye + ") / dot(" + n + ", " + n + ") * " + n + " - " + eye + ", 1.0);\n";
        }
        // A product of three rows is a direction, so the default type is a cube map; two rows
        // default to a 2D texture.
        const int type = UsePixelSampler(stage, threeRows ? 4 : 1);
        expression_ = Lookup(type, false, FixTexCoord(stage, type, lookup, false), RegisterName(10, stage, false));
        return true;
    }
    case 69: case 70: case 82: { // texreg2ar, texreg2gb, texreg2rgb tN, tS: the source's components as the coordinate
        if (!ps13)
            return false;
        destination_ = DestinationOperand();
        const int stage = destinationNumber_;
        const std::string source = SourceOperand();
        // The swizzles follow the opcode: alpha and red for 69, green and blue for 70, and the
        // three colour components for 82, which can address a cube or volume texture.
        const std::string coordinate = opcode == 69 ? "vec4((" + source + ").wx, 0.0, 1.0)" : opcode == 70 ? "vec4((" + source + ").yz, 0.0, 1.0)"
                                                                                                        : "vec4(vec3(" + source + "), 1.0)";
        const int type = UsePixelSampler(stage, 1);
        expression_ = Lookup(type, false, FixTexCoord(stage, type, coordinate, false), RegisterName(10, stage, false));
        return true;
    }
    case 87: { // texdepth r5: depth r5.x / r5.y
        if (!(pixel_ && major_ == 1))
            return false;
        uint32_t reg = 0;
        if (!ReadParameter(&reg))
            return true;
        const std::string r = RegisterName(0, QEL::RegisterNumber(reg), false);
        // The depth is written straight into the body, because this instruction has no destination
        // of the usual kind. A zero divisor gives depth 1.
        body_ += Indent() + "gl_FragDepth = clamp(" + r + ".y == 0.0 ? 1.0 : " + r + ".x / " + r + ".y, 0.0, 1.0);\n";
        return true;
    }
    case 93: { // texldd rD, coordinate, sS, x gradient, y gradient
        if (!pixel_)
            return false;
        destination_ = DestinationOperand();
        std::string coordinate = SourceOperand();
        const int sampler = QEL::RegisterNumber(reader_.Peek(0));
        const int type = UsePixelSampler(sampler, 1);
        coordinate = FixTexCoord(sampler, type, coordinate, false);
        const std::string samplerName = SamplerText();
        // The two declarations run from left to right, so the x gradient is read first. Placing
        // both calls among the arguments of one function would leave their order open.
        const std::string dx = SourceOperand(), dy = SourceOperand();
        static const char* const kGradients[] = {"texture1DGradARB(%s, float(%s), float(%s), float(%s))", "texture2DGradARB(%s, vec2(%s), vec2(%s), vec2(%s))",
            "texture2DRectGradARB(%s, vec2(%s), vec2(%s), vec2(%s))", "texture3DGradARB(%s, vec3(%s), vec3(%s), vec3(%s))",
            "textureCubeGradARB(%s, vec3(%s), vec3(%s), vec3(%s))"};
        // The depth types 5 and 6 have no gradient form in the table, and expression_ is not set
        // for them.
        if (type >= 0 && type <= 4)
            expression_ = Fill(Format3(kGradients[type], samplerName, coordinate, dx), dy);
        pixelLod_ = true;
        return true;
    }
    case 95: { // texldl
        destination_ = DestinationOperand();
        std::string coordinate = SourceOperand();
        const int sampler = QEL::RegisterNumber(reader_.Peek(0));
        int type = 1;
        if (pixel_) {
            // Fragment shaders read their own samplers, with the lod lookups
            // of the texture-lod extension.
            type = UsePixelSampler(sampler, 1);
            coordinate = FixTexCoord(sampler, type, coordinate, false);
            pixelLod_ = true;
        } else {
            // Vertex lookups use the coordinate as it stands: neither the flip nor the rectangle
            // scaling is applied to them.
            type = UseVertexSampler(sampler);
        }
        const std::string samplerName = SamplerText();
        // Under this option the result is a constant opaque black. The operands have been read by
        // then, so the stream still stands at the next instruction.
        expression_ = QEL::GLSLAvoidFacing() ? "vec4(0.0, 0.0, 0.0, 1.0)" : LodLookup(type, coordinate, samplerName);
        return true;
    }
    default:
        return false;
    }
}

void Translator::VertexEpilogue()
{
    // A coordinate the shader never writes reaches the pixel side as
    // Direct3D supplies a missing one: (0, 0, 0, 1), each unwritten
    // component 0 and an unwritten w 1. Below shader model 3 that is each of
    // oT0 - oT7; in model 3 each texture coordinate no output declares too.
    const char* const kDefault = "vec4(0.0, 0.0, 0.0, 1.0)";
    for (int i = 0; i < (major_ < 3 ? 8 : 16); ++i) {
        // Below model 3, register oTn is texture coordinate n. In model 3 the dcl instructions
        // filled the map, and a negative entry means that no output declares this coordinate.
        const int r = major_ < 3 ? i : texCoordToOutput_[i];
        if (r < 0) {
            // Nothing else has named this varying, so it needs its own declaration besides the
            // default value.
            defaultVaryings_ += StringPrintf("varying vec4 qel_TexCoord%d;\n", i);
            epilogue_ += StringPrintf("qel_TexCoord%d = %s;\n", i, kDefault);
            continue;
        }
        // One bit for each component the shader writes: 1 for x, 2 for y, 4 for z and 8 for w.
        const uint32_t m = RegisterUse(6, r) & 0xF;
        if (m == 0) {
            epilogue_ += (major_ < 3 ? VaryingName(5, i, false) : RegisterName(6, r, false)) + " = " + kDefault + ";\n";
            continue;
        }
        const std::string name = RegisterName(6, r, false);
        // For these coordinates the value waits in the temporary TXCn, and the lines below correct
        // it and copy it to the real output.
        if (coordinateFixMask_ & (1u << i)) {
            const int type = ResolveSamplerType(i, 1);
            // If y was not written there is nothing to turn over; it gets its default further
            // down.
            const bool flip = QEL::TestSamplerUsedBit(i, flags_) && (m & 2);
            const bool rect = (flags_ & kQELFlagScaleRectangles) && type == 2;
            // WriteMaskText expects the mask in bits 16 to 19, where a destination token has it: m
            // = 3 gives the mask for x and y.
            const std::string mask = QEL::WriteMaskText(m << 16);
            const std::string dst = name + mask;
            const std::string txc = StringPrintf("TXC%d", i);
            if (flip && rect) {
                // The flip is done inside the temporary, since the scaling by the texture size
                // below reads it and must see the flipped y.
                epilogue_ += (m & 8) ? txc + ".y = " + txc + ".w - " + txc + ".y;\n" : txc + ".y = 1.0 - " + txc + ".y;\n";
            } else if (flip) {
                if (type == 4)
                    epilogue_ += dst + " = (" + txc + " * vec4(1.0, -1.0, 1.0, 1.0))" + mask + ";\n";
                else if (m & 8)
                    epilogue_ += dst + StringPrintf(" = vec4(TXC%d.x, TXC%d.w -TXC%d.y, TXC%d.z, TXC%d.w)", i, i, i, i, i) + mask + ";\n";
                else
                    epilogue_ += dst + StringPrintf(" = vec4(TXC%d.x, 1.0 - TXC%d.y, TXC%d.z, TXC%d.w)", i, i, i, i) + mask + ";\n";
            }
            if (rect) {
                epilogue_ += dst + " = (" + txc + " * " + TexDimsUniform(i).Name() + ")" + mask + ";\n";
                settings_->vertexTexSizeMask |= 1u << i;
            } else if (!flip) {
                epilogue_ += dst + " = " + txc + mask + ";\n";
            }
        }
        // Fills in the components left unwritten: m = 3 leaves z and w, which become 0 and 1.
        const uint32_t missing = ~m & 0xF;
        if (missing)
            epilogue_ += name + QEL::WriteMaskText(missing << 16) + " = " + kDefault + QEL::WriteMaskText(missing << 16) + ";\n";
    }
    if (major_ >= 3 || !(flags_ & kQELFlagFixedPixels))
        return;
    // The fixed pixel pipeline reads GL's coordinate sets and divides them
    // by their q: Direct3D divides only a projected stage's, by its w, or by
    // its z for COUNT3.
    for (int i = 0; i < 8; ++i) {
        epilogue_ += StringPrintf("gl_TexCoord[%d] = qel_TexCoord%d;\n", i, i);
        // The w is replaced after the whole coordinate has been copied. The projection flags cover
        // stages 0 to 3, so the later sets get w = 1; a projected stage without the by-z flag
        // keeps the w just copied.
        if (i >= 4 || !(flags_ & (kQELFlagProjectedStage << i)))
            epilogue_ += StringPrintf("gl_TexCoord[%d].w = 1.0;\n", i);
        else if (flags_ & (kQELFlagProjectedByZ << i))
            epilogue_ += StringPrintf("gl_TexCoord[%d].w = qel_TexCoord%d.z;\n", i, i);
    }
}

} // namespace GLSLTranslator
