// The ARB translator's entry, its walk over the token stream, declarations
// and the layout of the finished program.
#include "platform/shaders/ARBTranslator.h"

#include "platform/d3d9/D3DXShaderComment.h"
#include "platform/shaders/GLSLTranslator.h"
#include "platform/shell/RendererSettings.h"

#include <cstdlib>
#include <cstring>

using QEL::StringPrintf;

namespace {

// Turns a Direct3D 9 shader token stream into the text of an ARB vertex or fragment program.
// TranslateShader checks the input, clears the file-level tables and hands the tokens to a
// Translator, whose Run feeds them one by one to Instruction. Instructions and declarations append
// to separate text buffers and mark the registers they touch; at the end token EndOfProgram reads
// those marks to declare what was used, and ProgramText joins the buffers. Error text, register
// marks and temporary names live in file-level variables with no lock here, so translations must
// run one at a time.
std::string gErrorText;
bool gErrorFlag = false;
// False makes TranslateShader pass a null caps pointer, which the translator takes as default
// limits and no NV extensions.
bool gHaveCaps = false;
QELTranslatorCaps gCaps;
// A set, so a name added by many instructions still appears once in the TEMP line that
// EndOfProgram writes.
std::set<std::string> gTemporaries;

// 32 register types × 2048 numbers. A translation claims a type's row, and
// clears it, when it first marks a register of the type; rows it has not
// claimed read as 0. The output table is filled with -1 at its first use.
uint8_t gRegisterUse[32][2048];
// Bit t is set once row t of gRegisterUse belongs to the current translation. Zeroing this one
// word retires all 64 KB of old marks.
uint32_t gClaimedRows = 0;
// Indexed by output register number; holds the texture coordinate set declared on that register,
// or -1 for none.
int gOutputTexCoord[2048];
bool gOutputTableFilled = false;

// Reverses the four bytes: 0x0002FEFF becomes 0xFFFE0200, the version token of a 2.0 vertex
// shader.
uint32_t ByteSwap(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Both readers assemble little-endian values byte by byte, so the pointer needs no alignment.
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

namespace QEL {

// Records a message without stopping anything. The walk may go on and gather more messages, one
// per line, but the raised flag makes TranslateShader return null in the end.
void ShaderTranslationError(const std::string& message)
{
    gErrorFlag = true;
    gErrorText += message;
    gErrorText += "\n";
}

// The pointer refers to the shared string's own buffer, so it holds good just until the text next
// changes.
const char* GetShaderTranslationErrorText() { return gErrorText.c_str(); }

// Replaces the text and leaves gErrorFlag as it was; null counts as empty text.
void SetShaderTranslationErrorText(const char* text) { gErrorText = text ? text : ""; }

// Copies the caps, so the caller's struct need not outlive the call. Null drops the earlier ones
// and brings back the defaults.
void SetShaderTranslatorCaps(const QELTranslatorCaps* caps)
{
    gHaveCaps = caps != nullptr;
    gCaps = caps ? *caps : QELTranslatorCaps();
}

// Returns a malloc'd, zero-terminated program that the caller must release with free, or null on
// failure. On the ARB path, key is read as the input sampler types and overwritten with the
// resulting key; key and settings are written on success alone, so a failed call leaves both as
// they were.
char* TranslateShader(const uint32_t* tokens, size_t byteLength, QELTranslateFlags flags, QELSamplerTypeKey* key,
    QELShaderSettings* settings, const char* shaderName, const char* shaderDescription)
{
    // This path returns before any of the ARB state or error text below is reset.
    if (IsGLSLEnabled())
        return TranslateShaderToGLSL(tokens, byteLength, flags, key, settings, shaderName, shaderDescription);
    gErrorFlag = false;
    gErrorText.clear();
    if (!tokens) {
        ShaderTranslationError("No binary");
        return nullptr;
    }
    if (byteLength % 4 != 0 || byteLength == 0) {
        ShaderTranslationError(StringPrintf("Shader length %zu is not a whole number of tokens", byteLength));
        return nullptr;
    }
    size_t count = byteLength / 4;
    // Without a key, the mask covering all sampler types stands in for the caller's knowledge.
    const QELSamplerTypeKey inputKey = key ? *key : AllSamplerTypesMask();

    // These three resets must come before Run, or registers and temporaries of the previous shader
    // would be declared in this one.
    gClaimedRows = 0;
    gOutputTableFilled = false;
    gTemporaries.clear();

    // A stream in the other byte order is translated from a swapped copy,
    // which ends at the swapped end token or at the given length.
    std::vector<uint32_t> swapped;
    // A version token in the other byte order ends in FEFF (vertex) or FFFF (pixel). Masking out
    // bit 8 matches both: 0x0002FEFF and 0x0002FFFF each give 0xFEFF.
    if ((tokens[0] & 0xFEFFu) == 0xFEFFu) {
        swapped.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            swapped.push_back(ByteSwap(tokens[i]));
            if (swapped.back() == 0x0000FFFFu)
                break;
        }
        // From here tokens points into the vector, which is declared outside this block so that it
        // outlives the translator.
        tokens = swapped.data();
        count = swapped.size();
    }
    // Version tokens start at 0xFFFE0000. Passing this test guarantees that Run meets a version
    // token first and knows the shader model before any instruction.
    if (tokens[0] <= 0xFFFDFFFFu) {
        ShaderTranslationError(StringPrintf("Binary data starts with 0x%08x, not a recognizable version opcode", tokens[0]));
        return nullptr;
    }

    ARBTranslator::Translator translator(tokens, count, flags, inputKey, gHaveCaps ? &gCaps : nullptr);
    // Run can return true although errors were reported on the way, so the flag is tested as well.
    if (!translator.Run(shaderName, shaderDescription) || gErrorFlag)
        return nullptr;
    const std::string text = translator.ProgramText();
    char* program = static_cast<char*>(std::malloc(text.size() + 1));
    if (!program)
        return nullptr;
    // The extra byte copies the terminating zero along with the text.
    std::memcpy(program, text.c_str(), text.size() + 1);
    QELShaderSettings& result = translator.Settings();
    if (translator.IsPixel())
        result.fragmentAccessedSamplers = translator.AccessedSamplers();
    else
        result.vertexAccessedSamplers = translator.AccessedSamplers();
    if (settings)
        *settings = result;
    if (key)
        *key = translator.OutputKey();
    return program;
}

} // namespace QEL

namespace ARBTranslator {

// Gives write access to a register's mark and claims the row as a side effect, clearing it if it
// was stale. Numbers wrap at 2048, so register 2048 shares the mark of register 0.
uint8_t& RegisterUse(int type, int number)
{
    const uint32_t row = 1u << (type & 31);
    if (!(gClaimedRows & row)) {
        std::memset(gRegisterUse[type & 31], 0, sizeof gRegisterUse[0]);
        gClaimedRows |= row;
    }
    return gRegisterUse[type & 31][number & 2047];
}

// The reading counterpart of RegisterUse: it claims nothing, and gives 0 for a row this
// translation has not marked, whatever bytes an earlier one left there.
uint8_t RegisterUsed(int type, int number)
{
    return (gClaimedRows >> (type & 31)) & 1 ? gRegisterUse[type & 31][number & 2047] : 0;
}

// The reference serves both for reading and for setting. The fill waits for the first call, so
// shaders that never ask skip the 2048 writes.
int& OutputTexCoord(int outputRegister)
{
    if (!gOutputTableFilled) {
        for (int& index : gOutputTexCoord)
            index = -1;
        gOutputTableFilled = true;
    }
    return gOutputTexCoord[outputRegister & 2047];
}

// The attribute index is the register number, not the usage, so v3 reads vertex.attrib[3] whatever
// it was declared as. Usage 2 gets the name v3_raw instead, because v3 itself is then a temporary
// that the prologue computes.
std::string AttributeDeclaration(const Attribute& a)
{
    if (a.usage == 2)
        return StringPrintf("ATTRIB v%d_raw = vertex.attrib[%d];\n", a.registerNumber, a.registerNumber);
    return StringPrintf("ATTRIB v%d = vertex.attrib[%d];\n", a.registerNumber, a.registerNumber);
}

// Marks, before any token is read, the stages whose texture coordinates need rewriting: those with
// a type 2 sampler while rectangles are scaled, and those whose used bit is set in the flags.
// VertexTexCoordFixups skips the others.
Translator::Translator(const uint32_t* tokens, size_t count, QELTranslateFlags flags, QELSamplerTypeKey inputKey,
    const QELTranslatorCaps* caps)
    : reader_(tokens, count), flags_(flags), inputKey_(inputKey), caps_(caps)
{
    Reset();
    for (int l = 0; l < 8; ++l) {
        const bool rectangle = (flags & kQELFlagScaleRectangles) && QEL::GetSamplerType(l, inputKey) == 2;
        if (rectangle || QEL::TestSamplerUsedBit(l, flags))
            coordinateFixupMask_ |= 1 << l;
    }
}

void Translator::Reset()
{
    header_.clear();
    prologue_.clear();
    declarations_.clear();
    body_.clear();
    body_.reserve(4096);
    declarations_.reserve(1024);
    options_.clear();
    parameterKind_ = "local";
    usedRanges_.fill(RegisterRange());
    definedVectors_.clear();
    integerConstants_.clear();
    loops_.clear();
    definedBools_.clear();
    staticIfs_.clear();
    returns_.clear();
    mainEnded_ = false;
    unrolledBodies_ = 0;
    coIssue_.Reset();
    bumpStages_ = 0;
    texCoordSets_ = genericSets_ = 0;
    attributes_.clear();
    windowPosition_ = false;
    positionOutput_ = -1;
    vertexSamplerKey_ = 0;
    pixel_ = vertex_ = false;
    nvVertexProgram3_ = caps_ && caps_->nvVertexProgram3;
    nvFragmentProgram2_ = caps_ && caps_->nvFragmentProgram2;
    // -1 means that no output register has been declared for the set; TexCoordWrites then reports
    // it as unwritten.
    for (int& output : texCoordToOutput_)
        output = -1;
}

// Marks a register and widens its type's range on the first use. A byte that already holds
// something is left alone, so a stored write mask is not overwritten.
void Translator::NoteRegisterUse(int type, int number)
{
    // Constants at or above the limit are ignored, which keeps the declared c array within the
    // parameters the program may have.
    if (type == 2 && number >= constantLimit_)
        return;
    uint8_t& use = RegisterUse(type, number);
    if (use == 0) {
        use = kUsedMark;
        usedRanges_[type & 31].Widen(number);
    }
}

// Names may be added until EndOfProgram writes the TEMP line; later ones would go undeclared.
void Translator::AddTemporary(const std::string& name)
{
    gTemporaries.insert(name);
}

// Walks the stream until the end token and returns true there alone; every other way out is a
// failure. Version tokens, comments and skipped subroutines are dealt with here, the rest goes to
// Instruction.
bool Translator::Run(const char* shaderName, const char* shaderDescription)
{
    while (!stopped_) {
        if (!reader_.Has(1)) {
            QEL::ShaderTranslationError("Shader ends without its end token");
            return false;
        }
        const uint32_t token = reader_.Next();
        if (token == 0x0000FFFFu) {
            EndOfProgram();
            return true;
        }
        if (token >= 0xFFFE0000u) {
            // Zero stands for no version token seen yet.
            if (version_ != 0) {
                QEL::ShaderTranslationError("Shader holds a second version token");
                return false;
            }
            version_ = token;
            pixel_ = QEL::IsPixelShaderVersion(token);
            vertex_ = !pixel_;
            major_ = QEL::MajorVersion(token);
            minor_ = QEL::MinorVersion(token);
            const int maxLocals = caps_ ? (pixel_ ? caps_->fpMaxLocalParams : caps_->vpMaxLocalParams) : 0;
            // A known limit keeps 15 parameters back: with 256 locals the shader may use c0 to
            // c240, leaving 241 to 255 for the extra parameters EndOfProgram numbers after the
            // constants. An unknown limit gives 96.
            constantLimit_ = maxLocals != 0 ? std::min(maxLocals - 15, 2048) : 96;
            if (major_ > 3 || (major_ == 3 && minor_ != 0)) {
                QEL::ShaderTranslationError(StringPrintf("%s_%d_%d not supported for ARB", pixel_ ? "ps" : "vs", major_, minor_));
                return false;
            }
            if (pixel_) {
                header_ += "!!ARBfp1.0\n";
                // The linear flag gates all fog options. The exponential flags merely choose
                // another one, with exp2 winning over exp, and fogLinear is set in each case.
                if (flags_ & kQELFlagFogLinear) {
                    AddOption(flags_ & kQELFlagFogExp2 ? "ARB_fog_exp2" : flags_ & kQELFlagFogExp ? "ARB_fog_exp" : "ARB_fog_linear");
                    settings_.fogLinear = 1;
                }
            } else {
                header_ += "!!ARBvp1.0\n";
            }
            if (shaderName && shaderName[0])
                declarations_ += StringPrintf("# %s\n", shaderName);
            if (shaderDescription && shaderDescription[0])
                declarations_ += StringPrintf("# %s\n", shaderDescription);
            continue;
        }
        if ((token & 0xFFFF) == 0xFFFE) {
            // Bits 16 to 30 count the tokens that follow: 0x0003FFFE skips three.
            const uint32_t length = (token >> 16) & 0x7FFF;
            if (!reader_.Has(length)) {
                QEL::ShaderTranslationError(StringPrintf("Comment of %u tokens runs past the end of the shader", length));
                return false;
            }
            reader_.Seek(reader_.Position() + length);
            continue;
        }
        if (mainEnded_ && returns_.empty()) {
            // Subroutines after the main program are translated where they are called.
            reader_.Seek(reader_.Position() + ((token >> 24) & 0xF));
            continue;
        }
        if (!Instruction(token))
            return false;
        // Instructions read their parameters without first asking how many tokens remain, so
        // running past the end is caught here, after each one.
        if (reader_.Overrun()) {
            QEL::ShaderTranslationError("Shader instruction runs past the end of the shader");
            return false;
        }
    }
    // Reached when stopped_ was set, which counts as failure.
    return false;
}

// Translates one instruction, with the reader just behind its opcode token. False ends the walk; a
// problem that can be stepped over is reported and returns true, so later errors are still
// collected.
bool Translator::Instruction(uint32_t token)
{
    const size_t start = reader_.Position();
    // Model 1 instruction tokens carry no length, so the length check below applies from 2.0 on.
    const bool hasLength = major_ >= 2;
    const size_t expectedEnd = start + ((token >> 24) & 0xF);
    const uint32_t opcode = token & 0xFFFF;
    // Cleared for each instruction. A handler that moves the reader elsewhere sets it, as the
    // position then says nothing about the instruction's length.
    jumped_ = false;
    if (hasLength && (token & 0x10000000u)) {
        QEL::ShaderTranslationError("Predicated instructions are not supported: ARB programs have no predicate register");
        return false;
    }
    QELOpcodeInfo row;
    const bool known = QEL::LookupOpcode(version_, opcode, &row);
    // Must run before the switch emits anything. Paired ps 1.x instructions both read the values
    // from before the pair, so the callback supplies a line that saves a register: type 0, number
    // 1 gives "MOV rPaired, r1;".
    coIssue_.Begin(token, pixel_ && major_ == 1, minor_, reader_, &body_, [this](int type, int number) {
        AddTemporary("rPaired");
        return StringPrintf("MOV rPaired, %s%d;\n", type == 0 ? "r" : "t", number);
    });
    bool handled = true;
    switch (opcode) {
    case 0:     // nop
    case 65533: // phase
        break;
    case 31:
        Declaration();
        break;
    case 64: case 65: case 66: case 67: case 68: case 71: case 72: case 73: case 74:
    case 76: case 77: case 84: case 86: case 87: case 95:
        if (!TextureInstruction(token))
            return false;
        break;
    default:
        // An unknown opcode has no table row to work from, so it is not offered to the handler.
        handled = known && ArithmeticOrFlow(token, row);
        break;
    }
    if (stopped_)
        return false;
    if (!handled) {
        if (!known) {
            QEL::ShaderTranslationError(StringPrintf("Unknown opcode: %08x", opcode));
            return false;
        }
        QEL::ShaderTranslationError(StringPrintf("Unimplemented opcode '%s'", row.d3dName));
        // The table's token count carries the walk past the instruction; an unknown opcode has no
        // such count and ends the walk above.
        reader_.Seek(start + size_t(row.tokenCount));
    }
    // A handler that consumed too few or too many tokens would make the next parameter look like
    // an opcode, so the reader is put back on the boundary the token states.
    if (hasLength && !jumped_ && reader_.Position() != expectedEnd) {
        QEL::ShaderTranslationError("Shader instruction length mismatch");
        reader_.Seek(expectedEnd);
    }
    return true;
}

// Handles a dcl: a usage token followed by the register it applies to. The usage sits in bits 0 to
// 3 and its index in bits 16 to 19, so 0x80010005 is usage 5, index 1: texcoord1. Errors here do
// not stop the walk; lines emitted after one are discarded with the program.
void Translator::Declaration()
{
    const uint32_t usageToken = reader_.Next();
    const uint32_t destination = reader_.Next();
    const int type = QEL::RegisterType(destination);
    const int n = QEL::RegisterNumber(destination);
    const int usage = int(usageToken & 0xF);
    const int index = int((usageToken >> 16) & 0xF);
    QELDeclUsageInfo usageRow;
    QEL::LookupDeclUsage(usage, &usageRow);
    const char* usageName = usageRow.d3dName ? usageRow.d3dName : "";
    switch (type) {
    case 1: // input v
        NoteRegisterUse(1, n);
        // Below 3.0 the colour inputs have fixed meanings, so EndOfProgram declares v0 and v1 from
        // their marks.
        if (pixel_ && major_ < 3)
            break;
        if (vertex_) {
            // ARB assembly treats everything after # as a comment, so this line has no effect on
            // the program itself.
            Body(StringPrintf("#pragma dcl_%s%d %d\n", usageName, index, n));
            // Keyed by register, so a repeated declaration replaces the earlier one; the ATTRIB
            // lines are written in EndOfProgram.
            attributes_[n] = Attribute{n, usage, index};
            // Inputs arrive in the order Direct3D gives them: the device
            // swaps D3DCOLOR elements by their declared type.
            if (usage == 2) {
                AddTemporary(StringPrintf("v%d", n));
                prologue_ += StringPrintf("SLT v%d, v%d_raw, 0.999;\n", n, n);
                prologue_ += StringPrintf("MUL v%d, v%d_raw, v%d;\n", n, n, n);
            }
        } else if (usage == 10) {
            if (index > 1)
                QEL::ShaderTranslationError(StringPrintf("DCL: Unsupported input 'color%d'", index));
            declarations_ += StringPrintf("ATTRIB v%d = fragment.color.%s;\n", n, index == 0 ? "primary" : "secondary");
        } else if (usage == 11) {
            if (index != 0)
                QEL::ShaderTranslationError(StringPrintf("DCL: Unsupported input 'fog%d'", index));
            declarations_ += StringPrintf("ATTRIB v%d = fragment.fogcoord;\n", n);
        } else if (usage == 5) {
            if (index >= 8)
                QEL::ShaderTranslationError(StringPrintf("DCL: Input 'texcoord%d' exceeds MAX_STAGES", index));
            NoteGenericSlot(index, false);
            declarations_ += StringPrintf("ATTRIB v%d = fragment.texcoord[%d];\n", n, index);
        } else if (flags_ & kQELFlagFixedVertices) {
            // The fixed pipeline carries no value of this usage: it reads zero.
            declarations_ += StringPrintf("PARAM v%d = {0, 0, 0, 0}; # %s%d\n", n, usageName, index);
        } else if (const int slot = QEL::GenericVaryingSlot(usage, index); slot >= 0) {
            NoteGenericSlot(slot, true);
            declarations_ += StringPrintf("ATTRIB v%d = fragment.texcoord[%d]; # %s%d\n", n, slot, usageName, index);
        } else {
            QEL::ShaderTranslationError(StringPrintf("DCL: Unsupported input '%s%d'", usageName, index));
        }
        break;
    case 6: // vs 3.0 output o
        if (usage == 0 && index == 0) {
            // The position leaves through the device's pixel offset, as oPos does (EndOfProgram).
            declarations_ += StringPrintf("TEMP o%d;\n", n);
            positionOutput_ = n;
        } else if (usageRow.arbName && index < usageRow.arbBindings) {
            if (usageRow.arbBindings == 1)
                declarations_ += StringPrintf("OUTPUT o%d = result.%s;\n", n, usageRow.arbName);
            else
                declarations_ += StringPrintf("OUTPUT o%d = result.%s[%d];\n", n, usageRow.arbName, index);
            if (usage == 5) {
                // Keeps the mapping both ways: dcl_texcoord2 o5 stores 5 for set 2 and 2 for
                // register 5.
                texCoordToOutput_[index] = n;
                OutputTexCoord(n) = index;
                NoteGenericSlot(index, false);
            }
        } else if (usage == 10 && index == 1) {
            declarations_ += StringPrintf("OUTPUT o%d = result.color.secondary;\n", n);
        } else if (const int slot = QEL::GenericVaryingSlot(usage, index); slot >= 0) {
            NoteGenericSlot(slot, true);
            declarations_ += StringPrintf("OUTPUT o%d = result.texcoord[%d]; # %s%d\n", n, slot, usageName, index);
        } else {
            QEL::ShaderTranslationError(StringPrintf("DCL: Unsupported output '%s%d'", usageName, index));
        }
        break;
    case 3: // texture coordinates of ps 2.x
        // The ATTRIB line waits for EndOfProgram, which goes through the marked registers.
        NoteRegisterUse(3, n);
        break;
    case 10:
        SamplerDeclaration(usageToken, n);
        break;
    case 17:
        if (n == 0) {
            declarations_ += "ATTRIB vPosGL = fragment.position;\n";
            windowPosition_ = true;
        } else if (n == 1 && nvFragmentProgram2_) {
            declarations_ += "ATTRIB vFaceGL = fragment.facing;\n";
            AddOption("NV_fragment_program2");
            AddTemporary("vFace");
            prologue_ += "MOV vFace, vFaceGL.x;\n";
        } else {
            QEL::ShaderTranslationError(StringPrintf("DCL: Unsupported ps special input '%d'", n));
        }
        break;
    default:
        QEL::ShaderTranslationError(StringPrintf("DCL: Unknown register type '%d'", type));
        break;
    }
}

// Reports a set claimed by both kinds of value, such as texcoord3 and another usage placed in slot
// 3. Repeated claims of the same kind are fine.
void Translator::NoteGenericSlot(int set, bool generic)
{
    // A set carries either a texture coordinate or another usage's value.
    const uint32_t bit = 1u << (set & 7);
    if (((generic ? texCoordSets_ : genericSets_) & bit) != 0)
        QEL::ShaderTranslationError(StringPrintf("Texture coordinate %d also carries a value of another usage", set));
    (generic ? genericSets_ : texCoordSets_) |= bit;
}

// Gives the write mask of texture coordinate set l, bit 0 for x to bit 3 for w, and the register
// that carries it. In 3.0 the declarations decide the register, before that it is oT with the same
// number. The result is 0 for a set that is undeclared or unwritten.
int Translator::TexCoordWrites(int l, int* outputRegister) const
{
    *outputRegister = major_ == 3 ? texCoordToOutput_[l] : l;
    return *outputRegister < 0 ? 0 : RegisterUsed(6, *outputRegister) & 0xF;
}

// Appends the code that moves coordinates from the TXC temporaries to the real outputs, flipping y
// and scaling by the texture size where needed. It may set needsTXC_, so it has to run before
// EndOfProgram decides on declaring cTXC.
void Translator::VertexTexCoordFixups()
{
    for (int l = 0; l < 8; ++l) {
        int reg = 0;
        const int written = TexCoordWrites(l, &reg);
        if (!written)
            continue;
        const int type = ResolveSamplerType(l, 1, false);
        if (!(coordinateFixupMask_ & (1 << l)))
            continue;
        // WriteMaskText expects the mask where a destination token has it, in bits 16 to 19.
        const std::string destination = StringPrintf("%s%d", major_ == 3 ? "o" : "oT", reg)
            + QEL::WriteMaskText(uint32_t(written) << 16);
        const char* d = destination.c_str();
        // Without a written y there is nothing to flip.
        const bool flip = QEL::TestSamplerUsedBit(l, flags_) && (written & 2);
        const bool rect = (flags_ & kQELFlagScaleRectangles) && type == 2;
        if (flip) {
            needsTXC_ = true;
            if (rect) {
                // The flip stays in TXC here and precedes the scaling below, since it works on
                // coordinates from 0 to 1. An unwritten w counts as 1.
                Body((written & 8) ? StringPrintf("ADD TXC%d.y, -TXC%d.y, TXC%d.w;\n", l, l, l)
                                   : StringPrintf("MAD TXC%d.y, TXC%d.y, cTXC.y, cTXC.w;\n", l, l));
            } else if (type == 4) {
                // cTXC.wyww is (1, -1, 1, 1), so y is negated with no offset.
                Body(StringPrintf("MUL %s, TXC%d, cTXC.wyww;\n", d, l));
            } else if (written & 8) {
                // With a w, y becomes w - y so that the later division gives 1 - y/w: y 0.5 and w
                // 2 give 1.5, and 1.5 / 2 is 0.75.
                Body(StringPrintf("ADD TXC%d.y, -TXC%d.y, TXC%d.w;\n", l, l, l));
                Body(StringPrintf("MOV %s, TXC%d;\n", d, l));
            } else {
                // Scaling by (1, -1, 1, 1) and adding (0, 1, 0, 0) turns y into 1 - y, so 0.25
                // becomes 0.75.
                Body(StringPrintf("MAD %s, TXC%d, cTXC.wyww, cTXC.zwzz;\n", d, l));
            }
        }
        if (rect) {
            // The size is read from light l's attenuation state; vertexTexSizeMask records which
            // lights have to carry one.
            declarations_ += StringPrintf("PARAM texDims%d = state.light[%d].attenuation;\n", l, l);
            settings_.vertexTexSizeMask |= 1u << l;
            // A flip without scaling has already written the output, so the plain copy is for
            // stages with neither.
            Body(StringPrintf("MUL %s, TXC%d, texDims%d.xyzz;\n", d, l, l));
        } else if (!flip) {
            Body(StringPrintf("MOV %s, TXC%d;\n", d, l));
        }
    }
}

// Completes the program once the whole stream has been read, as most declarations depend on which
// registers were marked. Order matters: steps that set needsTXC_, add temporaries or note
// constants precede the lines that declare them. Body text can be added at any point before END
// because it is kept apart from the declarations.
void Translator::EndOfProgram()
{
    if (!loops_.empty())
        QEL::ShaderTranslationError("Loop without its end");
    if (!staticIfs_.empty())
        QEL::ShaderTranslationError("if without its endif");
    if (gErrorFlag)
        return;
    std::string& d = declarations_;
    if (pixel_ && major_ <= 2) {
        if (RegisterUsed(1, 0))
            d += "ATTRIB v0 = fragment.color.primary;\n";
        if (RegisterUsed(1, 1))
            d += "ATTRIB v1 = fragment.color.secondary;\n";
    }
    if (vertex_)
        for (const auto& [number, attribute] : attributes_)
            d += AttributeDeclaration(attribute);
    if (pixel_ && major_ <= 2) {
        std::vector<int> textures;
        for (int t = 0; t < 8; ++t) {
            if (RegisterUsed(3, t)) {
                d += StringPrintf("ATTRIB T%d = fragment.texcoord[%d];\n", t, t);
                textures.push_back(t);
            }
        }
        // Before ps 1.4 instructions write to t registers, which an ATTRIB does not allow, so each
        // also gets a temporary: T0 is the input, t0 the register.
        if (major_ == 1 && minor_ < 4 && !textures.empty()) {
            std::string line = "TEMP ";
            for (size_t i = 0; i < textures.size(); ++i)
                line += StringPrintf(i + 1 < textures.size() ? "t%d, " : "t%d;\n", textures[i]);
            d += line;
        }
    }
    if (vertex_)
        VertexTexCoordFixups();
    std::vector<int> temps;
    for (int r = 0; r <= usedRanges_[0].highest; ++r)
        if (RegisterUsed(0, r))
            temps.push_back(r);
    if (!temps.empty()) {
        std::string line = "TEMP ";
        for (size_t i = 0; i < temps.size(); ++i) {
            line += "r" + std::to_string(temps[i]);
            line += i + 1 < temps.size() ? ", " : ";\n";
        }
        d += line;
    }
    // Type 3 is the address register in a vertex shader but a texture coordinate in a pixel
    // shader, hence the test.
    if (vertex_)
        for (int a = 0; a <= usedRanges_[3].highest; ++a)
            if (RegisterUsed(3, a))
                d += StringPrintf("ADDRESS a%d;\n", a);
    if (vertex_) {
        // A coordinate the program never writes reaches the pixel side as
        // Direct3D supplies a missing one: (0, 0, 0, 1), each unwritten
        // component 0 and an unwritten w 1 (cTXC.zzzw); a set that carries
        // another usage's value is left to it.
        for (int l = 0; l < 8; ++l) {
            int reg = 0;
            const int written = TexCoordWrites(l, &reg);
            if (!written) {
                if (!(genericSets_ & (1u << l))) {
                    Body(StringPrintf("MOV result.texcoord[%d], cTXC.zzzw;\n", l));
                    needsTXC_ = true;
                }
                continue;
            }
            // Behind the fixed pixel pipeline, which divides GL's sets by
            // their q, the coordinate is gathered in a temporary and its w
            // left only where the stage is projected (its z for COUNT3).
            const bool fixedPixels = major_ <= 2 && (flags_ & kQELFlagFixedPixels);
            // For 3.0 the outputs were already declared by their dcl.
            if (major_ <= 2)
                d += StringPrintf(fixedPixels ? "TEMP oT%d;\n" : "OUTPUT oT%d = result.texcoord[%d];\n", l, l);
            // A mask of 3 (xy) leaves 12 (zw), so z receives 0 and w receives 1. This has to
            // precede the copy from oT below.
            if (written != 0xF) {
                Body(StringPrintf("MOV %s%d%s, cTXC.zzzw;\n", major_ == 3 ? "o" : "oT", reg, QEL::WriteMaskText(uint32_t(~written & 0xF) << 16).c_str()));
                needsTXC_ = true;
            }
            if (fixedPixels) {
                Body(StringPrintf("MOV result.texcoord[%d], oT%d;\n", l, l));
                // The projection flags are consulted for stages 0 to 3 alone. A w of 1 makes the
                // division by q change nothing.
                if (l >= 4 || !(flags_ & (kQELFlagProjectedStage << l))) {
                    Body(StringPrintf("MOV result.texcoord[%d].w, cTXC.w;\n", l));
                    needsTXC_ = true;
                } else if (flags_ & (kQELFlagProjectedByZ << l)) {
                    Body(StringPrintf("MOV result.texcoord[%d].w, oT%d.z;\n", l, l));
                }
            }
            if (QEL::TestSamplerUsedBit(l, flags_))
                needsTXC_ = true;
        }
    }
    // Placed after the last step that can set needsTXC_.
    if (needsTXC_)
        d += "PARAM cTXC = { 1.0, -1.0, 0.0, 1.0 };\n";
    if (RegisterUsed(5, 0))
        d += "OUTPUT oD0 = result.color.primary;\n";
    if (RegisterUsed(5, 1))
        d += "OUTPUT oD1 = result.color.secondary;\n";
    if (RegisterUsed(4, 0) || positionOutput_ >= 0) {
        // The position leaves through the device's pixel offset (ShaderSettings.h).
        if (positionOutput_ < 0)
            d += "TEMP oPos;\n";
        d += StringPrintf("PARAM qelPixelOffset = program.env[%u];\nPARAM qelPixelScale = program.env[%u];\nTEMP qelDepthFold;\n",
                          QEL::kPixelOffsetEnvParameter, QEL::kPixelOffsetEnvParameter + 1);
    }
    if (RegisterUsed(4, 1)) {
        d += "OUTPUT oFog = result.fogcoord;\n";
        settings_.writesFog = 1;
    }
    if (RegisterUsed(4, 2)) {
        // GL takes a program's point size as it is; Direct3D keeps it in the
        // POINTSIZE_MIN to POINTSIZE_MAX range, which the device hands GL
        // as the point size range (y and z of the point size state).
        d += "TEMP oPts;\nPARAM qelPointRange = state.point.size;\n";
        settings_.writesPointSize = 1;
    }
    if (pixel_) {
        // ps 1.x ends by writing r0 to colour 0.
        settings_.colourOutputs = major_ < 2 ? 1u : 0u;
        // Sets one bit per colour written: oC0 and oC2 give 5.
        for (int c = 0; c < 4; ++c)
            if (major_ >= 2 && RegisterUsed(8, c))
                settings_.colourOutputs |= 1u << c;
        if (RegisterUsed(8, 0))
            d += "OUTPUT oC0 = result.color;\n";
        if (RegisterUsed(9, 0))
            d += "OUTPUT oDepth = result.depth;\n";
        // Colours 1 to 3 go to the further draw buffers; beyond them Direct3D has none.
        for (int c = 1; c < 8; ++c) {
            if (!RegisterUsed(8, c))
                continue;
            if (c < 4) {
                AddOption("ARB_draw_buffers");
                d += StringPrintf("OUTPUT oC%d = result.color[%d];\n", c, c);
            } else {
                d += StringPrintf("TEMP oC%d;\n", c);
            }
        }
    }
    // With an address register in use, the constants read are not known until run time. Every
    // float range in the constant table is therefore marked, so the array is long enough for them.
    if (vertex_ && !usedRanges_[3].Empty()) {
        // Relatively addressed constants are declared from the constant table.
        LPCVOID data = nullptr;
        UINT size = 0;
        const uint32_t ctab = 'C' | 'T' << 8 | 'A' << 16 | uint32_t('B') << 24;
        // 28 bytes is the size of the constant table's header; a smaller block is ignored.
        if (QEL::FindShaderComment(reader_.Tokens(), reader_.Count(), ctab, &data, &size) == S_OK
            && size >= 28) {
            const uint8_t* block = static_cast<const uint8_t*>(data);
            const uint32_t constants = ReadU32(block + 12);
            const uint32_t infoOffset = ReadU32(block + 16);
            // Testing infoOffset first keeps the subtraction from wrapping. The division admits
            // whole 20-byte entries: size 100 and offset 28 leave 72 bytes, so entries 0 to 2 are
            // read.
            for (uint32_t i = 0; i < constants && infoOffset <= size && (size - infoOffset) / 20 > i; ++i) {
                const uint8_t* info = block + infoOffset + 20 * i;
                // Register set 2 holds the float constants.
                if (ReadU16(info + 4) != 2)
                    continue;
                const int first = ReadU16(info + 6), count = ReadU16(info + 8);
                for (int r = first; r < first + count && r < 2048; ++r)
                    NoteRegisterUse(2, r);
            }
        }
    }
    // First parameter for the translator's own values: 64 if the shader uses no constants,
    // otherwise the one after the highest. Each index handed out is also stored in settings_,
    // where the caller learns what to fill.
    int nextFree = 64;
    const RegisterRange constants = usedRanges_[2];
    if (!constants.Empty()) {
        // The array starts at 0 so that its index equals the register number, while the reported
        // range starts at the lowest register used. With c4 to c9 this gives c[10], the range 4 to
        // 10 with its end excluded, and 10 as the next free parameter.
        d += StringPrintf("PARAM c[%d] = { ", constants.highest + 1) + ConstantArrayBindings(constants.highest) + " };\n";
        QEL::AddRegisterRange(&settings_, uint32_t(constants.lowest), uint32_t(constants.highest + 1));
        nextFree = constants.highest + 1;
    }
    if (pixel_ && windowPosition_) {
        settings_.usesWindowFlip = 1;
        settings_.windowFlipParameter = uint32_t(nextFree);
        d += StringPrintf("PARAM qelWindowFlip = program.%s[%d];\n", parameterKind_.c_str(), nextFree);
        ++nextFree;
        AddTemporary("vPos");
        // The pixel's integer coordinates, counted from the top-left pixel.
        prologue_ += "MAD vPos, vPosGL, qelWindowFlip.xyxx, qelWindowFlip.zwzz;\nFLR vPos, vPos;\n";
    }
    for (int stage = 0; stage < 8; ++stage) {
        if (!(bumpStages_ & (1u << stage)))
            continue;
        // Each marked stage takes two consecutive parameters and reports the first: starting from
        // 10, they are 10 and 11.
        settings_.bumpStageMask |= 1u << stage;
        settings_.bumpParameter[stage] = uint32_t(nextFree);
        d += StringPrintf("PARAM bumpEnv%d_0 = program.%s[%d];\nPARAM bumpEnv%d_1 = program.%s[%d];\n", stage, parameterKind_.c_str(), nextFree, stage,
            parameterKind_.c_str(), nextFree + 1);
        nextFree += 2;
    }
    if (pixel_ && (flags_ & kQELFlagScaleRectangles)) {
        for (int i = 0; i < 16; ++i) {
            if (QEL::GetSamplerType(i, outputKey_) != 2)
                continue;
            settings_.fragmentTexSizeMask |= 1u << i;
            settings_.texSizeParameter[i] = uint32_t(nextFree);
            d += StringPrintf("PARAM texDims%d = program.%s[%d];\n", i, parameterKind_.c_str(), nextFree);
            ++nextFree;
        }
    }
    // No name may be added after this line is built; vPos above is the last.
    if (!gTemporaries.empty()) {
        std::string line = "TEMP ";
        bool first = true;
        for (const std::string& name : gTemporaries) {
            line += (first ? "" : ", ") + name;
            first = false;
        }
        d += line + ";\n";
    }
    if (pixel_ && major_ == 1)
        Body("MOV_SAT result.color, r0;\n"); // ps 1.x colour leaves clamped, into float targets too
    if (vertex_ && (RegisterUsed(4, 0) || positionOutput_ >= 0)) {
        const std::string position = positionOutput_ >= 0 ? StringPrintf("o%d", positionOutput_) : std::string("oPos");
        // The offset's z and w fold a viewport's depth range past [0, 1]
        // into z (both 0 for any other range).
        const char* p = position.c_str();
        // The offset is multiplied by w so that it survives the perspective division unchanged: an
        // offset of 0.01 at w 2 adds 0.02, which divides back to 0.01. The depth becomes z +
        // offset.z * z + offset.w * w, and w passes through as it is.
        Body(StringPrintf("MAD qelDepthFold.xy, %s, qelPixelScale, %s;\nMAD result.position.xy, qelPixelOffset, %s.w, qelDepthFold;\n"
                          "MUL qelDepthFold.x, qelPixelOffset.w, %s.w;\n"
                          "MAD qelDepthFold.x, qelPixelOffset.z, %s.z, qelDepthFold.x;\nADD result.position.z, %s.z, qelDepthFold.x;\n"
                          "MOV result.position.w, %s.w;\n",
                          p, p, p, p, p, p, p));
        // Table fog goes by the depth, whatever the program writes to oFog.
        if (flags_ & kQELFlagFogFromDepth)
            Body(StringPrintf("MOV result.fogcoord.x, %s.z;\n", position.c_str()));
    }
    if (vertex_ && RegisterUsed(4, 2))
        Body("MAX oPts.x, oPts.x, qelPointRange.y;\nMIN result.pointsize.x, oPts.x, qelPointRange.z;\n");
    Body("END\n");
}

// Builds the initialiser of the c array up to highest. With relative addressing, defined registers
// are spliced in as literals: highest 9 and a def of c4 give program.local[0..3], the vector,
// program.local[5..9]. The loop relies on definedVectors_ running in ascending order.
std::string Translator::ConstantArrayBindings(int highest) const
{
    // Relative addressing reads the array, where a def'd register must give
    // its defined value, not the application's.
    const bool relative = !usedRanges_[3].Empty();
    std::string text;
    int from = 0;
    auto localRange = [&](int to) {
        // An empty range arises when a def is at register 0 or two defs are adjacent.
        if (to < from)
            return;
        if (!text.empty())
            text += ", ";
        text += to == from ? StringPrintf("program.%s[%d]", parameterKind_.c_str(), from)
                           : StringPrintf("program.%s[%d..%d]", parameterKind_.c_str(), from, to);
    };
    if (relative) {
        for (const auto& [reg, vector] : definedVectors_) {
            if (reg > highest)
                break;
            localRange(reg - 1);
            text += (text.empty() ? "" : ", ") + vector;
            from = reg + 1;
        }
    }
    if (text.empty() || from <= highest)
        localRange(highest);
    return text;
}

// Joins the parts in the order ARB programs require: header, OPTION lines, then declarations ahead
// of the instructions using them. The prologue precedes the body because the body reads the
// registers it prepares.
std::string Translator::ProgramText() const
{
    std::string text;
    text.reserve(header_.size() + 64 * options_.size() + declarations_.size() + prologue_.size() + body_.size());
    text += header_;
    for (const std::string& option : options_) {
        text += "OPTION ";
        text += option;
        text += ";\n";
    }
    text += declarations_;
    // These defaults stand before the shader's own instructions, so any colour the shader writes
    // replaces them.
    if (vertex_) // the pixel side reads what a vertex shader leaves of a colour as (0, 0, 0, 1)
        text += "MOV result.color.primary, {0.0, 0.0, 0.0, 1.0};\nMOV result.color.secondary, {0.0, 0.0, 0.0, 1.0};\n";
    text += prologue_;
    text += body_;
    return text;
}

} // namespace ARBTranslator
