/*
 * Builds the byte image of an effect in two stages, so no offset has to be patched afterwards.
 * WriteEffect first appends the types, names and constant values to one FxBuffer and keeps the
 * offsets it gets back, then writes the header and the records that refer to them. The small Fx
 * functions fill in descriptions, while BuildExpression and the record makers produce finished
 * payload bytes that WriteEffect copies unchanged. Each piece of variable length is padded, which
 * keeps the data area aligned to four bytes between pieces.
 */
#include "tests/support/EffectWriter.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace qo_test {

FxType FxScalar(uint32_t type, const std::string& name, uint32_t elements)
{
    FxType t;
    t.type = type, t.cls = 0, t.name = name, t.elements = elements;
    return t;
}

FxType FxVector(uint32_t type, const std::string& name, uint32_t columns, uint32_t elements)
{
    FxType t;
    t.type = type, t.cls = 1, t.name = name, t.columns = columns, t.elements = elements;
    return t;
}

// The class given here must be 2 or 3, the matrix classes, because TypeBody picks the order of
// rows and columns from it. The component type is fixed to 3, float.
FxType FxMatrix(uint32_t cls, const std::string& name, uint32_t rows, uint32_t columns, uint32_t elements)
{
    FxType t;
    t.type = 3, t.cls = cls, t.name = name, t.rows = rows, t.columns = columns, t.elements = elements;
    return t;
}

// Class 4 matches no branch in TypeBody, so the definition ends after the element count and the
// default rows and columns are not written.
FxType FxObjectType(uint32_t type, const std::string& name, uint32_t elements)
{
    FxType t;
    t.type = type, t.cls = 4, t.name = name, t.elements = elements;
    return t;
}

FxType FxStruct(const std::string& name, std::vector<FxType> members, uint32_t elements)
{
    FxType t;
    t.type = 0, t.cls = 5, t.name = name, t.elements = elements, t.members = std::move(members);
    return t;
}

// Keeps the bit pattern rather than converting the number: 1.0f becomes 0x3F800000.
uint32_t FloatWord(float value) { return std::bit_cast<uint32_t>(value); }

std::vector<uint32_t> FloatWords(std::initializer_list<float> values)
{
    std::vector<uint32_t> words;
    for (float v : values)
        words.push_back(FloatWord(v));
    return words;
}

// The terminating zero counts towards the size, so "P0" gives three bytes; record lengths taken
// from this result include it.
std::vector<uint8_t> TextBytes(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Copies the words in the host's byte order, which agrees with PutWord on a little-endian machine.
std::vector<uint8_t> TokenBytes(const std::vector<uint32_t>& tokens)
{
    std::vector<uint8_t> bytes(tokens.size() * 4);
    std::memcpy(bytes.data(), tokens.data(), bytes.size());
    return bytes;
}

namespace {

// Shifting gives the low byte first whatever the host's order: 0x11223344 is stored as 44 33 22
// 11.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(word >> (8 * i)));
}

// The low half goes first, so 1.0 is stored as the words 0 and 0x3FF00000.
void PutDouble(std::vector<uint8_t>& bytes, double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    PutWord(bytes, uint32_t(bits));
    PutWord(bytes, uint32_t(bits >> 32));
}

// The growing data area. Offsets handed out by its methods count from the start of this area, not
// from the start of the finished file, and stay valid because bytes are only appended.
class FxBuffer {
public:
    std::vector<uint8_t> data; // the data area
    std::vector<size_t>* structural = nullptr;

    uint32_t Here() const { return uint32_t(data.size()); }
    void Word(uint32_t word) { PutWord(data, word); }
    // Writes a word and, when the caller asked for it, notes where that word will lie in the
    // finished file. The position is taken before the write, and the 8 covers the tag and header
    // offset that WriteEffect puts in front: a word at data offset 4 is noted as 12.
    void Structural(uint32_t word)
    {
        if (structural)
            structural->push_back(8 + data.size());
        Word(word);
    }
    void Pad()
    {
        while (data.size() % 4)
            data.push_back(0);
    }
    // Stores the length with its terminator, the text, a zero and padding. "P0" takes eight bytes:
    // the length 3, two characters, the zero and one byte of padding. The returned offset is that
    // of the length word; empty text writes nothing and gives 0.
    uint32_t String(const std::string& text)
    {
        if (text.empty())
            return 0;
        Pad();
        const uint32_t at = Here();
        Word(uint32_t(text.size() + 1));
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        Pad();
        return at;
    }
    void TypeBody(const FxType& type, uint32_t name, uint32_t semantic)
    {
        Word(type.type);
        Word(type.cls);
        Structural(name);
        Structural(semantic);
        Structural(type.elements);
        // Scalars and vectors store columns before rows, matrices the reverse. A four-component
        // vector therefore ends in 4, 1, and a matrix of three rows and four columns in 3, 4.
        if (type.cls <= 1) {
            Structural(type.columns);
            Structural(type.rows);
        } else if (type.cls <= 3) {
            Structural(type.rows);
            Structural(type.columns);
        } else if (type.cls == 5) {
            // Members lie inline straight after their count, without offsets to them; the
            // recursion lets a struct hold further structs.
            Structural(uint32_t(type.members.size()));
            // Member definitions follow at once; their names are written before.
            for (const FxType& member : type.members)
                TypeBody(member, 0, 0);
        }
    }
    uint32_t Type(const FxType& type)
    {
        // Both strings go in before the offset is taken. Written later, they would land inside the
        // definition, whose words must be contiguous.
        const uint32_t name = String(type.name), semantic = String(type.semantic);
        const uint32_t at = Here();
        TypeBody(type, name, semantic);
        return at;
    }
    // An empty list still returns an offset, that of whatever is written next.
    uint32_t Value(const std::vector<uint32_t>& words)
    {
        const uint32_t at = Here();
        for (uint32_t w : words)
            Word(w);
        return at;
    }
};

struct FxWrittenState {
    uint32_t operation, index, type, value;
};

FxWrittenState WriteStateParts(FxBuffer& out, const FxState& state)
{
    // Braced initializers are evaluated left to right, so the type definition always precedes the
    // value.
    return {state.operation, state.index, out.Type(state.type), out.Value(state.value)};
}

// The stored length is that of the payload without padding. A payload of 5 bytes is stored with
// length 5 and three zeros after it, making a record of 32 bytes with its six leading words.
void PutValueRecord(FxBuffer& out, uint32_t technique, uint32_t index, uint32_t element, uint32_t state, const FxValueRecord& record)
{
    out.Structural(technique);
    out.Structural(index);
    out.Structural(element);
    out.Structural(state);
    out.Word(record.usage);
    out.Structural(uint32_t(record.payload.size()));
    out.data.insert(out.data.end(), record.payload.begin(), record.payload.end());
    out.Pad();
}

} // namespace

std::vector<uint8_t> BuildExpression(const FxExpression& expression)
{
    ShaderAssembler assembler;
    for (const CtabConstant& constant : expression.constants)
        assembler.AddConstant(constant);
    // An optional that is set but holds an empty list still writes its section, with a count of 0;
    // an unset one leaves the section out.
    if (expression.literals) {
        std::vector<uint8_t> clit;
        PutWord(clit, uint32_t(expression.literals->size()));
        for (double literal : *expression.literals)
            PutDouble(clit, literal);
        assembler.AddComment(MakeFourCC('C', 'L', 'I', 'T'), clit);
    }
    if (expression.outputRange) {
        std::vector<uint8_t> prsi;
        PutWord(prsi, expression.outputRange->first);
        PutWord(prsi, 0);
        PutWord(prsi, 0);
        PutWord(prsi, expression.outputRange->second);
        assembler.AddComment(MakeFourCC('P', 'R', 'S', 'I'), prsi);
    }
    if (expression.instructions) {
        std::vector<uint8_t> fxlc;
        PutWord(fxlc, uint32_t(expression.instructions->size()));
        // Each operand takes three words: a 0, the bank and the index. An instruction with two
        // inputs thus takes 11 words: opcode, input count, six for the inputs and three for the
        // output.
        for (const FxInstruction& instruction : *expression.instructions) {
            PutWord(fxlc, instruction.opcode);
            PutWord(fxlc, uint32_t(instruction.inputs.size()));
            for (const FxOperand& operand : instruction.inputs) {
                PutWord(fxlc, 0);
                PutWord(fxlc, operand.bank);
                PutWord(fxlc, operand.index);
            }
            PutWord(fxlc, 0);
            PutWord(fxlc, instruction.output.bank);
            PutWord(fxlc, instruction.output.index);
        }
        assembler.AddComment(MakeFourCC('F', 'X', 'L', 'C'), fxlc);
    }
    std::vector<uint32_t> tokens;
    std::string error;
    if (!assembler.Assemble("vs_2_0", &tokens, &error))
        throw std::runtime_error("expression: " + error);
    // The assembler is run with an ordinary shader profile, so its first token must be replaced by
    // the expression version before the tokens become bytes.
    tokens[0] = expression.version;
    return TokenBytes(tokens);
}

FxValueRecord FxExpressionRecord(const FxExpression& expression) { return {0, BuildExpression(expression)}; }

FxValueRecord FxNameRecord(const std::string& name) { return {1, TextBytes(name)}; }

FxValueRecord FxSelectorRecord(const std::string& arrayName, const FxExpression& selector)
{
    FxValueRecord record{2, {}};
    std::vector<uint8_t> name = TextBytes(arrayName);
    // The length is stored before the name is padded, and the expression starts on the next
    // four-byte boundary. "Lights" stores 7, is padded to 8 bytes, and the expression begins at
    // payload byte 12.
    PutWord(record.payload, uint32_t(name.size()));
    name.resize((name.size() + 3) & ~size_t(3), 0);
    record.payload.insert(record.payload.end(), name.begin(), name.end());
    const std::vector<uint8_t> expression = BuildExpression(selector);
    record.payload.insert(record.payload.end(), expression.begin(), expression.end());
    return record;
}

FxValueRecord FxBytesRecord(uint32_t usage, const std::vector<uint8_t>& bytes) { return {usage, bytes}; }

FxParameter FxParam(const FxType& type, std::vector<uint32_t> value, uint32_t flags)
{
    FxParameter parameter;
    parameter.type = type;
    parameter.value = std::move(value);
    parameter.flags = flags;
    return parameter;
}

// The value is a raw word described as an integer scalar (type 2); the state index stays 0.
FxState FxRenderState(uint32_t operation, uint32_t value)
{
    FxState state;
    state.operation = operation;
    state.type = FxScalar(2);
    state.value = {value};
    return state;
}

FxState FxFloatState(uint32_t operation, std::initializer_list<float> values, uint32_t index)
{
    FxState state;
    state.operation = operation;
    state.index = index;
    // One value makes a scalar, any other number a vector with that many columns.
    state.type = values.size() == 1 ? FxScalar(3) : FxVector(3, {}, uint32_t(values.size()));
    state.value = FloatWords(values);
    return state;
}

FxState FxDwordState(uint32_t operation, uint32_t index, uint32_t value)
{
    FxState state = FxRenderState(operation, value);
    state.index = index;
    return state;
}

// Positions are appended to *structural; entries already in it are kept.
std::vector<uint8_t> WriteEffect(const FxEffect& effect, std::vector<size_t>* structural)
{
    FxBuffer out;
    out.structural = structural;
    out.Word(0); // offset 0 means "no string": keep it unused

    auto writeAnnotations = [&](const std::vector<FxAnnotation>& annotations) {
        std::vector<std::pair<uint32_t, uint32_t>> written;
        for (const FxAnnotation& a : annotations)
            written.push_back({out.Type(a.type), out.Value(a.value)});
        return written;
    };

    struct ParameterParts {
        uint32_t type, value, flags;
        std::vector<std::pair<uint32_t, uint32_t>> annotations;
    };
    std::vector<ParameterParts> parameters;
    for (const FxParameter& p : effect.parameters) {
        ParameterParts parts{out.Type(p.type), 0, p.flags, writeAnnotations(p.annotations)};
        if (!p.samplerStates.empty()) {
            // The types and values of all blocks go in first, since the state records below need
            // their offsets and must follow one another without gaps.
            std::vector<std::vector<FxWrittenState>> blocks;
            for (const std::vector<FxState>& block : p.samplerStates) {
                blocks.emplace_back();
                for (const FxState& s : block)
                    blocks.back().push_back(WriteStateParts(out, s));
            }
            // The parameter's value is then the offset of the first block. Each block is a state
            // count and four words per state, so one with two states takes 36 bytes. The
            // parameter's own value words are not written in this case.
            parts.value = out.Here();
            for (const auto& block : blocks) {
                out.Structural(uint32_t(block.size()));
                for (const FxWrittenState& s : block) {
                    out.Word(s.operation);
                    out.Structural(s.index);
                    out.Structural(s.type);
                    out.Structural(s.value);
                }
            }
        } else {
            parts.value = out.Value(p.value);
        }
        parameters.push_back(std::move(parts));
    }

    struct PassParts {
        uint32_t name;
        std::vector<std::pair<uint32_t, uint32_t>> annotations;
        std::vector<FxWrittenState> states;
    };
    struct TechniqueParts {
        uint32_t name;
        std::vector<std::pair<uint32_t, uint32_t>> annotations;
        std::vector<PassParts> passes;
    };
    std::vector<TechniqueParts> techniques;
    for (const FxTechnique& t : effect.techniques) {
        TechniqueParts parts{out.String(t.name), writeAnnotations(t.annotations), {}};
        for (const FxPass& pass : t.passes) {
            PassParts p{out.String(pass.name), writeAnnotations(pass.annotations), {}};
            for (const FxState& s : pass.states)
                p.states.push_back(WriteStateParts(out, s));
            parts.passes.push_back(std::move(p));
        }
        techniques.push_back(std::move(parts));
    }

    // From here on only the header and records are appended, and every offset they need is already
    // known.
    const uint32_t header = out.Here();
    uint32_t objectCount = 0;
    // Objects may be listed sparsely and in any order: indices 0 and 3 give a count of 4. The
    // object table further down has its own count, the number of entries really written.
    for (const FxObject& o : effect.objects)
        objectCount = std::max(objectCount, o.index + 1);
    out.Structural(uint32_t(effect.parameters.size()));
    out.Structural(uint32_t(effect.techniques.size()));
    out.Word(0);
    out.Structural(objectCount);
    for (const ParameterParts& p : parameters) {
        out.Structural(p.type);
        out.Structural(p.value);
        out.Word(p.flags);
        out.Structural(uint32_t(p.annotations.size()));
        for (const auto& [type, value] : p.annotations) {
            out.Structural(type);
            out.Structural(value);
        }
    }
    for (const TechniqueParts& t : techniques) {
        out.Structural(t.name);
        out.Structural(uint32_t(t.annotations.size()));
        out.Structural(uint32_t(t.passes.size()));
        for (const auto& [type, value] : t.annotations) {
            out.Structural(type);
            out.Structural(value);
        }
        for (const PassParts& p : t.passes) {
            out.Structural(p.name);
            out.Structural(uint32_t(p.annotations.size()));
            out.Structural(uint32_t(p.states.size()));
            for (const auto& [type, value] : p.annotations) {
                out.Structural(type);
                out.Structural(value);
            }
            for (const FxWrittenState& s : p.states) {
                out.Word(s.operation);
                out.Structural(s.index);
                out.Structural(s.type);
                out.Structural(s.value);
            }
        }
    }

    // This count precedes the records, so it must match what the three loops below write: one for
    // each state that has a record, plus the separately listed sampler values.
    uint32_t valueCount = uint32_t(effect.samplerValues.size());
    for (const FxParameter& p : effect.parameters)
        for (const std::vector<FxState>& block : p.samplerStates)
            for (const FxState& s : block)
                valueCount += s.record ? 1 : 0;
    for (const FxTechnique& t : effect.techniques)
        for (const FxPass& pass : t.passes)
            for (const FxState& s : pass.states)
                valueCount += s.record ? 1 : 0;
    out.Structural(uint32_t(effect.objects.size()));
    out.Structural(valueCount);
    for (const FxObject& o : effect.objects) {
        out.Structural(o.index);
        out.Structural(uint32_t(o.bytes.size()));
        out.data.insert(out.data.end(), o.bytes.begin(), o.bytes.end());
        out.Pad();
    }
    for (uint32_t t = 0; t < effect.techniques.size(); ++t)
        for (uint32_t p = 0; p < effect.techniques[t].passes.size(); ++p) {
            const FxPass& pass = effect.techniques[t].passes[p];
            for (uint32_t s = 0; s < pass.states.size(); ++s)
                if (pass.states[s].record)
                    PutValueRecord(out, t, p, 0, s, *pass.states[s].record);
        }
    // Sampler records hold 0xFFFFFFFF in place of a technique index, and the parameter index then
    // takes the place of the pass index.
    for (uint32_t p = 0; p < effect.parameters.size(); ++p)
        for (uint32_t e = 0; e < effect.parameters[p].samplerStates.size(); ++e)
            for (uint32_t s = 0; s < effect.parameters[p].samplerStates[e].size(); ++s)
                if (const FxState& state = effect.parameters[p].samplerStates[e][s]; state.record)
                    PutValueRecord(out, 0xFFFFFFFFu, p, e, s, *state.record);
    for (const FxSamplerValue& v : effect.samplerValues)
        PutValueRecord(out, 0xFFFFFFFFu, v.parameter, v.element, v.state, v.record);

    std::vector<uint8_t> bytes;
    PutWord(bytes, 0xFEFF0901u);
    // The header offset counts from the data area, which starts at byte 8. An effect with no
    // content has header offset 4, so its header lies at byte 12 of a 36-byte result.
    PutWord(bytes, header);
    bytes.insert(bytes.end(), out.data.begin(), out.data.end());
    return bytes;
}

} // namespace qo_test
