#include "game/components/ScriptManager.h"

namespace Morvek {

ScriptManager* gpScriptManager = nullptr;

ScriptManager::ScriptManager() = default;
ScriptManager::~ScriptManager() = default;

void ScriptManager::ThinkAll() {}
void ScriptManager::InitPostWorldLoad() {}

} // namespace Morvek
