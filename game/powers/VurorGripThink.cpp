// The grip's frame: the stick-idle timer and every occupied slot carried one
// step through its state, by kind of gripped Ren; the player's steering of a
// held object and the throw aim that tells the owner's move set the way.

#include "game/powers/VurorGripComp.h"

#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "game/components/AudioManager.h"
#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/CollisionSystem.h"
#include "simulation/destruction/DMMAffectorManager.h"
#include "simulation/destruction/DMMComp.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "fx/effects/VfxManager.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::kEpsilon;
constexpr uint32_t kRenFlagGripped = 0x20;  // the entity's flag that the grip clears every frame it holds it
constexpr float kStickRest = 0.05f;         // stick values at most this count as resting
constexpr float kStickIdleClear = 0.15f;    // seconds of rest after which the last direction is forgotten
constexpr float kPoseGrace = 0.13f;         // seconds a lifted character may take to reach its gripped pose
constexpr float kQuickGripNear = 0.5f;      // a quick grip this close to its lift target holds

// The owner's steering limits.
constexpr uint32_t kMoveMaxDistanceAttrib = 0x2966eddc;
constexpr uint32_t kMoveMaxHeightAttrib = 0x4b73efeb;
constexpr uint32_t kMoveMinHeightAttrib = 0x33b8eb5e;
constexpr uint32_t kMoveClearanceAttrib = 0xb915fd36;

constexpr uint16_t kChokeDamageType = 4;   // a heavy hit
constexpr int kGripAttackSourceKind = 5;   // the social record's kind of an attack by the grip
constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};
constexpr uint32_t kGrippedBrainEvent = 0xf7ecd6dd;   // an AI hears it every frame it is held
constexpr float kGroundProbe = 10.0f;       // how far below a lifted object the ground is looked for
constexpr float kGroundCastRange = 100.0f;

// A marker Ren shows its main effect while it stands somewhere.
void PlaceMarker(RenID marker, VfxComp& effects, const VintraMath::Vec4& at)
{
    RenRecordSetPosition(RenGetRecord(marker), VintraMath::Vec4(at.x, at.y, at.z, 1.0f));
    // The hook is started only when it is not already wanted, so calling this every frame moves
    // the marker without restarting its effect.
    if (!effects.IsHookWanted(effects.mainEffect))
        effects.StartHook(effects.mainEffect);
}

// The kind decides which object the grip acts through. The character test comes first because a
// character can have a physics component too and would otherwise be handled as a plain body. A
// result of kDestructiblePiece also proves that the affector manager and its component exist,
// which ThinkSlot relies on.
enum class Kind { kCharacter, kBody, kDestructiblePiece, kOther };

// A character is driven by its own animation, not by the grip's forces; a
// destructible piece has no body of its own, only the nodes of an affector.
Kind KindOf(RenID ren)
{
    const PhysicsComp* physics = PhysicsOf(ren);
    if (FindCharacterComp(ren) || (physics && physics->HasCharacter()))
        return Kind::kCharacter;
    if (physics)
        return Kind::kBody;
    if (gpDMMAffectorManager && gpDMMAffectorManager->GetDMMAffectorComp(ren))
        return Kind::kDestructiblePiece;
    return Kind::kOther;
}

constexpr float kPieceLiftVuror = 10.0f;   // the push that starts a destructible piece's lift
constexpr float kPieceMoveSpeed = 8.0f;    // a moved piece's speed along the stick, before its factor
constexpr float kPieceGravity = 9.8f;      // a held piece's nodes rise by this each second to stay up
// A piece that hangs on a parent moves by a factor that runs from the
// parent's start value to its end value over its time.
constexpr uint32_t kPieceMoveStartAttrib = 0x2763f494;
constexpr uint32_t kPieceMoveEndAttrib = 0x1b6ecbcd;
constexpr uint32_t kPieceMoveTimeAttrib = 0xf7cfca60;

// Where the physical part of the bone stands; the Ren's aim position without one.
VintraMath::Vec4 PartOrAim(RenID ren, const char* bone, const VintraMath::Vec4& aim)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    const MorvekPhysicsEntity_Base* part = animation ? animation->FindPhysicalPartByBone(NameCrc(bone)) : nullptr;
    if (!part)
        return aim;
    VintraMath::Mat44 m;
    part->GetTransform(m);
    // The fourth row of the matrix holds the translation, so this is the part's world position.
    return VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
}

// The character's move set shows the out-signal on its main layer.
bool ShowsOut(const EventComp* events, int signal)
{
    const MoveSetStateMachine* main = events ? events->Layer(0) : nullptr;
    return main && TestSignal(main->outSignals, signal);
}

// A frozen character's physical parts stop where they are.
void StopPhysicalParts(RenID ren)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    // The cast skips physical parts of another class, and a Ren without an animation component
    // leaves the loop before its first pass.
    for (int i = 0; animation && i < animation->GetPhysicalPartCount(); ++i) {
        auto* part = dynamic_cast<MorvekPhysicsEntity_Havok*>(animation->GetPhysicalPart(i));
        if (part)
            part->SetLinearVelocity(VintraMath::Vec4(0, 0, 0, 0));
    }
}

} // namespace

// The record's position is put in first and then handed to the aim query as its starting value. A
// Ren without a record yields a default vector, so callers that need a real place must check the
// handle themselves.
VintraMath::Vec4 VurorGripComp::AimOf(RenID ren)
{
    VintraMath::Vec4 aim;
    if (const Ren* record = RenGetRecord(ren)) {
        if (const VintraMath::Vec4* position = RenRecordGetPosition(record))
            aim = *position;
        RenGetAimPosition(record, aim, nullptr, nullptr);
    }
    return aim;
}

// One frame of the grip. The markers and the bubble run before the slots, so they see the states
// as the previous frame or a call in between left them; UpdateGroundMarker depends on this to
// catch kLiftStart before ThinkSlot moves on from it. Thrown bodies are guided last, after the
// slots have taken their step.
void VurorGripComp::Think()
{
    const float dt = gEngineFrameTime;
    if (currentSlot != -1 && (!IsSlotIndex(currentSlot) || !RenIsValid(slots[currentSlot].ren))) {
        // Clearing the handle makes the slot count as free for the rest of the frame. currentSlot
        // keeps its index, which is why the code below goes by the local value current, where -1
        // means that nothing is held.
        if (IsSlotIndex(currentSlot))
            slots[currentSlot].ren = 0;
    }

    // The stick's rest, in real time.
    float stickX = 0.0f, stickY = 0.0f;
    const QuorvaneServices& services = GetQuorvaneServices();
    if (services.playerStick && services.playerStick(owner, stickX, stickY)) {
        if (std::fabs(stickX) <= kStickRest && std::fabs(stickY) <= kStickRest) {
            // Real frame time keeps the wait the same length when game time is slowed. With frames
            // of 0.033 seconds the total first passes 0.15 on the fifth resting frame, and the
            // last direction is then forgotten. One frame with either axis beyond the rest range
            // starts the count again.
            stickIdleTime += gEngineRealFrameTime;
            if (stickIdleTime > kStickIdleClear)
                lastInputDirection = VintraMath::Vec4();
        } else {
            stickIdleTime = 0.0f;
        }
    }

    const int current = IsSlotIndex(currentSlot) && slots[currentSlot].ren != 0 ? currentSlot : -1;
    UpdateGroundMarker(current);
    // False means that the bubble's affector could not be found. The slots are skipped for this
    // one frame; the bubble has been switched off by then, so the next call returns true straight
    // away.
    if (!UpdateBubble(current))
        return;
    UpdateMarkers(current);

    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i].ren != 0)
            ThinkSlot(i, dt);
    GuideThrownBodies(dt);
}

// Keeps the ground marker below the current object. The height is taken while the slot is in
// kLiftStart and reused afterwards, so the marker follows the object sideways but stays at the
// level where the lift began.
void VurorGripComp::UpdateGroundMarker(int current)
{
    const VurorGripParams* held = current != -1 ? &slots[current] : nullptr;
    const VintraMath::Vec4 aim = held ? AimOf(held->ren) : VintraMath::Vec4();

    // The ground under the object, measured while it starts to rise; the hand
    // effect starts on the owner's hand locator then.
    if (VfxComp* ground = FindVfxComp(groundEffect)) {
        if (held) {
            if (held->state == VurorGripParams::kLiftStart) {
                if (CollisionSystem::GetWorld()) {
                    MorvekPhysics::CastInput input;
                    input.range = kGroundCastRange;
                    const VintraMath::Vec4 from(aim.x, aim.y, aim.z, 1.0f);
                    const VintraMath::Vec4 to(aim.x, aim.y - kGroundProbe, aim.z, 1.0f);
                    input.SetupInput(&from.x, &to.x, nullptr, MorvekCollisionFlags::kAllPhysical,
                                     MorvekCollisionFlags::kStatic, false, "Think");
                    CollisionSystem::CollisionResult hit;
                    hit.Reset();
                    // The ray goes 10 units down from the aim position: an object at height 3 is
                    // probed down to -7, and a hit at 0.5 puts the marker at 0.5. When nothing is
                    // hit, groundHeight keeps its previous value.
                    if (CollisionSystem::RayCastClosest(input, hit))
                        groundHeight = hit.position.y;
                }
                // The locator is looked up by the name stored on the owner and then kept. While it
                // is still 0, each lift start tries again.
                if (handLocator == 0) {
                    static const uint32_t kHandLocatorAttrib = NameCrc("VurorGrip_Hand_Locator");
                    const char* name = RenAttribGetString(owner, kHandLocatorAttrib);
                    const AttachmentComp* attachments =
                        name && *name && gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr;
                    handLocator = attachments ? attachments->FindAttachedRenByName(NameCrc(name)) : 0;
                }
                if (gpVfxManager && handEffect != 0)
                    gpVfxManager->StartEffectOnRen(handEffect, handLocator);
            }
            PlaceMarker(groundEffect, *ground, VintraMath::Vec4(aim.x, groundHeight, aim.z, 1.0f));
        } else if (ground->IsHookWanted(ground->mainEffect)) {
            ground->StopHook(ground->mainEffect);
        }
    }
}

// Shows the bubble around the current object and hides it when nothing is held. Entering and
// leaving the held state happen once per grip, guarded by IsHeld, while the affector's nodes get
// the new placement every frame. Returns false only when the affector is missing.
bool VurorGripComp::UpdateBubble(int current)
{
    DMMComp* bubble = bubbleActive ? GetDMMComp(bubbleRen) : nullptr;
    if (!bubble)
        return true;
    Ren* bubbleRecord = RenGetRecord(bubbleRen);
    if (current == -1) {
        if (bubble->IsHeld()) {
            bubble->LeaveHeld();
            bubble->Reset();
            if (bubbleRecord && bubbleRecord->display)
                bubbleRecord->display->SetRenderItemsFlag(false);
        }
        return true;
    }
    // The affector's handle is cached, and a cached handle that no longer leads to a component
    // triggers a new search among the bubble's attachments. If that fails too, the bubble is
    // switched off so that the search is not repeated every frame.
    DMMAffectorComp* affector = gpDMMAffectorManager ? gpDMMAffectorManager->GetDMMAffectorComp(bubbleAffectorRen) : nullptr;
    if (!affector) {
        static const uint32_t kBubbleNodes = NameCrc("rxform_0");
        const AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(bubbleRen) : nullptr;
        bubbleAffectorRen = attachments ? attachments->FindAttachedRenByName(kBubbleNodes) : 0;
        affector = gpDMMAffectorManager && bubbleAffectorRen ? gpDMMAffectorManager->GetDMMAffectorComp(bubbleAffectorRen) : nullptr;
        if (!affector) {
            bubbleActive = false;
            bubbleAffectorRen = 0;
            return false;
        }
        affector->ApplyImpulseToNodes(VintraMath::Mat44::Identity(), VintraMath::Vec4());
    }
    VintraMath::Mat44 m = VintraMath::Mat44::Identity();
    const VintraMath::Vec4 aim = AimOf(slots[current].ren);
    m.m[3][0] = aim.x, m.m[3][1] = aim.y, m.m[3][2] = aim.z;
    // On the first held frame both Rens are moved to the object before the bubble is made visible,
    // so it does not appear at its old place.
    if (!bubble->IsHeld()) {
        bubble->EnterHeld();
        for (const RenID ren : {bubbleRen, bubbleAffectorRen})
            if (LocationComp* location = RenGetMatrix(ren))
                location->SetMatrix(m);
        if (bubbleRecord && bubbleRecord->display)
            bubbleRecord->display->SetRenderItemsFlag(true);
    }
    affector->ApplyImpulseToNodes(m, VintraMath::Vec4());
    return true;
}

void VurorGripComp::UpdateMarkers(int current)
{
    const VurorGripParams* held = current != -1 ? &slots[current] : nullptr;
    const VintraMath::Vec4 aim = held ? AimOf(held->ren) : VintraMath::Vec4();

    // The held object's marker, with the grip's start and loop cues.
    if (VfxComp* enemy = FindVfxComp(enemyEffect)) {
        static const uint32_t kStartCue = AssetCatalog::AssetNameCrc("frc_grip_st_01", false);
        static const uint32_t kLoopCue = AssetCatalog::AssetNameCrc("frc_grip_lp_01", false);
        if (held) {
            // The start cue depends on the effect not being wanted yet. PlaceMarker makes it
            // wanted, so the test has to come first; in the other order the cue would not play.
            if (!enemy->IsHookWanted(enemy->mainEffect) && gpAudioManager)
                gpAudioManager->PlayCueAtPosition(kStartCue, aim, 1.0f);
            PlaceMarker(enemyEffect, *enemy, aim);
        } else if (enemy->IsHookWanted(enemy->mainEffect)) {
            if (gpAudioManager)
                gpAudioManager->StopCueOnRen(kLoopCue, enemyEffect);
            enemy->StopHook(enemy->mainEffect);
        }
    }

    // The hand locator marks the object's throw target while there is one.
    if (VfxComp* marker = FindVfxComp(handLocator)) {
        if (held && RenIsValid(held->autoTarget))
            PlaceMarker(handLocator, *marker, AimOf(held->autoTarget));
        else if (marker->IsHookWanted(marker->mainEffect))
            marker->StopHook(marker->mainEffect);
    }
}

// Takes one occupied slot through a frame: first the checks on its Ren, then the messages and
// timers shared by all states, then the step for its state. The slot is held by reference and its
// Ren can be swapped on the way, so code after the swap must use s.ren and not the record fetched
// at the top.
void VurorGripComp::ThinkSlot(int slot, float dt)
{
    VurorGripParams& s = slots[slot];
    Ren* record = RenGetRecord(s.ren);
    if (!record) {
        // A destroyed Ren ends its slot without messages and frees it, so a
        // grip never fills up with handles that name nothing.
        ChangeSlotState(slot, VurorGripParams::kEnded);
        s.Invalidate();
        return;
    }
    record->flags &= ~kRenFlagGripped;

    if (record->flags & kRenFlagInWorld) {
        // A held destructible object that takes the grip's forces stays simulated.
        if (DMMComp* destructible = GetDMMComp(s.ren); destructible && destructible->HasFlags(kDMMReactsToGrip))
            destructible->SetActiveTime(1.0f);
    } else {
        // A broken object hands its slot to the Ren that replaced it.
        const BreakableComp* breakable = gpBreakableManager ? gpBreakableManager->GetBreakableComp(s.ren) : nullptr;
        Ren* replacement = breakable ? RenGetRecord(breakable->replacementPiece) : nullptr;
        if (replacement) {
            // The focus moves along with the slot, or it would go on naming the broken object. The
            // physics component, the events and the kind are all looked up after this point and so
            // belong to the replacement.
            if (focus == s.ren)
                focus = replacement->renID;
            s.ren = replacement->renID;
        } else {
            // With no replacement the grip on this object ends. Slots that name this one as their
            // leader are released first, since FollowLeader would otherwise take their target from
            // a leader that has ended.
            for (int i = 0; i < kSlotCount; ++i)
                if (i != slot && slots[i].ren != 0 && slots[i].leader == slot)
                    ReleaseSlot(i);
            ChangeSlotState(slot, VurorGripParams::kEnded);
        }
    }
    PhysicsComp* physics = PhysicsOf(s.ren);
    if (physics)
        physics->StartCleanupTimer(false);
    // The gripped Ren counts the owner as its latest attacker, by the grip.
    if (const QuorvaneServices& services = GetQuorvaneServices(); services.setLastAttacker)
        services.setLastAttacker(s.ren, owner, kGripAttackSourceKind);
    EventComp* events = EventsOf(s.ren);
    if (events) {
        events->SetEvent(kIn_VurorGripped, true, EventComp::kHeld);
        if (gpAIManager && gpAIManager->HasAIComp(s.ren))
            gpAIManager->HandleBrainEvent(s.ren, kGrippedBrainEvent);
    }

    // Both timers advance before the state is handled, so the time limits below already include
    // this frame. A quick grip drops its Ren once its time is over, except in choke mode, where
    // the choke timer decides.
    s.timeInState += dt;
    s.holdTime += dt;
    if (s.quickGrip && s.timeInState > s.quickGripTime && !chokeMode)
        ChangeSlotState(slot, VurorGripParams::kDropped);
    UpdateThrowAtTargetSystem(slot);
    // This flag belongs to the whole component and not to the slot: with two slots in use, one
    // that is still lifting clears it even if the other is holding.
    if (s.state != VurorGripParams::kHolding)
        settled = false;
    static const uint32_t kMoveCueAttrib = NameCrc("audio_event_vurorgrip_on_Move");
    if (const uint32_t moveCue = RenAttribGetAsset(s.ren, kMoveCueAttrib); moveCue != 0 && gpAudioManager)
        gpAudioManager->AddMovingRenSound(moveCue, s.ren);

    const Kind kind = KindOf(s.ren);
    // At most one of body and piece is set. A character leaves both null even when it has a
    // physics component, so the branches that test body do not push it with the grip's forces.
    PhysicsComp* body = kind == Kind::kBody ? physics : nullptr;
    DMMAffectorComp* piece = kind == Kind::kDestructiblePiece ? gpDMMAffectorManager->GetDMMAffectorComp(s.ren) : nullptr;
    // The gain of one frame at 9.8 per second: a frame of 0.02 seconds gives an upward velocity of
    // 0.196.
    const VintraMath::Vec4 pieceRise(0.0f, kPieceGravity * dt, 0.0f, 0.0f);
    // One lifting step: characters and bodies rise, anything else is lifted at once.
    const auto liftStep = [&] {
        if (kind == Kind::kCharacter)
            LiftCharacter(slot);
        else if (body)
            LiftBody(slot, *body);
        else
            ChangeSlotState(slot, chokeMode ? VurorGripParams::kChoking : VurorGripParams::kHolding);
    };
    // The state is read here, after the steps above that may have ended or dropped the slot.
    switch (s.state) {
    case VurorGripParams::kEnded:
        CleanUpSlot(slot);
        break;
    // Fixes the height to lift to: an aim height of 1.2 with a lift of 1.5 gives a target of 2.7.
    // The first lifting step follows in the same frame. A destructible piece gets its single push
    // here, because liftStep takes it directly to holding or choking.
    case VurorGripParams::kLiftStart: {
        if (kind == Kind::kCharacter) {
            // CleanUpSlot compares this field with the owner before clearing it, so the two belong
            // together.
            if (CharacterComp* character = FindCharacterComp(s.ren))
                character->gripper = owner;
        }
        const VintraMath::Vec4 aim = AimOf(s.ren);
        s.liftTarget[0] = aim.x;
        s.liftTarget[1] = aim.y + s.lift[0];
        s.liftTarget[2] = aim.z;
        ChangeSlotState(slot, VurorGripParams::kLifting);
        if (piece)
            piece->ApplyVurorAtOwner(kPieceLiftVuror);
        liftStep();
        break;
    }
    case VurorGripParams::kLifting:
        liftStep();
        break;
    case VurorGripParams::kHolding:
    case VurorGripParams::kMoving:
        // Switching on choke mode turns a held or moving slot into a choking one, whatever its
        // kind. The slot takes no hold or move step in the frame of the change.
        if (chokeMode)
            ChangeSlotState(slot, VurorGripParams::kChoking);
        else if (kind == Kind::kCharacter)
            s.state == VurorGripParams::kHolding ? HoldCharacter(slot) : MoveCharacter(slot);
        else if (body)
            s.state == VurorGripParams::kHolding ? HoldBody(slot, *body) : MoveBody(slot, *body);
        else if (piece)
            s.state == VurorGripParams::kHolding ? piece->SetLinearVelocity(pieceRise) : MovePiece(slot, *piece);
        break;
    case VurorGripParams::kChoking:
        // The time limit comes before any damage or drain, so the frame in which the choke runs
        // out does no harm.
        if (ChokeExpired(slot))
            break;
        if (body) {
            HoldBody(slot, *body);
            const VintraMath::Vec4 aim = AimOf(s.ren);
            ApplyChokeDamage(slot, &aim.x, kUp);
            break;
        }
        if (piece) {
            // A choked piece is crushed ever harder while it is held up.
            s.crushVuror += s.crushVurorGrowth * dt;
            piece->ApplyVurorAtOwner(s.crushVuror);
            piece->SetLinearVelocity(pieceRise);
            break;
        }
        if (kind != Kind::kCharacter)
            break;
        // The drain and the gain have separate rates, so the owner does not necessarily receive
        // what the victim loses. Both are scaled by the frame time.
        if (CharacterComp* victim = FindCharacterComp(s.ren))
            victim->ConsumeEnergy(s.victimEnergyDrain * dt, true);
        if (CharacterComp* gripper = FindCharacterComp(owner))
            gripper->AddEnergy(s.ownerEnergyGain * dt);
        {
            const VintraMath::Vec4* at = RenGetPosition(s.ren);
            const VintraMath::Vec4 neck = PartOrAim(s.ren, "Neck[0]", at ? *at : AimOf(s.ren));
            ApplyChokeDamage(slot, &neck.x, kUp);
        }
        if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(s.ren) : nullptr; game && game->GetHealth() <= 0.0f) {
            // The flag is set before the slot ends because CleanUpSlot reads it: a defeated victim
            // makes the owner's side of the grip end even if another slot still holds something. A
            // victim that survives the frame clears it again.
            victimDefeated = true;
            ChangeSlotState(slot, VurorGripParams::kEnded);
            break;
        }
        victimDefeated = false;
        HoldCharacter(slot);
        break;
    case VurorGripParams::kDropped:
        if (kind == Kind::kCharacter && !s.noReleaseReaction && events)
            events->SetEvent(kIn_OutOfControl, true, EventComp::kHeld);
        InvalidateSlot(slot);
        break;
    case VurorGripParams::kThrown:
        // A character is turned for the throw and its slot ends, leaving the flight to the
        // character itself. A body is launched by physics. The other kinds have nothing to launch
        // and simply give up the slot.
        if (kind == Kind::kCharacter) {
            FaceThrow(slot, true);
            ChangeSlotState(slot, VurorGripParams::kEnded);
        } else if (body) {
            LaunchThrownObject(slot, *body);
        } else {
            InvalidateSlot(slot);
        }
        break;
    // The first frame turns the object and then falls through, so the flight also begins in this
    // frame. A character changes state here; for a body this case makes no change itself and
    // leaves the rest to FlyAtTarget.
    case VurorGripParams::kThrownAtTargetFirstFrame:
        if (kind == Kind::kCharacter) {
            FaceThrow(slot, true);
            ChangeSlotState(slot, VurorGripParams::kThrownAtTarget);
        } else if (body) {
            FaceThrow(slot);
        }
        [[fallthrough]];
    case VurorGripParams::kThrownAtTarget:
        if (body) {
            FlyAtTarget(slot, *body);
        } else if (kind == Kind::kOther || piece) {
            InvalidateSlot(slot);
        } else {
            // A character that has not arrived within maxFlightTime is dropped, which ends a
            // flight that would otherwise have no limit here.
            if (s.timeInState >= s.maxFlightTime)
                ChangeSlotState(slot, VurorGripParams::kDropped);
            FaceThrow(slot);
        }
        break;
    case VurorGripParams::kImpaled:
        // The first impale value is the time in seconds after which a character comes loose. Other
        // kinds stay impaled as far as this step is concerned.
        if (kind == Kind::kCharacter && s.timeInState >= s.impale[0])
            ChangeSlotState(slot, VurorGripParams::kDropped);
        break;
    case VurorGripParams::kFrozen:
        // The velocity is set to zero on every frozen frame, so speed gained from outside between
        // frames does not build up.
        if (kind == Kind::kCharacter)
            StopPhysicalParts(s.ren);
        else if (body)
            body->SetVelocity(VintraMath::Vec4(0, 0, 0, 0), 0.0f);
        else if (piece)
            piece->SetLinearVelocity(VintraMath::Vec4(0, 0, 0, 0));
        break;
    default:   // reserved: nothing to do
        break;
    }
}

// Deals one frame of choke damage to the slot's Ren. The minimum and maximum are rates per second,
// and every call draws anew: with 10 and 20, a draw of 0.5 gives 15 per second, or 0.3 for a frame
// of 0.02 seconds.
void VurorGripComp::ApplyChokeDamage(int slot, const float position[3], const float direction[3])
{
    const VurorGripParams* s = Slot(slot);
    if (!s || !RenIsValid(s->ren))
        return;
    const float r = RandomDraw();
    GameDamage damage;
    damage.amount = (s->chokeDamageMin + r * (s->chokeDamageMax - s->chokeDamageMin)) * gEngineFrameTime;
    damage.SetDamageType(kChokeDamageType);
    damage.attacker = owner;
    damage.SetHitInfoFromDirection(VintraMath::Vec4(position[0], position[1], position[2], 1.0f),
                                   VintraMath::Vec4(direction[0], direction[1], direction[2], 0.0f), s->ren);
    const QuorvaneServices& services = GetQuorvaneServices();
    if (services.setupAbilityDamage) {
        services.setupAbilityDamage(s->ren, AbilityAssetKey{s->chokeDamageAbility, -1}, damage);
        // The service takes over the filled record, so the direct hit below must not follow or the
        // damage would be dealt twice.
        return;
    }
    // Without the abilities the record is the whole hit; a choke that does no harm sends none.
    if (damage.amount > 0.0f)
        if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(s->ren) : nullptr)
            game->TakeDamage(damage, true);
}

void VurorGripComp::MovePiece(int slot, DMMAffectorComp& piece)
{
    VurorGripParams& s = slots[slot];
    float factor = 1.0f;
    const AttacheeComp* hanging = gpAttacheeManager ? gpAttacheeManager->FindComp(piece.owner) : nullptr;
    if (const RenID parent = hanging ? hanging->parent : kNoRen; parent != kNoRen) {
        const float a = RenAttribGetFloat(parent, kPieceMoveStartAttrib);
        const float b = RenAttribGetFloat(parent, kPieceMoveEndAttrib);
        const float t = RenAttribGetFloat(parent, kPieceMoveTimeAttrib);
        // With a start of 0.2, an end of 1 and a time of 2 seconds, the factor after one second is
        // about 0.6 and the speed 4.8. The small constant prevents a division by zero: a time of 0
        // gives the end value at once. MoveGrippedObject resets timeInState, so a new move command
        // starts the ramp again.
        const float f = std::clamp((s.timeInState + kEpsilon) / (kEpsilon + std::fabs(t)), 0.0f, 1.0f);
        factor = a + f * (b - a);
    }
    // The target is kept at the piece's present position, since the piece is driven by velocity
    // and not pulled towards a point.
    if (const VintraMath::Vec4* at = RenGetPosition(s.ren)) {
        s.liftTarget[0] = at->x;
        s.liftTarget[1] = at->y;
        s.liftTarget[2] = at->z;
    }
    const float speed = factor * kPieceMoveSpeed;
    piece.SetLinearVelocity(
        VintraMath::Vec4(s.moveDirection[0] * speed, s.moveDirection[1] * speed, s.moveDirection[2] * speed, 0.0f));
}

bool VurorGripComp::ChokeExpired(int slot)
{
    // A choke goes on while its end time lies ahead or while the marker is not negative. On
    // expiry, start and end are both set to the present, so another slot that is choking finds the
    // timer run out as well and is dropped in its own step.
    if (gEngineGameTime < chokeTimerEnd || chokeTimerMarker >= 0)
        return false;
    chokeMode = false;
    chokeTimerEnd = chokeTimerStart = gEngineGameTime;
    chokeTimerMarker = -1;
    ChangeSlotState(slot, VurorGripParams::kDropped);
    return true;
}

void VurorGripComp::LiftCharacter(int slot)
{
    VurorGripParams& s = slots[slot];
    // A follower skips the lift; once it is holding, FollowLeader places it relative to its
    // leader.
    if (s.leader != -1) {
        ChangeSlotState(slot, VurorGripParams::kHolding);
        return;
    }
    const VintraMath::Vec4 aim = AimOf(s.ren);
    // Only the height of the target stays as kLiftStart set it. With x and z taken from the
    // present aim, the distance measured below is the height still missing.
    s.liftTarget[0] = aim.x;
    s.liftTarget[2] = aim.z;
    const EventComp* events = EventsOf(s.ren);
    // The pose signal needs a moment to appear after the grip begins, so its absence counts only
    // after the grace time. A Ren without an event component is not dropped by this test.
    if (events && s.timeInState > kPoseGrace && !ShowsOut(events, kOut_IsVurorGripped)) {
        ChangeSlotState(slot, VurorGripParams::kDropped);
        s.noReleaseReaction = true;
        return;
    }
    s.noReleaseReaction = false;
    const float d = VintraMath::Vec3Dist(aim, s.liftTarget);
    // A quick grip with a target height of 2.7 and an aim height of 2.3 is 0.4 away and therefore
    // holds at once. Other lifts last until the time in the second lift value has passed, whatever
    // height was reached.
    if ((d < kQuickGripNear && s.quickGrip) || s.timeInState > s.lift[1])
        ChangeSlotState(slot, chokeMode ? VurorGripParams::kChoking : VurorGripParams::kHolding);
}

// A held or moved character out of its gripped pose is let go without a release reaction.
bool VurorGripComp::LeftGrippedPose(int slot)
{
    VurorGripParams& s = slots[slot];
    if (const EventComp* events = EventsOf(s.ren); events && !ShowsOut(events, kOut_IsVurorGripped)) {
        ChangeSlotState(slot, VurorGripParams::kDropped);
        // The kDropped step and CleanUpSlot both read this flag and then leave out the
        // out-of-control signal, so a character already in another animation is not forced into a
        // second reaction.
        s.noReleaseReaction = true;
        return true;
    }
    s.noReleaseReaction = false;
    return false;
}

// A follower's target is its leader's aim position and its link offset; false without a leader.
bool VurorGripComp::FollowLeader(int slot)
{
    VurorGripParams& s = slots[slot];
    if (!IsSlotIndex(s.leader))
        return false;
    const VintraMath::Vec4 aim = AimOf(slots[s.leader].ren);
    // A leader aiming at (2, 3, 0) with a link offset of (1, 0, 0) puts the target at (3, 3, 0).
    for (int i = 0; i < 3; ++i)
        s.liftTarget[i] = (&aim.x)[i] + s.linkOffset[i];
    return true;
}

void VurorGripComp::HoldCharacter(int slot)
{
    // The pose is tested first, so a follower that has left it is dropped and gets no new target.
    if (LeftGrippedPose(slot) || FollowLeader(slot))
        return;
    VurorGripParams& s = slots[slot];
    // The target is the character's own spine position, so holding records where the animation has
    // taken it and does not pull it anywhere.
    const VintraMath::Vec4 spine = PartOrAim(s.ren, "spine[3]", AimOf(s.ren));
    for (int i = 0; i < 3; ++i)
        s.liftTarget[i] = (&spine.x)[i];
}

void VurorGripComp::MoveCharacter(int slot)
{
    if (LeftGrippedPose(slot) || FollowLeader(slot))
        return;
    VurorGripParams& s = slots[slot];
    // A quick grip is not steered; it goes back to holding.
    if (s.quickGrip) {
        ChangeSlotState(slot, VurorGripParams::kHolding);
        return;
    }
    const VintraMath::Vec4 p = PartOrAim(s.ren, "spine[3]", AimOf(s.ren));
    const float* dir = s.moveDirection;
    // The target lies ahead of the spine by direction, offset and scale: from x = 4 with direction
    // 1, offset 0.5 and scale 2 it becomes 5. Being recomputed from the present spine every frame,
    // it keeps leading the character along.
    s.liftTarget[0] = p.x + dir[0] * s.gravitateOffset * s.moveScale.x;
    s.liftTarget[2] = p.z + dir[2] * s.gravitateOffset * s.moveScale.z;
    s.liftTarget[1] = dir[1] != 0.0f ? p.y + dir[1] * s.gravitateOffset * s.moveScale.y : p.y;

    const VintraMath::Vec4 q = AimOf(owner);
    // Keeps the target in a ring around the owner without changing its bearing. With a maximum of
    // 4, a target at (3, 4) from the owner is 5 away and moves to (2.4, 3.2). A negative
    // minDistance turns off both limits, and a target directly above or below the owner is left
    // alone because it has no bearing.
    if (s.minDistance >= 0.0f) {
        const float hx = s.liftTarget[0] - q.x, hz = s.liftTarget[2] - q.z;
        const float length = std::sqrt(hx * hx + hz * hz);
        float ring = -1.0f;
        if (length < s.minDistance && length > kEpsilon)
            ring = s.minDistance;
        else if (length > s.maxDistance && length > kEpsilon)
            ring = s.maxDistance;
        if (ring >= 0.0f) {
            s.liftTarget[0] = q.x + hx / length * ring;
            s.liftTarget[2] = q.z + hz / length * ring;
        }
    }
    // A band of 1.5 around an owner aim height of 1.6 allows heights from 0.1 to 3.1. A negative
    // band turns the limit off.
    if (s.verticalBand >= 0.0f)
        s.liftTarget[1] = std::clamp(s.liftTarget[1], q.y - s.verticalBand, q.y + s.verticalBand);
}

// Ends a slot in two stages: first the gripped Ren's side, then the owner's side if nothing else
// is held. The Ren's components must be used before the slot is invalidated, and the slot must be
// invalidated before StillHolds looks at the slots.
void VurorGripComp::CleanUpSlot(int slot)
{
    VurorGripParams& s = slots[slot];
    EventComp* events = EventsOf(s.ren);
    if (CharacterComp* character = FindCharacterComp(s.ren)) {
        // Another grip may have taken the character over in the meantime, and its claim must
        // survive.
        if (character->gripper == owner)
            character->gripper = 0;
        if (!s.noReleaseReaction && events)
            events->SetEvent(kIn_OutOfControl, true, EventComp::kHeld);
    }
    if (events)
        for (int signal : {kIn_VurorGripped, kIn_VurorGripLift, kIn_VurorGripHold, kIn_VurorGripTranslate,
                           kIn_VurorGripThrow})
            events->SetEvent(signal, false, EventComp::kHeld);
    s.Invalidate();

    // The owner's side of the end (its hand effect, the lost target, the
    // release that AimThrow raises) belongs to the grip as a whole: a slot
    // thrown or dropped earlier that ends while another still holds its
    // Ren (a crate that lands after the player has caught the next thing)
    // would otherwise let go of that one too.
    if (StillHolds() && !victimDefeated)
        return;
    if (gpVfxManager && handEffect != 0)
        gpVfxManager->StopEffectOnRen(handEffect, handLocator);
    if (ShowsOut(ownerEvents, kOut_GrippingObject) || ShowsOut(ownerEvents, kOut_ChokingObject)) {
        bool held = false;
        // This test is wider than StillHolds: a thrown object that is still in the world counts
        // here too. The lost-target signal therefore waits until no such slot remains, unless the
        // victim was defeated.
        for (const VurorGripParams& other : slots) {
            const Ren* ren = RenGetRecord(other.ren);
            if (other.state != VurorGripParams::kEnded && ren && (ren->flags & kRenFlagInWorld)) {
                held = true;
                break;
            }
        }
        if (!held || victimDefeated) {
            ownerEvents->SetEvent(kIn_GripAtkLostTarget, true, EventComp::kHeld);
            ClearOwnerAimFlags();
        }
    }
    // A zero input makes AimThrow carry out the release and return before it chooses a throw
    // direction.
    const float zero[3] = {};
    AimThrow(zero);
}

// Thrown, dropped and ended slots do not count, while impaled and frozen ones do. The Ren must
// also be in the world, so a broken object does not keep the grip alive.
bool VurorGripComp::StillHolds() const
{
    for (const VurorGripParams& other : slots) {
        const Ren* ren = RenGetRecord(other.ren);
        if (!ren || !(ren->flags & kRenFlagInWorld))
            continue;
        switch (other.state) {
        case VurorGripParams::kLiftStart:
        case VurorGripParams::kLifting:
        case VurorGripParams::kHolding:
        case VurorGripParams::kMoving:
        case VurorGripParams::kChoking:
        case VurorGripParams::kImpaled:
        case VurorGripParams::kFrozen:
            return true;
        default:
            break;
        }
    }
    return false;
}

void VurorGripComp::MoveGrippedObject(int slot, const VintraMath::Vec4& scale, const VintraMath::Vec4& direction)
{
    VurorGripParams* s = Slot(slot);
    if (!s)
        return;
    // The timer and the direction are stored even for a zero direction, which then returns without
    // changing the state or reaching the followers.
    s->timeInState = 0.0f;
    for (int i = 0; i < 3; ++i)
        s->moveDirection[i] = (&direction.x)[i];
    if (VintraMath::Vec3Mag(direction) < kEpsilon)
        return;
    if (!RenIsValid(s->ren)) {
        InvalidateSlot(slot);
        return;
    }
    s->moveScale = scale;
    const PhysicsComp* physics = PhysicsOf(s->ren);
    const float radius = physics ? physics->GetBoundingRadius() : 1.0f;
    const float maxDistance = RenAttribGetFloat(owner, kMoveMaxDistanceAttrib);
    const float maxHeight = RenAttribGetFloat(owner, kMoveMaxHeightAttrib);
    const float minHeight = RenAttribGetFloat(owner, kMoveMinHeightAttrib);
    const float clearance = RenAttribGetFloat(owner, kMoveClearanceAttrib);

    const VintraMath::Vec4 object = AimOf(s->ren);
    const VintraMath::Vec4 from = AimOf(owner);
    float rel[3];
    ComputeLiftTarget(slot, &object.x, rel);
    // From here on rel is measured from the owner's aim position, the same origin as nowHeight and
    // nowLength.
    VintraMath::Vec3Sub(rel, rel, from);
    // Each limit stops the step at the limit, or where the object already
    // is when it is past it: held beyond the reach (the lift reaches farther
    // than the steering) or above the highest point, a step is kept from
    // going farther, never drawn back to the limit.
    const float nowHeight = object.y - from.y;
    const float nowLength = std::hypot(object.x - from.x, object.z - from.z);
    bool clamped = false;
    const auto limit = [&clamped](float& value, float wanted) {
        clamped = clamped || wanted != value;
        value = wanted;
    };
    // With a maximum height of 3, an object at 2.5 that wants 3.2 stops at 3, while one already at
    // 4 that wants 4.5 stays at 4. The lower limit mirrors this.
    if (rel[1] > maxHeight)
        limit(rel[1], std::max(maxHeight, std::min(rel[1], nowHeight)));
    else if (rel[1] < minHeight)
        limit(rel[1], std::min(minHeight, std::max(rel[1], nowHeight)));
    float length = std::sqrt(rel[0] * rel[0] + rel[2] * rel[2]);
    // Positive when the step leads away from the owner. The far limit acts on outward steps and
    // the near limit on inward ones, so an object outside the allowed distance can still be
    // steered back.
    const float outward = rel[0] * s->moveDirection[0] + rel[2] * s->moveDirection[2];
    // With a reach of 10, an object at 12 that is pushed out to 12.5 stays at 12. On the near
    // side, a radius of 1 and a clearance of 1.5 stop an object at 3 that wants 2 at 2.5.
    if (length > maxDistance && outward > 0.0f)
        limit(length, std::max(maxDistance, std::min(length, nowLength)));
    else if (radius + clearance > length && outward < 0.0f)
        limit(length, std::min(radius + clearance, std::max(length, nowLength)));
    // A limited step is turned back into a direction and a scale, since those are what the move
    // states read. The direction points from the object to the limited target, and the scale keeps
    // its proportions but takes the distance as its length: (0, 3, 4) with a distance of 2 becomes
    // (0, 1.2, 1.6).
    if (clamped) {
        const float horizontal = std::sqrt(rel[0] * rel[0] + rel[2] * rel[2]);
        const float ux = horizontal > kEpsilon ? rel[0] / horizontal : 0.0f;
        const float uz = horizontal > kEpsilon ? rel[2] / horizontal : 0.0f;
        const float target[3] = {from.x + ux * length, from.y + rel[1], from.z + uz * length};
        float toTarget[3];
        VintraMath::Vec3Sub(toTarget, target, object);
        const float distance = VintraMath::Vec3Mag(toTarget);
        VintraMath::Vec3NormalizeSafe(s->moveDirection, toTarget);
        float unitScale[3];
        VintraMath::Vec3NormalizeSafe(unitScale, scale);
        VintraMath::Vec3Scale(&s->moveScale.x, unitScale, distance);
    }
    // The direction as asked for is recorded, not the one bent by the limits.
    RecordInputDirection(direction);
    for (float& damping : s->moveDamping)
        damping = s->translateLinearDamping;
    ChangeSlotState(slot, VurorGripParams::kMoving);
    // Followers get the unlimited scale and direction and apply the limits from their own
    // position. The call is recursive, so the leader links must not form a loop.
    for (int i = 0; i < kSlotCount; ++i)
        if (i != slot && slots[i].ren != 0 && slots[i].leader == slot)
            MoveGrippedObject(i, scale, direction);
}

// Ends the owner's hold and, if there is something to throw and a direction, picks the throw
// signal. The release part runs for a zero input too, which is how CleanUpSlot uses it.
void VurorGripComp::AimThrow(const float input[3])
{
    if (ownerEvents) {
        ownerEvents->SetEvent(kIn_GripAtkHolding, false, EventComp::kHeld);
        ownerEvents->SetEvent(kIn_GripAtkReleased, true, EventComp::kHeld);
        // The loop depends on the signals between these two names being numbered consecutively.
        for (int s = kIn_GrippingFocusObject; s <= kIn_GrippingSelectionObject; ++s)
            ownerEvents->SetEvent(s, false, EventComp::kHeld);
    }
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i].emptyGrip) {
            ChangeSlotState(i, VurorGripParams::kEnded);
            slots[i].emptyGrip = false;
        }
    ClearOwnerAimFlags();
    if (!IsSlotIndex(currentSlot) || slots[currentSlot].ren == 0 || VintraMath::Vec3Mag(input) <= kEpsilon)
        return;
    QueueLastInputDirForThrow();
    float local[3] = {input[0], input[1], input[2]};
    // The input is turned into the owner's own space, so left, up and out are meant as the owner
    // stands and not by world axes. Without a location component it is used unchanged.
    if (const LocationComp* location = RenGetMatrix(owner)) {
        VintraMath::Mat44 inverse;
        VintraMath::Mat44InvertOrtho(inverse, location->matrix);
        VintraMath::Mat33MulVec3(local, &inverse.m[0][0], input);
    }
    if (!ownerEvents)
        return;
    // The axis strictly larger in magnitude than the other two picks the signal.
    static constexpr int kSignals[3][2] = {{kIn_GripAtkThrowLeft, kIn_GripAtkThrowRight},
                                           {kIn_GripAtkThrowUp, kIn_GripAtkThrowDown},
                                           {kIn_GripAtkThrowOut, kIn_GripAtkThrowIn}};
    // A local input of (0.2, -0.9, 0.3) picks the second axis, and its negative sign selects
    // kIn_GripAtkThrowDown. Because the comparison is strict, a tie for the largest value, as in
    // (0.7, 0, 0.7), raises no direction signal.
    for (int axis = 0; axis < 3; ++axis) {
        const float a = std::fabs(local[axis]);
        if (a > std::fabs(local[(axis + 1) % 3]) && a > std::fabs(local[(axis + 2) % 3])) {
            ownerEvents->SetEvent(kSignals[axis][local[axis] > 0.0f ? 0 : 1], true, EventComp::kHeld);
            return;
        }
    }
}

} // namespace Morvek
