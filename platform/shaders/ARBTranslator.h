// The state of one translation to an ARB vertex or fragment program and the
// pieces that write it: the token walk and the program layout
// (ARBTranslator.cpp), operands and arithmetic and flow-control instructions
// (ARBInstructions.cpp), texture instructions and samplers (ARBTextures.cpp).
#pragma once

#include "platform/shaders/CoIssue.h"
#include "platform/shaders/ShaderSettings.h"
#include "platform/shaders/ShaderTables.h"
#include "platform/shaders/ShaderTranslator.h"
#include "platform/shaders/TokenReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ARBTranslator {

// Lowest and highest register number referenced; {2049, -1} is empty.
struct RegisterRange {
    int lowest = 2049;
    int highest = -1;
    bool Empty() const { return highest < lowest; }
    void Widen(int n)
    {
        lowest = n < lowest ? n : lowest;
        highest = n > highest ? n : highest;
    }
};

struct Attribute {
    int registerNumber;
    int usage;
    int usageIndex;
};

std::string AttributeDeclaration(const Attribute& attribute);

// The process-wide register-use table: for output types the OR of the write
// masks, for others 16 once referenced, 128 for a constant defined by "def".
uint8_t& RegisterUse(int type, int number);
uint8_t RegisterUsed(int type, int number); // reads without claiming the row
// vs 3.0 output register -> texture-coordinate index, -1 when none.
int& OutputTexCoord(int outputRegister);
constexpr uint8_t kUsedMark = 16;
constexpr uint8_t kDefinedConstant = 128;

using QEL::TokenReader;

class Translator {
public:
    Translator(const uint32_t* tokens, size_t count, QELTranslateFlags flags, QELSamplerTypeKey inputKey,
        const QELTranslatorCaps* caps);

    // Walks the tokens; false when the walk stopped on an error.
    bool Run(const char* shaderName, const char* shaderDescription);
    std::string ProgramText() const;

    QELSamplerTypeKey OutputKey() const { return outputKey_; }
    QELSamplerTypeKey AccessedSamplers() const { return accessedSamplers_; }
    QELShaderSettings& Settings() { return settings_; }
    bool IsPixel() const { return pixel_; }

    // Register use and the program's named pieces.
    void NoteRegisterUse(int type, int number);
    static void AddTemporary(const std::string& name);
    void AddOption(const std::string& name) { options_.insert(name); }

    // Operands (ARBInstructions.cpp).
    std::string OperandText(std::string* prep, std::string* follow, bool defining, int position, bool scalar);
    std::string ComparisonText(uint32_t code);

private:
    void Reset();
    bool Instruction(uint32_t token);
    void Declaration();
    void EndOfProgram();
    void VertexTexCoordFixups();
    int TexCoordWrites(int l, int* outputRegister) const; // write mask of coordinate l, 0 when unwritten
    std::string ConstantArrayBindings(int highest) const; // the bindings of c[0..highest]
    void NoteGenericSlot(int set, bool generic);            // refuses a set declared both ways

    // Instructions (ARBInstructions.cpp).
    bool ArithmeticOrFlow(uint32_t instruction, const QELOpcodeInfo& row);
    void Generic(const QELOpcodeInfo& row);
    void ExpandMatrixMultiply(uint32_t opcode);
    std::vector<uint32_t> ParameterTokens();
    void SkipLoopBody();
    uint32_t SkipBranch(bool stopAtElse); // past the matching else (when asked) or endif; answers the opcode
    bool StaticBool(int* value);          // reads a bool source that defb gives; false, stopping, otherwise
    void Call(int label);

    // Textures (ARBTextures.cpp).
    bool TextureInstruction(uint32_t instruction);
    int ResolveSamplerType(int sampler, int defaultType, bool pixel);
    void NoteVertexSampler(int sampler);
    std::string TexCoordSourceText(uint32_t token);
    void FixTexCoord(int sampler, int type, std::string* coordinate, bool projected);
    void SamplerDeclaration(uint32_t usageToken, int sampler);
    void TexLookup(uint32_t instruction);
    bool PairedMatrixLookup(uint32_t opcode);
    bool StopWith(const char* message);
    std::string TexLine(const char* mnemonic, const std::string& destination, const std::string& coordinate, int unit, int type);

    void Body(const std::string& text) { body_ += text; }
    void Flush(const std::string& prep, const std::string& lines, const std::string& follow)
    {
        body_ += prep;
        body_ += lines;
        body_ += follow;
    }

    TokenReader reader_;
    QELTranslateFlags flags_;
    QELSamplerTypeKey inputKey_;
    QELSamplerTypeKey outputKey_ = 0;
    QELSamplerTypeKey accessedSamplers_ = 0;
    QELShaderSettings settings_;
    const QELTranslatorCaps* caps_;

    uint32_t version_ = 0;
    int major_ = 0;
    int minor_ = 0;
    bool pixel_ = false;
    bool vertex_ = false;
    bool nvVertexProgram3_ = false;
    bool nvFragmentProgram2_ = false;

    std::string header_;
    std::string prologue_;
    std::string declarations_;
    std::string body_;
    std::set<std::string> options_;
    std::string parameterKind_ = "local";
    std::array<RegisterRange, 32> usedRanges_; // by register type
    std::map<int, Attribute> attributes_;
    std::map<int, std::string> definedVectors_; // def'd register -> its "{ x, y, z, w }"
    std::map<int, std::array<int, 4>> integerConstants_; // defi
    // An open rep or loop: the body is translated once per turn.
    struct LoopFrame {
        size_t start = 0;  // the body's first token
        int remaining = 0; // turns still to translate, this one included
        int64_t counter = 0; // aL in this turn: wide, since defi may start near the integer limits
        int64_t step = 0;
        bool isLoop = false;
    };
    std::vector<LoopFrame> loops_;
    QEL::CoIssueTracker coIssue_; // the copy a co-issued instruction reads is "rPaired"
    int unrolledBodies_ = 0;
    uint32_t bumpStages_ = 0; // stages whose bump-environment parameters texbem reads
    uint32_t texCoordSets_ = 0, genericSets_ = 0; // shader model 3 sets declared as texture coordinates / other usages
    bool jumped_ = false; // the running instruction moved the walk (a loop's next turn)
    // Branches on bool registers that defb gives are decided here: the taken
    // side is translated, the other skipped. Calls are translated in place.
    std::map<int, bool> definedBools_;
    std::vector<char> staticIfs_;  // open if b# blocks whose taken side is being translated
    std::vector<size_t> returns_;  // where each call in progress goes on
    bool mainEnded_ = false;       // the main program's ret was read: labels follow
    bool windowPosition_ = false;
    int positionOutput_ = -1; // the vs 3.0 output register declared the position
    QELSamplerTypeKey vertexSamplerKey_ = 0;

    bool insideIf_ = false;
    bool needsTXC_ = false;
    bool sincosDeclared_ = false;
    bool stopped_ = false;

    int coordinateFixupMask_ = 0;
    int addressCache_ = -1;
    int relativeBase_ = 0;
    int constantLimit_ = 96;
    int texCoordToOutput_[8];
};

} // namespace ARBTranslator

namespace QEL {
// Appends a message of the running translation to the error text and marks
// the translation failed.
void ShaderTranslationError(const std::string& message);
} // namespace QEL
