#include "game/components/AudioManager.h"

namespace Morvek {

AudioManager* gpAudioManager = nullptr;

AudioManager::AudioManager() = default;
AudioManager::~AudioManager() = default;

void AudioManager::ThinkAll(float) {}
void AudioManager::InitPostWorldLoad() {}
void AudioManager::PlayQueuedSounds() {}

} // namespace Morvek
