#include "game/components/AudioManager.h"

namespace Morvek {

AudioManager* gpAudioManager = nullptr;

AudioManager::AudioManager() = default;
AudioManager::~AudioManager() = default;

void AudioManager::ThinkAll(float) {}
void AudioManager::InitPostWorldLoad() {}
void AudioManager::PlayQueuedSounds() {}

// Audio components come with the game's sound system: until then no entity
// gets one, so no cue is set and no volume is hooked.
bool AudioManager::GetOrCreateAudioComp(RenID) { return false; }
void AudioManager::SetCue(RenID, uint32_t, bool) {}
bool AudioManager::Is3D(RenID) { return false; }
void AudioManager::Set3DMaxDistance(RenID, float) {}
void AudioManager::Set3DMinDistance(RenID, float) {}
void AudioManager::HookVolumeMixerPreset(RenID, RenID) {}
void AudioManager::RegisterMixerPresetVolume(RenID) {}
bool AudioManager::IsAmbienceIdle() { return true; }

void AudioManager::LookupAudioCue(uint32_t cue) { lookedUpCues.push_back(cue); }

void AudioManager::PlayOneShotAtPosition(int category, uint32_t cue, const VintraMath::Vec4& position, float weight)
{
    if (oneShots.size() >= kRecordedOneShots)
        oneShots.erase(oneShots.begin());  // the latest are kept
    oneShots.push_back(OneShot{category, cue, position, weight});
}

} // namespace Morvek
