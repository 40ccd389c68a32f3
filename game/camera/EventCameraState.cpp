/*
 * Runs the payoff camera as a small state machine: idle, a short starting delay, active, then idle
 * again. Ability hits and automatic requests are only recorded when they arrive; Update, called
 * every frame, combines them with key presses and decides whether to start. While active there are
 * two ways out: a cancel ends the payoff in the same Update, whereas a stop is only requested from
 * the camera mode and the payoff lasts until that mode reports itself finished. StartPayoff and
 * EndPayoff are a pair, the second undoing the input maps, health lock and sleep request of the
 * first.
 */
#include "game/camera/EventCameraState.h"

#include "game/camera/QVCameraController.h"
#include "game/camera/QVGameCamera.h"
#include "game/components/ComponentLookups.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityKeyLock.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenPresence.h"
#include "input/MorvekInputBase.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <cstdio>

namespace Morvek {

namespace {

constexpr uint32_t kPayoffAbilityTag = 0x4A3E52CB;   // bool: a hit of this ability opens the key-press payoff
constexpr uint32_t kGroundRayFlags = 0x11BF;
constexpr uint32_t kHealthRefusesDecrease = 0x2;
constexpr char kPayoffMap[] = "payoffcam";
constexpr char kInterfaceMap[] = "userinterface";

// Zero length is how this code marks a timer as already run out.
void Close(GameTimer& timer) { timer.Start(0.0f, Now()); }
bool Running(const GameTimer& timer) { return !timer.IsDone(Now()); }

bool LiveInWorld(RenID ren) { return ren != 0 && RenIsInWorld(ren); }

bool LiveVisible(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record && (record->flags & kRenFlagInWorld) && (record->flags & kRenFlagVisible);
}

// The player's health meter when its game component lives.
GameMeter* HealthOf(const PlayerDravn* player)
{
    GameQuorvaneComp* game = player ? GetGameQuorvaneComp(player->Owner()) : nullptr;
    return game ? &game->health : nullptr;
}

bool HasHealth(const PlayerDravn* player)
{
    // A missing player or game component counts as having no health, so callers need no null test
    // of their own.
    const GameMeter* health = HealthOf(player);
    return health && health->GetValue() > 0.0f;
}

bool Pressed(const char* action, int controller)
{
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    // Without an installed hook no action ever counts as pressed.
    return hooks.actionPressed && hooks.actionPressed(NameCrc(action), controller);
}

bool Multiplayer()
{
    return gpPlayerManager && (gpPlayerManager->mMultiplayerFlag || gpPlayerManager->Comps().size() > 1);
}

} // namespace

// Location test.

void DesirableLocationTest::Reset(RenID ren, float now)
{
    // Cancelled before the handle is overwritten; afterwards nothing could refer to the query any
    // more.
    if (CollisionSystem::IsQueryValid(&pending))
        CollisionSystem::CancelQuery(&pending);
    pending = CollisionSystem::QueryHandle{};
    retestTimer.Start(retestInterval, now);
    // Assumed good until a ray says otherwise, since the first answer arrives in a later Update at
    // the earliest.
    desirable = true;
    tested = ren;
}

void DesirableLocationTest::Update(float now)
{
    CollisionSystem::DeferredResult result;
    // Reads the ray queued by an earlier call. If it has no answer yet, desirable keeps its last
    // value.
    if (CollisionSystem::IsQueryValid(&pending) && CollisionSystem::IsQueryDone(&pending) &&
        CollisionSystem::FetchQueryResult(&pending, CollisionSystem::kDeferredRay, &result))
        desirable = result.hit;
    if (!LiveInWorld(tested))
        desirable = false;
    // A ray still unanswered gives its slot back before the next one goes out.
    if (CollisionSystem::IsQueryValid(&pending) && !CollisionSystem::IsQueryDone(&pending))
        CollisionSystem::CancelQuery(&pending);
    pending = CollisionSystem::QueryHandle{};
    const VintraMath::Vec4* at = LiveInWorld(tested) ? RenGetPosition(tested) : nullptr;
    if (at) {
        MorvekPhysics::CastInput input;
        // Starts one unit above the Ren so the ray does not begin in the floor: with a rayLength
        // of 3 it reaches 2 units below the position.
        const float from[4] = {at->x, at->y + 1.0f, at->z, 1.0f};
        const float to[4] = {at->x, at->y + 1.0f - rayLength, at->z, 1.0f};
        input.range = rayLength;
        input.flags = kGroundRayFlags;
        input.SetFromTo(from, to, "DesirableLocationDeferredTest");
        // The tested Ren must be ignored, or the ray would hit its own body and take it for
        // ground.
        input.ignoredRens[0] = tested;
        input.ignoredRenCount = 1;
        pending = CollisionSystem::QueueRayCast(input, "DesirableLocationDeferredTest");
    }
    // Leaves the timer running instead of closing it, so missing ground matters only if it lasts
    // until the timer runs out; a hit before then can renew it.
    if (!desirable)
        return;
    VintraMath::Vec4 node;
    if (!at || !gpNavManager ||
        !gpNavManager->FindClosestNavComp(&node, *at, kNodeDistance, 0, 0.0f, nullptr, false)) {
        // A place with no nav node nearby is refused without that grace: closing the timer makes
        // Update of the event state ask for a stop in the same frame.
        desirable = false;
        retestTimer.Start(0.0f, now);
        return;
    }
    // Each good result pushes the deadline back by a full interval.
    retestTimer.Start(retestInterval, now);
}

// The record.

void EventCameraState::Init()
{
    *this = EventCameraState();
}

void EventCameraState::SetParameters(float cancel, float cancelAfterRest, float coolDownTime, float abilityLength,
                                     float keyPressLength, float rayLength)
{
    // The lengths are read when a timer is started, so a timer already running keeps its old
    // length.
    cancelTime = cancel;
    cancelTimeAfterRest = cancelAfterRest;
    coolDown = coolDownTime;
    abilityWindowLength = abilityLength;
    keyPressWindowLength = keyPressLength;
    locationTest.rayLength = rayLength;
}

const char* EventCameraState::KindName(int32_t kind)
{
    switch (kind) {
    case kStandard: return "Standard";
    case kCloseUp: return "Close Up";
    case kOverTheShoulder: return "Over The Shoulder";
    default: return "None";
    }
}

void EventCameraState::RegisterAutoRequest(const PayoffCameraRequest& request)
{
    // Taken only while idle, so automaticTarget cannot change between the choice of a request and
    // the kill that Update performs after the start delay.
    if (!request.player || !automaticPayoffsEnabled || state != kIdle || !HasHealth(request.player) ||
        !LiveInWorld(request.target))
        return;
    automaticRequestPending = true;
    automaticKind = request.kind;
    automaticTarget = request.target;
}

void EventCameraState::OnAbilityExecuted(const AbilityAssetKey& ability, RenID target, PlayerDravn* player)
{
    if (state != kIdle || !HasHealth(player) || !LiveInWorld(target))
        return;
    const Ability* def = nullptr;
    // The named lock lives until the function returns, so def is read while it is held.
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (!def || !Def::AttribMapGetBool(def->mAbilityAttribs, kPayoffAbilityTag))
        return;
    // Opens the window in which a key press can claim this target; a further qualifying hit
    // restarts it with the newer target.
    abilityWindow.Start(abilityWindowLength, Now());
    abilityTarget = target;
}

bool EventCameraState::IsPayoffModeFinished(const QVGameCamera* camera) const
{
    if (!camera)
        return false;
    switch (activeKind) {
    case kStandard:
    // The standard and close-up kinds share one set of payoff data in the camera, while
    // over-the-shoulder has its own.
    case kCloseUp: return QVGameCamera::IsPayoffStopFinished(camera->mPayoff.stopping, camera->mPayoff.stopTimer);
    case kOverTheShoulder:
        return QVGameCamera::IsPayoffStopFinished(camera->mPayoffOverShoulder.stopping, camera->mPayoffOverShoulder.stopTimer);
    default: return false;
    }
}

bool EventCameraState::ShouldPayoffModeEnd(const QVGameCamera* camera) const
{
    // Any kind outside the known range never asks for an end.
    if (!camera || activeKind < kStandard || activeKind > kOverTheShoulder)
        return false;
    return QVGameCamera::ShouldPayoffModeEnd(activeTarget);
}

bool EventCameraState::CanStartPayoffMode(const QVGameCamera* camera) const
{
    if (!camera)
        return false;
    switch (activeKind) {
    case kStandard:
    case kCloseUp: return camera->CanStartPayoffMode(activeTarget, gPayOffCamStandardCloseMinFireVeloc);
    case kOverTheShoulder: return camera->CanStartPayoffMode(activeTarget, gPayOffCamOverTheShoulderMinFireVeloc);
    default: return false;
    }
}

void EventCameraState::StopPayoffMode(QVGameCamera* camera)
{
    // Only asks the camera mode to wind down. The state stays kActive until IsPayoffModeFinished
    // sees the stop through.
    if (state != kActive || !camera)
        return;
    switch (activeKind) {
    case kStandard:
    case kCloseUp: QVGameCamera::RequestPayoffStop(camera->mPayoff.stopping, camera->mPayoff.stopTimer); break;
    case kOverTheShoulder:
        QVGameCamera::RequestPayoffStop(camera->mPayoffOverShoulder.stopping, camera->mPayoffOverShoulder.stopTimer);
        break;
    default: break;
    }
}

void EventCameraState::StartPayoff(PlayerDravn* player, float now)
{
    // The player must not be null here; Update tests it before calling.
    trackedPosition = RenGetPositionOrOrigin(player->Owner());
    restTimer.Start(cancelTimeAfterRest, now);
    Close(abilityWindow);
    Close(keyPressWindow);
    cancelGate.Start(cancelTime, now);
    if (MorvekInputBase* input = Engine().Input()) {
        input->PushInputMap(kPayoffMap, player->GetPlayerIndex(), true);
        input->PushInputMap(kInterfaceMap, player->GetPlayerIndex(), false);
    }
    locationTest.Reset(activeTarget, now);
    if (GameMeter* health = HealthOf(player)) {
        // Remembers whether the bit was already set, so that EndPayoff does not remove a lock that
        // someone else holds. If kMeterInvulnerable is set too, the bit is not counted as held and
        // is cleared at the end.
        healthLockWasSet = (health->flags & kHealthRefusesDecrease) != 0 && (health->flags & kMeterInvulnerable) == 0;
        health->flags |= kHealthRefusesDecrease;
    } else {
        healthLockWasSet = false;
    }
    player->RequestSleep(true);
    state = kActive;
}

void EventCameraState::EndPayoff(PlayerDravn* player)
{
    // Only the active state has anything to undo, because StartPayoff is what enters it; from
    // other states just the bookkeeping below is reset.
    if (state == kActive) {
        Close(cancelGate);
        Close(abilityWindow);
        if (MorvekInputBase* input = player ? Engine().Input() : nullptr) {
            // Removed in the reverse order of the pushes in StartPayoff.
            input->RemoveInputMap(kInterfaceMap, player->GetPlayerIndex());
            input->RemoveInputMap(kPayoffMap, player->GetPlayerIndex());
        }
        // The cool-down holds back automatic requests only; a key press during an ability window
        // can start a payoff regardless.
        coolDownTimer.Start(coolDown, Now());
        // Called here to cancel the ray that may still be outstanding.
        locationTest.Reset(activeTarget, Now());
        if (GameMeter* health = HealthOf(player); health && !healthLockWasSet)
            health->flags &= ~kHealthRefusesDecrease;
        if (player)
            player->RequestSleep(false);
    }
    state = kIdle;
    automaticRequestPending = false;
    automaticTarget = 0;
}

void EventCameraState::Update(PlayerDravn* player, QVGameCamera* camera)
{
    if (Multiplayer())
        return;
    const float now = Now();
    if (debugText) {
        std::snprintf(debugLines[0], sizeof debugLines[0], "Ability time left %f", abilityWindow.endTime - now);
        std::snprintf(debugLines[1], sizeof debugLines[1], "key press time left %f", keyPressWindow.endTime - now);
        std::snprintf(debugLines[2], sizeof debugLines[2], "Last activated cam: %s", KindName(activeKind));
        std::snprintf(debugLines[3], sizeof debugLines[3], "Last pressed cam: %s", KindName(lastPressedKind));
    }
    const int controller = player ? player->GetPlayerIndex() : 0;
    if (state == kIdle) {
        static const char* const kStarts[] = {"START_PAYOFF_CAM_STANDARD", "START_PAYOFF_CAM_CLOSEUP",
                                              "START_PAYOFF_CAM_OVERTHESHOULDER"};
        // The first pressed action in the list wins. Since the kind is i + 1, the order of kStarts
        // decides which camera each action asks for.
        for (int i = 0; i < 3; ++i)
            if (Pressed(kStarts[i], controller)) {
                keyPressWindow.Start(keyPressWindowLength, now);
                lastPressedKind = i + 1;
                break;
            }
        bool chosen = false;
        // Both windows must be open at the same moment, in whichever order press and hit came. A
        // key-press payoff takes precedence over a pending automatic one.
        if (Running(keyPressWindow) && Running(abilityWindow)) {
            activeKind = lastPressedKind, activeTarget = abilityTarget, startedByKeyPress = true;
            chosen = true;
        } else if (automaticRequestPending && (coolDownTimer.IsDone(now) || skipAutomaticPreconditions)) {
            activeKind = automaticKind, activeTarget = automaticTarget, startedByKeyPress = false;
            chosen = true;
        }
        if (chosen) {
            // Closed so that the same press and hit cannot start a second payoff later.
            Close(abilityWindow);
            Close(keyPressWindow);
            startDelay.Start(kStartDelay, now);
            state = kStarting;
        }
    } else if (state == kStarting) {
        if (startDelay.IsDone(now)) {
            // The conditions are tested after the delay, when the target may have moved or gone. A
            // refusal returns to idle without starting the cool-down.
            if (player && CanStartPayoffMode(camera)) {
                StartPayoff(player, now);
                // An automatic payoff kills its target here, with the player's Ren passed along,
                // and only once the camera has really started.
                if (!startedByKeyPress)
                    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(automaticTarget) : nullptr)
                        game->Kill(player->Owner());
            } else {
                state = kIdle;
            }
        }
    } else if (state == kActive) {
        bool cancel = false;
        // Cancel presses are ignored until more than kCancelGate has passed since the start, so
        // the press that opened the payoff does not also end it.
        if (now - cancelGate.startTime > kCancelGate)
            cancel = Pressed("PAYOFF_CAM_CANCEL", controller);
        if (!cancel) {
            // A player without health ends the payoff at once, whereas a target that is gone or
            // hidden lets the camera wind down.
            if (!player || !HasHealth(player))
                cancel = true;
            else if (!LiveVisible(activeTarget))
                StopPayoffMode(camera);
        }
        if (!cancel && ShouldPayoffModeEnd(camera))
            StopPayoffMode(camera);
        // Comes after the stop requests above, so a stop that is already complete is noticed in
        // the same frame.
        if (!cancel)
            cancel = IsPayoffModeFinished(camera);
        locationTest.Update(now);
        if (cancel) {
            EndPayoff(player);
            automaticRequestPending = false;
            return;
        }
        // The location test stopped renewing its timer, so the target has been over unsuitable
        // ground for too long.
        if (locationTest.retestTimer.IsDone(now))
            StopPayoffMode(camera);
        if (LiveInWorld(activeTarget)) {
            VintraMath::Vec4 pos = RenGetPositionOrOrigin(activeTarget);
            // The body's centre of mass is preferred; without a physics component or a usable
            // centre the Ren's own position serves.
            if (const PhysicsComp* physics = PhysicsOf(activeTarget)) {
                VintraMath::Vec4 centre;
                if (physics->GetPrimaryBodyCenterOfMass(centre))
                    pos = centre;
            }
            const float dx = pos.x - trackedPosition.x, dy = pos.y - trackedPosition.y, dz = pos.z - trackedPosition.z;
            // trackedPosition closes a tenth of the gap per Update, so the gap grows with speed: a
            // target moving 0.1 per frame settles at a gap of 1. Only when the gap stays small for
            // cancelTimeAfterRest does the target count as resting.
            if (dx * dx + dy * dy + dz * dz > kRestDistanceSq)
                restTimer.Start(cancelTimeAfterRest, now);
            trackedPosition = VintraMath::Vec4(trackedPosition.x + dx * 0.1f, trackedPosition.y + dy * 0.1f,
                                               trackedPosition.z + dz * 0.1f, 1.0f);
            if (restTimer.IsDone(now))
                StopPayoffMode(camera);
        }
    }
    // A request that was not used this frame is dropped rather than kept, so one that arrives
    // during the cool-down does not fire when it ends.
    automaticRequestPending = false;
}

void BindPayoffCameraServices()
{
    // The player is looked up by id on each call, so no pointer is held between calls, and an id
    // without a player does nothing.
    GetQuorvaneServices().tryStartPayoffCamera = [](RenID player, RenID target) {
        if (PlayerDravn* dravn = GetPlayerDravn(player))
            dravn->TryStartPayoffCamera(target, 0);
    };
}

} // namespace Morvek
