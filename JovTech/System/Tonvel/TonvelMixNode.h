// The mix routing tree: nodes made from the mixer definition, each with its
// inputs (the nodes that feed it), its outputs (towards the master), a
// submix voice where its kind has one, and its chain of effects. Leaves are
// where cues play; sends are extra paths whose level is set on their output
// route. The master's walk sums node volumes and user gains down to the
// leaves.
#pragma once

#include "JovTech/System/Tonvel/TonvelEffect.h"
#include "JovTech/System/Tonvel/TonvelResult.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include "platform/audio/XAudio2.h"

#include <cstdint>
#include <vector>

namespace Tonvel {

// The node kinds, in the order of the "TonvelMixNodes" values they come from.
enum MixNodeKind : int32_t {
    kMixMaster = 0,
    kMixInterior = 1,
    kMixVirtualInterior = 2,
    kMixLeaf = 3,
    kMixVirtualLeaf = 4,
    kMixSend = 5,
};

constexpr size_t kMixNodeNameChars = 31;
constexpr int32_t kMaxMixDepth = 7;         // links from the master the mixer builds
constexpr int32_t kRunawayMixDepth = 16;    // a walk deeper than this met a cycle

class MixNode {
public:
    explicit MixNode(int32_t kind) : mKind(kind) {}
    virtual ~MixNode();   // its effects last to first, then its voice
    MixNode(const MixNode&) = delete;
    MixNode& operator=(const MixNode&) = delete;

    virtual Result Init(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets, const DefTonvelMixNode* node);
    virtual Result Init2(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets, const DefTonvelMixNode* node);
    virtual void SetUserGain(float db);                  // passed to every input; a send stops it
    virtual IXAudio2Voice* GetVoice() const;             // its own, else the one of its only output
    virtual void Update(const float*, const uint8_t*) {}
    virtual void RouteUpdate(MixNode* parent, float parentLevel, const float* values, const uint8_t* changed);

    Result PostTreeBuild();                                    // the voice of an interior node, leaf or send
    int32_t GetLargestPathToMasterRecursive(int32_t depth) const;   // links to the master; 17 for a runaway walk
    void SetRouteAmplitudes(uint32_t count, const float* amplitudes);   // the output matrix to each of the first outputs

    void AddInput(MixNode* node) { mInputs.push_back(node); }
    void AddOutput(MixNode* node) { mOutputs.push_back(node); }

    int32_t GetKind() const { return mKind; }
    const char* GetName() const { return mName; }
    int32_t GetChannels() const { return mChannels; }
    int32_t GetVolumeParameter() const { return mVolumeParameter; }   // -1: none
    IXAudio2SubmixVoice* GetOwnVoice() const { return mVoice; }
    const std::vector<MixNode*>& GetInputs() const { return mInputs; }
    const std::vector<MixNode*>& GetOutputs() const { return mOutputs; }
    const std::vector<EffectBase360*>& GetEffects() const { return mEffects; }
    const DefTonvelMixNode* GetDefinition() const { return mDefinition; }

protected:
    float ValueOf(const float* values) const { return mVolumeParameter >= 0 && values ? values[mVolumeParameter] : 0.0f; }

    int32_t mKind;
    char mName[kMixNodeNameChars + 1] = {};
    IXAudio2SubmixVoice* mVoice = nullptr;
    std::vector<MixNode*> mOutputs;
    int32_t mChannels = 0;
    std::vector<MixNode*> mInputs;
    std::vector<EffectBase360*> mEffects;
    int32_t mVolumeParameter = -1;
    const DefTonvelMixNode* mDefinition = nullptr;
};

class MixMaster final : public MixNode {
public:
    MixMaster() : MixNode(kMixMaster) {}
    Result Init(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets, const DefTonvelMixNode* node) override;
    IXAudio2Voice* GetVoice() const override;            // the driver's mastering voice
    void Update(const float* values, const uint8_t* changed) override;   // the walk over the tree
};

class SubmixLeaf final : public MixNode {
public:
    explicit SubmixLeaf(int32_t kind) : MixNode(kind) {}
    Result Init(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets, const DefTonvelMixNode* node) override;
    void SetUserGain(float db) override { mUserGain = db; }
    void RouteUpdate(MixNode* parent, float parentLevel, const float* values, const uint8_t* changed) override;

    bool IsLevelChanged() const { return mLevelChanged != 0; }   // the last walk moved the level by more than 0.1 dB
    float GetLevel() const { return mLevel; }                    // dB
    float GetUserGain() const { return mUserGain; }
    int32_t GetMaxPlayingCues() const { return mMaxPlayingCues; }
    int32_t GetCueLimitMode() const { return mCueLimitMode; }
    int32_t GetPlayingCues() const { return mPlayingCues; }
    void CountPlayingCue(int32_t delta) { mPlayingCues += delta; }

private:
    uint8_t mLevelChanged = 0;
    int32_t mMaxPlayingCues = 0;
    int32_t mPlayingCues = 0;
    int32_t mCueLimitMode = 2;
    float mUserGain = 0.0f;
    float mLevel = 0.0f;
};

} // namespace Tonvel
