#include "game/components/VoiceManager.h"

namespace Morvek {

VoiceManager* gpVoiceManager = nullptr;

VoiceManager::VoiceManager() = default;
VoiceManager::~VoiceManager() = default;

void VoiceManager::ThinkAll() {}

} // namespace Morvek
