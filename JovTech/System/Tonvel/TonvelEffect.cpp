/*
 * Fills each effect's parameter block from a table of named bindings and keeps it in step with the
 * mixer's parameter values. InitPreTreeBuild gets the block, looks up a mixer index for each named
 * row and stores the row's default. InitPostTreeBuild takes the node's voice and, for ducking and
 * reverb, sends the block, so it has to run once the voice and its chain exist. Update later
 * rewrites just the fields whose parameters changed.
 */
#include "JovTech/System/Tonvel/TonvelEffect.h"

#include "JovTech/System/Tonvel/TonvelMixNode.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace Tonvel {

namespace {

// The conversions a binding stores a parameter's value with.
struct ConvertAssign {
    template <class Field>
    static Field Apply(float v) { return static_cast<Field>(v); }   // integers truncate towards zero
};
// The lower bound keeps the division finite: 0 or a negative value gives 1 / FLT_MIN, about
// 8.5e37, while a ratio of 0.1 is stored as 10.
struct ConvertOneOverX {
    template <class Field>
    static Field Apply(float v) { return Field(1.0f / std::max(v, FLT_MIN)); }
};
// With a factor of 10 the ducking ratio's default of 0.5 is stored as 5.
template <int Factor>
struct ConvertScale {
    template <class Field>
    static Field Apply(float v) { return Field(float(Factor) * v); }
};

// One plain function is made per field, so its address fits the table's set pointer. The cast is
// unchecked: a table may be used only with the effect whose block type its rows name.
template <class Block, class Field, Field Block::*Member, class Conversion>
void SetBinding(void* block, float value)
{
    static_cast<Block*>(block)->*Member = Conversion::template Apply<Field>(value);
}

template <class Block, class Field, Field Block::*Member, class Conversion = ConvertAssign>
constexpr EffectBindingEntry Bind(const char* name, float value)
{
    return {name, &SetBinding<Block, Field, Member, Conversion>, value};
}

using C = CompressorParams360;
using D = DuckingData360;
using R = XAUDIOREVERBI3DL2SETTINGS;

const EffectBindingEntry kCompressorTable[5] = {
    Bind<C, float, &C::Threshold>("mThreshold", -6.0f),
    Bind<C, float, &C::Ratio, ConvertOneOverX>("mRatio", 0.1f),
    Bind<C, float, &C::Attack>("mAttack", 0.02f),
    Bind<C, float, &C::Release>("mRelease", 1.0f),
    Bind<C, float, &C::MakeupGain>("mBoost", 1.0f),
};

const EffectBindingEntry kDuckingCalcTable[5] = {
    Bind<D, float, &D::mDefThreshold>("mThreshold", -50.0f),
    Bind<D, float, &D::mDefVolumeScale, ConvertScale<10>>("mRatio", 0.5f),
    Bind<D, float, &D::mDefAttack>("mAttack", 0.001f),
    Bind<D, float, &D::mDefRelease>("mRelease", 0.001f),
    Bind<D, float, &D::mDefBoost>("mBoost", 1.0f),
};

// An array can't be empty, so one nameless row stands for no bindings; the loops skip it and leave
// the shared block's values alone.
const EffectBindingEntry kDuckingApplyTable[1] = {{nullptr, nullptr, 0.0f}};

// The stone-room environment.
const EffectBindingEntry kReverbTable[14] = {
    Bind<R, int32_t, &R::lRoom>("mRoom", -1000.0f),
    Bind<R, int32_t, &R::lRoomHF>("mRoomHF", -300.0f),
    Bind<R, float, &R::flDecayTime>("mDecayTime", 2.31f),
    Bind<R, float, &R::flDecayHFRatio>("mDecayHFRatio", 0.64f),
    Bind<R, int32_t, &R::lReflections>("mReflections", -711.0f),
    Bind<R, float, &R::flReflectionsDelay>("mReflectionsDelay", 0.012f),
    Bind<R, int32_t, &R::lReverb>("mReverb", 83.0f),
    Bind<R, float, &R::flReverbDelay>("mReverbDelay", 0.017f),
    Bind<R, float, &R::flDiffusion>("mDiffusion", 100.0f),
    Bind<R, float, &R::flDensity>("mDensity", 100.0f),
    Bind<R, float, &R::flHFReference>("mHFReference", 5000.0f),
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
    {nullptr, nullptr, 0.0f},
};

// Hands a ducking block to the voice: 93 without a voice or when it is refused.
Result SendDuckingBlock(IXAudio2Voice* voice, int32_t chainIndex, const DuckingData360* block)
{
    if (!voice || !block ||
        FAILED(voice->SetEffectParameters(UINT32(chainIndex), block, UINT32(sizeof *block), 0))) {
        ReportError(kErrEffectParameters, "InitPostTreeBuild");
        return kErrEffectParameters;
    }
    return kOk;
}

} // namespace

float CompressorDefaultThreshold()
{
    static const float threshold = std::pow(10.0f, -0.3f);
    return threshold;
}

bool EffectCompressorPlatform::AllocPlatformParams()
{
    // A second call keeps the existing block, so pointers already handed out by GetParams stay
    // valid.
    if (!mParams) {
        mParams = new (std::nothrow) CompressorParams360;
        if (mParams)
            mParams->Threshold = CompressorDefaultThreshold();
    }
    return mParams != nullptr;
}

Result EffectCompressorPlatform::InitPostTreeBuild(int32_t, MixNode* node)
{
    mVoice = node ? node->GetVoice() : nullptr;
    return kOk;
}

bool EffectDuckingCalcPlatform::AllocPlatformParams()
{
    if (!mParams)
        mParams = new (std::nothrow) DuckingData360;
    return mParams != nullptr;
}

Result EffectDuckingCalcPlatform::InitPostTreeBuild(int32_t chainIndex, MixNode* node)
{
    mVoice = node ? node->GetVoice() : nullptr;
    return SendDuckingBlock(mVoice, chainIndex, mParams);
}

Result EffectDuckingApplyPlatform::InitPostTreeBuild(int32_t chainIndex, MixNode* node)
{
    mVoice = node ? node->GetVoice() : nullptr;
    return SendDuckingBlock(mVoice, chainIndex, mParams);
}

bool EffectReverbPlatform::AllocPlatformParams()
{
    if (!mParams)
        mParams = new (std::nothrow) XAUDIOREVERBI3DL2SETTINGS;
    return mParams != nullptr;
}

// The chain position comes from InitPreTreeBuild through mChainIndex, not from the argument, so
// that call has to come first.
Result EffectReverbPlatform::InitPostTreeBuild(int32_t, MixNode* node)
{
    mVoice = node ? node->GetVoice() : nullptr;
    SendAfterUpdate();
    return kOk;
}

void EffectReverbPlatform::SendAfterUpdate()
{
    if (mVoice && mParams)
        mVoice->SetEffectParameters(UINT32(mChainIndex), mParams, UINT32(sizeof *mParams), 0);   // the result is not kept
}

template <class T, int N>
EffectCrossPlatform<T, N>::EffectCrossPlatform()
{
    // -1 marks a slot as unbound: Update skips it, and rows without a name keep it.
    std::fill(mParameters, mParameters + N, -1);
}

template <class T, int N>
Result EffectCrossPlatform<T, N>::InitPreTreeBuild(int32_t chainIndex, const DefTonvelEffect* effect, MixNode* node,
                                                   const DefTonvelMixPresets*)
{
    // For the ducking application nothing is allocated: this fails unless SetSharedParams gave it
    // a block beforehand.
    if (!this->mParams && !this->AllocPlatformParams()) {
        ReportError(kErrOutOfMemory, "InitPreTreeBuild");
        return kErrOutOfMemory;
    }
    const EffectBindingEntry* table = Table();
    Mixer& mixer = Mixer::Get();
    for (int i = 0; i < N; ++i) {
        if (!table[i].name)
            continue;
        mParameters[i] = mixer.FindParameter(node ? node->GetName() : "", effect ? effect->mName : nullptr, table[i].name);
        // The default goes in whether or not the mixer knows the parameter, so a field without one
        // still has its table value.
        table[i].set(this->mParams, table[i].defaultValue);
    }
    this->mChainIndex = chainIndex;
    return kOk;
}

template <class T, int N>
void EffectCrossPlatform<T, N>::Update(const float* values, const uint8_t* changed)
{
    if (!this->mParams || !values || !changed)
        return;
    const EffectBindingEntry* table = Table();
    bool any = false;
    for (int i = 0; i < N; ++i) {
        // Both arrays are indexed by mixer parameter, not by table slot, so they must reach past
        // the highest bound index.
        const int32_t p = mParameters[i];
        if (p < 0 || !table[i].name || !changed[p])
            continue;
        table[i].set(this->mParams, values[p]);
        any = true;
    }
    // One send covers all changed fields. SendAfterUpdate is not virtual: T decides at compile
    // time, and just the reverb's does anything.
    if (any)
        this->SendAfterUpdate();
}

// These specialisations have to stand before the instantiations below, which use Table(). A table
// needs at least N rows, since the loops run to N.
template <>
const EffectBindingEntry* CompressorEffect::Table() { return kCompressorTable; }
template <>
const EffectBindingEntry* DuckingCalcEffect::Table() { return kDuckingCalcTable; }
template <>
const EffectBindingEntry* DuckingApplyEffect::Table() { return kDuckingApplyTable; }
template <>
const EffectBindingEntry* ReverbEffect::Table() { return kReverbTable; }

// The member templates are defined in this file, so another platform class or binding count needs
// its own line here to link.
template class EffectCrossPlatform<EffectCompressorPlatform, 5>;
template class EffectCrossPlatform<EffectDuckingCalcPlatform, 5>;
template class EffectCrossPlatform<EffectDuckingApplyPlatform, 1>;
template class EffectCrossPlatform<EffectReverbPlatform, 14>;

} // namespace Tonvel
