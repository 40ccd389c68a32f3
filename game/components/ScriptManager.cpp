#include "game/components/ScriptManager.h"

namespace Morvek {

ScriptManager* gpScriptManager = nullptr;

ScriptManager::ScriptManager() = default;
ScriptManager::~ScriptManager() = default;

void ScriptManager::ThinkAll() {}
void ScriptManager::InitPostWorldLoad() {}

// Script components come with the entity script system; until then an
// entity keeps no scripts and has none to start.
void ScriptManager::AttachScript(RenID, const char*) {}
void ScriptManager::StartScripts(RenID) {}

} // namespace Morvek
