#include "engine/root/MorvekEngineAccess.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/GameManager.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/FullScreenEffectsMgr.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/TrackedPhysics.h"
#include "engine/world/ActorSpawn.h"
#include "engine/world/PrefabInstances.h"
#include "engine/world/TrailLists.h"
#include "engine/world/WorldMarkers.h"
#include "game/components/CampaignState.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerManager.h"
#include "input/MorvekInputBase.h"
#include "JovTech/System/UI/KivraManager.h"

namespace Morvek {
namespace {

class RootEngineAccess final : public EngineAccess {
public:
    bool Exists() const override { return gpMorvekEngine != nullptr; }
    MorvekInput* Input() const override { return gpMorvekEngine ? gpMorvekEngine->input : nullptr; }
    MorvekPhysicsWorld_Havok* PhysicsWorld() const override
    {
        return gpMorvekEngine ? gpMorvekEngine->physicsWorld : nullptr;
    }
    ScreenEffectMgr* ScreenEffects() const override { return gpMorvekEngine ? gpMorvekEngine->screenEffects : nullptr; }
    GameCamera* ActiveCamera() const override { return gpMorvekEngine ? gpMorvekEngine->GetActiveCamera() : nullptr; }
    GameCamera* OwnGameCamera() const override
    {
        return gpMorvekEngine ? gpMorvekEngine->cameras.GetGameCamera() : nullptr;
    }
    QVCameraController* CameraController() const override
    {
        return gpMorvekEngine ? gpMorvekEngine->cameras.controller : nullptr;
    }
    float AspectRatio() const override { return gpMorvekEngine ? gpMorvekEngine->aspectRatio : 0.0f; }
    float* AspectRatioValue() const override { return gpMorvekEngine ? &gpMorvekEngine->aspectRatio : nullptr; }
    void SetAspectRatio(float value) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->SetAspectRatio(value);
    }
    void SetTimeScaleTarget(float value) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->SetTimeScaleTarget(value);
    }
    int LoadCountdown() const override { return gpMorvekEngine ? gpMorvekEngine->loadCountdown : 0; }
    void SetLoadCountdown(int frames) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->loadCountdown = frames;
    }
    void RequestLevelTransition(int kind, int argument) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->RequestLevelTransition(kind, argument);
    }
    bool CheckpointRestartInPlace() const override { return gpMorvekEngine && gpMorvekEngine->checkpointRestartInPlace; }
    bool ActivityLogEnabled() const override { return gpMorvekEngine && gpMorvekEngine->activityLog; }
    bool Loading() const override { return gpMorvekEngine && gpMorvekEngine->loading; }
    bool LoadingScreenUp() const override { return gpMorvekEngine && gpMorvekEngine->loadingScreenUp; }
    bool PackBuildMode() const override { return gpMorvekEngine && gpMorvekEngine->packBuildMode; }
    bool CargoBuildMode() const override { return gpMorvekEngine && gpMorvekEngine->cargoBuildMode; }
    bool CatalogBuildMode() const override { return gpMorvekEngine && gpMorvekEngine->catalogBuildMode; }
    LightComp* CreateLight(const LightDesc& desc, bool dynamic) override
    {
        return gpMorvekEngine ? gpMorvekEngine->CreateLight(desc, dynamic) : nullptr;
    }
    void SetCreateDefaultLights(bool create) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->createDefaultLights = create;
    }
    bool TrackConstraint(MorvekPhysicsConstraint_Base* constraint, const char* firstName,
                         const char* secondName) override
    {
        if (!gpMorvekEngine || !gpMorvekEngine->trackedPhysics)
            return false;
        gpMorvekEngine->trackedPhysics->AddConstraint(constraint, firstName, secondName);  // a second hand-over changes nothing
        return true;
    }
    bool TrackEntity(MorvekPhysicsEntity_Base* entity) override
    {
        if (!gpMorvekEngine || !gpMorvekEngine->trackedPhysics)
            return false;
        gpMorvekEngine->trackedPhysics->AddEntity(entity);
        return true;
    }
    MorvekPhysicsConstraint_Base* FindTrackedConstraint(uint32_t firstNameCrc, uint32_t secondNameCrc) const override
    {
        if (!gpMorvekEngine || !gpMorvekEngine->trackedPhysics)
            return nullptr;
        return gpMorvekEngine->trackedPhysics->FindConstraint(firstNameCrc, secondNameCrc);
    }
    void QueueMovie(const char* name) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->QueueMovie(name);
    }
    void DropQueuedMovies() override
    {
        if (gpMorvekEngine)
            while (!gpMorvekEngine->TakeQueuedMovie().empty()) {
            }
    }
    void ReturnToFrontEnd(bool fireStartEvent) override
    {
        if (CampaignState* campaign = GameManager::GetCampaignState())
            campaign->RestartCampaign(true);
        if (gpMorvekEngine && gpMorvekEngine->input)
            gpMorvekEngine->input->DropPendingState();
        if (fireStartEvent && gpKivraManager)
            gpKivraManager->FireEvent("UIContract", "onStart");
    }
    void AddPersistentPack(const char* name) override { MorvekAddPersistentPack(name); }
    void RemovePersistentPack(const char* name) override { MorvekRemovePersistentPack(name); }
    void LoadLevel(const char* name, int argument, bool fullLoad) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->LoadLevel(name, argument, fullLoad);
    }
    void SetPendingCountdown(int frames) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->SetPendingCountdown(frames);
    }
    void WrapUpLevel(const char* levelName) override
    {
        if (gpGameHooks)
            gpGameHooks->WrapUpLevel(levelName);
    }
    // World population answers whether or not an engine object is current,
    // as its functions do.
    Ren* SpawnActor(const char* name, const char* path, uint32_t actorKey, const VintraMath::Vec4& position,
                    const VintraMath::Quat& rotation, const VintraMath::Vec4& scale) override
    {
        return Morvek::SpawnActor(name, path, actorKey, position, rotation, scale);
    }
    RenID SpawnCachedActor(uint32_t actorKey, const char* baseName, const VintraMath::Vec4& position,
                           const VintraMath::Quat& rotation) override
    {
        return Morvek::SpawnCachedActor(actorKey, baseName, position, rotation);
    }
    Ren* InstantiatePrefab(const char* name, uint32_t prefabKey, const VintraMath::Vec4& position,
                           const VintraMath::Quat& rotation, const VintraMath::Vec4& scale, const char* folder) override
    {
        return Morvek::InstantiatePrefab(name, prefabKey, position, rotation, scale, folder, AttribSet{});
    }
    void CreateTrailsFromDef(TrailEffect* first, uint32_t trailListKey) override
    {
        Morvek::CreateTrailsFromDef(first, trailListKey);
    }
    Ren* CreateLocatedRen(const char* name, const char* path, bool identity, const VintraMath::Vec4& position,
                          const VintraMath::Quat& rotation) override
    {
        return Morvek::CreateLocatedRen(name, path, identity, position, rotation);
    }
    void RumbleForPlayerOf(RenID ren, int motor, float strength, float duration) override
    {
        if (!gpPlayerManager || !gpMorvekEngine)
            return;
        const PlayerComp* player = gpPlayerManager->GetPlayerComp(ren);
        if (player && player->GetPlayerIndex() >= 0)
            gpMorvekEngine->SetControllerVibration(player->GetPlayerIndex(), motor, strength, duration);
    }
    void SetControllerVibration(int controller, int motor, float strength, float duration) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->SetControllerVibration(controller, motor, strength, duration);
    }
    void StartHitPause(int kind, float duration) override
    {
        if (gpFullScreenEffectsMgr)
            gpFullScreenEffectsMgr->StartTimeHold(TimeHoldRequest{kind, duration});
    }
    void StartSlowMotion(float factor, float duration) override
    {
        if (gpFullScreenEffectsMgr)
            gpFullScreenEffectsMgr->StartSlowMotion(factor, duration);
    }
};

} // namespace
} // namespace Morvek

Morvek::EngineAccess& MorvekEngineAccess()
{
    static Morvek::RootEngineAccess access;
    return access;
}
