// The effects of a mix node: each owns (or, for the ducking application,
// shares) a parameter block in the layout its processor takes, binds named
// mixer parameters to fields of that block through small conversions, fills
// it with its table's defaults and hands it to the node's voice.
#pragma once

#include "JovTech/System/Tonvel/TonvelResult.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include "platform/audio/XAudio2.h"

#include <cstdint>

namespace Tonvel {

class MixNode;

// The values of the "TonvelEffectType" map.
enum EffectType : int32_t {
    kEffectEQ = 0,
    kEffectFlange = 1,
    kEffectDuckingCalc = 2,
    kEffectDuckingApply = 3,
    kEffectReverb = 4,
    kEffectCompressor = 5,
};

struct CompressorParams360 {
    float Ratio = 2.0f;
    float Threshold = 0.0f;   // an amplitude; 10^(-0.3) by default
    float Attack = 0.005f;
    float Release = 0.12f;
    float MakeupGain = 1.0f;
};

// Sent whole (28 bytes); shared by a ducking calculation and the ducking
// applications of the same table slot.
struct DuckingData360 {
    float mDefThreshold = 0.5f;
    float mDefVolumeScale = 1.0f;
    float mDefAttack = 0.005f;
    float mDefRelease = 0.12f;
    float mDefBoost = 1.0f;
    float mUnbound0 = 0.0f;
    float mUnbound1 = 1.0f;
};
static_assert(sizeof(DuckingData360) == 28);

// Sent whole (48 bytes); levels in millibels. The defaults are the generic
// environment.
struct XAUDIOREVERBI3DL2SETTINGS {
    int32_t lRoom = -1000;
    int32_t lRoomHF = -100;
    float flRoomRolloffFactor = 0.0f;
    float flDecayTime = 1.49f;
    float flDecayHFRatio = 0.83f;
    int32_t lReflections = -2602;
    float flReflectionsDelay = 0.007f;
    int32_t lReverb = 200;
    float flReverbDelay = 0.011f;
    float flDiffusion = 100.0f;
    float flDensity = 100.0f;
    float flHFReference = 5000.0f;
};
static_assert(sizeof(XAUDIOREVERBI3DL2SETTINGS) == 48);

// One row of an effect's binding table: the preset field it answers to, the
// setter that stores a value into the block, and the value it starts with.
struct EffectBindingEntry {
    const char* name;                       // null: unused
    void (*set)(void* block, float value);
    float defaultValue;
};

class EffectBase360 {
public:
    virtual ~EffectBase360() = default;
    virtual bool AllocPlatformParams() = 0;                  // false when the effect still has no block
    virtual void* GetCreationContext() { return this; }
    virtual int32_t GetEffectType() const = 0;
    virtual void Update(const float* values, const uint8_t* changed) = 0;   // rebinds changed parameters
    virtual Result InitPreTreeBuild(int32_t chainIndex, const DefTonvelEffect* effect, MixNode* node,
                                    const DefTonvelMixPresets* presets) = 0;
    virtual Result InitPostTreeBuild(int32_t chainIndex, MixNode* node) = 0;   // takes the node's voice, sends the block

    int32_t GetChainIndex() const { return mChainIndex; }
    IXAudio2Voice* GetVoice() const { return mVoice; }

protected:
    int32_t mChainIndex = 0;
    IXAudio2Voice* mVoice = nullptr;
};

class EffectCompressorPlatform : public EffectBase360 {
public:
    using Block = CompressorParams360;
    ~EffectCompressorPlatform() override { delete mParams; }
    bool AllocPlatformParams() override;
    int32_t GetEffectType() const override { return kEffectCompressor; }
    Result InitPostTreeBuild(int32_t chainIndex, MixNode* node) override;   // nothing is sent
    Block* GetParams() const { return mParams; }

protected:
    void SendAfterUpdate() {}
    Block* mParams = nullptr;
};

class EffectDuckingCalcPlatform : public EffectBase360 {
public:
    using Block = DuckingData360;
    ~EffectDuckingCalcPlatform() override { delete mParams; }
    bool AllocPlatformParams() override;
    int32_t GetEffectType() const override { return kEffectDuckingCalc; }
    Result InitPostTreeBuild(int32_t chainIndex, MixNode* node) override;   // 93 without a voice that takes the block
    Block* GetParams() const { return mParams; }

protected:
    void SendAfterUpdate() {}
    Block* mParams = nullptr;
};

// Its block is the ducking calculation's of the same slot; it never owns one.
class EffectDuckingApplyPlatform : public EffectBase360 {
public:
    using Block = DuckingData360;
    bool AllocPlatformParams() override { return mParams != nullptr; }
    int32_t GetEffectType() const override { return kEffectDuckingApply; }
    Result InitPostTreeBuild(int32_t chainIndex, MixNode* node) override;
    Block* GetParams() const { return mParams; }
    void SetSharedParams(Block* block) { mParams = block; }

protected:
    void SendAfterUpdate() {}
    Block* mParams = nullptr;
};

class EffectReverbPlatform : public EffectBase360 {
public:
    using Block = XAUDIOREVERBI3DL2SETTINGS;
    ~EffectReverbPlatform() override { delete mParams; }
    bool AllocPlatformParams() override;
    void* GetCreationContext() override { return nullptr; }
    int32_t GetEffectType() const override { return kEffectReverb; }
    Result InitPostTreeBuild(int32_t chainIndex, MixNode* node) override;   // sends the block, whatever the voice says
    Block* GetParams() const { return mParams; }

protected:
    void SendAfterUpdate();
    Block* mParams = nullptr;
};

// The concrete effect of a platform class with its table of N bindings.
template <class T, int N>
class EffectCrossPlatform final : public T {
public:
    EffectCrossPlatform();
    Result InitPreTreeBuild(int32_t chainIndex, const DefTonvelEffect* effect, MixNode* node,
                            const DefTonvelMixPresets* presets) override;
    void Update(const float* values, const uint8_t* changed) override;
    int32_t GetBoundParameter(int slot) const { return mParameters[slot]; }   // -1: unbound
    static const EffectBindingEntry* Table();

private:
    int32_t mParameters[N];
};

using CompressorEffect = EffectCrossPlatform<EffectCompressorPlatform, 5>;
using DuckingCalcEffect = EffectCrossPlatform<EffectDuckingCalcPlatform, 5>;
using DuckingApplyEffect = EffectCrossPlatform<EffectDuckingApplyPlatform, 1>;
using ReverbEffect = EffectCrossPlatform<EffectReverbPlatform, 14>;

// The threshold amplitude a compressor block starts with: 10^(-0.3).
float CompressorDefaultThreshold();

} // namespace Tonvel
