#include "game/hooks/QuorvaneGame.h"

namespace GameHooks {

// The game's systems arrive with their own subsystems; until then each hook
// has nothing of the game's to do.
int QuorvaneGame::CreateGameSystems() { return 0; }
void QuorvaneGame::OnPlatformReady() {}
void QuorvaneGame::PreLoadDefinitions() {}
void QuorvaneGame::RegisterGameDefTypes() {}
void QuorvaneGame::LoadGameSchemas() {}
void QuorvaneGame::RegisterGameStrings() {}
void QuorvaneGame::PreCreateEngine() {}
void QuorvaneGame::PostCreateEngine() {}
void QuorvaneGame::RegisterScriptModules() {}
void QuorvaneGame::LoadAnimSystemOptions() {}
void QuorvaneGame::PreLoadWorld() {}
void QuorvaneGame::PostLoadWorld() {}
void QuorvaneGame::PreUnloadWorld() {}
void QuorvaneGame::PostUnloadWorld() {}
void QuorvaneGame::OnAssetLoaded(AssetCatalogItem*, unsigned) {}
void QuorvaneGame::PreFrame() {}
void QuorvaneGame::PostFrame() {}
void QuorvaneGame::ReservedHook19() {}
void QuorvaneGame::DestroyGameSystems() {}
void QuorvaneGame::PreLevelTransition() {}
void QuorvaneGame::PostLevelTransition() {}
int QuorvaneGame::CountActiveAIComps() { return 0; }

Morvek::GameSpecificHooks* QuorvaneGame::Create()
{
    return new QuorvaneGame;
}

} // namespace GameHooks
