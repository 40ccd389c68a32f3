/*
 * Decodes the passes of a compiled effect and their state records, and delivers the values to the
 * state manager or device. BuildPass sizes a pass record, then Make picks a state class from each
 * operation number, and that class's constructor decodes the record's constant value into the
 * output of its expression. Applying a state evaluates the expression and hands the result over,
 * except that material states write it into their pass. The changed-only route tests the
 * expression's inputs first, and ClearChanged resets those marks. States and annotations belong to
 * the pass, while the effect they read from is borrowed.
 */
#include "platform/extras/effect/EffectStates.h"

#include "platform/d3d9/D3DXMath.h"
#include "platform/extras/effect/EffectData.h"
#include "platform/extras/effect/EffectHandles.h"
#include "platform/extras/effect/EffectShaderState.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Marks an operation that has no device state. The Apply methods test for it before delivering, so
// the number never reaches the device as a state.
constexpr DWORD kNoState = 0x7FFFFFFF;

// Render-state operations 0 to 102 as D3DRENDERSTATETYPE values; 76 and 77 have none.
constexpr DWORD kRenderStates[103] = {
    7,   8,   9,   14,  15,  16,  19,  20,  22,  23,       // ZENABLE … ZFUNC
    24,  25,  26,  27,  28,  29,  34,  35,  36,  37,       // ALPHAREF … FOGEND
    38,  48,  52,  53,  54,  55,  56,  57,  58,  59,       // FOGDENSITY … STENCILWRITEMASK
    60,  128, 129, 130, 131, 132, 133, 134, 135, 198,      // TEXTUREFACTOR, WRAP0 … WRAP7, WRAP8
    199, 200, 201, 202, 203, 204, 205, 136, 137, 139,      // WRAP9 … WRAP15, CLIPPING, LIGHTING, AMBIENT
    140, 141, 142, 143, 145, 146, 147, 148, 151, 152,      // FOGVERTEXMODE … CLIPPLANEENABLE
    154, 155, 166, 156, 157, 158, 159, 160, 161, 162,      // POINTSIZE … MULTISAMPLEMASK
    163, 165, 167, 168, 170, 171, kNoState, kNoState, 174, 175, // PATCHEDGESTYLE … BLENDOP, none, none, SCISSORTESTENABLE, SLOPESCALEDEPTHBIAS
    176, 178, 179, 180, 181, 182, 183, 184, 185, 186,      // ANTIALIASEDLINEENABLE … CCW_STENCILFAIL
    187, 188, 189, 190, 191, 192, 193, 194, 195, 206,      // CCW_STENCILZFAIL … SEPARATEALPHABLENDENABLE
    207, 208, 209};                                        // SRCBLENDALPHA, DESTBLENDALPHA, BLENDOPALPHA

// Texture-stage operations 103 to 119.
constexpr DWORD kStageStates[17] = {1, 26, 2, 3, 4, 27, 5, 6, 28, 7, 8, 9, 10, 11, 22, 23, 24};

// Render states whose value is a float passed by its bits.
bool FxIsFloatRenderState(uint32_t operation)
{
    // For these operations the device expects the bit pattern of the float, so 1.0 is sent as
    // 0x3F800000 and not as the integer 1.
    return operation == 18 || operation == 19 || operation == 20 || (operation >= 60 && operation <= 67) || operation == 74 ||
           operation == 79 || (operation >= 81 && operation <= 86) || operation == 98;
}

// NaN is replaced before the clamp because std::clamp would return it unchanged, and converting
// NaN to an integer is undefined. The product is truncated, not rounded: 0.5 gives 127.5 and so
// 127, and only 1.0 or more gives 255.
DWORD FxColourComponent(float v) { return static_cast<DWORD>(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f); }

} // namespace

// ---- Passes.

QELFXPass::QELFXPass(QEL::FXEffectData* effect, QELFXTechnique* technique, uint32_t record)
    : mEffect(effect), mRecord(record), mTechnique(technique)
{
}

// mVertexShader and mPixelShader point at members of mStates, so they are not deleted separately.
QELFXPass::~QELFXPass()
{
    for (QELFXState* state : mStates)
        delete state;
    for (D3DXAnnotation_Mac* annotation : mAnnotations)
        delete annotation;
}

// Both counts come from the data, so the size is computed in 64 bits, where even the largest
// counts cannot wrap to a small total. One annotation and two states give 12 + 8 + 32 = 52 bytes.
// A record that fits has at least 12 bytes, which leaves 0 free to mean failure.
uint64_t QELFXPass::RecordSize(const QEL::FXEffectData& effect, uint64_t record)
{
    uint32_t annotations = 0, states = 0;
    if (!effect.Word(record + 4, &annotations) || !effect.Word(record + 8, &states))
        return 0;
    const uint64_t size = 12 + uint64_t(annotations) * 8 + uint64_t(states) * 16;
    return effect.Contains(record, size) ? size : 0;
}

bool QELFXPass::BuildPass()
{
    // Filled vectors show that the pass was built before; building again would append every state
    // a second time.
    if (!mStates.empty() || !mAnnotations.empty() || RecordSize(*mEffect, mRecord) == 0)
        return false;
    uint32_t nameOffset = 0, states = 0;
    // RecordSize has already found the whole record inside the data, so the results of these three
    // reads are not tested.
    mEffect->Word(mRecord, &nameOffset);
    mEffect->Word(uint64_t(mRecord) + 4, &mAnnotationCount);
    mEffect->Word(uint64_t(mRecord) + 8, &states);
    mName = mEffect->String(nameOffset);
    for (uint32_t i = 0; i < mAnnotationCount; ++i)
        mAnnotations.push_back(new D3DXAnnotation_Mac(mEffect, mRecord + 12 + 8 * i));
    // The states follow the last annotation. With one annotation they start at byte 20 of the
    // record, and the second state is at byte 36.
    const uint32_t first = mRecord + 12 + 8 * mAnnotationCount;
    mStates.reserve(states);
    for (uint32_t i = 0; i < states; ++i) {
        QELFXState* state = QELFXState::Make(mEffect, this, first + 16 * i);
        mStates.push_back(state);
        // Only the first state of each shader kind is remembered here. A later one still sits in
        // mStates and is applied in its turn.
        if (state->Operation() == 146 && !mVertexShader)
            mVertexShader = state;
        if (state->Operation() == 147 && !mPixelShader)
            mPixelShader = state;
    }
    for (D3DXAnnotation_Mac* annotation : mAnnotations)
        annotation->Build();
    return true;
}

HRESULT QELFXPass::Apply()
{
    // Only failures are recorded, so a success code other than S_OK from a state is reported as
    // S_OK.
    HRESULT first = S_OK;
    for (QELFXState* state : mStates)
        if (const HRESULT result = state->Apply(); FAILED(result) && SUCCEEDED(first))
            first = result;
    return first;
}

HRESULT QELFXPass::ApplyIfChanged()
{
    HRESULT first = S_OK;
    for (QELFXState* state : mStates)
        if (const HRESULT result = state->ApplyIfChanged(); FAILED(result) && SUCCEEDED(first))
            first = result;
    return first;
}

void QELFXPass::ClearChanged()
{
    for (QELFXState* state : mStates)
        state->ClearChanged();
}

// ---- The common state.

QELFXState::QELFXState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record) : mEffect(effect), mPass(pass)
{
    // The reads stop at the first word that fails, which may be after the operation was stored.
    // The operation is therefore reset, so that the derived constructors, which range-check it
    // before indexing their tables, do not treat a partly read record as a real state.
    uint32_t typeOffset = 0;
    mRecordRead = effect->Word(record, &mOperation) && effect->Word(uint64_t(record) + 4, &mIndex) &&
                  effect->Word(uint64_t(record) + 8, &typeOffset) && effect->Word(uint64_t(record) + 12, &mValueOffset);
    if (!mRecordRead) {
        mOperation = 0xFFFFFFFFu;
        return;
    }
    effect->Word(typeOffset, &mValueType);
    // Rows and columns are read only for scalar, vector and matrix classes. For other classes both
    // stay 0, and the constructors then copy no components that depend on them. The column count
    // comes first, at byte 20 of the type.
    if (effect->Word(uint64_t(typeOffset) + 4, &mValueClass) && mValueClass <= D3DXPC_MATRIX_COLUMNS) {
        effect->Word(uint64_t(typeOffset) + 20, &mValueColumns);
        effect->Word(uint64_t(typeOffset) + 24, &mValueRows);
    }
}

// The operation is read here as well as in the constructor because the class must be known before
// the object exists. Numbers outside the listed ranges, such as 120 or 148, and a failed read give
// a QELFXUnknownState. The result is never null, so a pass has one state per record and its
// indices match the record order.
QELFXState* QELFXState::Make(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record)
{
    uint32_t operation = 0xFFFFFFFFu;
    effect->Word(record, &operation);
    if (operation <= 102 || operation == 121)
        return new QELFXRenderState(effect, pass, record);
    if (operation >= 103 && operation <= 119)
        return new QELFXTextureStageState(effect, pass, record);
    if (operation >= 123 && operation <= 126)
        return new QELFXTransformState(effect, pass, record);
    if (operation >= 127 && operation <= 131)
        return new QELFXMaterialState(effect, pass, record);
    if (operation >= 132 && operation <= 145)
        return new QELFXLightState(effect, pass, record);
    if (operation == 146 || operation == 147)
        return new QELFXShaderState(effect, pass, record);
    if (operation >= 164 && operation <= 175)
        return new QELFXSamplerStageState(effect, pass, record);
    if (operation == 178)
        return new QELFXSamplerState(effect, pass, record);
    return new QELFXUnknownState(effect, pass, record);
}

bool QELFXState::ValueWord(uint32_t i, uint32_t* word) const
{
    // The sum is made in 64 bits so that an offset near the 32-bit limit cannot wrap round to the
    // start of the data.
    return mRecordRead && mEffect->Word(uint64_t(mValueOffset) + 4 * uint64_t(i), word);
}

float QELFXState::ValueFloat(uint32_t i) const
{
    uint32_t word = 0;
    return ValueWord(i, &word) ? std::bit_cast<float>(word) : 0.0f;
}

// Callers test this before they use the device pointer, which they fall back on when there is no
// manager.
bool QELFXState::Delivering() const { return mEffect->StateManager() || mEffect->Device(); }

// An object parameter passes the call on to its objects, since they may depend on further
// parameters. Empty object slots are skipped.
void QELFXState::MarkUsed(QELFXUsageMap& usage)
{
    for (D3DXPARAMETER_Mac* parameter : mExpression.Inputs()) {
        usage[parameter] = 1;
        if (parameter->Desc().Class == D3DXPC_OBJECT)
            for (QELFXObject* object : parameter->Objects())
                if (object)
                    object->MarkUsed(usage);
    }
}

DWORD QELFXState::Value32()
{
    // Reading the integer directly keeps all 32 bits. Through a float, 16777217 would become
    // 16777216, and -1 would become 0 instead of 0xFFFFFFFF. If GetInt fails, the expression is
    // used after all.
    D3DXPARAMETER_Mac* first = mExpression.FirstInput();
    if (first && mExpression.LoadedInstructions() <= 1 && first->Desc().Class == D3DXPC_SCALAR && first->Desc().Type == D3DXPT_INT) {
        INT value = 0;
        if (SUCCEEDED(first->GetInt(&value)))
            return static_cast<DWORD>(value);
    }
    mExpression.Evaluate();
    const float x = mExpression.Output()[0];
    // These tests must come before the cast, which is undefined for NaN and for values a DWORD
    // cannot hold.
    if (std::isnan(x) || x < 0.0f)
        return 0;
    if (x >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<DWORD>(x);
}

// ---- Render states.

QELFXRenderState::QELFXRenderState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record)
    : QELFXState(effect, pass, record),
      mRenderState(static_cast<D3DRENDERSTATETYPE>(mOperation <= 102 ? kRenderStates[mOperation] : kNoState))
{
    // A float value may be a colour, so up to four components are kept. Any other type is stored
    // as a number and turned back by Value32: the word 0xFFFFFFFF rounds up to 4294967296.0 here,
    // and the upper limit in Value32 restores 0xFFFFFFFF.
    float* out = mExpression.MutableOutput();
    if (mValueType == D3DXPT_FLOAT) {
        for (uint32_t i = 0; i < std::min<uint32_t>(mValueColumns, 4); ++i)
            out[i] = ValueFloat(i);
    } else if (uint32_t word = 0; ValueWord(0, &word)) {
        out[0] = static_cast<float>(word);
    }
}

HRESULT QELFXRenderState::Apply()
{
    ID3DXEffectStateManager* manager = mEffect->StateManager();
    IDirect3DDevice9* device = mEffect->Device();
    if (!Delivering())
        return D3DERR_INVALIDCALL;
    // This operation has no entry in kRenderStates and carries kNoState, so it must be handled
    // before the test below rejects it.
    if (mOperation == 121) {
        mExpression.Evaluate();
        const float segments = mExpression.Output()[0];
        return manager ? manager->SetNPatchMode(segments) : device->SetNPatchMode(segments);
    }
    if (mRenderState == kNoState)
        return D3DERR_INVALIDCALL;
    DWORD value = 0;
    // A float colour is packed with alpha in the top byte, then red, green and blue: (1, 0.5, 0,
    // 1) becomes 0xFFFF7F00. A colour of another type skips this branch and goes through Value32
    // as one packed word.
    if ((mOperation == 16 || mOperation == 30 || mOperation == 49) && mValueType == D3DXPT_FLOAT) {
        mExpression.Evaluate();
        const float* v = mExpression.Output();
        value = FxColourComponent(v[3]) << 24 | FxColourComponent(v[0]) << 16 | FxColourComponent(v[1]) << 8 | FxColourComponent(v[2]);
    } else if (FxIsFloatRenderState(mOperation)) {
        mExpression.Evaluate();
        value = std::bit_cast<DWORD>(mExpression.Output()[0]);
    } else {
        value = Value32();
    }
    return manager ? manager->SetRenderState(mRenderState, value) : device->SetRenderState(mRenderState, value);
}

// ---- Texture-stage states.

QELFXTextureStageState::QELFXTextureStageState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record)
    : QELFXState(effect, pass, record), mStage(mIndex),
      mType(static_cast<D3DTEXTURESTAGESTATETYPE>(mOperation >= 103 && mOperation <= 119 ? kStageStates[mOperation - 103] : kNoState))
{
    if (uint32_t word = 0; ValueWord(0, &word))
        mExpression.MutableOutput()[0] = static_cast<float>(word);
}

bool QELFXTextureStageState::IsSupported() { return mStage < mEffect->TextureStageLimit(); }

HRESULT QELFXTextureStageState::Apply()
{
    // An operation outside 103 to 119 left mType at kNoState. Inside that range the table gives
    // the type, for example 26 for operation 104.
    if (mType == kNoState || !Delivering())
        return D3DERR_INVALIDCALL;
    const DWORD value = Value32();
    if (ID3DXEffectStateManager* manager = mEffect->StateManager())
        return manager->SetTextureStageState(mStage, mType, value);
    return mEffect->Device()->SetTextureStageState(mStage, mType, value);
}

// ---- Transforms.

QELFXTransformState::QELFXTransformState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record)
    : QELFXState(effect, pass, record), mType(static_cast<D3DTRANSFORMSTATETYPE>(kNoState))
{
    // An index outside the limits below leaves mType at kNoState, which makes Apply fail instead
    // of forming a transform type from an arbitrary number.
    switch (mOperation) {
    case 123: mType = D3DTS_PROJECTION; break;
    case 124: mType = D3DTS_VIEW; break;
    case 125:
        if (mIndex < 256)
            mType = D3DTS_WORLDMATRIX(mIndex);
        break;
    case 126:
        if (mIndex < 8)
            mType = static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + mIndex);
        break;
    default: break;
    }
    // The identity unless the value is a float 4 x 4 matrix.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Both storage orders end up as m[row][column]. Row 1, column 2 is word 6 of a row-ordered
    // value and word 9 of a column-ordered one.
    if (mValueType == D3DXPT_FLOAT && mValueRows == 4 && mValueColumns == 4 &&
        (mValueClass == D3DXPC_MATRIX_ROWS || mValueClass == D3DXPC_MATRIX_COLUMNS)) {
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                m[r][c] = ValueFloat(mValueClass == D3DXPC_MATRIX_ROWS ? 4 * r + c : 4 * c + r);
    }
    std::memcpy(mExpression.MutableOutput(), m, sizeof m);
}

bool QELFXTransformState::IsSupported() { return mIndex < mEffect->TextureStageLimit(); }

HRESULT QELFXTransformState::Apply()
{
    if (mType == static_cast<D3DTRANSFORMSTATETYPE>(kNoState) || !Delivering())
        return D3DERR_INVALIDCALL;
    mExpression.Evaluate();
    D3DXMATRIX matrix;
    std::memcpy(&matrix, mExpression.Output(), sizeof(D3DMATRIX));
    // The expression's output is transposed for delivery in a local copy, so applying the state
    // repeatedly does not flip the stored matrix back and forth.
    D3DXMatrixTranspose(&matrix, &matrix);
    if (ID3DXEffectStateManager* manager = mEffect->StateManager())
        return manager->SetTransform(mType, &matrix);
    return mEffect->Device()->SetTransform(mType, &matrix);
}

// ---- Material.

QELFXMaterialState::QELFXMaterialState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record) : QELFXState(effect, pass, record)
{
    float* out = mExpression.MutableOutput();
    // The power is a single float. A colour that does not have four columns gets alpha 1.
    if (mOperation == 131) {
        out[0] = ValueFloat(0);
    } else {
        for (uint32_t i = 0; i < 3; ++i)
            out[i] = ValueFloat(i);
        out[3] = mValueColumns == 4 ? ValueFloat(3) : 1.0f;
    }
}

HRESULT QELFXMaterialState::Apply()
{
    if (!mPass)
        return D3DERR_INVALIDCALL;
    // Nothing is sent to the device here. The material states of a pass each fill their own field
    // of its one D3DMATERIAL9, and the flag records that it was written.
    mPass->SetMaterialChanged(true);
    mExpression.Evaluate();
    const float* v = mExpression.Output();
    D3DMATERIAL9& material = mPass->Material();
    D3DCOLORVALUE* colour = nullptr;
    switch (mOperation) {
    case 127: colour = &material.Diffuse; break;
    case 128: colour = &material.Ambient; break;
    case 129: colour = &material.Specular; break;
    case 130: colour = &material.Emissive; break;
    default: material.Power = v[0]; return S_OK;
    }
    *colour = {v[0], v[1], v[2], v[3]};
    return S_OK;
}

// ---- Lights: only the enable is applied.

QELFXLightState::QELFXLightState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record) : QELFXState(effect, pass, record)
{
    if (uint32_t word = 0; mOperation == 145 && ValueWord(0, &word))
        mExpression.MutableOutput()[0] = static_cast<float>(word);
}

HRESULT QELFXLightState::Apply()
{
    // This comes before the delivery test, so the other light operations succeed even with neither
    // a manager nor a device.
    if (mOperation != 145)
        return S_OK;
    if (!Delivering())
        return D3DERR_INVALIDCALL;
    const BOOL enable = static_cast<BOOL>(Value32());
    if (ID3DXEffectStateManager* manager = mEffect->StateManager())
        return manager->LightEnable(mIndex, enable);
    return mEffect->Device()->LightEnable(mIndex, enable);
}

// ---- Sampler stage states.

QELFXSamplerStageState::QELFXSamplerStageState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record)
    : QELFXState(effect, pass, record),
      mType(mOperation == 164                         ? kTextureOperation
            : mOperation >= 165 && mOperation <= 175 ? static_cast<D3DSAMPLERSTATETYPE>(mOperation - 164)
                                                     : static_cast<D3DSAMPLERSTATETYPE>(0))
{
    if (uint32_t word = 0; ValueWord(0, &word))
        mExpression.MutableOutput()[0] = static_cast<float>(word);
}

// Index 256 passes whatever the sampler limit is, yet Apply refuses it for a state that belongs to
// a pass.
bool QELFXSamplerStageState::IsSupported() { return mIndex < mEffect->SamplerLimit() || mIndex == 256; }

HRESULT QELFXSamplerStageState::ApplyToSampler(DWORD sampler)
{
    if (mType == 0 || !Delivering())
        return D3DERR_INVALIDCALL;
    ID3DXEffectStateManager* manager = mEffect->StateManager();
    IDirect3DDevice9* device = mEffect->Device();
    // The texture case comes first because its value is an object and not a number for Value32.
    // Without a usable input the pointer stays null, and setting a null texture unbinds the
    // sampler.
    if (mType == kTextureOperation) {
        IDirect3DBaseTexture9* texture = nullptr;
        if (mExpression.Usage() == 1 && mExpression.FirstInput())
            if (const HRESULT result = mExpression.FirstInput()->GetTexture(&texture, 0); FAILED(result))
                return result;
        return manager ? manager->SetTexture(sampler, texture) : device->SetTexture(sampler, texture);
    }
    // With a limit of 16, sampler 20 is skipped as a success, while 256 and above are still
    // delivered.
    if (sampler >= mEffect->SamplerLimit() && sampler < 256)
        return S_OK; // a sampler the device does not have
    const DWORD value = Value32();
    return manager ? manager->SetSamplerState(sampler, mType, value) : device->SetSamplerState(sampler, mType, value);
}

HRESULT QELFXSamplerStageState::Apply()
{
    if (mPass && mIndex == 256)
        return D3DERR_INVALIDCALL;
    return ApplyToSampler(mIndex);
}

HRESULT QELFXSamplerStageState::ApplyIfChanged()
{
    // Repeating the test from Apply reports the error even when no input has changed.
    if (mPass && mIndex == 256)
        return D3DERR_INVALIDCALL;
    return QELFXState::ApplyIfChanged();
}

HRESULT QELFXApplySamplerStates(QELFXSampler* sampler, DWORD index, bool changedOnly, bool* anyRan)
{
    HRESULT result = D3DERR_INVALIDCALL;
    bool ran = false;
    if (sampler)
        for (QELFXSamplerStageState* state : sampler->States()) {
            if (changedOnly && !state->Expression().AnyInputChanged())
                continue;
            // Set before the call, so a state that fails still counts as having run. Through
            // anyRan a caller can tell a real failure from the D3DERR_INVALIDCALL that means no
            // state was applied.
            ran = true;
            result = state->ApplyToSampler(index);
            if (FAILED(result))
                break;
        }
    if (anyRan)
        *anyRan = ran;
    return result;
}

// ---- Whole sampler objects.

QELFXSamplerState::QELFXSamplerState(QEL::FXEffectData* effect, QELFXPass* pass, uint32_t record) : QELFXState(effect, pass, record) {}

bool QELFXSamplerState::IsSupported() { return mIndex < mEffect->SamplerLimit(); }

// The cast gives null when the parameter's first object is absent or is not a sampler, so callers
// need only one test.
QELFXSampler* QELFXSamplerState::NamedSampler() const
{
    D3DXPARAMETER_Mac* parameter = mExpression.Usage() == 1 ? mExpression.FirstInput() : nullptr;
    return parameter ? dynamic_cast<QELFXSampler*>(parameter->Object(0)) : nullptr;
}

HRESULT QELFXSamplerState::Apply()
{
    QELFXSampler* sampler = NamedSampler();
    return sampler ? QELFXApplySamplerStates(sampler, mIndex, false) : D3DERR_INVALIDCALL;
}

HRESULT QELFXSamplerState::ApplyIfChanged()
{
    QELFXSampler* sampler = NamedSampler();
    if (!sampler)
        return S_OK;
    // A change to this expression's own input may mean a different sampler object, so all its
    // states are sent. Otherwise only those whose own inputs changed are sent.
    return QELFXApplySamplerStates(sampler, mIndex, !mExpression.AnyInputChanged());
}

void QELFXSamplerState::ClearChanged()
{
    // ApplyIfChanged looks at two sets of marks, this expression's inputs and those of the
    // sampler's states, so both must be cleared.
    mExpression.ClearInputsChanged();
    if (QELFXSampler* sampler = NamedSampler())
        for (QELFXSamplerStageState* state : sampler->States())
            state->ClearChanged();
}
