// The game's plug-in object: how this game parameterises the engine. It
// keeps no state of its own; every hook forwards to the game's managers,
// registrations and progression records.
#pragma once

#include "engine/root/GameSpecificHooks.h"

#include <string>
#include <vector>

namespace GameHooks {

class QuorvaneGame : public Morvek::GameSpecificHooks {
public:
    int CreateGameSystems() override;
    void OnPlatformReady() override;
    void PreLoadDefinitions() override;
    void RegisterGameDefTypes() override;   // a second call changes nothing
    void LoadGameSchemas() override;        // once per process; later calls do nothing
    void RegisterGameStrings() override;
    void PreCreateEngine() override;
    void PostCreateEngine() override;
    void RegisterScriptModules() override;
    void RegisterVisualScriptBlocks() override;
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
    void WrapUpLevel(const char* levelName) override;
    void NotifyCurrentLevel(const char* levelName) override;
    void DestroyAllRens() override;
    void DestroyComp(Morvek::RenID ren) override;
    void LoadGamePrefs() override;
    const char* AssetPathsFile() const override;    // "Plenk/AssetPaths.txt"
    const char* AssetCatalogFile() const override;  // "AssetCatalog_Plenk.txt"
    int CountActiveAIComps() override;

    static Morvek::GameSpecificHooks* Create(); // the factory the program installs
};

// The UI font files RegisterGameStrings preloads, in order.
std::vector<std::string> GameFontFiles();

// The game schema files LoadGameSchemas reads, in order.
extern const char* const kGameSchemaFiles[14];

} // namespace GameHooks
