// The GLSL translator's entry, option switches, walk over the token stream
// and the assembly of the finished text.
#include "platform/shaders/GLSLTranslator.h"

#include "platform/d3d9/D3DXShaderComment.h"
#include "platform/shaders/GLSLOptions.h"
#include "platform/shaders/ShaderTranslator.h"

#include <cstdlib>
#include <cstring>

using QEL::StringPrintf;

namespace {

// Texts emitted once before main when an instruction needs them, by number.
const char* const kSupportTexts[17] = {
    nullptr,
    "\n#define expp_vs_1_1(a) vec4(exp2(floor(a)), fract(a), exp2(a), 1.0)\n",
    "\n#define sincos(a) vec2(cos(a), sin(a))\n",
    "\nvec4 cmp(in vec4 src0, in vec4 src1, in vec4 src2)\n{\nreturn mix(src2, src1, vec4(greaterThanEqual(src0, vec4(0.0))));\n}\n"
    "\nfloat cmp(in float src0, in float src1, in float src2)\n{\nreturn mix(src2, src1, float(src0 >= 0.0));\n}\n",
    "\nvoid texkill(in vec4 arg)\n{\nif (any(lessThan(arg, vec4(0.0)))) discard;\n}\n",
    // Number 5 once remapped shadow-map coordinates into the GL's window
    // depth range; the device maps Direct3D's z onto depth unchanged now.
    "",
    "\nvec4 depthAdjustRead(in vec4 arg)\n{\nreturn arg * 2.0 - 1.0;\n}\n",
    "\n#define imod_sat(a) clamp(a, 0.0, 1.0)\n",
    "\n#define imod_x2(a) (2.0 * (a))\n",
    "\n#define imod_x4(a) (4.0 * (a))\n",
    "\n#define imod_x8(a) (8.0 * (a))\n",
    "\n#define imod_d8(a) (0.125 * (a))\n",
    "\n#define imod_d4(a) (0.25 * (a))\n",
    "\n#define imod_d2(a) (0.5 * (a))\n",
    "\nvec4 cnd(in vec4 src0, in vec4 src1, in vec4 src2)\n{\nreturn mix(src2, src1, vec4(greaterThan(src0, vec4(0.5))));\n}\n"
    "\nfloat cnd(in float src0, in float src1, in float src2)\n{\nreturn src0 > 0.5 ? src1 : src2;\n}\n",
    "\nvec4 lit(in vec4 src)\n{\nvec4 result = vec4(1.0, 0.0, 0.0, 1.0);\nif (src.x > 0.0) {\nresult.y = src.x;\n"
    "if (src.y > 0.0)\nresult.z = pow(src.y, clamp(src.w, -128.0, 128.0));\n}\nreturn result;\n}\n",
    // The stored depth is Direct3D's z itself: the device maps z from 0 to w
    // onto the depth range.
    "\nvec4 depthCompare(in float stored, in float z)\n{\nreturn vec4(z <= stored ? 1.0 : 0.0);\n}\n",
};

} // namespace

namespace QEL {

// Runs one translation on a translator that lives only for this call. The returned text is a
// separate malloc block, so it outlives the translator and the caller releases it with free. The
// error text is passed on after success too, when it is empty, and a non-null result can still
// come with errors, because some of them are recorded without stopping the translation.
char* TranslateShaderToGLSL(const uint32_t* tokens, size_t byteLength, QELTranslateFlags flags, QELSamplerTypeKey* key,
    QELShaderSettings* settings, const char* nameA, const char* nameB)
{
    GLSLTranslator::Translator translator;
    char* text = translator.Translate(tokens, byteLength, flags, key, settings, nameA, nameB);
    SetShaderTranslationErrorText(translator.ErrorText().c_str());
    return text;
}

} // namespace QEL

namespace GLSLTranslator {

// Puts text in place of the first "%s" only, by plain string search, so other percent signs in the
// format stay as they are and text is not scanned again. "abs(%s)" with "r0" gives "abs(r0)". A
// format without "%s" comes back unchanged and text is dropped.
std::string Fill(const std::string& format, const std::string& text)
{
    const size_t at = format.find("%s");
    if (at == std::string::npos)
        return format;
    return format.substr(0, at) + text + format.substr(at + 2);
}

std::string Translator::Modifier::Apply(const std::string& expression) const { return Fill(format, expression); }

Translator::Translator() { Reset(); }

// Collects which components of each output register were written. Masks are ORed, so a write of
// mask 3 followed by one of mask 4 leaves 7. The type and number are masked before they are used
// as indices.
void Translator::NoteOutputWrite(int type, int number, uint32_t mask)
{
    const uint32_t row = 1u << (type & 31);
    // Rows are cleared on the first write of their type, because Reset zeroes only
    // registerUseRows_. A row whose bit is unset can hold bytes from an earlier shader, so a
    // reader has to test the bit first.
    if (!(registerUseRows_ & row)) {
        std::memset(registerUse_[type & 31], 0, sizeof registerUse_[0]);
        registerUseRows_ |= row;
    }
    registerUse_[type & 31][number & 2047] |= uint8_t(mask);
}

// Records the texture coordinate set an output register feeds. As with the use rows, the table is
// filled with -1, meaning no set, on the first call after Reset, so its entries mean nothing while
// outputTableFilled_ is false. A second call for the same register replaces the first.
void Translator::MapOutputTexCoord(int reg, int set)
{
    if (!outputTableFilled_) {
        for (int& entry : outputToTexCoord_)
            entry = -1;
        outputTableFilled_ = true;
    }
    outputToTexCoord_[reg & 2047] = set;
}

Translator::~Translator() { ReleaseConstantTable(); }

// Returns the translator to its starting state. The constructor and each Translate call run it, so
// state left by one shader cannot leak into the next; a new per-shader field needs a line here.
// The reader, flags and settings pointer are absent because Translate assigns them itself.
void Translator::Reset()
{
    floatUniforms_.clear();
    definedFloats_.clear();
    mergedElements_.clear();
    intUniforms_.clear();
    for (RegisterFile& file : files_)
        file = RegisterFile {};
    definedBools_.clear();
    callDepth_ = 0;
    mainEnded_ = false;
    padRows_ = 0;
    attributes_.clear();
    varyings_.clear();
    declaredVaryings_.clear();
    samplers_.clear();
    samplerNames_.clear();
    resultModifiers_.clear();
    maskConversions_.clear();
    supportTexts_.clear();
    header_.clear();
    prologue_.clear();
    epilogue_.clear();
    defaultVaryings_.clear();
    temporaries_.clear();
    scalarOutputs_.clear();
    scalarDestination_ = false;
    destinationType_ = -1;
    destinationMask_ = 0;
    pixelLod_ = false;
    writesFragData_ = false;
    colourOutputs_ = 0;
    registerUseRows_ = 0;
    coordinateFixMask_ = 0;
    error_ = false;
    errorText_.clear();
    pixel_ = vertex_ = false;
    inputKey_ = QEL::AllSamplerTypesMask();
    outputKey_ = resolvedMask_ = vertexSamplerKey_ = 0;
    for (int& entry : texCoordToOutput_)
        entry = -1;
    outputTableFilled_ = false;
    hardwareShadow_ = false;
    version_ = 0;
    major_ = minor_ = 0;
    body_.clear();
    body_.reserve(4096);
    destination_.clear();
    expression_.clear();
    blocks_.clear();
    loopSteps_.clear();
    predicated_ = usesPredicate_ = false;
    predicateToken_ = 0;
    coIssue_.Reset();
    ReleaseConstantTable();
}

// Records a failure without stopping anything: messages pile up one per line, and the caller
// decides whether to return or go on. Once error_ is set it stays set until the next Reset.
void Translator::Error(const std::string& message)
{
    error_ = true;
    errorText_ += message;
    errorText_ += "\n";
}

std::string Translator::Indent() const
{
    return std::string(blocks_.size(), '\t');
}

// Returns malloc'd text, or null when translation cannot go on. Errors that leave the token stream
// readable do not give null; they put a marker into the text instead. key and settings may both be
// null, and neither is written on a null return.
char* Translator::Translate(const uint32_t* tokens, size_t byteLength, QELTranslateFlags flags, QELSamplerTypeKey* key,
    QELShaderSettings* settings, const char* nameA, const char* nameB)
{
    if (!tokens) {
        Reset();
        Error("No binary");
        return nullptr;
    }
    Reset();
    // The length is in bytes while the reader counts tokens, hence the division below. Refusing
    // zero here also makes the later reads of tokens[0] valid.
    if (byteLength % 4 != 0 || byteLength == 0) {
        Error(StringPrintf("Shader length %zu is not a whole number of tokens", byteLength));
        return nullptr;
    }
    reader_ = QEL::TokenReader(tokens, byteLength / 4);
    flags_ = flags;
    // Settings are gathered in a local that settings_ points to during the walk, and copied out
    // only at the end, so a failed translation leaves the caller's structure untouched.
    QELShaderSettings result;
    settings_ = &result;
    inputKey_ = key ? *key : QEL::AllSamplerTypesMask();
    // One bit for each of the 16 samplers whose coordinates need adjusting: either its type is 2
    // and rectangle scaling is on, or the flags name it directly. Samplers 0 and 3 would give 0x9.
    for (int i = 0; i < 16; ++i) {
        const bool rectangle = (flags & kQELFlagScaleRectangles) && QEL::GetSamplerType(i, inputKey_) == 2;
        if (rectangle || QEL::TestSamplerUsedBit(i, flags))
            coordinateFixMask_ |= 1u << i;
    }
    hardwareShadow_ = QEL::UseHardwareShadowMapping();
    // A version token read in the wrong byte order has its 0xFFFE or 0xFFFF half at the bottom
    // with the bytes swapped: 0xFFFE0300 reads as 0x0003FEFF and 0xFFFF0300 as 0x0003FFFF. Leaving
    // bit 8 out of the mask catches both.
    if ((tokens[0] & 0xFEFFu) == 0xFEFFu) {
        Error("Not native byte order");
        return nullptr;
    }
    // The constant table and the preshader outputs are read before the walk over the instructions
    // starts. An error from either ends the translation here, with no text.
    if (!ReadConstantTable()) {
        Error("CTAB error");
        return nullptr;
    }
    ReadPreshaderOutputs();
    if (error_)
        return nullptr;
    if ((tokens[0] & 0xFFFE0000u) != 0xFFFE0000u) {
        Error(StringPrintf("Binary data starts with 0x%08x, not a recognizable version opcode", tokens[0]));
        return nullptr;
    }

    // Each pass takes one token and sorts it: end token, version, comment, then instruction. The
    // special tokens have to be tested first, since their low halves would otherwise be looked up
    // as opcodes.
    for (;;) {
        if (!reader_.Has(1)) {
            Error("Shader ends without its end token");
            return nullptr;
        }
        const uint32_t token = reader_.Next();
        if (token == 0x0000FFFFu)
            break;
        // Bit 16 tells pixel from vertex, and the low two bytes hold major and minor. 0xFFFF0300
        // is pixel shader 3.0, 0xFFFE0101 vertex shader 1.1.
        if (token >= 0xFFFE0000u) {
            version_ = token;
            minor_ = int(token & 0xF);
            major_ = int((token >> 8) & 0xF);
            pixel_ = (token & 0x10000u) != 0;
            vertex_ = !pixel_;
            if (nameA && nameA[0])
                header_ += StringPrintf("// %s\n", nameA);
            if (nameB && nameB[0])
                header_ += StringPrintf("// %s\n", nameB);
            header_ += StringPrintf("// D3D%s_VERSION(%d,%d)\n", pixel_ ? "PS" : "VS", major_, minor_);
            if (pixel_ && (flags & kQELFlagFogLinear))
                header_ += "// Needs fog\n";
            continue;
        }
        // A comment carries its length in bits 16 to 30: 0x001FFFFE is followed by 31 tokens to
        // skip. The length is checked before seeking because it comes from the data.
        if ((token & 0xFFFF) == 0xFFFE) {
            const uint32_t length = (token >> 16) & 0x7FFF;
            if (!reader_.Has(length)) {
                Error(StringPrintf("Comment of %u tokens runs past the end of the shader", length));
                return nullptr;
            }
            reader_.Seek(reader_.Position() + length);
            continue;
        }
        if (mainEnded_) {
            // Subroutines after the main program are translated where they are called.
            reader_.Seek(reader_.Position() + ((token >> 24) & 0xF));
            continue;
        }
        if (!Instruction(token))
            return nullptr;
        // The operand reads inside an instruction are not checked one by one, so running off the
        // end is looked for once, after the instruction is done.
        if (reader_.Overrun()) {
            Error("Shader instruction runs past the end of the shader");
            return nullptr;
        }
    }
    // An unclosed block is only recorded. It has to be noted before EndOfShader, which turns
    // error_ into the marker in the text.
    if (!blocks_.empty())
        Error("Shader ends inside a block");
    // This has to come before AssembleText, since it still appends to the body and epilogue and
    // fills part of the settings.
    EndOfShader();

    const std::string text = AssembleText();
    if (pixel_) {
        result.glslFlag = 1;
        result.colourOutputs = colourOutputs_;
    }
    // The extra byte holds the terminating null that memcpy takes from c_str. If the allocation
    // fails, null is returned without a message, and key and settings stay unwritten.
    char* program = static_cast<char*>(std::malloc(text.size() + 1));
    if (!program)
        return nullptr;
    std::memcpy(program, text.c_str(), text.size() + 1);
    if (pixel_)
        result.fragmentAccessedSamplers = resolvedMask_;
    else
        result.vertexAccessedSamplers = resolvedMask_;
    if (settings)
        *settings = result;
    if (key)
        *key = outputKey_;
    return program;
}

// Translates one instruction. Opcode reads the operands and leaves a destination and an
// expression, from which the statement is built here. It returns false only for an opcode missing
// from the table, because without a size the next instruction cannot be found; other errors are
// recorded and the walk continues, so one run can report several.
bool Translator::Instruction(uint32_t token)
{
    const size_t start = reader_.Position();
    const uint32_t opcode = token & 0xFFFF;
    const bool hasLength = major_ >= 2;
    // From version 2 on, bits 24 to 27 count the operand tokens: 0x03000005 ends three tokens
    // after its own. Version 1 tokens are not read this way, so instructionEnd_ is 0 there, and
    // the predicate bit is ignored too.
    const size_t expectedEnd = start + ((token >> 24) & 0xF);
    instructionEnd_ = hasLength ? expectedEnd : 0;
    resultModifiers_.clear();
    maskConversions_.clear();
    scalarDestination_ = false;
    destinationType_ = -1;
    destinationMask_ = 0;
    destination_.clear();
    expression_.clear();
    predicated_ = hasLength && (token & 0x10000000u);
    predicateToken_ = 0;
    // Pairing applies to pixel shaders of major version 1. Begin runs before Opcode, while the
    // reader still stands at the first operand. The callback builds the line that saves a
    // register's value in the qelPaired temporary.
    coIssue_.Begin(token, pixel_ && major_ == 1, minor_, reader_, &body_,
                   [this](int type, int number) { return Temporary("qelPaired") + " = " + RegisterName(type, number, false) + ";\n"; });
    if (!Opcode(token, opcode)) {
        QELOpcodeInfo row;
        if (!QEL::LookupOpcode(version_, opcode, &row)) {
            Error(StringPrintf("Unknown opcode: %08x", opcode));
            return false;
        }
        Error(StringPrintf("Unimplemented opcode '%s'", row.d3dName));
        // The table's token count is used because a version 1 token does not state its own length.
        // Skipping by it lets the walk resume at the next instruction.
        reader_.Seek(start + size_t(row.tokenCount));
    }
    // An empty destination means there is no assignment to write, as with nop. A predicate has
    // nothing to guard in that case, so it is reported as an error.
    if (predicated_ && destination_.empty()) {
        Error("Only an instruction with a destination can be predicated");
    } else if (predicated_) {
        WritePredicated();
    } else if (!destination_.empty()) {
        body_.append(blocks_.size(), '\t');
        body_ += destination_;
        body_ += " = ";
        body_ += ApplyModifiers(expression_);
        body_ += ";\n";
    }
    // Checks that the handler consumed what the token announced. After a mismatch the reader goes
    // to the announced end, so that one badly read instruction does not throw off all that follow.
    if (hasLength && reader_.Position() != expectedEnd) {
        Error("Shader instruction length mismatch");
        reader_.Seek(expectedEnd);
    }
    return true;
}

// Chooses the handler by opcode. False means no handler took it, and Instruction then uses the
// opcode table to decide between unimplemented and unknown. Opcodes not listed here fall to
// Arithmetic.
bool Translator::Opcode(uint32_t token, uint32_t opcode)
{
    switch (opcode) {
    case 0:      // nop
    case 0xFFFD: // phase
        return true;
    case 31:
        Declaration();
        return true;
    case 81:
        DefineFloatConstant();
        return true;
    case 48:
        DefineIntConstant();
        return true;
    case 47: { // defb
        // The register token comes first and the value second, so these two reads must keep their
        // order. Any nonzero value counts as true, and a repeated definition replaces the earlier
        // one.
        const int reg = QEL::RegisterNumber(reader_.Next());
        definedBools_[reg] = reader_.Next() != 0;
        return true;
    }
    case 64: case 65: case 66: case 67: case 68: case 69: case 70: case 71: case 72: case 73: case 74: case 76: case 77:
    case 82: case 83: case 84: case 85: case 86: case 87: case 93: case 95:
        return TextureInstruction(token, opcode);
    case 25: case 26: case 27: case 28: case 29: case 30: case 38: case 39: case 40: case 41: case 42: case 43: case 44: case 45:
    case 94: case 96:
        return FlowControl(token, opcode);
    default:
        return Arithmetic(opcode);
    }
}

// Adds what the shader itself does not contain: the error marker, the vertex position and fog
// work, and the pixel colour clamp and fog blend. The order matters, since later lines read values
// that earlier ones write.
void Translator::EndOfShader()
{
    // The marker is not valid GLSL, so the GL compiler rejects the text, while the caller still
    // receives it and can read how far the translation came. An error raised after this point
    // would leave no marker.
    if (error_)
        body_ += "\nQEL_VUROR_COMPILE_ERROR\n";
    if (vertex_) {
        // The lines appended below follow the shader's own outputs, so the depth fog replaces any
        // fog value written before. It reads gl_Position.z before the offset lines change it.
        VertexEpilogue();
        // Table fog goes by the depth, whatever the shader writes to oFog.
        if (flags_ & kQELFlagFogFromDepth)
            epilogue_ += QEL::GLSLAvoidFogFragCoord() ? "gl_FrontSecondaryColor.w = gl_Position.z;\n" : "gl_FogFragCoord = gl_Position.z;\n";
        // The device's pixel offset moves the position onto Direct3D's pixel
        // centres (ShaderSettings.h), and its z and w fold a viewport's depth
        // range past [0, 1] into z (0 and 0 for any other); clip planes
        // still cut the position as written.
        const char* offset = QEL::kPixelOffsetUniform;
        // The xy offset is multiplied by w so that it stays constant after the perspective divide.
        // With x 1, w 2, scale 0 and offset 0.01, x becomes 1.02 and divides to 0.51 instead of
        // 0.5. gl_ClipVertex must be assigned first to keep the unshifted position.
        epilogue_ += StringPrintf("gl_ClipVertex = gl_Position;\ngl_Position.xy += gl_Position.xy * %s[1].xy + %s[0].xy * gl_Position.w;\n"
                                  "gl_Position.z += %s[0].z * gl_Position.z + %s[0].w * gl_Position.w;\n",
                                  offset, offset, offset, offset);
    }
    // Marks each sampler that ended up as type 2 in the output key as needing its texture size.
    // This goes through settings_ into the structure Translate hands back, and relies on
    // outputKey_ being complete.
    if (pixel_ && (flags_ & kQELFlagScaleRectangles)) {
        for (int i = 0; i < 16; ++i) {
            if (QEL::GetSamplerType(i, outputKey_) != 2)
                continue;
            settings_->fragmentTexSizeMask |= 1u << i;
            settings_->texSizeParameter[i] = 0;
        }
    }
    // These versions leave their result in r0, so this line also moves it to the colour output. It
    // has to stand before the fog, which reads that output back.
    if (pixel_ && major_ < 2) // ps 1.x colour leaves clamped, into float targets too
        body_ += StringPrintf("%s = clamp(%s, 0.0, 1.0);\n", RegisterName(8, 0, false).c_str(), RegisterName(0, 0, false).c_str());
    // The exponential flags count only when kQELFlagFogLinear is set too, and Exp2 wins over Exp.
    // A factor of 1 keeps the shader's colour and 0 gives pure fog; alpha is untouched. For linear
    // fog from 20 to 100 the scale is 0.0125, so a coordinate of 60 gives 40 * 0.0125 = 0.5.
    if (pixel_ && major_ < 3 && (flags_ & kQELFlagFogLinear)) {
        // The fog blends over the colour the shader wrote, by the GL's fog state.
        const char* coordinate = QEL::GLSLAvoidFogFragCoord() ? "gl_SecondaryColor.w" : "gl_FogFragCoord";
        std::string factor;
        if (flags_ & kQELFlagFogExp2)
            factor = StringPrintf("exp(-(gl_Fog.density * %s) * (gl_Fog.density * %s))", coordinate, coordinate);
        else if (flags_ & kQELFlagFogExp)
            factor = StringPrintf("exp(-gl_Fog.density * %s)", coordinate);
        else
            factor = StringPrintf("(gl_Fog.end - %s) * gl_Fog.scale", coordinate);
        const std::string colour = RegisterName(8, 0, false);
        body_ += StringPrintf("%s.rgb = mix(gl_Fog.color.rgb, %s.rgb, clamp(%s, 0.0, 1.0));\n", colour.c_str(), colour.c_str(), factor.c_str());
    }
}

// Joins the collected pieces in the order GLSL needs: extensions, global declarations, helper
// functions, then main with its locals ahead of the statements. It changes no member, so
// everything must have been gathered before the call.
std::string Translator::AssembleText() const
{
    std::string uniforms, attributes, varyings, fixedInputs;
    for (const auto& [reg, uniform] : floatUniforms_)
        uniforms += uniform.Declaration();
    if (QEL::GLSLBindableUniforms())
        for (const auto& [reg, uniform] : definedFloats_)
            uniforms += uniform.Declaration();
    for (const auto& [reg, uniform] : intUniforms_)
        uniforms += uniform.Declaration();
    // EndOfShader uses both elements of this array in each vertex shader, so the name and size
    // here must match its text.
    if (vertex_)
        uniforms += StringPrintf("uniform vec4 %s[2];\n", QEL::kPixelOffsetUniform);
    uniforms += RegisterFileDeclarations();
    for (const Sampler& sampler : samplers_)
        uniforms += sampler.Declaration(hardwareShadow_);
    for (const auto& [reg, attribute] : attributes_)
        attributes += attribute.Declaration();
    // Behind the fixed pipeline the inputs are locals that main fills.
    const bool fixedVertices = pixel_ && (flags_ & kQELFlagFixedVertices);
    const bool arbVertices = fixedVertices && (flags_ & kQELFlagARBVertices);
    // The reference sends the same loops to one of two places: global varyings, or declarations at
    // the top of main. defaultVaryings_ goes to the globals in both cases.
    std::string& inputs = fixedVertices ? fixedInputs : varyings;
    if (major_ >= 3) {
        for (const auto& [reg, varying] : declaredVaryings_)
            inputs += fixedVertices ? varying.FixedPipelineInput(arbVertices) : varying.Declaration();
        varyings += defaultVaryings_;
    } else {
        for (const Varying& varying : varyings_)
            inputs += fixedVertices ? varying.FixedPipelineInput(arbVertices) : varying.Declaration();
    }

    std::string text;
    text.reserve(header_.size() + uniforms.size() + attributes.size() + varyings.size() + fixedInputs.size() + prologue_.size() + body_.size() + epilogue_.size() + 2048);
    text += header_;
    // GLSL wants #extension lines before any declaration, so they directly follow the header.
    if (QEL::GLSLBindableUniforms())
        text += "#extension GL_EXT_bindable_uniform : require\n";
    if (pixelLod_)
        text += "#extension GL_ARB_shader_texture_lod : require\n";
    for (const std::string* section : {&uniforms, &attributes, &varyings}) {
        if (section->empty())
            continue;
        text += '\n';
        text += *section;
    }
    // The numbers index kSupportTexts and must lie from 1 to 16: entry 0 is a null pointer and
    // cannot be appended. Helpers go before main because GLSL needs them declared before use.
    for (int support : supportTexts_) {
        text += '\n';
        text += kSupportTexts[support];
    }
    text += "\nvoid main(void)\n{\n";
    text += fixedInputs;
    // Starting from false makes a predicate that is read before it is set have a defined value.
    if (usesPredicate_)
        text += "bvec4 p0 = bvec4(false);\n";
    if (!temporaries_.empty()) {
        for (const std::string& name : temporaries_) {
            text += "vec4 ";
            text += name;
            text += ";\n";
        }
        text += '\n';
    }
    text += ConstantFills();
    // Written ahead of the prologue and body, so whatever the shader assigns to these colours
    // replaces the defaults.
    if (vertex_) // the pixel side reads what a vertex shader leaves of a colour as (0, 0, 0, 1)
        text += "gl_FrontColor = vec4(0.0, 0.0, 0.0, 1.0);\ngl_FrontSecondaryColor = vec4(0.0, 0.0, 0.0, 1.0);\n";
    if (!prologue_.empty()) {
        text += prologue_;
        text += '\n';
    }
    text += body_;
    if (!epilogue_.empty()) {
        text += '\n';
        text += epilogue_;
    }
    text += "}\n";
    // Works on the finished text, so the clamp and fog lines are renamed along with the shader's
    // own writes. gl_FragColor is 12 characters long, and its replacement does not contain that
    // name, so searching on from the same position still ends.
    if (writesFragData_) {
        // GLSL forbids writing gl_FragColor and gl_FragData in one shader: colour 0 joins the array.
        for (size_t at = text.find("gl_FragColor"); at != std::string::npos; at = text.find("gl_FragColor", at))
            text.replace(at, 12, "gl_FragData[0]");
    }
    return text;
}

} // namespace GLSLTranslator
