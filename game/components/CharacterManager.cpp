#include "game/components/CharacterManager.h"

namespace Morvek {

CharacterManager* gpCharacterManager = nullptr;

CharacterManager::CharacterManager() = default;
CharacterManager::~CharacterManager() = default;

void CharacterManager::ThinkAll() {}
void CharacterManager::MoveAll() {}
void CharacterManager::ReactAll() {}

} // namespace Morvek
