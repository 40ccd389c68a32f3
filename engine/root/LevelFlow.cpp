#include "engine/root/LevelFlow.h"

#include "engine/entity/ManagersRegistry.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/PhantomPool.h"
#include "engine/entity/Ren.h"
#include "engine/root/EngineFrame.h"
#include "engine/root/EngineTime.h"
#include "engine/root/FullScreenEffectsMgr.h"
#include "engine/root/GameMessageMgr.h"
#include "engine/root/GameMessages.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/ToolModes.h"
#include "engine/root/TrackedPhysics.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Sector.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/UI/KivraManager.h"
#include "fx/effects/EffectSystems.h"
#include "physics/CollisionSystem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

void MorvekWorkerBarrier();  // LevelLoad.cpp

namespace {

bool gTransitionPending = false;
int gTransitionDelay = 0;
bool gReenableWorkers = false;
constexpr size_t kPresentationPathSize = 260;

} // namespace

void MorvekEngine::RequestLevelTransition(int kind, int argument)
{
    gTransitionPending = true;
    transitionKind = kind;
    transitionArgument = argument;
    if (kind == 1 && Morvek::gpGameHooks)
        Morvek::gpGameHooks->NotifyCurrentLevel(MorvekGetCurrentLevelName());
}

void MorvekEngine::LoadLevel(const char* name, int argument, bool fullLoad)
{
    const char* level = name ? name : "";
    gTransitionPending = true;
    transitionKind = 1;
    transitionArgument = argument;
    if (!fullLoad && std::strcmp(level, MorvekGetCurrentLevelName()) == 0)
        transitionKind = 0;
    MorvekSetCurrentLevelName(level);
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->NotifyCurrentLevel(level);
}

void MorvekSendLevelResetComplete()
{
    if (Morvek::gpGameMessageMgr)
        Morvek::gpGameMessageMgr->BroadcastDelayedMessage(Morvek::MsgNotifyLevelResetComplete(), Morvek::kNoRen, 0.0f);
}

bool MorvekIsPresentationName(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && strcasecmp(dot + 1, "xni") == 0;
}

// The UI's path of a presentation: its export folder and the name up to its
// last dot. False when the name does not fit.
bool PresentationPath(const char* name, char* out, size_t size)
{
    const int length = std::snprintf(out, size, "Plenk/Assets/Kivra/Export/%s", name);
    if (length < 0 || size_t(length) >= size)
        return false;
    if (char* dot = std::strrchr(out, '.'))
        *dot = '\0';
    return true;
}

bool MorvekHandleNonWorldLevel(const char* name, const char*)
{
    if (!name || !*name)
        return false;
    const bool presentation = MorvekIsPresentationName(name);
    char presentationPath[kPresentationPathSize];
    if (presentation && !PresentationPath(name, presentationPath, sizeof presentationPath)) {
        std::fprintf(stderr, "presentation \"%s\": the name is too long\n", name);
        return false;
    }
    uint32_t type = 0;
    if (!presentation) {
        // An asset preview: the catalog must know the asset by its name.
        uint32_t nameCrc = 0;
        if (AssetCatalog::ParseAssetName(name, &nameCrc, &type, false) != 0 ||
            AssetCatalog::FindItem(nameCrc, type) == nullptr)
            return false;
    }
    MorvekSetGameState(Morvek::kGameStateLoading);
    MorvekSetCurrentLevelName(name);
    MorvekToolModesAfterWorldLoad(gpMorvekEngine, name);  // the cargo-data and catalog builds end here
    if (presentation) {
        MorvekOpenPersistentPacks();
        if (gpMorvekEngine)
            gpMorvekEngine->hudAllowed = true;
        if (Morvek::gpKivraManager && !Morvek::gpKivraManager->LoadPresentation(presentationPath))
            std::fprintf(stderr, "presentation \"%s\" cannot be loaded\n", presentationPath);
        MorvekSetGameState(Morvek::kGameStatePresentation);
        return true;
    }
    uint32_t nameCrc = 0;
    AssetCatalog::ParseAssetName(name, &nameCrc, &type, false);
    if (AssetCatalogItem* item = AssetCatalog::FindItem(nameCrc, type)) {
        // Any other kind: loaded once, held and let go again.
        if (AssetCatalog::LockAsset(item))
            AssetCatalog::UnlockAsset(item);
    }
    MorvekToolModesAfterFirstFrame(gpMorvekEngine);  // the pack build of a single asset ends here
    MorvekSetGameState(Morvek::kGameStatePreview);
    return true;
}

void MorvekUnloadWorld(bool reload)
{
    using namespace Morvek;
    MorvekEngine* engine = gpMorvekEngine;
    JovHeapReportBeforeUnload();
    MorvekWaitForLoadingScreenJob();
    Device* device = Device::Instance();
    device->AcquireContext();   // the unload frees GL objects; the loading screen draws once it is done
    std::unique_lock<std::recursive_mutex> render(MorvekRenderLock());   // no loading frame during the unload
    if (engine) {
        engine->renderResetCountdown = 10;
        if (!reload && !engine->noAudio)
            MorvekForgetLoadedAudioBanks();
        if (engine->running)
            MorvekBeginLoadingScreen(engine);
        engine->resumeFlag = false;
    }
    if (gpManagersRegistry)
        gpManagersRegistry->WorldUnLoad();
    if (gpKivraManager)
        gpKivraManager->WorldUnLoad();
    if (gpGameHooks)
        gpGameHooks->PreUnloadWorld();
    if (engine && engine->input)
        engine->input->ResetControllerStates();   // nothing held carries into the next world
    if (gpFullScreenEffectsMgr)
        gpFullScreenEffectsMgr->Reset();
    PhantomPoolClear();
    if (GetRenTable().records)
        RenDestroyAll(reload);
    TrailEffectManager::DestroyAll();  // the trails of the world's entities
    ResetSectors();  // the world's sectors, portals and volume map go with its entities
    RefreshViewSectors();  // no view keeps a sector of the unloaded world
    MorvekReleaseWorldDefinition();
    if (gpGameHooks)
        gpGameHooks->PostUnloadWorld();
    MorvekLua::Reset();  // scripts forget the world, then a full collection
    CollisionSystem::Get()->WorldUnLoad();
    if (engine && engine->trackedPhysics) {
        engine->trackedPhysics->DestroyConstraints();
        engine->trackedPhysics->DestroyEntities();
    }
    if (gpManagersRegistry)
        gpManagersRegistry->PostWorldUnLoad();
    if (AssetCatalogState* catalog = AssetCatalog::State()) {
        if (!reload)
            AssetCatalog::CloseAllExtraPacks();
        AssetCatalog::WaitForPackLoad(catalog);
        if (!reload)
            AssetCatalog::CloseLevelPack(catalog);
    }
    GetPathTable().Clear();
    for (const uint32_t type : {ASSET_TYPE_CHORE_SET, ASSET_TYPE_CHORE_SET_GROUP, ASSET_TYPE_MATERIAL,
                                ASSET_TYPE_SHADERVARIATIONFILE_D, ASSET_TYPE_VISUALFX, ASSET_TYPE_VISUALFX_POOL})
        AssetCatalog::UnloadAssetsOfType(type, false);
    // Queued materials are dropped unwired; routines whose shader pack went go too.
    MaterialRegistry::Instance().FreeRoutines();
    render.unlock();
    device->ReleaseContext();
    MorvekWorkerBarrier();
    JovHeapReportAfterUnload();
}

bool MorvekLevelTransitionStep(MorvekEngine* engine, bool force)
{
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PreLevelTransition();
    if (engine->transitionKind == 2) {
        if (gTransitionDelay != 2) {
            ++gTransitionDelay;
            return false;
        }
        gTransitionPending = true;
        engine->transitionKind = 0;
        engine->transitionArgument = 0;
        gTransitionDelay = 0;
    }
    if (!force && engine->transitionKind == -1)
        return false;
    if (force) {
        if (JOVMultiprocIsEnabled()) {
            JOVMultiprocSetEnabled(false);
            gTransitionPending = true;
            engine->transitionKind = 2;
            engine->transitionArgument = 0;
            gReenableWorkers = true;
            return false;
        }
        gTransitionPending = true;
        engine->transitionKind = 0;
        engine->transitionArgument = 0;
    }
    if (engine->transitionKind == 0 || engine->transitionKind == 1) {
        const bool reload = engine->transitionKind == 0;
        if (gReenableWorkers)
            JOVMultiprocSetEnabled(true);
        MorvekUnloadWorld(reload);
        const std::string level = MorvekGetCurrentLevelName();
        if (!MorvekHandleNonWorldLevel(level.c_str(), engine->currentLevelArgument.c_str()))
            MorvekLoadWorld(level.c_str(), reload);
        if (gReenableWorkers) {
            JOVMultiprocSetEnabled(true);
            gReenableWorkers = false;
        }
    }
    MorvekSendLevelResetComplete();
    engine->transitionKind = -1;
    gTransitionPending = false;
    if (Morvek::gpGameHooks)
        Morvek::gpGameHooks->PostLevelTransition();
    return true;
}
