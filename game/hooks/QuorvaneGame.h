// The game's plug-in object: how this game parameterises the engine.
#pragma once

#include "engine/root/GameSpecificHooks.h"

namespace GameHooks {

class QuorvaneGame : public Morvek::GameSpecificHooks {
public:
    int CreateGameSystems() override;
    void OnPlatformReady() override;
    void PreLoadDefinitions() override;
    void RegisterGameDefTypes() override;
    void LoadGameSchemas() override;
    void RegisterGameStrings() override;
    void PreCreateEngine() override;
    void PostCreateEngine() override;
    void RegisterScriptModules() override;
    void LoadAnimSystemOptions() override;
    void PreLoadWorld() override;
    void PostLoadWorld() override;
    void PreUnloadWorld() override;
    void PostUnloadWorld() override;
    void OnAssetLoaded(AssetCatalogItem* item, unsigned flags) override;
    void PreFrame() override;
    void PostFrame() override;
    void ReservedHook19() override;
    void DestroyGameSystems() override;
    void PreLevelTransition() override;
    void PostLevelTransition() override;
    int CountActiveAIComps() override;
    void LoadGamePrefs() override;

    static Morvek::GameSpecificHooks* Create(); // the factory the program installs
};

} // namespace GameHooks
