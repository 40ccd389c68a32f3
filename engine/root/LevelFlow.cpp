#include "engine/root/LevelFlow.h"

#include "engine/entity/ManagersRegistry.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/PhantomPool.h"
#include "engine/entity/Ren.h"
#include "engine/root/EngineFrame.h"
#include "engine/base/EngineTime.h"
#include "engine/root/FullScreenEffectsMgr.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/MovieQueue.h"
#include "engine/root/ToolModes.h"
#include "engine/root/TrackedPhysics.h"
#include "engine/root/WorldUpdate.h"
#include "engine/world/ActorSpawn.h"
#include "engine/world/EdlLoader.h"
#include "engine/world/EdlRegistry.h"
#include "engine/base/LevelName.h"
#include "game/powers/TargetingManager.h"
#include "game/camera/GameCamera.h"
#include "game/reactions/BehaviorData.h"
#include "game/schemas/CampaignSchema.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/RenderLock.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/Tonvel/ContentFilter.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/UI/KivraManager.h"
#include "animation/core/ChoreSet.h"
#include "animation/gamelayer/GameAnimModelDataRegistry.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/locomotion/NavManager.h"
#include "physics/CollisionSystem.h"
#include "physics/CommandQueue.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "simulation/destruction/DMMManager.h"

#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <strings.h>

void MorvekWorkerBarrier();  // LevelLoad.cpp

namespace {

bool gTransitionPending = false;
int gTransitionDelay = 0;
bool gReenableWorkers = false;
constexpr size_t kPresentationPathSize = 260;
constexpr float kUnloadSettleStep = 0.01f;   // seconds: the destruction and physics step of an unload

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

namespace {

// The body types whose behaviour assets an actor preview keeps one of each.
const char* const kPreviewBodyTypes[] = {"MaleAverage", "FemaleAverage", "MaleBrute", "FemaleGorvath",
                                         "Dwarf",       "Grahl",         "BigGrahl",  "Pellik"};

// A cinematic on its own: the script side's cinematic engine caches the
// EDL's assets and runs it. The name and the argument reach the scripts as
// string values, never as script text.
void PreviewCinematic(const char* name, const char* argument)
{
    MorvekLua::RunFile("cinematicEDLEngine");
    if (Morvek::EdlLoader::Instance().LoadCinematic(name) < 0)
        std::fprintf(stderr, "cinematic \"%s\" cannot be loaded\n", name);
    Morvek::CallEdlScript("CacheAssets", name);
    const std::string stem(name, std::strcspn(name, "."));
    Morvek::CallEdlScript("go", stem.c_str(), argument);
    Morvek::EdlRegistry::Instance().testRun = true;
    MorvekLua::UpdateScripts();
}

// A campaign on its own: held, and the subtitles of every movie it names preloaded.
void PreviewCampaign(AssetCatalogItem* item)
{
    const auto* definition = static_cast<const Def::Definition*>(AssetCatalog::LockAsset(item));
    const auto* campaign = definition ? static_cast<const Morvek::PlenkCampaignDef*>(definition->mData) : nullptr;
    if (!campaign)
        return;
    for (uint32_t m = 0; m < campaign->mCampaignStateMachinesCount; ++m) {
        const Morvek::CampaignStateMachineDef& machine = campaign->mCampaignStateMachines[m];
        for (uint32_t e = 0; e < machine.mCampaignLevelStatesCount; ++e) {
            const Morvek::CampaignLevelStateDef& state = machine.mCampaignLevelStates[e];
            for (const char* movie : {state.mIntroFMV, state.mOutroFMV})
                if (movie && *movie)
                    MorvekPrepareMovieSubtitles(movie);
        }
    }
}

// An asset preview: the catalog must know the asset by its name. ".edl.xml"
// names the cinematic marker type first; a cinematic EDL of that name is
// previewed as one.
bool FindPreviewAsset(const char* name, uint32_t* nameCrc, uint32_t* type)
{
    if (AssetCatalog::ParseAssetName(name, nameCrc, type, false) != 0)
        return false;
    if (AssetCatalog::FindItem(*nameCrc, *type))
        return true;
    if (*type == ASSET_TYPE_CINEMATIC && AssetCatalog::FindItem(*nameCrc, ASSET_TYPE_CINE_EDL)) {
        *type = ASSET_TYPE_CINE_EDL;
        return true;
    }
    return false;
}

void PreviewAsset(const char* name, const char* argument, uint32_t nameCrc, uint32_t type)
{
    AssetCatalogItem* item = AssetCatalog::FindItem(nameCrc, type);
    if (!item)
        return;
    switch (type) {
    case ASSET_TYPE_ACTOR: {
        static uint32_t bodyTypeCrcs[std::size(kPreviewBodyTypes)] = {};
        for (size_t i = 0; i < std::size(kPreviewBodyTypes); ++i) {
            if (bodyTypeCrcs[i] == 0)
                bodyTypeCrcs[i] = NameCrc(kPreviewBodyTypes[i]);
            GetEngineBehaviorData().poolSizes.SetPoolSize(bodyTypeCrcs[i], 1);
        }
        const std::string stem(name, std::strcspn(name, "."));
        const char* base = std::strrchr(stem.c_str(), '/');
        if (!Morvek::SpawnActor(base ? base + 1 : stem.c_str(), nullptr, nameCrc, VintraMath::Vec4(0, 0, 0),
                                VintraMath::Quat::Identity(), VintraMath::Vec4(1, 1, 1)))
            std::fprintf(stderr, "actor \"%s\" cannot be spawned\n", name);
        break;
    }
    case ASSET_TYPE_CINE_EDL:
        PreviewCinematic(name, argument);
        break;
    case ASSET_TYPE_PLENK_CAMPAIGN:
        PreviewCampaign(item);
        break;
    default:
        // Any other kind: loaded once, held and let go again.
        if (AssetCatalog::LockAsset(item))
            AssetCatalog::UnlockAsset(item);
        break;
    }
}

} // namespace

bool MorvekHandleNonWorldLevel(const char* name, const char* argument)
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
    uint32_t nameCrc = 0;
    if (!presentation && !FindPreviewAsset(name, &nameCrc, &type))
        return false;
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
    PreviewAsset(name, argument ? argument : "", nameCrc, type);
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
    // The loading screen starts before anything goes: it takes the device's
    // context from this thread, which then takes the render lock and the
    // context back in the order a loading frame takes them, and holds the
    // loading frames off until the unload is done. Without a loading screen
    // nothing else draws, and the lock is not needed.
    if (engine && engine->running)
        MorvekBeginLoadingScreen(engine);
    RenderStateLock render;
    Device* device = Device::Instance();
    device->AcquireContext();   // the unload frees GL objects; the loading screen draws once it is done
    if (engine) {
        engine->renderResetCountdown = 10;
        if (!reload && !engine->noAudio)
            MorvekForgetLoadedAudioBanks();
        engine->resumeFlag = false;
    }
    if (gpManagersRegistry)
        gpManagersRegistry->WorldUnLoad();
    if (gpKivraManager)
        gpKivraManager->WorldUnLoad();
    if (gpTargetingManager)
        gpTargetingManager->WorldUnLoad();
    if (gpGameHooks)
        gpGameHooks->PreUnloadWorld();
    if (engine && engine->input)
        engine->input->ResetControllerStates();   // nothing held carries into the next world
    if (gpAIManager)
        gpAIManager->DisableAllBrains("MorvekUnloadWorld");
    if (gpFullScreenEffectsMgr)
        gpFullScreenEffectsMgr->Reset();
    PhantomPoolClear();
    if (GetRenTable().records)
        RenDestroyAll(reload);
    // The destruction's volume pool goes with the world's destructible
    // objects; the next world's first one makes it again.
    if (gpVolumeManager)
        gpVolumeManager->DestroyDMMVolumes();
    CommandQueue::Get().Discard();   // nothing deferred reaches the next world

    if (gpVfxManager)
        gpVfxManager->WorldUnLoad();
    GetVisualEffectMgr()->DestroyAllEffects();
    fx::DecalMgr::Get()->Clear();
    fx::Lightning::Shutdown();
    BoneBlurComp::DestroyAll();
    TrailEffectManager::DestroyAll();  // the trails of the world's entities
    EdlRegistry::Instance().ClearAll();  // the world's cinematics and their trigger entities

    ResetVisibilitySectors();  // the world's sectors, portals and volume map go, and no view keeps one
    if (gpNavManager)
        gpNavManager->Unload();
    if (engine) {
        engine->cameras.trackedRens.clear();   // the entities were the world's
        if (GameCamera* camera = engine->cameras.GetGameCamera())
            camera->ResetForWorldUnload();
    }
    MorvekReleaseWorldDefinition();
    if (gpGameHooks)
        gpGameHooks->PostUnloadWorld();
    if (gpDMMManager) {
        gpDMMManager->mStreamingPaused = false;    // a cinematic of the old world paused the streaming
        gpDMMManager->ReleaseTetProxies();         // the next world's population makes its own
    }

    // What the destruction and the physics still hold of the world settles
    // in one short step before the world's assets go; the kit then gives
    // back the memory the world's bodies left.
    if (engine) {
        MorvekDestructionStep(engine, kUnloadSettleStep);
        if (engine->physicsWorld) {
            engine->physicsWorld->Step(kUnloadSettleStep, true);
            if (engine->physicsManager) {
                JovProfileZone zone{"Physics garbage collection"};
                ProfileZoneBegin(0, &zone);
                engine->physicsManager->CollectGarbage();
                ProfileZoneEnd();
            }
        }
    }
    Animation::ChoreSet::DestroyAll(Animation::ChoreSet::GetLoadedChoreSets());   // the world's entities played them
    GameAnimModelDataRegistry::GetInstance().Clear();   // skeletons still alive keep their own share
    if (!reload && gpMoveSetManager)
        gpMoveSetManager->ClearMoveSets();

    MorvekLua::Reset();  // scripts forget the world, then a full collection
    if (gpAudioManager)
        gpAudioManager->ResetForUnload();
    if (gpContentFilter)
        gpContentFilter->set.Clear();   // the next world's level reads its own
    if (gpCueHookManager) {
        gpCueHookManager->WorldUnLoad();
        gpCueHookManager->PostWorldUnLoad();
    }
    CollisionSystem::Get()->WorldUnLoad();
    if (gpCueHookManager)
        gpCueHookManager->DestroyCueHooks();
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
    if (gpMorvekRenderer)
        gpMorvekRenderer->WorldUnload();   // clear colour, sky fade, camera, reflector groups and light probes
    for (const uint32_t type : {ASSET_TYPE_CHORE_SET, ASSET_TYPE_CHORE_SET_GROUP, ASSET_TYPE_MATERIAL,
                                ASSET_TYPE_SHADERVARIATIONFILE_D, ASSET_TYPE_VISUALFX, ASSET_TYPE_VISUALFX_POOL})
        AssetCatalog::UnloadAssetsOfType(type, false);
    // Queued materials are dropped unwired; routines whose shader pack went go too.
    MaterialRegistry::Instance().FreeRoutines();
    device->ReleaseContext();
    render.Unlock();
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
