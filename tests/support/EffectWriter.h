// Writes compiled effects (the fx_2_0 layout) from a readable description,
// so that effect tests hold no opaque blobs:
//
//   qo_test::FxEffect fx;
//   fx.parameters.push_back({qo_test::FxVector(3, "Tint", 4), qo_test::FloatWords({1, 0.5f, 0, 1})});
//   fx.techniques.push_back({"Main", {}, {{"P0", {}, {qo_test::FxRenderState(8, 3)}}}});
//   std::vector<uint8_t> bytes = qo_test::WriteEffect(fx);
//
// Layout written: the tag 0xFEFF0901 and the header offset, then the data
// area: type definitions, names and values first, then the header
// (parameter count, technique count, 0, object count), the parameter and
// technique records, the object table and the value records of states
// (technique, pass, element and state index, then usage, byte length and
// payload). Type, class and state numbers are the published D3DX ones.
//
// Expressions are compiled-expression token streams (version 0x4658xxxx)
// built with the shader assembler: a constant table, CLIT literals, the
// PRSI output range and FXLC instructions.
#pragma once

#include "tests/support/ShaderAssembler.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace qo_test {

struct FxType {
    uint32_t type = 3; // D3DXPT_FLOAT
    uint32_t cls = 0;  // D3DXPC_SCALAR
    std::string name, semantic;
    uint32_t elements = 0;
    uint32_t rows = 1, columns = 1;
    std::vector<FxType> members; // struct class
};

FxType FxScalar(uint32_t type, const std::string& name = {}, uint32_t elements = 0);
FxType FxVector(uint32_t type, const std::string& name, uint32_t columns, uint32_t elements = 0);
FxType FxMatrix(uint32_t cls, const std::string& name, uint32_t rows, uint32_t columns, uint32_t elements = 0);
FxType FxObjectType(uint32_t type, const std::string& name = {}, uint32_t elements = 0);
FxType FxStruct(const std::string& name, std::vector<FxType> members, uint32_t elements = 0);

struct FxValueRecord {
    uint32_t usage = 0;
    std::vector<uint8_t> payload;
};

struct FxOperand {
    uint32_t bank = 0, index = 0;
};
struct FxInstruction {
    uint32_t opcode = 0; // operation << 16 | modifier << 24 | components
    std::vector<FxOperand> inputs;
    FxOperand output;
};
struct FxExpression {
    std::vector<CtabConstant> constants;
    std::optional<std::vector<double>> literals;
    std::optional<std::pair<uint32_t, uint32_t>> outputRange; // first register, register count
    std::optional<std::vector<FxInstruction>> instructions;
    uint32_t version = 0x46580200;
};
std::vector<uint8_t> BuildExpression(const FxExpression& expression);

FxValueRecord FxExpressionRecord(const FxExpression& expression);                           // usage 0
FxValueRecord FxNameRecord(const std::string& name);                                       // usage 1
FxValueRecord FxSelectorRecord(const std::string& arrayName, const FxExpression& selector); // usage 2
FxValueRecord FxBytesRecord(uint32_t usage, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> TokenBytes(const std::vector<uint32_t>& tokens);

struct FxState {
    uint32_t operation = 0, index = 0;
    FxType type;                 // of the constant value
    std::vector<uint32_t> value; // its words
    std::optional<FxValueRecord> record;
};
FxState FxRenderState(uint32_t operation, uint32_t value);
FxState FxFloatState(uint32_t operation, std::initializer_list<float> values, uint32_t index = 0); // float scalar or vector
FxState FxDwordState(uint32_t operation, uint32_t index, uint32_t value);

struct FxAnnotation {
    FxType type;
    std::vector<uint32_t> value;
};
struct FxParameter {
    FxType type;
    std::vector<uint32_t> value; // raw words, or one object index per element
    uint32_t flags = 0;
    std::vector<FxAnnotation> annotations;
    std::vector<std::vector<FxState>> samplerStates; // sampler types: the value's blocks, one per element (their records are written too)
};
FxParameter FxParam(const FxType& type, std::vector<uint32_t> value, uint32_t flags = 0);

struct FxPass {
    std::string name;
    std::vector<FxAnnotation> annotations;
    std::vector<FxState> states;
};
struct FxTechnique {
    std::string name;
    std::vector<FxAnnotation> annotations;
    std::vector<FxPass> passes;
};
struct FxObject {
    uint32_t index = 0;
    std::vector<uint8_t> bytes;
};
// A value record of a sampler state of a parameter's value.
struct FxSamplerValue {
    uint32_t parameter = 0, element = 0, state = 0;
    FxValueRecord record;
};
struct FxEffect {
    std::vector<FxParameter> parameters;
    std::vector<FxTechnique> techniques;
    std::vector<FxObject> objects;
    std::vector<FxSamplerValue> samplerValues;
};

// The compiled effect; *structural (when given) receives the byte positions
// of every offset and count word written, for tests that damage them.
std::vector<uint8_t> WriteEffect(const FxEffect& effect, std::vector<size_t>* structural = nullptr);

uint32_t FloatWord(float value);
std::vector<uint32_t> FloatWords(std::initializer_list<float> values);
std::vector<uint8_t> TextBytes(const std::string& text); // with its terminating zero

} // namespace qo_test
