#include "game/components/VoiceManager.h"

namespace Morvek {

VoiceManager* gVoiceManager = nullptr;

VoiceManager::VoiceManager() = default;
VoiceManager::~VoiceManager() = default;

void VoiceManager::ThinkAll() {}

} // namespace Morvek
