/*
 * Builds the nodes of the mix tree with their effects and voices, then spreads volume through it.
 * Init on all nodes has to come before Init2, since ducking calculations register the blocks that
 * ducking applications pick up. PostTreeBuild then makes a submix voice and its effect chain, and
 * needs the outputs' voices first. After that MixMaster::Update starts a walk against the signal
 * flow, from the master to the inputs, adding up decibels; sends turn the sum into an output
 * matrix and leaves keep it as their level.
 */
#include "JovTech/System/Tonvel/TonvelMixNode.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelDsp.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace Tonvel {

namespace {

// The factor is ln(10) / 20, so -6 dB gives exp(-0.69), about 0.5.
constexpr float kRouteDbToLn = 0.115129255f;   // 10^(x / 20) as exp(x * kRouteDbToLn)
constexpr float kLevelStepDb = 0.1f;
constexpr int32_t kMaxMatrixChannels = 6;

} // namespace

MixNode::~MixNode()
{
    // Reverse order removes ducking applications, appended by Init2, before a calculation on the
    // same node deletes the block they may share.
    for (auto it = mEffects.rbegin(); it != mEffects.rend(); ++it)
        delete *it;
    mEffects.clear();
    if (mVoice)
        mVoice->DestroyVoice();
    mVoice = nullptr;
}

Result MixNode::Init(const DefTonvelMixer*, const DefTonvelMixPresets* presets, const DefTonvelMixNode* node)
{
    if (!node || !node->mName || node->mName[0] == '\0') {
        ReportError(kErrNullArgument, "Init");
        return kErrNullArgument;
    }
    mDefinition = node;
    std::snprintf(mName, sizeof mName, "%s", node->mName);
    if (mKind != kMixMaster)
        mVolumeParameter = Mixer::Get().FindParameter(mName, "mVolume");
    for (uint32_t i = 0; i < node->mEffectsCount && node->mEffects; ++i) {
        const DefTonvelEffect& def = node->mEffects[i];
        EffectBase360* effect = nullptr;
        switch (def.mType) {
        case kEffectReverb: effect = new (std::nothrow) ReverbEffect; break;
        case kEffectCompressor: effect = new (std::nothrow) CompressorEffect; break;
        case kEffectDuckingCalc: effect = new (std::nothrow) DuckingCalcEffect; break;
        default: continue;   // EQ and flange have no effect; the ducking application comes in Init2
        }
        if (!effect) {
            ReportError(kErrOutOfMemory, "Init");
            return kErrOutOfMemory;
        }
        // The node owns the effect from here, so a failure below leaves nothing to free by hand.
        // The index passed on is the effect's place in mEffects and later in the voice's chain.
        mEffects.push_back(effect);
        if (const Result r = effect->InitPreTreeBuild(int32_t(mEffects.size()) - 1, &def, this, presets); r != kOk)
            return r;
        // The block exists only after InitPreTreeBuild, so it is registered here, under the index
        // Init2 looks up.
        if (def.mType == kEffectDuckingCalc)
            Mixer::Get().SetDuckingParams(def.mIndex, static_cast<DuckingCalcEffect*>(effect)->GetParams());
    }
    return kOk;
}

// Ducking applications go behind all effects of Init, whatever the order in the definition: an
// application followed by a reverb ends up as reverb 0, application 1.
Result MixNode::Init2(const DefTonvelMixer*, const DefTonvelMixPresets* presets, const DefTonvelMixNode* node)
{
    for (uint32_t i = 0; node && i < node->mEffectsCount && node->mEffects; ++i) {
        const DefTonvelEffect& def = node->mEffects[i];
        if (def.mType != kEffectDuckingApply)
            continue;
        auto* effect = new (std::nothrow) DuckingApplyEffect;
        if (!effect) {
            ReportError(kErrOutOfMemory, "Init2");
            return kErrOutOfMemory;
        }
        mEffects.push_back(effect);
        // Has to come before InitPreTreeBuild, which fails while the shared block is null.
        effect->SetSharedParams(Mixer::Get().GetDuckingParams(def.mIndex));
        if (const Result r = effect->InitPreTreeBuild(int32_t(mEffects.size()) - 1, &def, this, presets); r != kOk)
            return r;
    }
    return kOk;
}

// Nothing is stored here: the gain goes on to the inputs unchanged, and a send ends the walk.
void MixNode::SetUserGain(float db)
{
    if (mKind == kMixSend)
        return;
    for (MixNode* input : mInputs)
        input->SetUserGain(db);
}

// A node without a voice of its own stands for its single output's voice. With no output or
// several there is no one answer, so the result is null.
IXAudio2Voice* MixNode::GetVoice() const
{
    if (mVoice)
        return mVoice;
    return mOutputs.size() == 1 ? mOutputs.front()->GetVoice() : nullptr;
}

// The depth limit ends the recursion if outputs form a loop. The longest route counts: a node that
// feeds the master both directly and through one other node gets 2.
int32_t MixNode::GetLargestPathToMasterRecursive(int32_t depth) const
{
    if (depth > kRunawayMixDepth) {
        ReportError(kErrMixTreeTooDeep, "GetLargestPathToMasterRecursive");
        return kRunawayMixDepth + 1;
    }
    if (mKind == kMixMaster)
        return 0;
    int32_t longest = 0;
    for (const MixNode* output : mOutputs)
        longest = std::max(longest, output->GetLargestPathToMasterRecursive(depth + 1));
    return 1 + longest;
}

// Build from the master outwards: an output that has no voice yet but one output of its own would
// answer GetVoice with a voice further down, and the send would bypass it without an error.
Result MixNode::PostTreeBuild()
{
    if (mKind != kMixInterior && mKind != kMixLeaf && mKind != kMixSend)
        return kOk;
    std::vector<XAUDIO2_SEND_DESCRIPTOR> sends;
    sends.reserve(mOutputs.size());
    for (MixNode* output : mOutputs) {
        IXAudio2Voice* voice = output->GetVoice();
        if (!voice) {
            ReportError(kErrMixOutputNoVoice, "PostTreeBuild");
            return kErrMixOutputNoVoice;
        }
        sends.push_back({0, voice});
    }
    Driver* driver = GetDriver();
    IXAudio2* engine = driver ? driver->GetEngine() : nullptr;
    IXAudio2MasteringVoice* master = driver ? driver->GetMasteringVoice() : nullptr;
    if (!engine || !master) {
        ReportError(kErrMixVoiceCreation, "PostTreeBuild");
        return kErrMixVoiceCreation;
    }
    XAUDIO2_VOICE_DETAILS details = {};
    master->GetVoiceDetails(&details);
    mChannels = int32_t(details.InputChannels);
    // A reverb node takes and gives six channels: the reverb processor gives
    // out six only, and a voice made without a chain takes a chain that
    // gives out as many channels as the voice takes in.
    for (const EffectBase360* effect : mEffects)
        if (effect->GetEffectType() == kEffectReverb)
            mChannels = 6;
    NameNextDriverVoice(mName);
    // An empty list is still passed on: to XAudio2 a null list means the mastering voice, while a
    // count of 0 sends nowhere.
    const XAUDIO2_VOICE_SENDS sendList = {UINT32(sends.size()), sends.empty() ? nullptr : sends.data()};
    // XAudio2 runs lower stages first, and a node must run before its outputs: directly under the
    // master gives 7, one step further away 6.
    const UINT32 stage = UINT32(8 - GetLargestPathToMasterRecursive(0));
    if (FAILED(engine->CreateSubmixVoice(&mVoice, UINT32(mChannels), details.InputSampleRate, 0, stage, &sendList, nullptr)) ||
        !mVoice) {
        mVoice = nullptr;
        ReportError(kErrMixVoiceCreation, "PostTreeBuild");
        return kErrMixVoiceCreation;
    }
    // One chain entry per effect, so that an effect's position is its
    // index in the chain: a compressor gets its meter.
    std::vector<XAUDIO2_EFFECT_DESCRIPTOR> chain;
    for (const EffectBase360* effect : mEffects) {
        IXAPO* processor = nullptr;
        switch (effect->GetEffectType()) {
        case kEffectDuckingApply: processor = new (std::nothrow) DuckingApplyXA2; break;
        case kEffectReverb: processor = new (std::nothrow) ReverbXA2; break;
        case kEffectDuckingCalc: processor = new (std::nothrow) DuckingCalcXA2; break;
        default: processor = new (std::nothrow) CompressorXA2; break;
        }
        if (!processor) {
            // A processor starts with one reference, held here, so Release deletes it. The voice
            // stays and goes with the node.
            for (const XAUDIO2_EFFECT_DESCRIPTOR& d : chain)
                d.pEffect->Release();
            ReportError(kErrMixVoiceCreation, "PostTreeBuild");
            return kErrMixVoiceCreation;
        }
        chain.push_back({processor, TRUE, UINT32(mChannels)});
    }
    if (!chain.empty()) {
        const XAUDIO2_EFFECT_CHAIN effects = {UINT32(chain.size()), chain.data()};
        mVoice->SetEffectChain(&effects);   // the voice keeps its own references
        for (const XAUDIO2_EFFECT_DESCRIPTOR& d : chain)
            d.pEffect->Release();
    }
    return kOk;
}

// Levels add up in dB: a parent at -6 and an own volume of -6 give -12, an amplitude of about
// 0.25. A send sets its matrix on each pass, as the changed flags are only handed on.
void MixNode::RouteUpdate(MixNode*, float parentLevel, const float* values, const uint8_t* changed)
{
    const float level = parentLevel + ValueOf(values);
    if (mKind == kMixSend) {
        if (mVoice && !mOutputs.empty()) {
            const float amplitude = std::exp(level * kRouteDbToLn);
            SetRouteAmplitudes(1, &amplitude);
        }
        return;
    }
    for (MixNode* input : mInputs)
        input->RouteUpdate(this, level, values, changed);
}

void MixNode::SetRouteAmplitudes(uint32_t count, const float* amplitudes)
{
    if (!mVoice)
        return;
    for (uint32_t i = 0; i < count && i < mOutputs.size(); ++i) {
        const MixNode* output = mOutputs[i];
        IXAudio2Voice* target = output->GetVoice();
        const int32_t n = std::clamp(mChannels, 1, kMaxMatrixChannels);
        int32_t m = output->GetChannels();
        // PostTreeBuild sets no channel count for the master, so its voice is asked. Without a
        // target the count is 0, which the clamp lifts to 1.
        if (output->GetKind() == kMixMaster || m <= 0) {
            XAUDIO2_VOICE_DETAILS details = {};
            if (target)
                target->GetVoiceDetails(&details);
            m = int32_t(details.InputChannels);
        }
        m = std::clamp(m, 1, kMaxMatrixChannels);
        float matrix[kMaxMatrixChannels * kMaxMatrixChannels];
        // Rows are destination channels and columns source channels, as SetOutputMatrix reads
        // them. Equal counts map straight across; otherwise each source goes to each destination
        // at the full amplitude, so 2 into 6 fills 12 entries alike.
        for (int32_t row = 0; row < m; ++row)
            for (int32_t col = 0; col < n; ++col)
                matrix[row * n + col] = n == m ? (row == col ? amplitudes[i] : 0.0f) : amplitudes[i];
        matrix[0] = amplitudes[i];
        if (!target || FAILED(mVoice->SetOutputMatrix(target, UINT32(n), UINT32(m), matrix, 0)))
            ReportError(kErrRouteMatrix, "SetRouteAmplitudes");
    }
}

Result MixMaster::Init(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets, const DefTonvelMixNode* node)
{
    MixNode::Init(mixer, presets, node);
    mVolumeParameter = -1;   // the master's own volume takes no part in the walk
    return kOk;
}

// The mastering voice belongs to the driver. PostTreeBuild leaves mVoice alone for a master, so
// the node's destructor does not destroy this voice.
IXAudio2Voice* MixMaster::GetVoice() const
{
    Driver* driver = GetDriver();
    return driver ? driver->GetMasteringVoice() : nullptr;
}

void MixMaster::Update(const float* values, const uint8_t* changed)
{
    // The walk starts at 0 dB, so levels are relative to the master.
    for (MixNode* input : mInputs)
        input->RouteUpdate(this, 0.0f, values, changed);
}

Result SubmixLeaf::Init(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets, const DefTonvelMixNode* node)
{
    const Result r = MixNode::Init(mixer, presets, node);
    // The cue limits are copied even when the base call failed.
    if (node) {
        mMaxPlayingCues = node->mMaxPlayingCues;
        mCueLimitMode = node->mCueLimitMode;
    }
    if (r != kOk)
        ReportError(r, "Init");
    return r;
}

void SubmixLeaf::RouteUpdate(MixNode* parent, float parentLevel, const float* values, const uint8_t* changed)
{
    MixNode::RouteUpdate(parent, parentLevel, values, changed);
    // The user gain counts for the leaf's own level alone; the call above gave its inputs the
    // level without it.
    const float candidate = parentLevel + ValueOf(values) + mUserGain;
    // Compares with the last level taken over, not the last candidate, so slow drift still gets
    // through: from 0, candidates of 0.04 and 0.08 are held back and 0.12 is taken. The next pass
    // sets mLevelChanged anew, so it must be read in between.
    if (std::fabs(candidate - mLevel) > kLevelStepDb) {
        mLevelChanged = 1;
        mLevel = candidate;
    } else {
        mLevelChanged = 0;
    }
}

} // namespace Tonvel
