// Texture instructions and sampler handling of the ARB translator: sampler
// declarations, the type of each sampler, the coordinate fix-ups of
// render-target and rectangle textures, the ps 1.x paired matrix lookups and
// vertex texture fetch.
#include "platform/shaders/ARBTranslator.h"

#include <bit>

using QEL::StringPrintf;

namespace ARBTranslator {

int Translator::ResolveSamplerType(int sampler, int defaultType, bool pixel)
{
    if (pixel && sampler > 15) {
        QEL::ShaderTranslationError(StringPrintf("Pixel shader accessing stage %d, which exceeds MAX_SAMPLERS", sampler));
        return 1;
    }
    if (!pixel && sampler > 7) {
        QEL::ShaderTranslationError(StringPrintf("Vertex shader accessing stage %d, which exceeds MAX_STAGES", sampler));
        return 1;
    }
    return QEL::ResolveSamplerType(sampler, defaultType, inputKey_, &outputKey_, &accessedSamplers_);
}

void Translator::NoteVertexSampler(int sampler)
{
    if (sampler > 3) {
        QEL::ShaderTranslationError(StringPrintf("Vertex shader accessing sampler %d, which exceeds 4 available", sampler));
        return;
    }
    settings_.vertexSamplerMask |= 1u << sampler;
}

void Translator::SamplerDeclaration(uint32_t usageToken, int sampler)
{
    const int code = QEL::DeclaredSamplerType(usageToken);
    if (vertex_) {
        NoteVertexSampler(sampler);
        if (code >= 0 && sampler < 16)
            vertexSamplerKey_ = QEL::SetSamplerType(sampler, code, vertexSamplerKey_);
        return;
    }
    NoteRegisterUse(10, sampler);
    // A sampler the device left unresolved takes its declared type.
    if (code >= 0 && sampler < 16 && QEL::GetSamplerType(sampler, inputKey_) == 7)
        inputKey_ = QEL::SetSamplerType(sampler, code, inputKey_);
}

std::string Translator::TexCoordSourceText(uint32_t token)
{
    const int type = QEL::RegisterType(token);
    const int n = QEL::RegisterNumber(token);
    if (major_ == 1 && minor_ == 4) {
        NoteRegisterUse(type, n);
        std::string text = StringPrintf("%s%d", type == 3 ? "T" : "r", n);
        const std::string swizzle = QEL::SwizzleText(token);
        const uint32_t modifier = (token >> 24) & 0xF;
        if (swizzle != ".xyzz" || modifier == 9 || modifier == 10)
            text += swizzle;
        return text;
    }
    if (major_ < 2)
        return std::string();
    NoteRegisterUse(type, n);
    std::string text;
    switch (type) {
    case 0: text = StringPrintf("r%d", n); break;
    case 1: text = StringPrintf("v%d", n); break;
    case 2: text = RegisterUsed(2, n) == kDefinedConstant ? StringPrintf("c%d", n) : StringPrintf("c[%d]", n); break;
    case 3: text = StringPrintf("T%d", n); break;
    default: break;
    }
    return text + QEL::SwizzleText(token);
}

void Translator::FixTexCoord(int sampler, int type, std::string* coordinate, bool projected)
{
    if (sampler <= 15 && QEL::TestSamplerUsedBit(sampler, flags_)) {
        // A render target is stored bottom-up: flip the lookup's y.
        needsTXC_ = true;
        const std::string txc = StringPrintf("TXC%d", sampler);
        AddTemporary(txc);
        const char* t = txc.c_str();
        const char* c = coordinate->c_str();
        if (type == 4) {
            Body(StringPrintf("MUL %s, %s, cTXC.wyww;\n", t, c));
        } else if (projected) {
            Body(StringPrintf("MUL %s, %s, cTXC.wyww;\n", t, c));
            Body(StringPrintf("ADD %s.y, %s, %s.w;\n", t, t, t));
        } else {
            Body(StringPrintf("MAD %s, %s, cTXC.wyww, cTXC.zwzz;\n", t, c));
        }
        *coordinate = txc;
    }
    if (type == 2 && (flags_ & kQELFlagScaleRectangles)) {
        const std::string txc = StringPrintf("TXC%d", sampler);
        AddTemporary(txc);
        Body(StringPrintf("MUL %s, %s, texDims%d;\n", txc.c_str(), coordinate->c_str(), sampler));
        *coordinate = txc;
    }
}

std::string Translator::TexLine(const char* mnemonic, const std::string& destination, const std::string& coordinate, int unit, int type)
{
    const char* target = QEL::TextureTargetName(type);
    return std::string(mnemonic) + " " + destination + ", " + coordinate + ", texture[" + std::to_string(unit) + "], " + (target ? target : "2D") + ";\n";
}

void Translator::TexLookup(uint32_t instruction)
{
    std::string destination, coordinate;
    int sampler = 0;
    bool biased = false, projected = false;
    const uint32_t destinationToken = reader_.Next();
    const int n = QEL::RegisterNumber(destinationToken);
    if (major_ == 1 && minor_ < 4) {
        NoteRegisterUse(3, n);
        destination = StringPrintf("t%d%s", n, QEL::WriteMaskText(destinationToken).c_str());
        coordinate = StringPrintf("T%d", n);
        sampler = n;
        // The stage's D3DTTFF_PROJECTED divides by its last coordinate.
        projected = n < 4 && (flags_ & (kQELFlagProjectedStage << n));
        if (projected && (flags_ & (kQELFlagProjectedByZ << n)))
            coordinate += ".xyzz";
    } else if (major_ == 1) {
        NoteRegisterUse(0, n);
        destination = StringPrintf("r%d%s", n, QEL::WriteMaskText(destinationToken).c_str());
        coordinate = TexCoordSourceText(reader_.Next());
        sampler = n;
    } else {
        if (QEL::RegisterType(destinationToken) != 0) {
            RegisterUse(8, n) |= 0xF;
            destination = StringPrintf("oC%d", n);
        } else {
            NoteRegisterUse(0, n);
            destination = StringPrintf("r%d", n);
        }
        coordinate = TexCoordSourceText(reader_.Next());
        sampler = QEL::RegisterNumber(reader_.Next());
        const uint32_t control = (instruction >> 16) & 0xFF;
        biased = control == 2;
        projected = control == 1;
    }
    NoteRegisterUse(10, sampler);
    const int type = ResolveSamplerType(sampler, 1, true);
    FixTexCoord(sampler, type, &coordinate, projected);
    if (type != 5 && type != 6) {
        Body(TexLine(biased ? "TXB" : projected ? "TXP" : "TEX", destination, coordinate, sampler, type));
        return;
    }
    // A depth texture read as a shadow map answers whether the coordinate's
    // depth (Direct3D's z, which the device stores unchanged) lies at or in
    // front of what the texture holds: 1 or 0 in every component.
    AddTemporary("rSHD");
    if (projected) {
        // The division by w is written out and the lookup is a plain TEX:
        // llvmpipe's TXP of a depth texture reads outside the texture now and
        // then (a crash that depends on where the heap put it).
        Body(StringPrintf("RCP rSHD.w, %s.w;\nMUL rSHD.xyz, %s, rSHD.w;\nMOV rSHD.w, rSHD.z;\n", coordinate.c_str(), coordinate.c_str()));
        Body(TexLine("TEX", "rSHD.x", "rSHD", sampler, type));
    } else {
        Body(TexLine(biased ? "TXB" : "TEX", "rSHD", coordinate, sampler, type));
        Body(StringPrintf("MOV rSHD.w, %s.z;\n", coordinate.c_str()));
    }
    Body(StringPrintf("SGE %s, rSHD.x, rSHD.w;\n", destination.c_str()));
}

bool Translator::StopWith(const char* message)
{
    QEL::ShaderTranslationError(message);
    stopped_ = true;
    return false;
}

bool Translator::PairedMatrixLookup(uint32_t opcode)
{
    auto opcodeAhead = [&]() { return reader_.Peek() & 0xFFFF; };
    auto padRow = [&](int textureRegister, char component) {
        std::string prep, follow;
        NoteRegisterUse(3, textureRegister);
        const std::string source = OperandText(&prep, &follow, false, 1, false);
        Body(prep);
        Body(StringPrintf("DP3 rPad.%c, T%d,%s;\n", component, textureRegister, source.c_str()));
    };
    if (opcode == 71) { // texm3x2pad
        const uint32_t padDestination = reader_.Next();
        const int i = QEL::RegisterNumber(padDestination);
        AddTemporary("rPad");
        padRow(i, 'x');
        const uint32_t next = opcodeAhead();
        if (next != 72 && next != 84)
            return StopWith("texm3x2pad must be followed by texm3x2tex or texm3x2depth");
        reader_.Next();
        const uint32_t destination = reader_.Next();
        if (((destination >> 16) & 0xF) != 0xF)
            return StopWith("writemask not supported in texm3x2xxx");
        if (QEL::RegisterNumber(destination) != i + 1)
            return StopWith("illegal usage in tex3x2xxx");
        padRow(i + 1, 'y');
        if (next == 72) {
            NoteRegisterUse(10, i + 1);
            NoteRegisterUse(3, i + 1);
            const int type = ResolveSamplerType(i + 1, 1, true);
            std::string coordinate = "rPad";
            FixTexCoord(i + 1, type, &coordinate, false);
            Body(TexLine("TEX", StringPrintf("t%d", i + 1), coordinate, i + 1, type));
        } else {
            Body("RCP rPad.y, rPad.y;\nMUL_SAT result.depth.z, rPad.x, rPad.y;\n");
        }
        return true;
    }
    // texm3x3pad
    const int i = QEL::RegisterNumber(reader_.Next());
    AddTemporary("rPad");
    padRow(i, 'x');
    if (opcodeAhead() != 73)
        return StopWith("texm3x3pad must be repeated");
    reader_.Next();
    const uint32_t second = reader_.Next();
    if (QEL::RegisterNumber(second) != i + 1)
        return StopWith("illegal usage in tex3x3pad");
    padRow(i + 1, 'y');
    const uint32_t next = opcodeAhead();
    if (next != 86 && next != 74 && next != 76 && next != 77)
        return StopWith("texm3x3pad must be followed by texm3x3, texm3x3spec, texm3x3vspec, or texm3x3tex");
    reader_.Next();
    const uint32_t destination = reader_.Next();
    if (((destination >> 16) & 0xF) != 0xF)
        return StopWith("writemask not supported in texm3x3xxx");
    if (QEL::RegisterNumber(destination) != i + 2)
        return StopWith("illegal usage in tex3x3xxx");
    const int k = i + 2;
    padRow(k, 'z');
    NoteRegisterUse(3, k);
    if (next == 86) {
        Body(StringPrintf("MOV t%d, rPad;\nMOV t%d.w, 1.0;\n", k, k));
        return true;
    }
    if (next == 74) {
        NoteRegisterUse(10, k);
        const int type = ResolveSamplerType(k, 4, true);
        Body(TexLine("TEX", StringPrintf("t%d", k), "rPad", k, type));
        return true;
    }
    AddTemporary("rEye");
    AddTemporary("rRFL");
    if (next == 76) {
        if (QEL::RegisterType(reader_.Peek()) != 2)
            return StopWith("third parameter must be a constant register in texm3x3spec");
        std::string prep, follow;
        const std::string eye = OperandText(&prep, &follow, false, 2, false);
        Body(prep);
        Body("MOV rEye.xyz," + eye + ";\nMOV rEye.w, 1.0;\n");
    } else {
        Body(StringPrintf("MOV rEye.x, T%d.w;\nMOV rEye.y, T%d.w;\nMOV rEye.z, T%d.w;\n", i, i + 1, k));
    }
    Body("DP3 rRFL.w, rPad, rPad;\n"
         "DP3 rRFL.x, rPad, rEye;\n"
         "ADD rRFL.x, rRFL.x, rRFL.x;\n"
         "RCP rRFL.w, rRFL.w;\n"
         "MUL rRFL.x, rRFL.x, rRFL.w;\n"
         "MAD rRFL.xyz, rRFL.x, rPad, -rEye;\n");
    NoteRegisterUse(10, k);
    const int type = ResolveSamplerType(k, 4, true);
    Body(TexLine("TEX", StringPrintf("t%d", k), "rRFL", k, type));
    return true;
}

bool Translator::TextureInstruction(uint32_t instruction)
{
    const uint32_t opcode = instruction & 0xFFFF;
    switch (opcode) {
    case 64: { // texcoord / texcrd
        const uint32_t destination = reader_.Next();
        const int n = QEL::RegisterNumber(destination);
        if (major_ == 1 && minor_ == 4) {
            const int source = QEL::RegisterNumber(reader_.Next());
            NoteRegisterUse(0, n);
            NoteRegisterUse(3, source);
            Body(StringPrintf("MOV r%d%s, T%d;\n", n, QEL::WriteMaskText(destination).c_str(), source));
        } else {
            NoteRegisterUse(3, n);
            Body(StringPrintf("MOV_SAT t%d%s, T%d;\n", n, QEL::WriteMaskText(destination).c_str(), n));
        }
        return true;
    }
    case 65: { // texkill
        if (major_ == 1 && minor_ < 4) {
            // ps 1.0 - 1.3 test the texture coordinate itself.
            const int n = QEL::RegisterNumber(reader_.Next());
            NoteRegisterUse(3, n);
            Body(StringPrintf("KIL T%d.xyzz;\n", n));
            return true;
        }
        std::string prep, follow;
        const std::string operand = OperandText(&prep, &follow, false, 0, false);
        // ps 1.4 tests x, y and z only; from ps 2.0 on w decides as well.
        const std::string reg = operand.substr(0, operand.find('.'));
        Flush(prep, "KIL" + reg + (major_ >= 2 ? ";\n" : ".xyzz;\n"), follow);
        return true;
    }
    case 66:
        TexLookup(instruction);
        return true;
    case 67:
    case 68: { // texbem, texbeml
        const int j = QEL::RegisterNumber(reader_.Next());
        const int source = QEL::RegisterNumber(reader_.Next());
        NoteRegisterUse(3, j);
        NoteRegisterUse(3, source);
        NoteRegisterUse(10, j);
        const int type = ResolveSamplerType(j, 1, true);
        // The stage's bump-environment matrix turns the perturbation's red
        // and green into an offset of the stage's own coordinate; the device
        // puts (m00, m10, luminance scale, offset) and (m01, m11) in the two
        // parameters.
        const int stage = j & 7;
        bumpStages_ |= 1u << stage;
        AddTemporary("rBEM");
        Body(StringPrintf("MOV rBEM, T%d;\n", j));
        // A projected stage's coordinate reaches the shader divided by its
        // last one; the perturbation offsets the divided coordinate.
        const bool projected = j < 4 && (flags_ & (kQELFlagProjectedStage << j));
        if (projected) {
            Body(StringPrintf("RCP rBEM.w, T%d.%c;\nMUL rBEM.xy, rBEM, rBEM.w;\n", j,
                (flags_ & (kQELFlagProjectedByZ << j)) ? 'z' : 'w'));
        }
        Body(StringPrintf("MAD rBEM.x, bumpEnv%d_0.x, t%d.x, rBEM.x;\nMAD rBEM.x, bumpEnv%d_0.y, t%d.y, rBEM.x;\n"
                          "MAD rBEM.y, bumpEnv%d_1.x, t%d.x, rBEM.y;\nMAD rBEM.y, bumpEnv%d_1.y, t%d.y, rBEM.y;\n",
            stage, source, stage, source, stage, source, stage, source));
        std::string coordinate = "rBEM";
        FixTexCoord(j, type, &coordinate, false);
        Body(TexLine("TEX", StringPrintf("t%d", j), coordinate, j, type));
        if (opcode == 68)
            Body(StringPrintf("MAD rBEM.w, t%d.z, bumpEnv%d_0.z, bumpEnv%d_0.w;\nMUL t%d, t%d, rBEM.w;\n", source, stage, stage, j, j));
        return true;
    }
    case 87: // texdepth
        reader_.Next();
        NoteRegisterUse(0, 5);
        Body("RCP r5.g, r5.g;\nMUL_SAT result.depth.z, r5.r, r5.g;\n");
        return true;
    case 71:
    case 73:
        return PairedMatrixLookup(opcode);
    case 72: return StopWith("D3DSIO_TEXM3x2TEX must be preceded by D3DSIO_TEXM3x2PAD");
    case 84: return StopWith("D3DSIO_TEXM3x2DEPTH must be preceded by D3DSIO_TEXM3x2PAD");
    case 86: return StopWith("D3DSIO_TEXM3x3 must be preceded by D3DSIO_TEXM3x3PAD");
    case 74: return StopWith("D3DSIO_TEXM3x3TEX must be preceded by D3DSIO_TEXM3x3PAD");
    case 76: return StopWith("D3DSIO_TEXM3x3SPEC must be preceded by D3DSIO_TEXM3x3PAD");
    case 77: return StopWith("D3DSIO_TEXM3x3VSPEC must be preceded by D3DSIO_TEXM3x3PAD");
    case 95: { // texldl
        if (vertex_ && nvVertexProgram3_) {
            AddOption("NV_vertex_program3");
            const uint32_t destinationToken = reader_.Next();
            const int n = QEL::RegisterNumber(destinationToken);
            NoteRegisterUse(0, n);
            const std::string destination = StringPrintf("r%d%s", n, QEL::WriteMaskText(destinationToken).c_str());
            const std::string coordinate = TexCoordSourceText(reader_.Next());
            const int s = QEL::RegisterNumber(reader_.Next());
            NoteRegisterUse(10, s);
            const int unit = int(flags_ & 0xF) + std::popcount(settings_.vertexSamplerMask & ((1u << (s & 31)) - 1));
            const int type = s < 16 ? QEL::GetSamplerType(s, vertexSamplerKey_) : 1;
            const char* target = QEL::TextureTargetName(type);
            Body(StringPrintf("TXL %s, %s, texture[%d], %s; # s%d\n", destination.c_str(), coordinate.c_str(), unit, target ? target : "2D", s));
        } else {
            reader_.Next();
            reader_.Next();
            reader_.Next();
            Body("# TEXLDL\n");
            QEL::ShaderTranslationError(pixel_ ? "texldl: ARB fragment programs have no explicit-level sampling"
                                               : "Sampling from VS not possible!");
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace ARBTranslator
