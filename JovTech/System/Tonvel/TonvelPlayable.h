// The playable tree of a cue: the interface every node answers, the
// passthroughs that carry a volume or pitch amount, the four switches that
// play one child at a time, the sum that plays all of them, the shuffle
// playlists shared by the cues of one shuffler node and the select
// parameters a select switch asks its host through.
#pragma once

#include "JovTech/System/Tonvel/TonvelResult.h"

#include <cfloat>
#include <cstdint>
#include <vector>

namespace Tonvel {

constexpr float kEndless = FLT_MAX;  // a duration that never ends

class IPlayable {
public:
    static void Destroy(IPlayable* playable) { delete playable; }  // null does nothing; the subtree goes with it
    virtual Result Preroll() = 0;                     // readies the first sound so that Play starts at once
    virtual Result Play(float startOffset) = 0;       // starts or resumes
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool AtEnd() = 0;                         // finished by itself
    virtual bool IsNearEnd() = 0;                     // in the last part of its sound
    virtual Result Update() = 0;                      // once a frame
    virtual float GetDuration() = 0;                  // seconds; kEndless for endless
    virtual bool IsLoop() = 0;
    virtual float GetAmplitude(float time) = 0;
    virtual Result Set3DAttenuationCurve(float minDistance, float maxDistance) = 0;
    virtual bool FinishSequence() { return false; }   // true when a sequence below jumped to its last element
    virtual unsigned long GetNumChildren() { return 0; }
    virtual IPlayable* GetChild(unsigned long) { return nullptr; }
    virtual ~IPlayable() = default;
};

// Forwards everything to its one child, which it owns.
class Passthrough : public IPlayable {
public:
    explicit Passthrough(IPlayable* child) : mChild(child) {}
    ~Passthrough() override { IPlayable::Destroy(mChild); }
    Result Preroll() override;
    Result Play(float startOffset) override;
    void Stop() override;
    void Pause() override;
    bool IsPlaying() override;
    bool AtEnd() override;
    bool IsNearEnd() override;
    Result Update() override;
    float GetDuration() override;
    bool IsLoop() override;
    float GetAmplitude(float time) override;
    Result Set3DAttenuationCurve(float minDistance, float maxDistance) override;
    bool FinishSequence() override;
    unsigned long GetNumChildren() override { return 1; }
    IPlayable* GetChild(unsigned long) override { return mChild; }

protected:
    IPlayable* mChild;
};

// The amounts are applied by the sound buffers below when the tree is
// built; these nodes only carry them.
class VolumeAdjust : public Passthrough {
public:
    VolumeAdjust(IPlayable* child, float amountDb) : Passthrough(child), mAmount(amountDb) {}
    float GetAmount() const { return mAmount; }

private:
    float mAmount;
};

class PitchAdjust : public Passthrough {
public:
    PitchAdjust(IPlayable* child, int32_t amount) : Passthrough(child), mAmount(amount) {}
    int32_t GetAmount() const { return mAmount; }

private:
    int32_t mAmount;
};

// Plays one child at a time; owns them all.
class SwitchBase : public IPlayable {
public:
    SwitchBase(std::vector<IPlayable*> children, bool loop);
    ~SwitchBase() override;
    Result Preroll() override { return kOk; }
    void Pause() override;
    bool IsPlaying() override { return mPlaying; }
    bool AtEnd() override { return mCurrent == kNone; }
    bool IsNearEnd() override;                       // the Select, Shuffle and Random rule
    Result Update() override;                        // the Select, Shuffle and Random rule
    float GetDuration() override;                    // the Select, Shuffle and Random rule
    bool IsLoop() override;
    float GetAmplitude(float time) override;
    Result Set3DAttenuationCurve(float, float) override { return kOk; }
    bool FinishSequence() override;
    unsigned long GetNumChildren() override { return static_cast<unsigned long>(mChildren.size()); }
    IPlayable* GetChild(unsigned long index) override;
    size_t GetCurrentIndex() const { return mCurrent; }  // kNone when no child is current

    static constexpr size_t kNone = SIZE_MAX;

protected:
    virtual size_t ChooseNext() = 0;                 // the child the next pass plays, or kNone
    IPlayable* Current() { return mCurrent == kNone ? nullptr : mChildren[mCurrent]; }

    std::vector<IPlayable*> mChildren;
    size_t mCurrent = kNone;
    bool mLoop;
    bool mPlaying = false;
};

class SelectParameter;
// The host's answer for a select parameter: -1 selects nothing, 2 latches
// the value written, anything else keeps what was written for this time.
using SelectValueProvider = int (*)(void* userData, SelectParameter* parameter, int32_t* value);

class SelectParameter {
public:
    SelectParameter(uintptr_t definitionType, uintptr_t block, SelectValueProvider provider, void* userData)
        : mDefinitionType(definitionType), mBlock(block), mProvider(provider), mUserData(userData) {}
    int32_t GetValue();                              // the latched value, else the provider's; -1 without one
    uintptr_t GetDefinitionType() const { return mDefinitionType; }
    uintptr_t GetBlock() const { return mBlock; }

private:
    uintptr_t mDefinitionType;   // the select entry's two words, handed to the provider unchanged
    uintptr_t mBlock;
    int32_t mValue = -1;
    bool mLatched = false;
    SelectValueProvider mProvider;
    void* mUserData;
};

class SelectSwitch : public SwitchBase {
public:
    SelectSwitch(std::vector<IPlayable*> children, bool loop, SelectParameter* parameter)
        : SwitchBase(std::move(children), loop), mParameter(parameter) {}
    Result Play(float startOffset) override;
    void Stop() override;

private:
    size_t ChooseNext() override;
    SelectParameter* mParameter;   // the cue's, not owned
};

// The order of one shuffler node, shared by every cue built from it: each
// pass plays every child once, and a new pass never begins with the child
// that ended the one before.
class ShufflePlaylist {
public:
    ShufflePlaylist(const void* cueDefinition, const void* node) : mCueDefinition(cueDefinition), mNode(node) {}
    unsigned Next(unsigned count);
    const void* GetCueDefinition() const { return mCueDefinition; }
    const void* GetNode() const { return mNode; }

private:
    const void* mCueDefinition;
    const void* mNode;
    std::vector<unsigned> mOrder;
    std::vector<unsigned> mPreviousOrder;
    int32_t mPosition = 0;
};

class ShuffleSwitch : public SwitchBase {
public:
    ShuffleSwitch(std::vector<IPlayable*> children, bool loop, ShufflePlaylist* playlist)
        : SwitchBase(std::move(children), loop), mPlaylist(playlist) {}
    Result Play(float startOffset) override;
    void Stop() override;

private:
    size_t ChooseNext() override;
    ShufflePlaylist* mPlaylist;    // the cue manager's, not owned
};

class RandomSwitch : public SwitchBase {
public:
    RandomSwitch(std::vector<IPlayable*> children, bool loop, std::vector<float> weights);
    Result Play(float startOffset) override;
    void Stop() override;

private:
    size_t ChooseNext() override;
    std::vector<float> mWeights;   // one per child, or the switch never picks
    float mTotalWeight = 0.0f;
};

class SequenceSwitch : public SwitchBase {
public:
    SequenceSwitch(std::vector<IPlayable*> children, bool loop) : SwitchBase(std::move(children), loop) {}
    Result Preroll() override;
    Result Play(float startOffset) override;
    void Stop() override;
    Result Update() override;
    bool FinishSequence() override;
    bool IsNearEnd() override;
    float GetDuration() override;

private:
    size_t ChooseNext() override { return mChildren.empty() ? kNone : 0; }
};

// Plays all its children together; owns them.
class Sum : public IPlayable {
public:
    explicit Sum(std::vector<IPlayable*> children) : mChildren(std::move(children)) {}
    ~Sum() override;
    Result Preroll() override;
    Result Play(float startOffset) override;
    void Stop() override;
    void Pause() override;
    bool IsPlaying() override;
    bool AtEnd() override;
    bool IsNearEnd() override;
    Result Update() override;
    float GetDuration() override;
    bool IsLoop() override;
    float GetAmplitude(float time) override;
    Result Set3DAttenuationCurve(float, float) override { return kOk; }
    bool FinishSequence() override;
    unsigned long GetNumChildren() override { return static_cast<unsigned long>(mChildren.size()); }
    IPlayable* GetChild(unsigned long index) override { return index < mChildren.size() ? mChildren[index] : nullptr; }

private:
    std::vector<IPlayable*> mChildren;
};

} // namespace Tonvel
