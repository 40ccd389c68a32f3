#include "game/hooks/OwnerBindings.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/SplineAnimManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenHooks.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/ui/UINotifications.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "simulation/cloth/ClothServices.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/UI/UIServices.h"

#include <cfloat>

namespace GameHooks {

using namespace Morvek;

namespace {

AIComp* AIOf(RenID ren) { return gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr; }

// The save data: its options, whether it may save by itself, and the wait
// for a save the platform has not finished when the game quits.
void BindSaveDataServices()
{
    UIServices& ui = GetUIServices();
    ui.subtitlesOn = [] { return gpProfilePersistanceMgr && gpProfilePersistanceMgr->GetOptions().mSubtitles != 0; };
    ui.isAutoSaveAllowed = [] { return gpProfilePersistanceMgr && gpProfilePersistanceMgr->IsAutoSaveAllowed(); };
    ui.finishPendingSave = [] {
        if (gpProfilePersistanceMgr)
            gpProfilePersistanceMgr->FinishPendingSave();
    };
    QuorvaneServices& services = GetQuorvaneServices();
    services.rewardMessage = UIRewardMessage;
    services.secondaryObjectiveMessage = ShowSecondaryObjectiveMessage;
    services.currentMusicTransition = [] { return gpMusicManager ? int(gpMusicManager->GetCurrentTransition()) : 0; };
}

// A thrown weapon leaves the thrower's hand and comes back to it: the
// player's to its right hand, an AI's to its weapon's equip bone.
void BindGlaiveThrowHooks()
{
    GlaiveThrowHooks& hooks = GetGlaiveThrowHooks();
    hooks.release = [](RenID thrower, RenID weapon) {
        if (PlayerDravn* dravn = GetPlayerDravn(thrower))
            return weapon != 0 && dravn->mWeaponRen == weapon && dravn->DetachWeapon();
        AIComp* ai = AIOf(thrower);
        return ai != nullptr && weapon != 0 && ai->DetachWeapon(weapon);
    };
    hooks.giveBack = [](RenID thrower, RenID weapon, uint32_t handBone) {
        if (PlayerDravn* dravn = GetPlayerDravn(thrower)) {
            if (dravn->mWeaponRen == weapon)
                dravn->AttachWeapon(handBone != 0 ? handBone : NameCrc("rHand"), true);
        } else if (AIComp* ai = AIOf(thrower)) {
            ai->AttachWeapon(weapon);
        }
    };
    hooks.killAccomplishment = [](RenID, uint32_t event, int count) {
        if (count > 0)
            PlayerDravnPersistance::CheckKillAccomplishments(event, uint32_t(count), -1);
    };
}

// The effects an entity plays, started, stopped and ended through the
// visual-effect manager.
void BindEffectServices()
{
    QuorvaneServices& services = GetQuorvaneServices();
    services.startEffect = [](RenID ren, uint32_t effect) {
        if (gpVfxManager)
            gpVfxManager->StartEffectOnRen(effect, ren);
    };
    services.stopEffect = [](RenID ren, uint32_t effect) {
        if (gpVfxManager)
            gpVfxManager->StopEffectOnRen(effect, ren);
    };
}

// Node blocks of animation events and spline frames run through the visual
// scripts with the entity as their subject; an asset a literal names is in
// before the block first runs.
void BindNodeBlocks()
{
    GameAnimServices& anim = GetGameAnimServices();
    anim.runNodeNow = [](const McGuffinNodeDef* node, RenID entity) {
        if (gpMcGuffinSystem)
            gpMcGuffinSystem->RunBlockNodeForRen(node, entity);
    };
    anim.preloadLiteralAsset = [](uint32_t key) {
        if (AssetCatalogItem* item = AssetCatalog::FindItem(key, 0))
            AssetCatalog::PreloadItem(item, false);
    };
    GetSplineAnimServices().runNode = [](void* node, RenID subject) {
        if (gpMcGuffinSystem)
            gpMcGuffinSystem->RunBlockNodeForRen(static_cast<const McGuffinNodeDef*>(node), subject);
    };
}

// The player's own values that the game's components read.
void BindPlayerValues()
{
    QuorvaneServices& services = GetQuorvaneServices();
    services.playerStick = [](RenID player, float& x, float& y) {
        const PlayerComp* comp = gpPlayerManager ? gpPlayerManager->GetPlayerComp(player) : nullptr;
        if (!comp)
            return false;
        x = comp->mMoveInputLocal[0];
        y = comp->mMoveInputLocal[2];
        return true;
    };
    services.playerAimPoint = [](RenID player) {
        if (const PlayerDravn* dravn = GetPlayerDravn(player))
            return dravn->mAimToPoint;
        const VintraMath::Vec4* at = RenGetPosition(player);
        return at ? *at : VintraMath::Vec4(0, 0, 0, 1);
    };
    // The equipped power gem's effects, as the progression record keeps
    // them: its energy-cost and lightning-damage multipliers, and the
    // ability a hit may set off with its chance. The record keeps no other
    // factor, so the others stay neutral (and life drain off), but for the
    // running power-up's and rage's scale of the damage the player deals.
    services.playerFactor = [](RenID player, PlayerFactor factor) {
        const PlayerDravnPersistance* record =
            gpPlayerDravnPersistanceManager ? gpPlayerDravnPersistanceManager->FindByRen(player) : nullptr;
        switch (factor) {
        case PlayerFactor::kEnergyCost: return record ? record->GetGemVurorEnergyCostMult() : 1.0f;
        case PlayerFactor::kElectric: return record ? record->GetGemLightningDamageMult() : 1.0f;
        case PlayerFactor::kLifeDrain: return 0.0f;
        case PlayerFactor::kPowerUpDamage: {
            const PlayerDravn* dravn = GetPlayerDravn(player);
            return dravn ? dravn->powerUps.damageIncrease * dravn->powerUps.rageFactor : 1.0f;
        }
        default: return 1.0f;
        }
    };
    services.playerChanceAbility = [](RenID player, AbilityAssetKey& ability, float& chance) {
        const PlayerDravnPersistance* record =
            gpPlayerDravnPersistanceManager ? gpPlayerDravnPersistanceManager->FindByRen(player) : nullptr;
        if (!record || record->GetGemAbility().IsEmpty())
            return false;
        ability = record->GetGemAbility();
        chance = record->GetGemAbilityChance();
        return true;
    };
    GetGameAnimServices().styleDescriptor = [](RenID player) {
        const PlayerDravn* dravn = GetPlayerDravn(player);
        return dravn ? dravn->GetBlockSelectionTag() : 0u;
    };
}

// A spline's move and start cues play on the moved entity's audio component.
void BindSplineAudio()
{
    SplineAnimServices& spline = GetSplineAnimServices();
    spline.audioOff = &gEngineAudioOff;
    spline.hasAudio = [](RenID ren) { return gpAudioManager && gpAudioManager->FindAudioComp(ren) != nullptr; };
    spline.createAudio = [](RenID ren) {
        if (gpAudioManager)
            gpAudioManager->GetOrCreateAudioComp(ren);
    };
    spline.startCue = [](RenID ren, int32_t cue) {
        if (AudioComp* audio = gpAudioManager ? gpAudioManager->FindAudioComp(ren) : nullptr)
            audio->StartCue(uint32_t(cue), false, 0);
    };
    spline.stopCue = [](RenID ren, int32_t cue) {
        if (AudioComp* audio = gpAudioManager ? gpAudioManager->FindAudioComp(ren) : nullptr)
            audio->StopCue(uint32_t(cue));
    };
    spline.pauseCue = [](RenID ren, int32_t cue) {
        if (AudioComp* audio = gpAudioManager ? gpAudioManager->FindAudioComp(ren) : nullptr)
            audio->Pause(uint32_t(cue));
    };
    spline.fadeOutCue = [](RenID ren, int32_t cue, float seconds) {
        if (AudioComp* audio = gpAudioManager ? gpAudioManager->FindAudioComp(ren) : nullptr)
            audio->FadeOutCue(uint32_t(cue), seconds, 0, 0);
    };
}

// An AI a spline stops moving tells its brain, which starts over unless its
// behaviour takes the stop.
void BindSplineStops()
{
    GetSplineAnimServices().stopBrain = [](RenID ren) {
        AIComp* ai = AIOf(ren);
        if (ai && ai->brain && !ai->brain->HandleEvent(0x32270775, nullptr))
            ai->brain->Reset();
    };
}

// Keyframed motion of every body of an entity, and what an animation asks
// of its physics state.
void BindKeyframedMotion()
{
    const auto moveAll = [](Ren* ren, const VintraMath::Mat44& target, float dt) {
        ren->physics->MoveAllToKeyframe(target, dt);
    };
    GetAttachmentServices().physicsMoveAllToKeyframe = moveAll;
    SplineAnimServices& spline = GetSplineAnimServices();
    spline.physicsMoveAllToKeyframe = moveAll;
    spline.physicsSingleKeyframedBody = [](Ren* ren) {
        const PhysicsComp* physics = ren->physics;
        return !physics->HasCharacter() && physics->bodies.size() == 1 && physics->typeCounts[1] == 1;
    };
    spline.physicsCharacterDynamic = [](Ren* ren) {
        return ren->physics->HasCharacter() && ren->physics->GetMotionState() == kMotionDynamic;
    };
}

// The game components' answers: the event component's state bits, whether
// an entity still lives, the grab notice, the ground check, the targeting
// weights of an untargetable window and the shared random draw.
void BindGameComponentAnswers()
{
    AnimationCompServices& anim = GetAnimationCompServices();
    anim.eventBit = [](RenID entity, int bit, bool& value) {
        const EventComp* events = gpEventManager ? gpEventManager->GetEventComp(entity) : nullptr;
        if (!events)
            return false;
        value = events->TestState(bit);
        return true;
    };
    anim.setEventBit = [](RenID entity, int bit) {
        if (EventComp* events = gpEventManager ? gpEventManager->GetEventComp(entity) : nullptr)
            events->SetState(bit, true);
    };
    anim.sendOnGrab = [](RenID to, RenID from, bool isLeftHand, bool isConstraining) {
        if (gpGameMessageMgr)
            gpGameMessageMgr->SendMessage(MsgNotifyOnGrab(isLeftHand, isConstraining), to, from);
    };
    // How deep under a lying AI its get-up looks for ground: its own
    // attribute, where it gives one.
    anim.groundCheckDepth = [](RenID entity, float& depth) {
        static constexpr uint32_t kGroundCheckDepthAttrib = 0xED72734B;
        const float own = AIOf(entity) ? RenAttribGetFloat(entity, kGroundCheckDepthAttrib) : 0.0f;
        if (own <= 0.0f)
            return false;
        depth = own;
        return true;
    };
    // While an animation window makes an entity untargetable its targeting
    // weights are those of no class; after it, its own again.
    GetQuorvaneServices().enemyTypeTuning = [](RenID ren, bool untargetable) {
        SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(ren) : nullptr;
        if (!social)
            return;
        if (untargetable)
            social->ApplyTargetPriorityWeights(eTargetPriorityNone);
        else
            social->RefreshTargetPriorityWeights();
    };
    GetGameAnimServices().isLiveEntity = RenIsAlive;
    // The game's draws (weapons, spawns, the player's choices) step the
    // global generator the engine's other users share; an AI's and a voice's
    // step their own stream while a scope names it (RenDraws.h).
    GetQuorvaneServices().random = VintraMath::RandomFloat;
    // The cloth collides with the parts of a body a physical behaviour drives.
    GetClothServices().behaviorBodyPart = [](uint32_t owner, int index, MorvekPhysicsEntity_Base** part) {
        const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(RenID(owner)) : nullptr;
        if (!animation || !animation->IsBehaviorActiveAndDriving())
            return -1;
        const int count = animation->GetPhysicalPartCount();
        if (index >= 0 && part)
            *part = index < count && animation->IsPhysicalPartEnabled(index) ? animation->GetPhysicalPart(index) : nullptr;
        return count;
    };
}

// A teleported entity starts its chore manager's constraints afresh and
// hands its new sectors to what it carries.
void BindTeleportSteps()
{
    LocationHooks& hooks = GetLocationHooks();
    hooks.teleported[size_t(LocationTeleportStep::ChoreManager)] = [](Ren* ren, LocationComp*, int) {
        if (ChoreManager* chores = AnimationManager::GetChoreManager(ren->renID))
            chores->ResetConstraintSolver();
    };
    // Its keyframed bodies leave the world, to come back at the new place
    // rather than sweep there.
    hooks.teleported[size_t(LocationTeleportStep::Animation)] = [](Ren* ren, LocationComp*, int) {
        if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren->renID) : nullptr) {
            animation->RemoveKeyframedBodies();
            animation->OnLocationChanged();
        }
    };
    hooks.teleported[size_t(LocationTeleportStep::AttachedSectors)] = [](Ren* ren, LocationComp*, int) {
        if (AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(ren->renID) : nullptr)
            attachments->PropagateSectorToAttached(ren->renID);
    };
}

} // namespace

// What the entity table asks of the physics world and the renderer: the
// owner a body carries, the world's box, and the display's fade.
void BindEntityPhysicsLookups()
{
    RenSubsystemHooks& hooks = GetRenHooks();
    hooks.physicsEntityRen = [](const void* entity) {
        return RenID(static_cast<const MorvekPhysicsEntity_Base*>(entity)->owner);
    };
    // A collision result's hit objects: the body it hit, then the body of
    // the character it hit (the character's own, else the first of its
    // owner's physics component), each carrying its owner.
    hooks.collisionHitObject = [](const void* result, int which) -> const void* {
        const auto* hit = static_cast<const CollisionSystem::CollisionResult*>(result);
        if (which == 0)
            return hit->entity;
        const MorvekPhysicsPhantomObject* character = hit->character;
        if (!character)
            return nullptr;
        if (character->associatedBody)
            if (const MorvekPhysicsEntity_Havok* own = MorvekPhysicsEntity_Havok::FromRigidBody(character->associatedBody))
                return own;
        const PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(character->owner) : nullptr;
        return physics ? physics->FirstBody() : nullptr;
    };
    hooks.getWorldExtents = [](VintraMath::Vec4& extents) {
        const MorvekPhysicsWorld_Havok* world = Engine().PhysicsWorld();
        float box[4] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
        if (world)
            world->GetV4WorldExtents(box);
        extents = VintraMath::Vec4(box[0], box[1], box[2], box[3]);
    };
    hooks.setDisplayAlpha = [](Ren* ren, float alpha) { ren->display->alpha = alpha; };
}

void BindOwnerServices()
{
    BindSaveDataServices();
    BindGlaiveThrowHooks();
    BindEffectServices();
    BindNodeBlocks();
    BindEntityPhysicsLookups();
    BindPlayerValues();
    BindSplineAudio();
    BindSplineStops();
    BindKeyframedMotion();
    BindGameComponentAnswers();
    BindTeleportSteps();
}

} // namespace GameHooks
