// Translation of Direct3D 9 shader bytecode into GLSL 1.10 vertex and
// fragment shaders. One translator object holds the state of one
// translation; its pieces are the token walk and the assembly of the text
// (GLSLTranslator.cpp), the records of uniforms, constants, samplers,
// attributes and varyings (GLSLRecords.cpp), operands and arithmetic and
// flow-control instructions (GLSLInstructions.cpp), and texture instructions
// with their coordinate fix-ups (GLSLTextures.cpp).
//
// The option switches of GLSLOptions.h shape the text (divide-by-zero
// guards, the facing register, the fog coordinate, bindable uniforms).
//
// The names the text gives its uniforms, samplers and attributes
// ("qelWindowFlip", "texDims%d", "qel_TexCoord%d", "vs_c", "ps_c", the
// constant table's names) are what the binding operations of GLSLBinding.h
// look up in the linked program.
#pragma once

#include "platform/d3d9/D3DXConstantTable.h"
#include "platform/shaders/GLSLOptions.h"
#include "platform/shaders/CoIssue.h"
#include "platform/shaders/ShaderSettings.h"
#include "platform/shaders/ShaderTables.h"
#include "platform/shaders/TokenReader.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace QEL {

// The same arguments and result as TranslateShader, for GLSL text.
char* TranslateShaderToGLSL(const uint32_t* tokens, size_t byteLength, QELTranslateFlags flags, QELSamplerTypeKey* key,
    QELShaderSettings* settings, const char* nameA, const char* nameB);

// The GLSL name of a constant-table uniform of one stage. Pixel-shader names
// carry "_ps", so that a name both stages use keeps one uniform per stage. In
// both, characters a GLSL name cannot hold (the '$' of the compiler's
// parameter names) become '_'.
std::string GLSLUniformName(const char* name, bool pixel);
// A sampler's: the uniform name of its constant-table name and "_s%d" with
// its index, or "ps_samp%d" / "vs_samp%d" when the table does not name it.
std::string GLSLSamplerName(const char* name, int index, bool pixel);

} // namespace QEL

namespace GLSLTranslator {

// Pseudo-registers of the float uniforms that no constant register backs.
constexpr uint32_t kTexDimsRegister = 512;    // + sampler: "texDims%d"
constexpr uint32_t kWindowFlipRegister = 576; // "qelWindowFlip"
constexpr uint32_t kBumpRegister = 592;       // + stage: "bumpEnvMat%d"; + 8 + stage: "bumpEnvLum%d"

// Replaces the first "%s" of the format with the text.
std::string Fill(const std::string& format, const std::string& text);

class Translator {
public:
    // One GLSL uniform or constant.
    struct Uniform {
        D3DXCONSTANT_DESC desc {};
        bool defined = false;
        float value[4] = {};
        int32_t intValue[4] = {};  // a defi constant's: integers from token to text, exact at any size
        std::string name;

        Uniform() = default;
        explicit Uniform(const D3DXCONSTANT_DESC& description) : desc(description) {}
        // A def / defi constant: one vec4 register of the set and type.
        static Uniform Defined(D3DXREGISTER_SET set, uint32_t reg, D3DXPARAMETER_TYPE type, const float values[4]);
        static Uniform DefinedInts(uint32_t reg, const int32_t values[4]);
        // A uniform that no constant-table entry describes (pseudo-registers, preshader outputs, "vs_c").
        static Uniform Pseudo(uint32_t reg, uint32_t count);

        std::string Name() const;
        std::string ElementName(uint32_t reg) const;
        std::string IndexedName(uint32_t reg, const std::string& address) const;
        std::string Declaration() const;
    };

    struct Attribute {
        int reg;
        int usage;
        int usageIndex;
        std::string Name() const;
        std::string Declaration() const;
    };

    struct Varying {
        int reg; // -1 below shader model 3
        int usage;
        int usageIndex;
        std::string Name(bool pixelSide) const;
        std::string Declaration() const;
        std::string FixedPipelineInput(bool arbVertices) const; // the local that stands in for it behind the fixed pipeline (or an ARB vertex program)
        bool IsGeneric() const;          // no built-in varying carries it
        std::string GenericName() const; // "qel_normal0": the same in both stages
        bool operator<(const Varying& o) const
        {
            if (reg != o.reg)
                return reg < o.reg;
            if (usage != o.usage)
                return usage < o.usage;
            return unsigned(usageIndex) < unsigned(o.usageIndex);
        }
    };

    struct Sampler {
        int index;
        int type;
        std::string name;
        std::string Declaration(bool hardwareShadow) const;
        bool operator<(const Sampler& o) const { return index < o.index; }
    };

    // A format with one "%s" that the expression fills.
    struct Modifier {
        std::string format;
        std::string Apply(const std::string& expression) const;
    };

    Translator();
    ~Translator();
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    char* Translate(const uint32_t* tokens, size_t byteLength, QELTranslateFlags flags, QELSamplerTypeKey* key,
        QELShaderSettings* settings, const char* nameA, const char* nameB);
    void Reset();
    const std::string& ErrorText() const { return errorText_; }

private:
    void Error(const std::string& message);
    bool Instruction(uint32_t token);
    bool Opcode(uint32_t token, uint32_t opcode);
    void EndOfShader();
    std::string AssembleText() const;

    // Constants, samplers, attributes and varyings (GLSLRecords.cpp).
    bool ReadConstantTable();
    void ReleaseConstantTable();
    void ReadPreshaderOutputs();
    void DefineFloatConstant();
    void DefineIntConstant();
    void MergeDefinedConstants(std::map<uint32_t, Uniform>* constants);
    void Declaration();
    const Uniform* FindConstantUniform(uint32_t reg, int type);
    const Uniform& PseudoUniform(uint32_t reg);
    const Uniform& WindowFlipUniform();
    const Uniform& TexDimsUniform(int sampler);
    std::string ConstantFills() const;
    // The application's constant registers that no table entry and no def
    // name: one uniform array per kind, "vs_c" / "ps_c" (floats) and "vs_i" /
    // "ps_i" (ints). The element of register n, read through the address
    // text when it is not empty.
    std::string RegisterFileElement(int type, int n, const std::string& address);
    std::string RegisterFileName(int type) const;
    std::string RegisterFileDeclarations() const;
    std::string VaryingName(int usage, int usageIndex, bool pixelSide);
    std::string ScalarOutput(int n); // oFog (1) or oPts (2): the vec4 that stands in for it
    std::string DeclaredVaryingName(int reg, bool pixelSide) const;

    // Operands and instructions (GLSLInstructions.cpp).
    bool ReadParameter(uint32_t* token); // false, with the error, for a token without bit 31
    std::string RegisterName(int type, int number, bool txcAllowed);
    // A source parameter (and its relative-address token); collapse reads one
    // component, the one the swizzle gives the destination's component lane.
    std::string SourceOperand(bool collapse = false, int lane = 0);
    // The component a one-component write mask writes (0 for wider masks).
    int MaskLane() const { return destinationMask_ == 2 ? 1 : destinationMask_ == 4 ? 2 : destinationMask_ == 8 ? 3 : 0; }
    std::string DestinationOperand();
    // The second source of a matrix instruction: the operand of each of its
    // rows, which lie in consecutive registers from the one named.
    std::vector<std::string> MatrixRowOperands(int rows);
    static std::string SwizzleText(uint32_t token, bool collapse);
    std::string ApplyModifiers(const std::string& expression) const;
    void Support(int text) { supportTexts_.insert(text); }
    uint8_t RegisterUse(int type, int number) const
    {
        return (registerUseRows_ >> (type & 31)) & 1 ? registerUse_[type & 31][number & 2047] : 0;
    }
    void NoteOutputWrite(int type, int number, uint32_t mask);
    int OutputTexCoord(int reg) const { return outputTableFilled_ ? outputToTexCoord_[reg & 2047] : -1; }
    void MapOutputTexCoord(int reg, int set);
    std::string Temporary(const std::string& name)
    {
        temporaries_.insert(name);
        return name;
    }
    bool Arithmetic(uint32_t opcode);
    bool FlowControl(uint32_t token, uint32_t opcode);
    std::string BoolCondition(); // reads a bool source (b# or one component of p0, with "!" for the not modifier)
    // Component c of the predicate the instruction names, as a GLSL bool
    // expression ("p0.y" or "!p0.y").
    void ReadPredicate();                           // the predicate token after the first operand, when predicated
    std::string PredicateComponent(int component) const;
    void WritePredicated(); // the instruction line, then the old value put back where the predicate is false
    bool Subroutine(int label);  // translates the label's body in place; false when the walk must stop
    void Scalar(); // the value of a scalar instruction fills every written component
    std::string SamplerName(int sampler) const;
    std::string Indent() const;
    int LoopDepth() const;           // open rep and loop blocks
    std::string LoopCounter() const; // "aL%d" of the innermost loop, "" outside every loop

    // Textures (GLSLTextures.cpp).
    bool TextureInstruction(uint32_t token, uint32_t opcode);
    int ResolveSamplerType(int sampler, int defaultType);
    int UsePixelSampler(int sampler, int defaultType);
    int UseVertexSampler(int sampler);
    std::string FixTexCoord(int sampler, int type, const std::string& coordinate, bool projective);
    std::string Lookup(int type, bool projective, const std::string& coordinate, const std::string& sampler);
    std::string BiasLookup(int type, bool projective, const std::string& coordinate, const std::string& sampler, const std::string& bias);
    std::string LodLookup(int type, const std::string& coordinate, const std::string& sampler);
    std::string DepthCompare(int type, bool projective, const std::string& coordinate, const std::string& sampler, const std::string& bias);
    std::string SamplerText(); // reads the sampler parameter
    void VertexEpilogue();

    LPD3DXCONSTANTTABLE constantTable_ = nullptr;
    D3DXCONSTANTTABLE_DESC tableDesc_ {};
    std::map<uint32_t, Uniform> floatUniforms_;
    std::map<uint32_t, Uniform> definedFloats_;
    std::map<uint32_t, Uniform> mergedElements_;
    std::map<uint32_t, Uniform> intUniforms_;
    struct RegisterFile {
        int size = 0;          // highest register read + 1
        bool relative = false; // read through an address register
    };
    RegisterFile files_[3];              // float, int and bool registers
    std::map<int, bool> definedBools_;   // defb
    int callDepth_ = 0;                  // subroutines being translated in place
    int padRows_ = 0;                    // rows of a ps 1.x texture matrix read so far
    bool mainEnded_ = false;             // the main program's ret was read: labels follow
    std::map<int, Attribute> attributes_;
    std::set<Varying> varyings_;
    std::map<int, Varying> declaredVaryings_;
    std::set<Sampler> samplers_;
    std::map<int, std::string> samplerNames_;
    std::vector<Modifier> resultModifiers_;
    std::vector<Modifier> maskConversions_;
    std::set<int> supportTexts_;
    std::string header_, prologue_, epilogue_;
    std::string defaultVaryings_; // declarations of the coordinates a model 3 vertex shader gives their defaults
    std::set<std::string> temporaries_;
    std::set<int> scalarOutputs_;
    bool scalarDestination_ = false;
    int destinationType_ = -1;
    int destinationNumber_ = 0;
    std::string destinationRegister_; // the destination without its write mask
    bool predicated_ = false;         // the instruction is predicated (shader model 2 on)
    uint32_t predicateToken_ = 0;     // its predicate, read after the destination
    bool usesPredicate_ = false;      // p0 is read or written: declared as a bvec4
    uint32_t destinationMask_ = 0;
    bool pixelLod_ = false; // a pixel shader reads texldl
    bool writesFragData_ = false; // colours 1 to 3 written: every colour goes through gl_FragData
    uint32_t colourOutputs_ = 0;  // bit n: colour n written
    // The two large tables are filled lazily: a row of the register-use table
    // is zeroed when a translation first writes to it, the output table filled
    // with -1 at the first texture-coordinate output; unfilled parts read as
    // 0 and -1.
    uint8_t registerUse_[32][2048];
    uint32_t registerUseRows_ = 0;
    uint32_t coordinateFixMask_ = 0;
    bool error_ = false;
    std::string errorText_;
    bool pixel_ = false;
    bool vertex_ = false;
    QELSamplerTypeKey inputKey_ = 0;
    QELSamplerTypeKey outputKey_ = 0;
    QELSamplerTypeKey resolvedMask_ = 0;
    QELSamplerTypeKey vertexSamplerKey_ = 0;
    int texCoordToOutput_[16];
    int outputToTexCoord_[2048];
    bool outputTableFilled_ = false;
    bool hardwareShadow_ = false;
    uint32_t version_ = 0;
    int major_ = 0;
    int minor_ = 0;

    // The running call.
    QEL::TokenReader reader_ {nullptr, 0};
    QELTranslateFlags flags_ = 0;
    QELShaderSettings* settings_ = nullptr;
    std::string body_;
    std::string destination_;
    std::string expression_;
    std::vector<char> blocks_;           // open blocks, innermost last: 'i' if, 'r' rep, 'l' loop
    std::vector<std::string> loopSteps_; // the line that steps aL of each open loop
    size_t instructionEnd_ = 0; // where the running instruction's length field ends it; 0 below shader model 2
    QEL::CoIssueTracker coIssue_; // the copy a co-issued instruction reads is "qelPaired"
};

} // namespace GLSLTranslator
