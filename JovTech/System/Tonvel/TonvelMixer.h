// The audio library's one mixer: the routing tree built from the mixer
// definition, a flat table of named mix parameters (every node's volume and
// every float field of every effect preset type) with ramps towards their
// targets, the named presets that set many targets at once, the index of
// submix leaves by name, the user gains, and the table through which
// ducking effects share their parameter blocks. Every operation runs under
// the library's interface lock, which the front takes.
#pragma once

#include "JovTech/System/Tonvel/TonvelEffect.h"
#include "JovTech/System/Tonvel/TonvelMixNode.h"
#include "JovTech/System/Tonvel/TonvelResult.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cfloat>
#include <cstdint>
#include <utility>
#include <vector>

namespace Tonvel {

constexpr float kParameterNotSet = FLT_MAX;   // a target of this value leaves the parameter alone

// A slot of the ducking table.
struct PointerWrapper {
    DuckingData360* block = nullptr;
};

class Mixer {
public:
    static Mixer& Get();           // made on first use
    static void Destroy();         // at shut-down; the next Get makes a fresh one
    virtual ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    Result Init(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets);
    Result InitNodes(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets);
    void InitPresets(const DefTonvelMixPresets* presets);
    Result ActivatePreset(uint32_t nameCrc, float rampTime);       // 84 for no presets or an unknown name
    void SetParameter(int32_t index, float target, float rampTime);
    void Update(float elapsed);                                    // ramps, then the master's walk
    void ClearChangedFlags();
    int32_t FindParameter(const char* node, const char* effect, const char* field) const;   // -1 for no such name
    int32_t FindParameter(const char* node, const char* field) const;
    MixNode* FindNode(const char* name) const;                     // case-sensitive
    SubmixLeaf* FindSubmixLeaf(const char* name) const;            // by name CRC
    Result SetUserGain(const char* node, float db);                // 67 for no node of the name
    DuckingData360* GetDuckingParams(int32_t slot) const;          // null outside the table
    void SetDuckingParams(int32_t slot, DuckingData360* block);    // ignored outside the table

    int32_t GetParameterCount() const { return mParameterCount; }
    const char* GetParameterName(int32_t i) const { return mNames[i]; }
    float GetValue(int32_t i) const { return mValues[i]; }
    bool IsChanged(int32_t i) const { return mChanged[i] != 0; }
    float GetRampRemaining(int32_t i) const { return mRampRemaining[i]; }
    const std::vector<MixNode*>& GetNodes() const { return mNodes; }
    MixMaster* GetMaster() const { return mMaster; }
    size_t GetDuckingSlots() const { return mDucking.size(); }
    // The last preset that activated, and its fade (0 and 0 before any).
    uint32_t GetActivePreset() const { return mActivePreset; }
    float GetActivePresetFade() const { return mActivePresetFade; }

private:
    Mixer() = default;
    void FreeParameters();

    const DefTonvelMixPresets* mPresets = nullptr;
    int32_t mParameterCount = 0;
    char** mNames = nullptr;
    float* mValues = nullptr;
    float* mRampRemaining = nullptr;
    float* mTargets = nullptr;
    float* mRates = nullptr;
    uint8_t* mChanged = nullptr;
    std::vector<MixNode*> mNodes;
    MixMaster* mMaster = nullptr;
    std::vector<std::pair<uint32_t, SubmixLeaf*>> mLeaves;
    std::vector<PointerWrapper> mDucking;
    std::vector<MixNode*> mMade;   // every node made, owned, whether or not the node vector still lists it
    uint32_t mActivePreset = 0;
    float mActivePresetFade = 0.0f;
};

} // namespace Tonvel
