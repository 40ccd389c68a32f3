#include "engine/root/WorldUpdate.h"

#include "engine/root/EngineServices.h"
#include "engine/root/EngineTime.h"
#include "engine/root/FullScreenEffectsMgr.h"
#include "engine/root/GameManager.h"
#include "engine/root/GameMessageMgr.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/VolumeManager.h"
#include "JovTech/System/UI/KivraManager.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineAnimManager.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIManager.h"
#include "game/camera/GameCamera.h"
#include "game/components/AudioManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/ObjectiveManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/RewardManager.h"
#include "game/components/ScriptManager.h"
#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripManager.h"
#include "game/reactions/PhysicalBehaviorSystem.h"
#include "input/MorvekInput.h"
#include "physics/CollisionSystem.h"
#include "physics/CommandQueue.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"
#include "simulation/destruction/DMMAffectorManager.h"
#include "simulation/destruction/DMMAnimManager.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/EdgeSystemManager.h"
#include "simulation/jiggle/MeshJiggleManager.h"

#include <cstdio>

using namespace Morvek;

namespace {

constexpr float kStallRealStep = 5.0f;

// Rebuilds the main camera's projection when the renderer's planes or the
// engine's field of view or aspect ratio changed since the last update.
void UpdateMainProjection(MorvekEngine* engine)
{
    MorvekGfx* gfx = gMorvekGfx;
    if (!gfx)
        return;
    if (gfx->nearPlane == engine->cachedNearPlane && gfx->farPlane == engine->cachedFarPlane &&
        engine->fieldOfView == engine->cachedFieldOfView && engine->aspectRatio == engine->cachedAspectRatio)
        return;
    gfx->fieldOfView = engine->fieldOfView;
    gfx->aspectRatio = engine->aspectRatio;
    if (GameCamera* camera = engine->GetActiveCamera())
        camera->camera.SetPerspective(engine->fieldOfView, engine->aspectRatio, gfx->nearPlane, gfx->farPlane, false);
    engine->cachedNearPlane = gfx->nearPlane;
    engine->cachedFarPlane = gfx->farPlane;
    engine->cachedFieldOfView = engine->fieldOfView;
    engine->cachedAspectRatio = engine->aspectRatio;
}

void UpdateIdleTimer(MorvekEngine* engine)
{
    if (!engine->idleTimerEnabled || !(engine->idleTimeLimit > 0.0f) || engine->packBuildMode ||
        engine->loadingScreenUp || gEngineRealFrameTime >= kStallRealStep)
        engine->idleTime = 0.0f;
}

void RunHudScript(const char* text)
{
    if (gKivraManager)
        gKivraManager->RunLuaScript(text, "hudFader");
}

} // namespace

void MorvekUpdateHudFader(MorvekEngine* engine)
{
    ScreenEffectMgr* screen = engine->screenEffects;
    if (gEngineGameState == kGameStateWorld && !engine->loadingScreenUp && !(screen && screen->GetState() == 1)) {
        if (screen && screen->IsFading()) {
            engine->hudHidden = false;
            char text[160];
            std::snprintf(text, sizeof text,
                          "if scene and scene.Primary and scene.Primary.HUDWidgets then scene.Primary.HUDWidgets.opacity = %5.1f end\n",
                          double(screen->GetFadeAmount() * 100.0f));
            RunHudScript(text);
            engine->hudFading = true;
        } else if (gKivraManager && gKivraManager->IsPresentationOverHud()) {
            engine->hudHidden = false;
            engine->hudRestorePending = true;
        } else {
            engine->hudHidden = false;
            if (engine->hudFading) {
                engine->hudFading = false;
                engine->hudRestorePending = true;   // shown on the next frame
            } else if (engine->hudRestorePending) {
                engine->hudRestorePending = false;
                if (gKivraManager)
                    gKivraManager->ShowHud();
            }
        }
    } else if (!engine->hudHidden) {
        engine->hudFading = true;
        RunHudScript("if scene and scene.Primary and scene.Primary.HUDWidgets then scene.Primary.HUDWidgets.opacity = 0 end\n");
        engine->hudHidden = true;
    }
}

void MorvekThinkPass(MorvekEngine* engine, float dt)
{
    if (gGameMessageMgr)
        gGameMessageMgr->PumpAllDelayedMessages();
    if (gAnimationManager)
        gAnimationManager->PreThink();
    if (gPlayerManager)
        gPlayerManager->ThinkAll();

    if (gVurorGripManager)
        gVurorGripManager->ThinkAll();
    if (gCharacterManager)
        gCharacterManager->ThinkAll();
    if (gPlayerDravnPersistanceManager)
        gPlayerDravnPersistanceManager->ThinkAll();
    if (gNavManager)
        gNavManager->ThinkAll();
    if (gAIManager)
        gAIManager->ThinkAll(dt);
    if (gMobilityManager)
        gMobilityManager->ThinkAll();
    if (gSplineAnimManager)
        gSplineAnimManager->ThinkAll();
    if (gSpawnerManager)
        gSpawnerManager->ThinkAll();
    if (gAnimationManager)
        gAnimationManager->ThinkAll(dt);
    if (gBreakableManager)
        gBreakableManager->ThinkAll();
    if (gScriptManager)
        gScriptManager->ThinkAll();

    if (gVolumeManager)
        gVolumeManager->ThinkAll();
    if (gEdgeSystemManager)
        gEdgeSystemManager->ThinkAll();
    if (gDMMAffectorManager)
        gDMMAffectorManager->ThinkAll();
    if (gProjectileManager)
        gProjectileManager->ThinkAll(dt);
    if (gFullScreenEffectsMgr && gEngineGameState == kGameStateWorld)
        gFullScreenEffectsMgr->Update(dt);
    if (gMorvekRenderer)
        gMorvekRenderer->Think(dt);
    if (gAudioManager)
        gAudioManager->ThinkAll(dt);
    if (gGameManager)
        gGameManager->ThinkAll(dt);
    if (gSocialManager)
        gSocialManager->ThinkAll();
    if (gCoverPointManager)
        gCoverPointManager->ThinkAll();

    if (gKivraManager) {
        MorvekUpdateHudFader(engine);
        gKivraManager->ThinkAll();
    }

    if (gDMMManager)
        gDMMManager->Think();
    if (gDMMAnimManager)
        gDMMAnimManager->ThinkAll();
    if (gVoiceManager)
        gVoiceManager->ThinkAll();
    if (gRewardManager)
        gRewardManager->ThinkAll();
    if (gObjectiveManager)
        gObjectiveManager->ThinkAll();
    if (gFinishingMoveManager)
        gFinishingMoveManager->ThinkAll();
    if (gProfilePersistanceMgr)
        gProfilePersistanceMgr->ThinkAll();
}

void MorvekMovePass(MorvekEngine*, float dt)
{
    if (gPlayerManager)
        gPlayerManager->MoveAll();
    if (gAIManager)
        gAIManager->MoveAll(dt);
    if (gAnimationManager)
        gAnimationManager->MoveAll(dt);
    if (gGameManager)
        gGameManager->MoveAll();
    if (gCharacterManager)
        gCharacterManager->MoveAll();
    if (gPlayerManager)
        gPlayerManager->MoveAll2();
    if (gSocialManager)
        gSocialManager->MoveAll();
    if (gPlayerManager)
        gPlayerManager->MoveAll3();
    if (gPhysicsManager)
        gPhysicsManager->MoveAll(dt);
    if (gProjectileManager)
        gProjectileManager->MoveAll(dt);
    if (gFinishingMoveManager)
        gFinishingMoveManager->MoveAll();
}

void MorvekReactPass(MorvekEngine*, float dt)
{
    if (gAnimationManager)
        gAnimationManager->ReactAll(dt);
    if (dt != 0.0f && gPhysicalBehaviorSystem)
        gPhysicalBehaviorSystem->ReactStep(dt);
    if (gPlayerManager)
        gPlayerManager->ReactAll();
    if (gAIManager)
        gAIManager->ReactAll();
    if (gGameManager)
        gGameManager->ProcessVolumesAll();
    if (gCharacterManager)
        gCharacterManager->ReactAll();
    if (gSocialManager)
        gSocialManager->ReactAll();
    if (gAttachmentManager)
        gAttachmentManager->ReactAll();
    if (gDMMManager)
        gDMMManager->React();
    if (gVolumeManager)
        gVolumeManager->ReactAll();
    if (gMeshJiggleManager)
        gMeshJiggleManager->ReactAll();
    if (gMeleeWeaponManager)
        gMeleeWeaponManager->ReactAll();
    if (gRangedWeaponManager)
        gRangedWeaponManager->ReactAll();
    if (gVfxManager)
        gVfxManager->UpdateAll();
    GetVisualEffectMgr()->Update(dt);
    fx::Lightning::UpdateAll(dt);
    BoneBlurComp::UpdateAll(dt);
    TrailEffectManager::UpdateAll();
}

void MorvekPhysicsStep(MorvekEngine* engine, float dt)
{
    if (!(dt > kPhysicsMinStep))
        return;
    const float step = engine->physicsStep;
    if (engine->physicsManager)
        engine->physicsManager->SetStep(step);
    if (engine->physicsWorld) {
        if (step > kPhysicsSplitStep) {
            engine->physicsWorld->Step(step * 0.5f, true);
            engine->physicsWorld->Step(step * 0.5f, false);
        } else {
            engine->physicsWorld->Step(step, true);
        }
    }
    if (gPhysicalBehaviorSystem)
        gPhysicalBehaviorSystem->PostStep(step);
}

void MorvekDestructionStep(MorvekEngine*, float dt)
{
    if (!gDMMManager || !gDMMManager->IsActive())
        return;
    void* scratch = JovAcquireLoadBuffer(kDestructionScratchSize);
    if (!scratch)
        return;   // another user holds the buffer: skip the simulation this frame
    gDMMManager->Simulate(dt, scratch, kDestructionScratchSize);
    JovReleaseLoadBuffer();
}

void MorvekWorldUpdate(MorvekEngine* engine, float dt)
{
    JOVMultiprocTick();
    UpdateMainProjection(engine);
    UpdateIdleTimer(engine);

    engine->worldUpdateRunning = true;
    if (engine->input) {
        engine->input->SetGameState(gEngineGameState);
        engine->input->Update(dt);
    }
    if (gKivraManager)
        gKivraManager->SetGameState(gEngineGameState);
    engine->worldUpdated = engine->worldUpdateRunning;

    engine->UpdateTimeScale(dt);
    engine->UpdatePhysicsStep(dt);

    MorvekThinkPass(engine, dt);

    if (engine->physicsWorld)
        engine->physicsWorld->FrameSetup(engine->physicsStep);
    if (dt != 0.0f && gPhysicalBehaviorSystem)
        gPhysicalBehaviorSystem->Step(engine->physicsStep);

    MorvekMovePass(engine, dt);
    CommandQueue::Get().Flush();
    if (gDMMManager)
        gDMMManager->PreStep();
    MorvekPhysicsStep(engine, dt);
    MorvekDestructionStep(engine, dt);
    if (engine->physicsManager)
        engine->physicsManager->FrameUpdate(dt);
    MorvekUpdateCameras(engine);
    MorvekReactPass(engine, dt);
    CollisionSystem::Get()->DeliverDeferredResults();

    if (engine->createDefaultLights)
        engine->createDefaultLights = false;
}
