/*
 * Advances the world by one frame. MorvekWorldUpdate fixes the order: input and time first, then
 * the think pass, the move pass, physics and destruction, the cameras and last the react pass. The
 * passes share the engine's fields, above all physicsStep, and the global managers; a manager
 * tested and found null is left out of the frame. A dt of 0 still runs the passes, but the physics
 * step and the physical behaviour's own steps are skipped.
 */
#include "engine/root/WorldUpdate.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/ManagersRegistry.h"
#include "engine/root/EngineServices.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"
#include "engine/base/EngineTime.h"
#include "engine/root/FullScreenEffectsMgr.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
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
#include "physics/CollisionTagger.h"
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

// A real frame time this long counts as a stall, not as idle time.
constexpr float kStallRealStep = 5.0f;

// Rebuilds the main camera's projection when the renderer's planes or the
// engine's field of view or aspect ratio changed since the last update.
void UpdateMainProjection(MorvekEngine* engine)
{
    // Leaves the cached values alone, so a change made meanwhile is still noticed once the
    // renderer exists.
    MorvekGfx* gfx = gpMorvekGfx;
    if (!gfx)
        return;
    // Exact comparison is enough here, because the cached values are plain copies of the ones they
    // are tested against.
    if (gfx->nearPlane == engine->cachedNearPlane && gfx->farPlane == engine->cachedFarPlane &&
        engine->fieldOfView == engine->cachedFieldOfView && engine->aspectRatio == engine->cachedAspectRatio)
        return;
    gfx->fieldOfView = engine->fieldOfView;
    gfx->aspectRatio = engine->aspectRatio;
    if (GameCamera* camera = engine->GetActiveCamera())
        camera->mCamera.SetPerspective(engine->fieldOfView, engine->aspectRatio, gfx->nearPlane, gfx->farPlane, false);
    engine->cachedNearPlane = gfx->nearPlane;
    engine->cachedFarPlane = gfx->farPlane;
    engine->cachedFieldOfView = engine->fieldOfView;
    engine->cachedAspectRatio = engine->aspectRatio;
}

// Only sets the timer back to zero; it adds no time itself. The limit test is written as a negated
// comparison so that a NaN limit counts as no limit, like zero or a negative one.
void UpdateIdleTimer(MorvekEngine* engine)
{
    if (!engine->idleTimerEnabled || !(engine->idleTimeLimit > 0.0f) || engine->packBuildMode ||
        engine->loadingScreenUp || gEngineRealFrameTime >= kStallRealStep)
        engine->idleTime = 0.0f;
}

// Runs in the UI's Lua, and the text is dropped when there is no UI manager.
void RunHudScript(const char* text)
{
    if (gpKivraManager)
        gpKivraManager->RunLuaScript(text, "hudFader");
}

} // namespace

// A small state machine over three engine flags. hudHidden means the opacity was already set to 0,
// hudFading that a fade or a hide has changed the opacity, and hudRestorePending that ShowHud is
// still owed. After a fade that ends before frame N, frame N turns hudFading into
// hudRestorePending and frame N+1 calls ShowHud, provided no new fade, hide or presentation comes
// between.
void MorvekUpdateHudFader(MorvekEngine* engine)
{
    ScreenEffectMgr* screen = engine->screenEffects;
    if (gEngineGameState == kGameStateWorld && !engine->loadingScreenUp && !(screen && screen->GetState() == 1)) {
        if (screen && screen->IsFading()) {
            engine->hudHidden = false;
            char text[160];
            // Visibility is scaled to a percentage: 0.25 gives an opacity of 25.0. The script
            // tests each table on the way, so it does nothing while the scene has no HUD widgets.
            std::snprintf(text, sizeof text,
                          "if scene and scene.Primary and scene.Primary.HUDWidgets then scene.Primary.HUDWidgets.opacity = %5.1f end\n",
                          double(screen->GetVisibility() * 100.0f));
            RunHudScript(text);
            engine->hudFading = true;
        } else if (gpKivraManager && gpKivraManager->IsPresentationOverHud()) {
            // The restore stays owed for as long as the presentation lasts, so the HUD comes back
            // after it and not on top of it.
            engine->hudHidden = false;
            engine->hudRestorePending = true;
        } else {
            engine->hudHidden = false;
            if (engine->hudFading) {
                engine->hudFading = false;
                engine->hudRestorePending = true;   // shown on the next frame
            } else if (engine->hudRestorePending) {
                engine->hudRestorePending = false;
                if (gpKivraManager)
                    gpKivraManager->ShowHud();
            }
        }
    } else if (!engine->hudHidden) {
        // Runs once per hidden period, as hudHidden blocks the later frames. Setting hudFading
        // here sends the return to the world through the same two-frame restore as a fade.
        engine->hudFading = true;
        RunHudScript("if scene and scene.Primary and scene.Primary.HUDWidgets then scene.Primary.HUDWidgets.opacity = 0 end\n");
        engine->hudHidden = true;
    }
}

// Scripts and delayed messages run before the managers think, so what they change is seen in the
// same frame. The animation manager appears twice: PreThink comes ahead of the players, characters
// and AI, and ThinkAll after them.
void MorvekThinkPass(MorvekEngine* engine, float dt)
{
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->Update(dt);
    if (MorvekLua::GetState())
        MorvekLua::UpdateScripts();
    if (gpGameMessageMgr)
        gpGameMessageMgr->PumpAllDelayedMessages();
    if (gpAnimationManager)
        gpAnimationManager->PreThink();
    if (gpProfilePersistanceMgr)
        gpProfilePersistanceMgr->TickPresence(dt);
    if (gpPlayerManager)
        gpPlayerManager->ThinkAll();

    if (gpManagersRegistry)
        gpManagersRegistry->ThinkAll(dt);

    if (gpVurorGripManager)
        gpVurorGripManager->ThinkAll();
    if (gpCharacterManager)
        gpCharacterManager->ThinkAll(dt);
    if (gpPlayerDravnPersistanceManager)
        gpPlayerDravnPersistanceManager->ThinkAll();
    if (gpNavManager)
        gpNavManager->ThinkAll();
    if (gpAIManager)
        gpAIManager->ThinkAll(dt);
    if (gpMobilityManager)
        gpMobilityManager->ThinkAll();
    if (gpSplineAnimManager)
        gpSplineAnimManager->ThinkAll();
    if (gpSpawnerManager)
        gpSpawnerManager->ThinkAll();
    if (gpAnimationManager)
        gpAnimationManager->ThinkAll(dt);
    // With no time step the behaviour system keeps its previous frame time instead of receiving 0.
    if (dt != 0.0f && gpPhysicalBehaviorSystem)
        gpPhysicalBehaviorSystem->SetFrameTime(dt);
    if (gpBreakableManager)
        gpBreakableManager->ThinkAll();
    if (gpScriptManager)
        gpScriptManager->ThinkAll();

    if (fx::gpTransitionManager) {
        // Bounded by both counts, so a viewCount above kMaxViews never asks for a camera beyond
        // the limit.
        for (int view = 0; view < engine->viewCount && view < CameraSystemSelector::kMaxViews; ++view) {
            const GameCamera* camera = engine->GetCamera(view);
            // A view without a camera is updated as if its eye stood at the origin.
            const VintraMath::V4 eye = camera ? camera->GetEye() : VintraMath::V4(0, 0, 0, 1);
            fx::gpTransitionManager->Update(dt, VintraMath::V4(eye[0], eye[1], eye[2], 1.0f), view);
        }
    }

    if (gpVolumeManager)
        gpVolumeManager->ThinkAll();
    if (gpEdgeSystemManager)
        gpEdgeSystemManager->ThinkAll();
    if (gpDMMAffectorManager)
        gpDMMAffectorManager->ThinkAll();
    if (gpProjectileManager)
        gpProjectileManager->ThinkAll(dt);
    if (gpFullScreenEffectsMgr && gEngineGameState == kGameStateWorld)
        gpFullScreenEffectsMgr->Update(dt);
    if (gpMorvekRenderer)
        gpMorvekRenderer->Think(dt);
    if (gpLightManager)
        gpLightManager->ThinkAll(dt);
    if (gpAudioManager)
        gpAudioManager->ThinkAll(dt);
    if (gpGameManager)
        gpGameManager->ThinkAll(dt);
    if (gpSocialManager)
        gpSocialManager->ThinkAll();
    if (gpCoverPointManager)
        gpCoverPointManager->ThinkAll();

    // The fader goes first so that the UI thinks with this frame's HUD opacity already set.
    if (gpKivraManager) {
        MorvekUpdateHudFader(engine);
        gpKivraManager->ThinkAll();
    }

    if (gpDMMManager)
        gpDMMManager->Think();
    if (gpDMMAnimManager)
        gpDMMAnimManager->ThinkAll();
    if (gpLocationManager)
        gpLocationManager->FlushPrevPositions();
    if (gpVoiceManager)
        gpVoiceManager->ThinkAll();
    if (gpRewardManager)
        gpRewardManager->ThinkAll();
    if (gpObjectiveManager)
        gpObjectiveManager->ThinkAll();
    if (gpFinishingMoveManager)
        gpFinishingMoveManager->ThinkAll();
    if (gpProfilePersistanceMgr)
        gpProfilePersistanceMgr->ThinkAll();
}

// Runs after all thinking and before the physics step. The player manager moves in three stages,
// with the AI, animation, game and character managers between the first and second and the social
// manager between the second and third, so moving a call across a stage changes which positions it
// sees.
void MorvekMovePass(MorvekEngine*, float dt)
{
    if (gpManagersRegistry)
        gpManagersRegistry->MoveAll(dt);
    if (gpPlayerManager)
        gpPlayerManager->MoveAll();
    if (gpAIManager)
        gpAIManager->MoveAll(dt);
    if (gpAnimationManager)
        gpAnimationManager->MoveAll(dt);
    if (gpGameManager)
        gpGameManager->MoveAll();
    if (gpCharacterManager)
        gpCharacterManager->MoveAll();
    if (gpPlayerManager)
        gpPlayerManager->MoveAll2();
    if (gpSocialManager)
        gpSocialManager->MoveAll();
    if (gpPlayerManager)
        gpPlayerManager->MoveAll3();
    if (gpPhysicsManager)
        gpPhysicsManager->MoveAll(dt);
    if (gpProjectileManager)
        gpProjectileManager->MoveAll(dt);
    if (gpFinishingMoveManager)
        gpFinishingMoveManager->MoveAll();
}

// Runs after physics and the camera update, so reactions work on this frame's results. The effects
// at the end come after the managers that may still move what they are attached to.
void MorvekReactPass(MorvekEngine*, float dt)
{
    if (gpAnimationManager)
        gpAnimationManager->ReactAll(dt);
    // Uses the same dt test as the Step call in MorvekWorldUpdate, so both run or neither does.
    if (dt != 0.0f && gpPhysicalBehaviorSystem)
        gpPhysicalBehaviorSystem->ReactStep(dt);
    if (gpPlayerManager)
        gpPlayerManager->ReactAll();
    if (gpAIManager)
        gpAIManager->ReactAll();
    if (gpGameManager)
        gpGameManager->ProcessVolumesAll();
    if (gpCharacterManager)
        gpCharacterManager->ReactAll();
    if (gpSocialManager)
        gpSocialManager->ReactAll();
    if (gpAttachmentManager)
        gpAttachmentManager->ReactAll();
    if (gpDMMManager)
        gpDMMManager->React();
    if (gpVolumeManager)
        gpVolumeManager->UpdateAll();
    if (gpMeshJiggleManager)
        gpMeshJiggleManager->ReactAll();
    if (gpMeleeWeaponManager)
        gpMeleeWeaponManager->ReactAll();
    if (gpRangedWeaponManager)
        gpRangedWeaponManager->ReactAll();
    if (gpManagersRegistry)
        gpManagersRegistry->ReactAll(dt);
    if (gpVfxManager)
        gpVfxManager->UpdateAll();
    GetVisualEffectMgr()->Update(dt);
    fx::Lightning::UpdateAll(dt);
    BoneBlurComp::UpdateAll(dt);
    TrailEffectManager::UpdateAll();
}

// The frame's dt only decides whether to step; the length simulated is physicsStep, which must be
// up to date by then.
void MorvekPhysicsStep(MorvekEngine* engine, float dt)
{
    // Negated so that a NaN dt is turned away along with one that is too small.
    if (!(dt > kPhysicsMinStep))
        return;
    const float step = engine->physicsStep;
    if (engine->physicsManager)
        engine->physicsManager->SetStep(step);
    if (engine->physicsWorld) {
        // A long step is halved to keep each simulation step short: a step of 0.04 above the limit
        // runs as two of 0.02. The flag is true only for the first step of a frame.
        if (step > kPhysicsSplitStep) {
            engine->physicsWorld->Step(step * 0.5f, true);
            engine->physicsWorld->Step(step * 0.5f, false);
        } else {
            engine->physicsWorld->Step(step, true);
        }
    }
    // Called once with the whole step, even when the world ran it in two halves.
    if (gpPhysicalBehaviorSystem)
        gpPhysicalBehaviorSystem->PostStep(step);
}

// Borrows the shared load buffer as scratch memory for the length of one Step call. The activity
// test comes first so that an idle simulation never takes the buffer from other users.
void MorvekDestructionStep(MorvekEngine*, float dt)
{
    if (!gpDMMManager || !gpDMMManager->IsActive())
        return;
    void* scratch = JovAcquireLoadBuffer(kDestructionScratchSize);
    if (!scratch)
        return;   // another user holds the buffer: skip the simulation this frame
    gpDMMManager->Step(dt, scratch, kDestructionScratchSize);
    // Must follow each successful acquire; the scratch pointer isn't to be used past this point.
    JovReleaseLoadBuffer();
}

void MorvekWorldUpdate(MorvekEngine* engine, float dt)
{
    JOVMultiprocTick();
    UpdateMainProjection(engine);
    UpdateIdleTimer(engine);

    engine->worldUpdateRunning = true;
    if (engine->input) {
        // Set before the input update, so this frame's input is already read in the right context.
        engine->input->SetInputContext(gEngineGameState == kGameStateWorld ? 2 : 0);
        engine->input->Update(dt);
    }
    if (gpKivraManager)
        gpKivraManager->SetGameState(gEngineGameState);
    engine->worldUpdated = engine->worldUpdateRunning;

    // Both come before the think pass, because physicsStep is read by the frame setup, the
    // behaviour step and the physics step below.
    engine->UpdateTimeScale(dt);
    engine->UpdatePhysicsStep(dt);

    if (gpKivraManager)
        gpKivraManager->ServiceScreenRequests();   // the screen requests before the managers think
    MorvekThinkPass(engine, dt);

    if (engine->physicsWorld)
        engine->physicsWorld->FrameSetup(engine->physicsStep);
    if (dt != 0.0f && gpPhysicalBehaviorSystem)
        gpPhysicalBehaviorSystem->Step(engine->physicsStep);

    MorvekMovePass(engine, dt);
    // Commands queued while thinking and moving are carried out here, before the simulation steps.
    CommandQueue::Get().Flush();
    if (gpDMMManager)
        gpDMMManager->PrePhysics();
    MorvekPhysicsStep(engine, dt);
    MorvekDestructionStep(engine, dt);
    if (gpPhysicsManager)
        gpPhysicsManager->UpdateAll(dt);
    if (engine->physicsManager)
        engine->physicsManager->FrameUpdate(dt);
    // Placed after physics so the cameras see the positions of this frame, and before the react
    // pass.
    MorvekUpdateCameras(engine);
    MorvekReactPass(engine, dt);
    // Held-back collision results go out only after the react pass, so their receivers find it
    // finished.
    CollisionSystem::Get()->DeliverDeferredResults();
    CollisionTagger::Get().Update();

    // A one-shot request: the flag is cleared first, so the lights are made once each time it is
    // set.
    if (engine->createDefaultLights) {
        engine->createDefaultLights = false;
        MorvekCreateDefaultLights(engine);
    }
}
