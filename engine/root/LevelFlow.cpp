#include "engine/root/LevelFlow.h"

#include "engine/entity/Ren.h"
#include "engine/root/EngineFrame.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/root/EngineTime.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

std::string gCurrentLevelName;

} // namespace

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
