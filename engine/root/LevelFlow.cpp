#include "engine/root/LevelFlow.h"

#include "engine/entity/Ren.h"
#include "engine/root/EngineFrame.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/root/EngineTime.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "input/PlatformWrapperDX.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

std::string gCurrentLevelName;

void RegisterGameLayerSchemas()
{
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->RegisterGameDefTypes();
}

void RegisterDefTypesOnce()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EngineSchemaSteps steps;
    steps.mGameLayer = RegisterGameLayerSchemas;
    RegisterEngineSchemas(steps);
}

} // namespace

void MorvekInitPlatformAndAssets(const Morvek::EngineStartupOptions* options)
{
    PlatformWrapperDX& platform = PlatformWrapperDX::Instance();
    platform.Init();
    platform.InitFileCache(0, 0);
    Morvek::GameSpecificHooks* hooks = Morvek::gpGameHooks;
    if (hooks) {
        hooks->OnPlatformReady();
        hooks->PreLoadDefinitions();
    }
    if (Morvek::GetRenTable().records == nullptr) {
        const bool toolMode = options && (options->packBuildMode || options->cargoBuildMode || options->catalogBuildMode);
        Morvek::RenInitTable(toolMode);
    }
    RegisterDefTypesOnce();
    if (hooks && !(options && options->skipSchemas))
        hooks->LoadGameSchemas();
    const char* catalogFile = hooks ? hooks->AssetCatalogFile() : "";
    const char* pathsFile = hooks ? hooks->AssetPathsFile() : "";
    AssetCatalog::Init(nullptr, pathsFile, catalogFile, options ? options->catalogMode != 0 : false, true);
}

bool MorvekIsPresentationName(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && strcasecmp(dot + 1, "xni") == 0;
}

bool MorvekHandleNonWorldLevel(const char* name, const char*)
{
    if (!name || !*name || !MorvekIsPresentationName(name))
        return false;
    MorvekSetGameState(Morvek::kGameStateLoading);
    gCurrentLevelName = name;
    MorvekSetGameState(Morvek::kGameStatePresentation);
    return true;
}

bool MorvekLoadWorld(const char* name, bool)
{
    MorvekSetGameState(Morvek::kGameStateLoading);
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PreLoadWorld();
    gCurrentLevelName = name ? name : "";
    AssetCatalogState* catalog = AssetCatalog::State();
    if (gCurrentLevelName.empty() || !catalog || !AssetCatalog::OpenLevelPack(catalog, gCurrentLevelName.c_str()))
        return false;
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PostLoadWorld();
    if (gpMorvekEngine)
        gpMorvekEngine->firstFrameDone = false;
    MorvekSetGameState(Morvek::kGameStateWorld);
    return true;
}

void MorvekUnloadWorld(bool)
{
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PreUnloadWorld();
    MorvekLua::Reset();  // scripts forget the world, then a full collection
    if (AssetCatalogState* catalog = AssetCatalog::State())
        AssetCatalog::CloseLevelPack(catalog);
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PostUnloadWorld();
}

void MorvekLevelTransitionStep(MorvekEngine* engine)
{
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PreLevelTransition();
    if (engine->transitionKind < 0)
        return;
    engine->transitionKind = -1;
    const std::string level = gCurrentLevelName;
    MorvekUnloadWorld(true);
    if (!MorvekHandleNonWorldLevel(level.c_str(), engine->currentLevelArgument.c_str()))
        MorvekLoadWorld(level.c_str(), true);
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PostLevelTransition();
}

void MorvekPlayQueuedMovies(MorvekEngine* engine)
{
    engine->movieCount = 0;
}

const char* MorvekGetCurrentLevelName()
{
    return gCurrentLevelName.c_str();
}
