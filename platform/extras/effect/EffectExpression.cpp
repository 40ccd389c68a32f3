/*
 * Loads and runs the small programs that compute effect state values from parameters. ParseValue
 * reads one value record and either binds a named parameter or passes a token blob to
 * LoadExpression, which collects inputs, literals, an output range and a list of operations.
 * Evaluate then copies the current parameter values into the float banks and runs the operations
 * in stream order. The banks are the only link between operations: each one reads its operands
 * from them and writes its result back, so loading has to come before evaluating. Operands outside
 * their bank make an operation do nothing.
 */
#include "platform/extras/effect/EffectExpression.h"

#include "platform/d3d9/D3DXConstantTable.h"
#include "platform/d3d9/D3DXShaderComment.h"
#include "platform/extras/effect/EffectData.h"
#include "platform/extras/effect/EffectHandles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr DWORD FxFourCC(char a, char b, char c, char d)
{
    // The first character lands in the lowest byte, matching a little-endian word: 'C', 'L', 'I',
    // 'T' gives 0x54494C43. Going through uint8_t keeps a negative char from spreading its sign
    // bits over the other bytes.
    return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

// count floats of a bank from index; null when they are not all inside it.
float* BankSpan(QELFXBanks& banks, uint32_t bank, uint32_t index, uint32_t count)
{
    if (bank >= banks.size())
        return nullptr;
    std::vector<float>& floats = banks[bank];
    // The index is tested first so that the subtraction cannot wrap. In a bank of 32 floats, index
    // 30 with count 2 fits, and count 3 is refused.
    if (index > floats.size() || count > floats.size() - index)
        return nullptr;
    return floats.data() + index;
}

uint32_t ReadWord(const uint8_t* bytes) { uint32_t w; std::memcpy(&w, bytes, 4); return w; }

// One-input operations: out[i] = f(a[i]).
template <class F> class FxUnaryOp : public QELFXLCOp {
public:
    void Evaluate(QELFXBanks& banks) const override
    {
        const float* a = BankSpan(banks, in0Bank, in0Index, components);
        float* out = BankSpan(banks, outBank, outIndex, components);
        if (!a || !out)
            return;
        // Results are gathered here before being stored, because the output may overlap the input
        // in the same bank and an early write would change a later read. LoadExpression takes
        // components from the low 8 bits of the opcode, so at most 255 entries are used.
        float result[256];
        for (uint32_t i = 0; i < components; ++i)
            result[i] = F{}(a[i]);
        std::memcpy(out, result, components * sizeof(float));
    }
};

// Two-input operations; with the scalar modifier a is the single float a[0].
template <class F, uint32_t kScalarModifier = 0xA0> class FxBinaryOp : public QELFXLCOp {
public:
    void Evaluate(QELFXBanks& banks) const override
    {
        // In scalar form only one float of the first operand has to lie inside its bank, and it is
        // paired with each component of b. With a[0] = 2 and b = (1, 2, 3), an addition gives (3,
        // 4, 5).
        const bool scalar = modifier == kScalarModifier;
        const float* a = BankSpan(banks, in0Bank, in0Index, scalar ? 1 : components);
        const float* b = BankSpan(banks, in1Bank, in1Index, components);
        float* out = BankSpan(banks, outBank, outIndex, components);
        if (!a || !b || !out)
            return;
        float result[256];
        for (uint32_t i = 0; i < components; ++i)
            result[i] = F{}(scalar ? a[0] : a[i], b[i]);
        std::memcpy(out, result, components * sizeof(float));
    }
};

struct FxAssign { float operator()(float a) const { return a; } };
// Flips just the sign bit, so 0.0 becomes -0.0 and a NaN keeps its payload.
struct FxNegate { float operator()(float a) const { return std::bit_cast<float>(std::bit_cast<uint32_t>(a) ^ 0x80000000u); } };
struct FxReciprocal { float operator()(float a) const { return 1.0f / a; } };
struct FxFraction { float operator()(float a) const { return a - std::floor(a); } };
struct FxLog { float operator()(float a) const { return std::log(a); } };
// Takes the magnitude first, so -4 gives 0.5 rather than NaN, and either zero gives positive
// infinity.
struct FxRsq {
    float operator()(float a) const
    {
        const float v = std::fabs(a);
        if (v == 0.0f)
            return std::numeric_limits<float>::infinity();
        if (v == 1.0f)
            return 1.0f;
        return 1.0f / std::sqrt(v);
    }
};
struct FxSin { float operator()(float a) const { return std::sin(a); } };
struct FxCos { float operator()(float a) const { return std::cos(a); } };
// Returns a itself when it is at least zero, otherwise b; a NaN in a fails the comparison and
// selects b.
struct FxCompareToZero2 { float operator()(float a, float b) const { return a >= 0.0f ? a : b; } };
struct FxLessThan { float operator()(float a, float b) const { return a < b ? 1.0f : 0.0f; } };
// Not the plain inverse of FxLessThan: when either operand is NaN, both of them give 0.
struct FxNotLessThan { float operator()(float a, float b) const { return a >= b ? 1.0f : 0.0f; } };
struct FxAdd { float operator()(float a, float b) const { return a + b; } };
struct FxMultiply { float operator()(float a, float b) const { return a * b; } };

// Chooses per component, so one result can mix b and c: a = (1, -1) yields (b[0], c[1]).
class FxCompareToZero3 : public QELFXLCOp {
public:
    void Evaluate(QELFXBanks& banks) const override
    {
        const float* a = BankSpan(banks, in0Bank, in0Index, components);
        const float* b = BankSpan(banks, in1Bank, in1Index, components);
        const float* c = BankSpan(banks, in2Bank, in2Index, components);
        float* out = BankSpan(banks, outBank, outIndex, components);
        if (!a || !b || !c || !out)
            return;
        float result[256];
        for (uint32_t i = 0; i < components; ++i)
            result[i] = a[i] >= 0.0f ? b[i] : c[i];
        std::memcpy(out, result, components * sizeof(float));
    }
};

class FxDotProduct : public QELFXLCOp {
public:
    void Evaluate(QELFXBanks& banks) const override
    {
        const bool scalar = modifier == 0xD0;
        const float* a = BankSpan(banks, in0Bank, in0Index, scalar ? 1 : components);
        const float* b = BankSpan(banks, in1Bank, in1Index, components);
        float* out = BankSpan(banks, outBank, outIndex, 1);
        if (!a || !b || !out)
            return;
        // Sums over all components but writes a single float, which is why only one output float
        // is checked. In scalar form a[0] multiplies each b[i]: 2 with (1, 2, 3) gives 12.
        float sum = 0.0f;
        for (uint32_t i = 0; i < components; ++i)
            sum += (scalar ? a[0] : a[i]) * b[i];
        *out = sum;
    }
};

} // namespace

class QELFXLCOp_Assign final : public FxUnaryOp<FxAssign> {};
class QELFXLCOp_Negate final : public FxUnaryOp<FxNegate> {};
class QELFXLCOp_Reciprocal final : public FxUnaryOp<FxReciprocal> {};
class QELFXLCOp_Fraction final : public FxUnaryOp<FxFraction> {};
class QELFXLCOp_Log final : public FxUnaryOp<FxLog> {};
class QELFXLCOp_Rsq final : public FxUnaryOp<FxRsq> {};
class QELFXLCOp_Sin final : public FxUnaryOp<FxSin> {};
class QELFXLCOp_Cos final : public FxUnaryOp<FxCos> {};
// The modifier is the top byte of the opcode and cannot reach 0x100, so this operation has no
// scalar form and reads both operands per component.
class QELFXLCOp_CompareToZero2 final : public FxBinaryOp<FxCompareToZero2, 0x100> {};
class QELFXLCOp_LessThan final : public FxBinaryOp<FxLessThan> {};
class QELFXLCOp_NotLessThan final : public FxBinaryOp<FxNotLessThan> {};
class QELFXLCOp_Add final : public FxBinaryOp<FxAdd> {};
class QELFXLCOp_Multiply final : public FxBinaryOp<FxMultiply> {};
class QELFXLCOp_CompareToZero3 final : public FxCompareToZero3 {};
class QELFXLCOp_DotProduct final : public FxDotProduct {};

// Takes the upper 16 bits of an opcode. The 0xA and 0xD forms share a class with their plain
// forms, because the operation tells them apart by its modifier: 0xA0400003 is operation 0xA040,
// an addition with modifier 0xA0 over 3 components. An unknown operation gives null, and otherwise
// the caller owns the object.
QELFXLCOp* QELFXLCOp::Make(uint32_t operation)
{
    switch (operation) {
    case 0x1000: return new QELFXLCOp_Assign;
    case 0x1010: return new QELFXLCOp_Negate;
    case 0x1030: return new QELFXLCOp_Reciprocal;
    case 0x1040: return new QELFXLCOp_Fraction;
    case 0x1060: return new QELFXLCOp_Log;
    case 0x1070: return new QELFXLCOp_Rsq;
    case 0x1080: return new QELFXLCOp_Sin;
    case 0x1090: return new QELFXLCOp_Cos;
    case 0x2010: return new QELFXLCOp_CompareToZero2;
    case 0x2020:
    case 0xA020: return new QELFXLCOp_LessThan;
    case 0x2030:
    case 0xA030: return new QELFXLCOp_NotLessThan;
    case 0x2040:
    case 0xA040: return new QELFXLCOp_Add;
    case 0x2050:
    case 0xA050: return new QELFXLCOp_Multiply;
    case 0x3000: return new QELFXLCOp_CompareToZero3;
    case 0x5000:
    case 0xD000: return new QELFXLCOp_DotProduct;
    default: return nullptr;
    }
}

// ---- The expression.

QELFXExpression::QELFXExpression() : mBanks(8)
{
    // Just these four banks get storage: literals go to 1, constant table inputs to 2 and a
    // directly named parameter to 4. The rest stay empty, so BankSpan refuses any non-empty range
    // in them.
    mBanks[1].assign(kBankFloats, 0.0f);
    mBanks[2].assign(kBankFloats, 0.0f);
    mBanks[4].assign(kBankFloats, 0.0f);
    mBanks[7].assign(kBankFloats, 0.0f);
}

// Only the operations are owned. The input parameters and the array selector belong to the effect
// and must outlive this object.
QELFXExpression::~QELFXExpression()
{
    for (QELFXLCOp* op : mInstructions)
        delete op;
}

// Reads a usage word, a length word and the payload, and returns the offset after the padded
// payload: a record at 100 with length 5 gives 100 + 8 + 8 = 116. The result is capped at the data
// size, which is also the answer when the record cannot be read.
uint64_t QELFXExpression::ParseValue(QEL::FXEffectData* effect, uint64_t record)
{
    if (!mEffect)
        mEffect = effect;
    uint32_t usage = 0, length = 0;
    if (!effect->Word(record, &usage) || !effect->Word(record + 4, &length))
        return effect->Size();
    mUsage = static_cast<int>(usage);
    const uint8_t* payload = effect->Bytes(record + 8, length);
    if (!payload)
        return effect->Size();
    const uint64_t next = record + 8 + ((uint64_t(length) + 3) & ~uint64_t(3));
    switch (usage) {
    case 0: LoadExpression(payload, length, effect); break;
    case 1:
        // The name must end within the payload before it is used as a C string. A name that
        // matches no top-level parameter adds no input.
        if (std::memchr(payload, 0, length)) {
            if (D3DXPARAMETER_Mac* parameter = effect->GetParameterByName(reinterpret_cast<const char*>(payload))) {
                mInputs.push_back(parameter);
                // The -1 marks an input without a register, which Evaluate sends to
                // LoadNamedInput.
                mFirstRegisters.push_back(-1);
                mRegisterCounts.push_back(0);
            }
        }
        break;
    case 2: {
        if (length < 4)
            break;
        const uint32_t nameLength = ReadWord(payload);
        const uint64_t padded = (uint64_t(nameLength) + 3) & ~uint64_t(3);
        // Keeps the name inside the payload and the subtraction below from wrapping. A name length
        // of 6 is padded to 8, so the expression starts 12 bytes into the payload and has length -
        // 12 bytes.
        if (padded > length - 4 || !std::memchr(payload + 4, 0, nameLength))
            break;
        mArraySelector = effect->GetParameterByName(reinterpret_cast<const char*>(payload + 4));
        LoadExpression(payload + 4 + padded, length - 4 - padded, effect);
        break;
    }
    default: break;
    }
    return std::min<uint64_t>(next, effect->Size());
}

void QELFXExpression::LoadExpression(const void* blob, size_t length, QEL::FXEffectData* effect)
{
    if (length == 0 || !blob)
        return;
    if (!mEffect)
        mEffect = effect;
    // A word-aligned copy, read only within its own length.
    const size_t tokenCount = length / 4;
    // The extra zero word keeps the buffer non-empty when the blob is shorter than one token.
    // Trailing bytes that do not fill a word are dropped, so 10 bytes give 2 tokens.
    std::vector<DWORD> tokens(tokenCount + 1, 0);
    std::memcpy(tokens.data(), blob, tokenCount * 4);

    if (ID3DXConstantTable* table = nullptr;
        mEffect && SUCCEEDED(QEL::GetShaderConstantTable(tokens.data(), tokenCount, &table)) && table) {
        D3DXCONSTANTTABLE_DESC tableDesc{};
        if (SUCCEEDED(table->GetDesc(&tableDesc))) {
            for (UINT i = 0; i < tableDesc.Constants; ++i) {
                D3DXCONSTANT_DESC desc{};
                UINT count = 1;
                const D3DXHANDLE constant = table->GetConstant(nullptr, i);
                if (!constant || FAILED(table->GetConstantDesc(constant, &desc, &count)) || !desc.Name)
                    continue;
                // Constants without a matching top-level parameter are skipped. The three lists
                // are parallel and must grow together, since Evaluate reads them with one index.
                if (D3DXPARAMETER_Mac* parameter = mEffect->GetParameterByName(desc.Name)) {
                    mInputs.push_back(parameter);
                    mFirstRegisters.push_back(static_cast<int>(desc.RegisterIndex));
                    mRegisterCounts.push_back(static_cast<int>(desc.RegisterCount));
                }
            }
        }
        table->Release();
    }

    LPCVOID data = nullptr;
    UINT size = 0;
    if (QEL::FindShaderComment(tokens.data(), tokenCount, FxFourCC('C', 'L', 'I', 'T'), &data, &size) == S_OK && size >= 4) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        const uint32_t count = ReadWord(bytes);
        // Dividing the available size avoids an overflow in count * 8: a 20-byte comment has room
        // for (20 - 4) / 8 = 2 literals.
        if (count <= (size - 4) / 8) {
            // The bank is resized to exactly the literal count, so an operation reading beyond the
            // last literal is skipped instead of seeing zeros.
            mBanks[1].assign(count, 0.0f);
            for (uint32_t i = 0; i < count; ++i) {
                double literal;
                // The doubles start 4 bytes into the comment and may be misaligned, hence the copy
                // before narrowing to float.
                std::memcpy(&literal, bytes + 4 + 8 * size_t(i), 8);
                mBanks[1][i] = static_cast<float>(literal);
            }
        }
    }
    if (QEL::FindShaderComment(tokens.data(), tokenCount, FxFourCC('P', 'R', 'S', 'I'), &data, &size) == S_OK && size >= 16) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        const uint32_t first = ReadWord(bytes), count = ReadWord(bytes + 12);
        // Both values count groups of four floats. Comparing count with what remains after first
        // avoids a wrapping sum, and a range that does not fit leaves the output fields as they
        // were.
        if (first <= kBankFloats / 4 && count <= kBankFloats / 4 - first) {
            mHasOutputRange = true;
            mFirstOutput = first;
            mOutputCount = count;
        }
    }
    if (QEL::FindShaderComment(tokens.data(), tokenCount, FxFourCC('F', 'X', 'L', 'C'), &data, &size) == S_OK && size >= 4) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        const uint32_t words = size / 4;
        const uint32_t count = ReadWord(bytes);
        mHasInstructions = true;
        if (count > 1)
            mSimple = false;
        // This is the count the stream declares; mInstructions can end up shorter when an
        // operation is unknown or the stream breaks off.
        mInstructionCount = count;
        uint32_t at = 1;
        for (uint32_t i = 0; i < count; ++i) {
            if (words - at < 2)
                break;
            const uint32_t opcode = ReadWord(bytes + 4 * size_t(at)), inputs = ReadWord(bytes + 4 * size_t(at + 1));
            if (inputs > 3)
                break; // the rest of the stream cannot be read reliably
            // An opcode word and an input count, then three words for each input and for the
            // output: two inputs take 2 + 3 * 3 = 11 words. As at moves only by spans that were
            // checked to fit, words - at never wraps.
            const uint32_t span = 2 + 3 * (inputs + 1);
            if (words - at < span)
                break;
            // Reads the second and third words of operand n as bank and index. The output follows
            // the inputs, so its operand number equals the input count.
            auto operand = [&](uint32_t n, uint32_t* bank, uint32_t* index) {
                *bank = ReadWord(bytes + 4 * size_t(at + 2 + 3 * n + 1));
                *index = ReadWord(bytes + 4 * size_t(at + 2 + 3 * n + 2));
            };
            if (QELFXLCOp* op = QELFXLCOp::Make(opcode >> 16)) {
                if (inputs > 0)
                    operand(0, &op->in0Bank, &op->in0Index);
                if (inputs > 1)
                    operand(1, &op->in1Bank, &op->in1Index);
                if (inputs > 2)
                    operand(2, &op->in2Bank, &op->in2Index);
                operand(inputs, &op->outBank, &op->outIndex);
                op->components = opcode & 0xFF;
                op->modifier = opcode >> 24;
                mInstructions.push_back(op);
            }
            // Also steps over operations Make does not know, so the instructions after them are
            // still loaded.
            at += span;
        }
    }
}

void QELFXExpression::LoadNamedInput(D3DXPARAMETER_Mac* parameter)
{
    // Written from the start of bank 4, so a second named input would overwrite the first. When
    // the read fails, the earlier contents stay.
    float* out = mBanks[4].data();
    const D3DXPARAMETER_DESC& desc = parameter->Desc();
    if (desc.Class == D3DXPC_SCALAR || desc.Class == D3DXPC_VECTOR) {
        D3DXVECTOR4 v;
        if (SUCCEEDED(parameter->GetVector(&v, 0)))
            std::memcpy(out, &v, sizeof v);
    } else if (desc.Class == D3DXPC_MATRIX_ROWS || desc.Class == D3DXPC_MATRIX_COLUMNS) {
        D3DXMATRIX m;
        if (SUCCEEDED(parameter->GetMatrix(&m, 0)))
            std::memcpy(out, &m, sizeof m);
    }
}

void QELFXExpression::Evaluate()
{
    std::vector<float>& inputs = mBanks[2];
    for (size_t k = 0; k < mInputs.size(); ++k) {
        D3DXPARAMETER_Mac* parameter = mInputs[k];
        const int first = mFirstRegisters[k], count = mRegisterCounts[k];
        if (first < 0) {
            LoadNamedInput(parameter);
            continue;
        }
        // Registers are four floats wide, hence the division; the sum is taken in 64 bits so that
        // large values cannot overflow int.
        if (count <= 0 || uint64_t(first) + uint64_t(count) > kBankFloats / 4)
            continue; // outside the input bank
        float* at = inputs.data() + 4 * size_t(first);
        const D3DXPARAMETER_DESC& desc = parameter->Desc();
        switch (desc.Class) {
        case D3DXPC_SCALAR:
            for (int j = 0; j < count; ++j) {
                float value = 0.0f;
                if (desc.Type == D3DXPT_FLOAT) {
                    parameter->GetFloat(&value, j);
                } else if (desc.Type == D3DXPT_INT) {
                    INT n = 0;
                    parameter->GetInt(&n);
                    value = static_cast<float>(n);
                } else if (desc.Type == D3DXPT_BOOL) {
                    BOOL b = 0;
                    parameter->GetBool(&b);
                    value = b ? 1.0f : 0.0f;
                }
                // Each scalar takes a whole register, with the value first and zeros behind it:
                // the second element of an input at register 2 goes to floats 12 to 15 of the
                // bank.
                at[4 * j] = value;
                at[4 * j + 1] = at[4 * j + 2] = at[4 * j + 3] = 0.0f;
            }
            break;
        case D3DXPC_VECTOR:
            for (int j = 0; j < count; ++j) {
                D3DXVECTOR4 v;
                // A failed read leaves the register with the value of the previous evaluation.
                if (SUCCEEDED(parameter->GetVector(&v, j)))
                    std::memcpy(at + 4 * j, &v, sizeof v);
            }
            break;
        case D3DXPC_MATRIX_ROWS: {
            D3DXMATRIX m;
            if (FAILED(parameter->GetMatrixTranspose(&m, 0)))
                break;
            const int rows = count > 4 ? 3 : count;
            std::memcpy(at, &m, size_t(rows) * 4 * sizeof(float));
            break;
        }
        case D3DXPC_STRUCT: {
            // Limited by both the registers reserved and the struct's own size: 2 registers and 6
            // columns give 6 floats. GetValue takes bytes, hence the factor 4.
            const UINT floats = std::min<UINT>(4 * UINT(count), desc.Columns);
            if (floats)
                parameter->GetValue(at, floats * 4);
            break;
        }
        default: break;
        }
    }
    // Must follow the input loop and keep the stream order, because an operation may read what an
    // earlier one wrote to a bank.
    for (const QELFXLCOp* op : mInstructions)
        op->Evaluate(mBanks);
}

bool QELFXExpression::AnyInputChanged() const
{
    // Looks at the bound inputs only, so an expression made purely of literals answers false.
    return std::any_of(mInputs.begin(), mInputs.end(), [](const D3DXPARAMETER_Mac* p) { return p->Changed(); });
}

void QELFXExpression::ClearInputsChanged()
{
    // The flag sits on the effect's own parameter, not on a copy, so clearing it here also shows
    // in other expressions that read the same parameter.
    for (D3DXPARAMETER_Mac* parameter : mInputs)
        parameter->SetChanged(false);
}
