// The passes of a compiled effect and their state assignments: render,
// texture-stage, sampler, transform, material and light states, and the
// sampler objects assigned to a sampler. Each state keeps its value in an
// expression and hands it to the effect's state manager when there is one,
// else to the device.
//
// A pass record is: name offset, annotation count, state count, the
// annotation records (2 words), then the state records (4 words: operation,
// index, type offset, value offset). A record or value that reaches outside
// the effect data gives a state that answers D3DERR_INVALIDCALL.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/extras/effect/EffectExpression.h"
#include "platform/extras/effect/EffectObjects.h"

#include <cstdint>
#include <vector>

namespace QEL {
class FXEffectData;
}
struct QELFXTechnique;
class D3DXAnnotation_Mac;
class QELFXState;

class QELFXPass {
public:
    QELFXPass(QEL::FXEffectData* effect, QELFXTechnique* technique, uint32_t record);
    ~QELFXPass();
    QELFXPass(const QELFXPass&) = delete;
    QELFXPass& operator=(const QELFXPass&) = delete;

    bool BuildPass(); // once; false when the record reaches outside the data
    // The byte size of the pass record at `record`; 0 when it does not fit.
    static uint64_t RecordSize(const QEL::FXEffectData& effect, uint64_t record);

    // Each state in order; the first failure is returned, the rest still run.
    HRESULT Apply();
    HRESULT ApplyIfChanged();
    void ClearChanged();

    QEL::FXEffectData* Effect() const { return mEffect; }
    QELFXTechnique* Technique() const { return mTechnique; }
    const char* Name() const { return mName; }
    const std::vector<QELFXState*>& States() const { return mStates; }
    QELFXState* State(uint32_t index) const { return index < mStates.size() ? mStates[index] : nullptr; }
    const std::vector<D3DXAnnotation_Mac*>& Annotations() const { return mAnnotations; }
    QELFXState* VertexShaderState() const { return mVertexShader; }
    QELFXState* PixelShaderState() const { return mPixelShader; }
    D3DMATERIAL9& Material() { return mMaterial; }
    bool MaterialChanged() const { return mMaterialChanged; }
    void SetMaterialChanged(bool changed) { mMaterialChanged = changed; }

private:
    QEL::FXEffectData* mEffect;
    uint32_t mRecord;
    std::vector<D3DXAnnotation_Mac*> mAnnotations;
    QELFXTechnique* mTechnique;
    const char* mName = nullptr;
    uint32_t mAnnotationCount = 0;
    QELFXState* mVertexShader = nullptr;
    QELFXState* mPixelShader = nullptr;
    D3DMATERIAL9 mMaterial{};
    bool mMaterialChanged = false;
    std::vector<QELFXState*> mStates;
};

class QELFXState {
public:
    QELFXState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record);
    virtual ~QELFXState() = default;
    QELFXState(const QELFXState&) = delete;
    QELFXState& operator=(const QELFXState&) = delete;

    virtual uint64_t ParseValue(uint64_t record) { return mExpression.ParseValue(mEffect, record); }
    virtual void MarkUsed(QELFXUsageMap& usage);
    virtual bool IsSupported() { return true; }
    virtual HRESULT Apply() = 0;
    virtual HRESULT ApplyIfChanged() { return mExpression.AnyInputChanged() ? Apply() : S_OK; }
    virtual void ClearChanged() { mExpression.ClearInputsChanged(); }

    // The state of the operation in the record at `record`.
    static QELFXState* Make(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record);

    uint32_t Operation() const { return mOperation; }
    uint32_t Index() const { return mIndex; }
    uint32_t ValueType() const { return mValueType; }
    QELFXExpression& Expression() { return mExpression; }
    // The value as a 32-bit unsigned: an integer parameter's own word when
    // the expression is at most one instruction over it, else output x
    // converted (negative and NaN 0, 2^32 and above 0xFFFFFFFF, else truncated).
    DWORD Value32();

protected:
    bool ValueWord(uint32_t i, uint32_t* word) const; // word i of the constant value
    float ValueFloat(uint32_t i) const;                // the same as a float, 0 outside the value
    bool Delivering() const;                            // a state manager or a device to hand values to

    QEL::FXEffectData* mEffect;
    QELFXPass* mPass;
    uint32_t mOperation = 0xFFFFFFFFu;
    uint32_t mIndex = 0;
    uint32_t mValueType = 0, mValueClass = 0, mValueRows = 0, mValueColumns = 0;
    uint32_t mValueOffset = 0;
    bool mRecordRead = false;
    QELFXExpression mExpression;
};

class QELFXRenderState : public QELFXState {
public:
    QELFXRenderState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record);
    HRESULT Apply() override;
    D3DRENDERSTATETYPE RenderState() const { return mRenderState; }

private:
    D3DRENDERSTATETYPE mRenderState;
};

class QELFXTextureStageState : public QELFXState {
public:
    QELFXTextureStageState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record);
    bool IsSupported() override;
    HRESULT Apply() override;

private:
    DWORD mStage;
    D3DTEXTURESTAGESTATETYPE mType;
};

class QELFXTransformState : public QELFXState {
public:
    QELFXTransformState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record);
    bool IsSupported() override;
    HRESULT Apply() override;
    D3DTRANSFORMSTATETYPE TransformType() const { return mType; }

private:
    D3DTRANSFORMSTATETYPE mType;
};

class QELFXMaterialState : public QELFXState {
public:
    QELFXMaterialState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record);
    HRESULT Apply() override;
};

class QELFXLightState : public QELFXState {
public:
    QELFXLightState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record);
    HRESULT Apply() override;
};

class QELFXSamplerStageState : public QELFXState {
public:
    static constexpr D3DSAMPLERSTATETYPE kTextureOperation = static_cast<D3DSAMPLERSTATETYPE>(0x7FFFFFFF);
    QELFXSamplerStageState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record);
    bool IsSupported() override;
    HRESULT Apply() override;
    HRESULT ApplyIfChanged() override;
    HRESULT ApplyToSampler(DWORD sampler); // through a sampler object: its sampler, not this state's index

private:
    D3DSAMPLERSTATETYPE mType;
};

class QELFXSamplerState : public QELFXState {
public:
    QELFXSamplerState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record);
    bool IsSupported() override;
    HRESULT Apply() override;
    HRESULT ApplyIfChanged() override;
    void ClearChanged() override;

private:
    QELFXSampler* NamedSampler() const; // the sampler object of the parameter the value record named
};

class QELFXUnknownState : public QELFXState {
public:
    using QELFXState::QELFXState;
    HRESULT Apply() override { return D3DERR_INVALIDCALL; }
    HRESULT ApplyIfChanged() override { return D3DERR_INVALIDCALL; }
    void ClearChanged() override {}
};

// Applying sampler stage states of a sampler object to one sampler, in
// order, stopping at the first failure: the last result, D3DERR_INVALIDCALL
// when there is none. `changedOnly` applies only those whose inputs changed.
HRESULT QELFXApplySamplerStates(QELFXSampler* sampler, DWORD index, bool changedOnly, bool* anyRan = nullptr);
