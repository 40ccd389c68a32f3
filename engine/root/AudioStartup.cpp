/*
 * Starts the Tonvel audio library and answers its callbacks out of the asset catalog. Start-up
 * locks the mixer and presets definitions, falls back to a built-in pair when either is missing,
 * and passes them to the library together with the callbacks. From then on a cue lookup locks a
 * catalog item and hands it out as an opaque asset pointer, and the release callback takes that
 * pointer to drop the lock, so successful lookups and releases have to pair up.
 */
#include "engine/root/AudioStartup.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "game/components/AudioManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Morvek {

namespace {

const char kMixerFile[] = "Shared/Sounds/Mixer.mixer.xml";
const uint32_t kAudioSettings[4] = {0, 0, 0, 1};

// Stands in when the catalog holds no mixer or presets file: the least
// mixer, a "Master" with the one leaf "Default" that cues fall back to, and
// the presets the engine and the audio manager activate, "Silence" (the
// leaf at -50 dB) and "Default" (0 dB).
struct LeastMixer {
    // The name arrays are just long enough for their words and terminators. The definitions below
    // point into this same object, so a copy of it would still refer to the original's members.
    char master[7] = "Master";
    char leaf[8] = "Default";
    char silence[8] = "Silence";
    int32_t masterInputs[1] = {1};
    DefTonvelMixNode nodes[2] = {};
    DefTonvelMixer mixer = {};
    DefTonvelMixNodePresets leafLevels[2] = {};
    Def::DefBlockArrayItem presetNodes[2] = {};
    DefTonvelMixPreset presetBlocks[2] = {};
    Def::DefBlockArrayItem presetItems[2] = {};
    DefTonvelMixPresets presets = {};

    LeastMixer()
    {
        nodes[0].mName = master;
        nodes[0].mNodeType = 0;
        nodes[0].mInputs = masterInputs;
        nodes[0].mInputsCount = 1;
        nodes[1].mName = leaf;
        nodes[1].mNodeType = 1;
        nodes[1].mCueLimitMode = 2;
        mixer.mNodes = nodes;
        mixer.mNodesCount = 2;
        for (int i = 0; i < 2; ++i) {
            leafLevels[i].mName = leaf;
            leafLevels[i].mVolume = i == 0 ? -50.0f : 0.0f;
            // The chain from the outside in is presetItems[i], presetBlocks[i], presetNodes[i],
            // leafLevels[i]; the item arrays exist because the definitions reach their blocks
            // through DefBlockArrayItem pointers.
            presetNodes[i].mBlock = &leafLevels[i];
            presetBlocks[i].mName = i == 0 ? silence : leaf;
            presetBlocks[i].mNodes = &presetNodes[i];
            presetBlocks[i].mNodesCount = 1;
            presetItems[i].mBlock = &presetBlocks[i];
        }
        presets.mPresets = presetItems;
        presets.mPresetsCount = 2;
    }
};

const LeastMixer& TheLeastMixer()
{
    // Built on first use and kept until the program ends, because the library is given pointers
    // into it and no catalog lock keeps it alive.
    static const LeastMixer least;
    return least;
}

// The definition a catalog item of the type holds, locked; null when the
// catalog cannot give it.
const void* LockDefinition(const std::string& path, uint32_t type, AssetCatalogItem** item)
{
    *item = AssetCatalog::GetAssetItem(NameCrc(path.c_str()), type, true);
    void* data = *item ? AssetCatalog::LockAssetInternal(*item, true) : nullptr;
    if (!data) {
        *item = nullptr;
        return nullptr;
    }
    void* definition = nullptr;
    // The locked data starts with a pointer to the definition, and that pointer is what gets
    // copied out. If it is null, *item still comes back set and locked, so the caller has to
    // release it even though it got no definition.
    std::memcpy(&definition, data, sizeof definition);
    return definition;
}

} // namespace

bool AudioCueDefLookup(uint32_t cueNameCrc, const void** outDefinition, void** outAsset)
{
    AssetCatalogItem* item = AssetCatalog::GetAssetItem(cueNameCrc, ASSET_TYPE_CUE, true);
    void* data = item ? AssetCatalog::LockAssetInternal(item, true) : nullptr;
    void* definition = nullptr;
    if (data)
        std::memcpy(&definition, data, sizeof definition);
    if (!definition) {
        // An item can be locked and yet hold a null definition. The lock is dropped here because
        // the caller is given no asset to release.
        if (data)
            AudioAssetRelease(item);
        if (outDefinition)
            *outDefinition = nullptr;
        if (outAsset)
            *outAsset = nullptr;
        return false;
    }
    if (outDefinition)
        *outDefinition = definition;
    // The lock stays held for the caller, who ends it by passing this item to AudioAssetRelease.
    if (outAsset)
        *outAsset = item;
    return true;
}

void AudioAssetRelease(void* asset)
{
    if (asset)
        AssetCatalog::UnlockAsset(static_cast<AssetCatalogItem*>(asset));   // atomically, never below 0
}

bool AudioBankPathLookup(const char* bankName, char* directoryFile, char* payloadFile)
{
    AssetCatalogState* catalog = AssetCatalog::State();
    const ExternalAssetPack* pack =
        bankName && catalog && catalog->external ? AssetCatalog::FindExternalPack(catalog->external, bankName) : nullptr;
    if (!pack || !pack->audio)
        return false;
    std::string prefix = pack->packPath;
    const std::string ending = "_pc.lp";
    // The platform ending is cut off: "Sounds/vo_pc.lp" has 15 characters, loses the last 6 and
    // becomes "Sounds/vo". A path with another ending is kept whole.
    if (prefix.size() >= ending.size() && prefix.compare(prefix.size() - ending.size(), ending.size(), ending) == 0)
        prefix.resize(prefix.size() - ending.size());
    // Both buffers get the same prefix, cut to 259 characters and a terminator if it is longer.
    if (directoryFile)
        std::snprintf(directoryFile, kAudioBankPathBytes, "%s", prefix.c_str());
    if (payloadFile)
        std::snprintf(payloadFile, kAudioBankPathBytes, "%s", prefix.c_str());
    return true;
}

bool AudioCacheCopy(const char*) { return false; }
void AudioCueNotify(uint32_t, int32_t, int32_t, int32_t) {}

const char* MixerPresetsFile(int targetPlatform)
{
    switch (targetPlatform) {
    case 2: return "MixerPresets.X360.presets.xml";
    case 3: return "MixerPresets.PS3.presets.xml";
    // Every number other than 2 and 3 gets the PCDX presets.
    default: return "MixerPresets.PCDX.presets.xml";
    }
}

int32_t StartAudioLibrary(const char* dataRoot, const char* language, int targetPlatform, bool streaming)
{
    TonvelRegisterDefinitionTypes(false);
    AssetCatalogItem* mixerItem = nullptr;
    AssetCatalogItem* presetsItem = nullptr;
    const void* mixer = LockDefinition(kMixerFile, ASSET_TYPE_MIXER, &mixerItem);
    const void* presets =
        LockDefinition(std::string("Shared/Sounds/") + MixerPresetsFile(targetPlatform), ASSET_TYPE_MIX_PRESETS, &presetsItem);
    // The definitions are replaced as a pair. If only one was found its lock is given back too, so
    // a catalog mixer is never combined with the built-in presets, whose levels name the built-in
    // leaf.
    if (!mixer || !presets) {
        AudioAssetRelease(mixerItem);
        AudioAssetRelease(presetsItem);
        // Cleared so that a failed start below does not release the same locks a second time.
        mixerItem = presetsItem = nullptr;
        mixer = &TheLeastMixer().mixer;
        presets = &TheLeastMixer().presets;
    }
    const int32_t result = StartAudioLibraryWithMixer(dataRoot, language, mixer, presets, streaming);
    if (result != 0) {
        // Nothing holds the mixer definitions of a library that did not start.
        AudioAssetRelease(mixerItem);
        AudioAssetRelease(presetsItem);
    }
    return result;
}

int32_t StartAudioLibraryWithMixer(const char* dataRoot, const char* language, const void* mixer, const void* presets,
                                   bool streaming)
{
    // Repeated for callers that bring their own definitions and so skip StartAudioLibrary.
    TonvelRegisterDefinitionTypes(false);
    const int32_t result = Tonvel_Init(dataRoot ? dataRoot : "", language ? language : "", kAudioSettings, mixer,
                                       presets, &AudioCueDefLookup, &AudioAssetRelease, &AudioBankPathLookup,
                                       &AudioCacheCopy, &AudioSelectValueProvider, &AudioCueNotify, false, false);
    if (result != 0)
        return result;
    TonvelActivateMixerPreset(NameCrc("Silence"), 0.0f);
    // The library's switch has the opposite sense: streaming true is passed on as false.
    TonvelSetStreamingDisabled(!streaming);
    TonvelSetVerbosity(1);
    return 0;
}

} // namespace Morvek
