// How the game parameterises the engine: one object whose operations the
// engine calls at fixed points of start-up, engine creation, every frame,
// world load and unload, level transitions and asset loading.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

struct EngineStartupOptions;
class GamePlugInInterface;

class GameSpecificHooks {
public:
    virtual ~GameSpecificHooks();
    virtual int CreateGameSystems() = 0;       // the result is kept, never interpreted
    virtual void OnPlatformReady() = 0;        // after the platform wrapper and its file cache are up
    virtual void PreLoadDefinitions() = 0;
    virtual void RegisterGameDefTypes() = 0;
    virtual void LoadGameSchemas() = 0;
    virtual void RegisterGameStrings() = 0;
    virtual void PreCreateEngine() = 0;
    virtual void PostCreateEngine() = 0;
    virtual void RegisterScriptModules() = 0;
    // The visual scripts' block and query tables, handed to the runtime
    // before the block documentation is written and the scripts run.
    virtual void RegisterVisualScriptBlocks() {}
    virtual void LoadAnimSystemOptions() = 0;
    virtual void PreLoadWorld() = 0;
    virtual void PostLoadWorld() = 0;
    virtual void PreUnloadWorld() = 0;
    virtual void PostUnloadWorld() = 0;
    virtual void OnAssetLoaded(AssetCatalogItem* item, unsigned flags) = 0;
    virtual void PreFrame() = 0;
    virtual void PostFrame() = 0;
    virtual void ReservedHook19() = 0;         // never called by the engine
    virtual void DestroyGameSystems() = 0;     // never called by the engine
    virtual void PreLevelTransition() = 0;     // every frame, whether or not a transition is pending
    virtual void PostLevelTransition() = 0;
    virtual void WrapUpLevel(const char* levelName);
    virtual void NotifyCurrentLevel(const char* levelName);
    virtual void DestroyAllRens();
    virtual void DestroyComp(RenID ren);
    virtual void ParseStartupOptions(const EngineStartupOptions* options);
    virtual void LoadGamePrefs();
    virtual const char* AssetPathsFile() const;
    virtual const char* AssetCatalogFile() const;
    virtual GamePlugInInterface* GetGamePlugIn(); // null: the game adds no plug-in managers
    virtual void SetRegressionTestCodeId(int id);
    virtual int GetRegressionTestCodeId();
    virtual int CountActiveAIComps() = 0;
    virtual void LoadManagers();                  // the game registers its plug-in managers
    virtual void UnLoadManagers();

private:
    int m_regressionTestCodeId = 0;
};

extern GameSpecificHooks* gpGameHooks;   // the game's object, from the start of the entry to the end of the process
extern int gGameSystemsResult;          // what CreateGameSystems returned

// How the entry makes the game's object: installed by the program before it
// calls the entry (the game installs its own; tests install theirs).
using GameHooksFactory = GameSpecificHooks* (*)();
void SetGameHooksFactory(GameHooksFactory factory);
GameHooksFactory GetGameHooksFactory();

} // namespace Morvek
