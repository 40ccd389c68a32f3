// The preshader evaluator embedded in every effect state and shader blob: it
// reads a state's value record, loads a compiled expression (constant table,
// literals, output range, instructions) and runs it on the CPU over eight
// banks of floats: bank 1 literals, 2 inputs, 4 outputs, 7 temporaries.
//
// Register ranges and instruction operands are checked against the banks:
// an input bound beyond bank 2 is not loaded, an instruction with more than
// 3 inputs or an operand range outside its bank is dropped. Boolean inputs
// load as 0.0 and 1.0. An input named by a usage-1 record has no register:
// its value is written into output registers 0 to 3 instead (a scalar or
// vector as GetVector gives it, a matrix as GetMatrix), so a state reads a
// named float, vector or matrix the way it reads a constant.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

namespace QEL {
class FXEffectData;
}
class D3DXPARAMETER_Mac;

using QELFXBanks = std::vector<std::vector<float>>;

class QELFXLCOp {
public:
    virtual ~QELFXLCOp() = default;
    virtual void Evaluate(QELFXBanks& banks) const = 0;

    uint32_t in0Bank = 0, in0Index = 0, in1Bank = 0, in1Index = 0, in2Bank = 0, in2Index = 0;
    uint32_t outBank = 0, outIndex = 0, components = 0, modifier = 0;

    // Makes the instruction of an operation (bits 16 to 31 of the opcode
    // word); null for an operation this evaluator does not know.
    static QELFXLCOp* Make(uint32_t operation);
};

class QELFXExpression {
public:
    static constexpr uint32_t kBankFloats = 2048;
    QELFXExpression();
    ~QELFXExpression();
    QELFXExpression(const QELFXExpression&) = delete;
    QELFXExpression& operator=(const QELFXExpression&) = delete;

    // Reads the value record at `record` (usage, byte length, payload) in the
    // effect's data area; the offset after it (a record that reaches past the
    // data reads as nothing and answers the data's end).
    uint64_t ParseValue(QEL::FXEffectData* effect, uint64_t record);
    void LoadExpression(const void* blob, size_t length, QEL::FXEffectData* effect);
    void Evaluate();

    const float* Output(uint32_t firstFloat = 0) const { return &mBanks[4][firstFloat]; } // at least 16 floats from 0
    float* MutableOutput() { return mBanks[4].data(); }
    const std::vector<float>& Bank(uint32_t bank) const { return mBanks[bank]; }
    std::vector<float>& MutableBank(uint32_t bank) { return mBanks[bank]; }

    const std::vector<D3DXPARAMETER_Mac*>& Inputs() const { return mInputs; }
    D3DXPARAMETER_Mac* FirstInput() const { return mInputs.empty() ? nullptr : mInputs[0]; }
    D3DXPARAMETER_Mac* ArraySelector() const { return mArraySelector; }
    bool HasInstructions() const { return mHasInstructions; }
    bool Simple() const { return mSimple; }
    int Usage() const { return mUsage; }
    uint32_t InstructionCount() const { return mInstructionCount; }
    size_t LoadedInstructions() const { return mInstructions.size(); }
    bool HasOutputRange() const { return mHasOutputRange; }
    uint32_t FirstOutput() const { return mFirstOutput; }
    uint32_t OutputCount() const { return mOutputCount; }
    QEL::FXEffectData* Effect() const { return mEffect; }

    bool AnyInputChanged() const;
    void ClearInputsChanged();

private:
    void LoadNamedInput(D3DXPARAMETER_Mac* parameter);

    std::vector<D3DXPARAMETER_Mac*> mInputs;
    std::vector<int> mFirstRegisters; // -1: an input without a register
    std::vector<int> mRegisterCounts;
    D3DXPARAMETER_Mac* mArraySelector = nullptr;
    bool mHasInstructions = false;
    bool mSimple = true;
    int mUsage = -1;
    uint32_t mInstructionCount = 0;
    std::vector<QELFXLCOp*> mInstructions;
    bool mHasOutputRange = false;
    uint32_t mFirstOutput = 0, mOutputCount = 0;
    QEL::FXEffectData* mEffect = nullptr;
    QELFXBanks mBanks;
};
