/*
 * Runs the staged combat behaviors: circling taunts, a shielded guard, sidesteps, a single
 * animation and a button-mash struggle with the player. They drive animation through held in
 * signals and the move set flag, and read out signals or events back to learn how far it has got.
 * Tuning values come from the current ability's attributes, and timers run on the engine's game
 * time. Signals, shields and input taken during a piece are given back in its Deactivate, so an
 * interrupted piece must still pass through there.
 */
#include "game/ai/AIBehaviorSetPiece.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/camera/GameCamera.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/player/MiniGames.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

const uint32_t kSelectedMeleeAttacker = NameCrc("SelectedAsMeleeAttacker");
const uint32_t kTargetOpenForCounter = NameCrc("TargetOpenForMeleeCounter");
const uint32_t kBlockedByAnimation = NameCrc("BehaviorGetBlockedByAnimation");
// The mini game's opening weight of the AI, also the button mash's starting fill.
const uint32_t kMiniGameStartAttrib = NameCrc("minigame_start_pct");
constexpr uint32_t kTurtleSwallowedEvent = 0x21B98AF2;

// min + u × (max - min) of two attributes of the current ability.
float PieceRandomBetween(const AIComp& ai, uint32_t a, uint32_t b)
{
    // The two attributes may come in either order, since the smaller one becomes the lower end.
    // Values 6 and 2 with a draw of 0.25 give 2 + 0.25 × 4 = 3.
    const AIAbilityView view(ai.currentAbility);
    const float x = view.Float(a), y = view.Float(b);
    const float lo = x < y ? x : y, hi = x < y ? y : x;
    return lo + RandomDraw() * (hi - lo);
}

int PieceMobilityType(RenID owner)
{
    const MobilityComp* mobility = FindMobilityComp(owner);
    // An owner without a mover reports 5, which keeps it apart from type 1, the one the callers
    // test for.
    return mobility ? mobility->GetMobilityType() : 5;
}

void PieceRequestStop(RenID owner)
{
    if (MobilityComp* mobility = FindMobilityComp(owner))
        mobility->RequestStop();
}

} // namespace

// ---- Taunt ----

void AIBehaviorTaunt::RefreshBehaviorData()
{
    // Lowers the taunt requests so that none outlives the state that raised it; Think raises the
    // full-body or overlay one when the next animation is due.
    AIBehaviorBase::RefreshBehaviorData();
    SetHeldInSignal(owner, kIn_Taunting, false);
    SetHeldInSignal(owner, kIn_TauntFullBody, false);
    SetHeldInSignal(owner, kIn_TauntOverlay, false);
}

void AIBehaviorTaunt::Activate()
{
    AIBehaviorBase::Activate();
    const float now = gEngineGameTime;
    circlingMode = 0;
    animationCountdown.Start(PieceRandomBetween(*aiComp, 0xC46A86D1, 0xC0F0B7FB), now);
    voiceCountdown.Start(PieceRandomBetween(*aiComp, 0xBDC1EB78, 0x5243F502), now);
    SetHeldInSignal(owner, kIn_Taunting, true);
}

void AIBehaviorTaunt::Deactivate()
{
    AIBehaviorBase::Deactivate();
    PieceRequestStop(owner);
    SetHeldInSignal(owner, kIn_Taunting, false);
    SetHeldInSignal(owner, kIn_TauntFullBody, false);
    SetHeldInSignal(owner, kIn_TauntOverlay, false);
}

bool AIBehaviorTaunt::HandleEvent(uint32_t eventCrc)
{
    // Being picked as melee attacker ends the taunt through the brain, and the brain's answer is
    // returned as the result. Without a brain the event counts as unhandled, and the base is not
    // asked.
    if (eventCrc == kSelectedMeleeAttacker)
        return aiComp->brain && aiComp->brain->HandleEvent(kBrainEventStopCategory, nullptr);
    return AIBehaviorBase::HandleEvent(eventCrc);
}

void AIBehaviorTaunt::StopTaunter()
{
    circlingMode = 0;
    PieceRequestStop(owner);
}

// Spreads the taunters around the player by the angles to the neighbors on either side. Modes 1
// and 2 move away from a crowding neighbor, mode 3 is a free stroll in a random direction and mode
// 0 is standing. Without a player nothing is requested and the mode stays as it was.
void AIBehaviorTaunt::Circle(bool hasPlayer, RenID playerRen)
{
    if (!hasPlayer)
        return;
    const PlayerDravn* player = GetPlayerDravn(playerRen);
    // 180 degrees on both sides stands for no neighbors.
    float first = 180.0f, second = 180.0f;
    if (player)
        player->GetDegFromOtherTaunters(owner, first, second);
    const AIAbilityView view(aiComp->currentAbility);
    const float m = view.Float(0xBE597F81), h = view.Float(0x42845154);
    const float now = gEngineGameTime;
    // Crowded from both sides, there is no better place to go, so the taunter stands.
    if (first < m && second < m) {
        StopTaunter();
    } else if (second < m) {
        circlingMode = 1;
        // An evasion starts below m but goes on until h, so it does not flicker at the limit. With
        // m at 30 and h at 45, a neighbor at 28 starts mode 1, one at 40 keeps it going, and one
        // at 50 lets the taunter stop, provided the other side is clear.
        OrbitTarget(true, 0.0f);
    } else if (circlingMode == 1 && second < h) {
        OrbitTarget(true, 0.0f);
    } else if (first < m) {
        circlingMode = 2;
        OrbitTarget(false, 0.0f);
    } else if (circlingMode == 2) {
        if (first < h)
            OrbitTarget(false, 0.0f);
        else
            StopTaunter();
    } else if (circlingMode == 0) {
        if (circleCountdown.IsDone(now)) {
            circlingMode = 3;
            // Either direction is about equally likely. The orbit is requested once, and mode 3
            // then lets it run until circleChangeCountdown is over.
            OrbitTarget(2.0f * RandomDraw() - 0.000001f >= 1.0f, 0.0f);
            circleChangeCountdown.Start(PieceRandomBetween(*aiComp, 0x4613E9D1, 0xB59E66C7), now);
        } else {
            StopTaunter();
        }
    } else if (circlingMode == 3) {
        if (circleCountdown.IsDone(now) && circleChangeCountdown.IsDone(now)) {
            StopTaunter();
            // Sets the pause before the next stroll: circleCountdown times the standing,
            // circleChangeCountdown the strolling.
            circleCountdown.Start(PieceRandomBetween(*aiComp, 0x5F2DEE35, 0xD1BCDE8F), now);
        }
    } else {
        StopTaunter();
    }
}

void AIBehaviorTaunt::Think()
{
    if (aiComp->currentAbility.IsEmpty())
        return;
    const float now = gEngineGameTime;
    SetMoveSetFlag(false);
    if (voiceCountdown.IsDone(now)) {
        voiceCountdown.Start(PieceRandomBetween(*aiComp, 0xBDC1EB78, 0x5243F502), now);
        PlayAIVoice(owner, kVoiceTaunt);
    }
    const float d = aiComp->perception.targetDistance;
    const RenID playerRen = aiComp->target;
    const PlayerDravn* player = playerRen != 0 && LiveTarget() != 0 ? GetPlayerDravn(playerRen) : nullptr;
    // From here on, a target that is dead, out of reach or not a player counts as no player, which
    // turns off both distance keeping and circling.
    const bool hasPlayer = player && !aiComp->perception.IsTargetOutOfReach(owner, playerRen, true, 1.0f, now);
    const bool near = hasPlayer && player->IsNearTaunter(owner);
    const AIAbilityView view(aiComp->currentAbility);

    bool skipToAnimation = false;
    // Distance is corrected only while not circling, as an approach or retreat request would
    // compete with the orbit. Near, far and other taunters each have their own distance band.
    if (circlingMode == 0 && hasPlayer) {
        uint32_t lowCrc = 0x2CF79678, highCrc = 0x3FB270D3;
        if (near)
            lowCrc = 0x7E916136, highCrc = 0x6DD4879D;
        else if (player->IsFarTaunter(owner))
            lowCrc = 0xDDA90A85, highCrc = 0x9CBE3503;
        const float low = view.Float(lowCrc), high = view.Float(highCrc);
        if (d < low) {
            FleeFromTarget(0.0f, true);
            adjustingDistance = true;
        } else if (d > high) {
            ApproachTarget(0.0f, 0);
            adjustingDistance = true;
        } else {
            const float mid = 0.5f * (low + high);
            // A correction runs on towards the middle of the band instead of ending at its edge.
            // With a band of 4 to 8, an owner at 3 backs away, keeps going at 4.5 and is done at
            // 5.1, less than 1 from the middle at 6.
            if (adjustingDistance && std::fabs(d - mid) < 1.0f)
                adjustingDistance = false;
            else if (d < mid)
                FleeFromTarget(0.0f, true);
            else
                ApproachTarget(0.0f, 0);
        }
    }
    if (circlingMode == 0) {
        if (adjustingDistance) {
            // Circle would replace the approach, retreat or turn just requested with its own stop
            // or orbit, so it is skipped while one is in progress.
            skipToAnimation = true;
        } else if (aiComp->abilityCheckReasons & kAbilityOutsideInnerCone) {
            FaceCurrentTarget();
            adjustingDistance = true;
            skipToAnimation = true;
        }
    } else if (adjustingDistance) {
        skipToAnimation = true;
    }
    if (!skipToAnimation)
        Circle(hasPlayer, playerRen);

    if (animationCountdown.IsDone(now)) {
        // The countdown restarts only once the animation reports that it is running. Until then
        // the request is repeated on each think, so a taunt that could not start yet is not lost.
        if (PieceMobilityType(owner) == 1 && IsOutSignalRaised(owner, kOut_IsTaunting)) {
            animationCountdown.Start(PieceRandomBetween(*aiComp, 0xC46A86D1, 0xC0F0B7FB), now);
        } else {
            SetMoveSetFlag(true);
            // The whole body is used when the ability demands it, or when the owner is not
            // circling and the player is not near; otherwise the taunt is laid over the movement.
            if (view.Bool(0x5CDCEFA1) || (circlingMode == 0 && hasPlayer && !near))
                SetHeldInSignal(owner, kIn_TauntFullBody, true);
            else
                SetHeldInSignal(owner, kIn_TauntOverlay, true);
        }
    }
}

// ---- Turtle ----

void AIBehaviorTurtle::RefreshBehaviorData()
{
    AIBehaviorBase::RefreshBehaviorData();
    // Lowers the request; Think sets it afresh from the mobility type while there is a live
    // target.
    SetHeldInSignal(owner, kIn_Turtling, false);
}

void AIBehaviorTurtle::Activate()
{
    AIBehaviorBase::Activate();
    const float now = gEngineGameTime;
    counterOpening = false;
    attackCountdown.Start(0.0f, now);
    // Keeps its own key for the shield, so that adding and removing refer to the same one even if
    // the current ability changes meanwhile.
    shieldKey = aiComp->currentAbility;
    guardCountdown.Start(0.0f, now);
    shieldRaised = false;
    // Starts with the shield down, in step with shieldRaised; Think adds it when the guard
    // animation reports in.
    if (GameQuorvaneComp* game = GetGameQuorvaneComp(owner))
        game->RemoveShield(shieldKey);
}

void AIBehaviorTurtle::Think()
{
    if (aiComp->currentAbility.IsEmpty())
        return;
    const float now = gEngineGameTime;
    // Each think in the guard pose renews one second of cover, so a brief gap in the signal does
    // not drop the shield. If the signal was last seen at 10.0, the shield goes at the first think
    // from 11.0 on.
    if (IsOutSignalRaised(owner, kOut_IsTurtling))
        guardCountdown.Start(1.0f, now);
    const bool raise = !guardCountdown.IsDone(now);
    // Acts only on a change, so the shield is added once per raise and not on each think.
    if (raise != shieldRaised) {
        shieldRaised = raise;
        if (GameQuorvaneComp* game = GetGameQuorvaneComp(owner)) {
            if (raise)
                game->AddShield(shieldKey, int(kTurtleShieldKind), true);
            else
                game->RemoveShield(shieldKey);
        }
    }
    const RenID target = LiveTarget();
    // An announced opening is used only while the target's counter window is really up, and this
    // way in does not wait for attackCountdown.
    bool attack = counterOpening && target != 0 && IsInSignalRaised(target, kWindow_OpenForMeleeCounter);
    if (!attack && target != 0 && attackCountdown.IsDone(now)) {
        const LocationComp* own = RenGetMatrix(owner);
        const LocationComp* other = RenGetMatrix(target);
        // The second way in needs a target within 2.5 units, 6.25 when squared, and both facing
        // much the same way: for unit rows, a dot product above 0.6 means less than about 53
        // degrees apart.
        if (own && other && DistanceSq3(own->Position(), other->Position()) < 6.25f) {
            const float* a = own->matrix.Row(2);
            const float* b = other->matrix.Row(2);
            attack = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] > 0.6f;
        }
    }
    if (attack) {
        // The opening is used up, and the countdown holds back the next attack of the second kind.
        // Returning here keeps the guard and distance requests below from undoing the stop and the
        // raised flag.
        counterOpening = false;
        attackCountdown.Start(AIAbilityView(aiComp->currentAbility).Float(0xF8ABB6E5), now);
        StopMoving();
        SetMoveSetFlag(true);
        return;
    }
    SetMoveSetFlag(false);
    if (target != 0) {
        const bool turtling = PieceMobilityType(owner) == 1;
        SetHeldInSignal(owner, kIn_Turtling, turtling);
        SetIdleSignal(!turtling);
    }
    const uint32_t reasons = aiComp->abilityCheckReasons;
    // Order matters: an unseen or distant target is approached first, one too close is backed away
    // from, and only at a fitting distance does the owner stop and turn to face it.
    if (!aiComp->perception.IsTargetVisible() || (reasons & kAbilityOutOfRange) || (reasons & 0x2100u)) {
        ApproachTarget(0.0f, 0);
    } else if (reasons & kAbilityTooClose) {
        FleeFromTarget(0.0f, true);
    } else {
        StopMoving();
        if (reasons & kAbilityOutsideInnerCone)
            FaceCurrentTarget();
    }
}

bool AIBehaviorTurtle::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc == kTargetOpenForCounter) {
        aiComp->ExpireBehaviorTimer();
        counterOpening = true;
        // Ending the countdown lets the second kind of attack through as well, should the counter
        // window be closed by the next think.
        attackCountdown.Start(0.0f, gEngineGameTime);
        return true;
    }
    // These events are reported as handled without reaching the base, so they do not disturb the
    // guard.
    if (eventCrc == kBehaviorBusyHandledEvent || eventCrc == kTurtleSwallowedEvent || eventCrc == kSelectedMeleeAttacker)
        return true;
    return AIBehaviorBase::HandleEvent(eventCrc);
}

bool AIBehaviorTurtle::Validate()
{
    const GameQuorvaneComp* game = GetGameQuorvaneComp(owner);
    return game && game->IsResistanceShieldActive(shieldKey) != 0;
}

void AIBehaviorTurtle::Deactivate()
{
    AIBehaviorBase::Deactivate();
    PieceRequestStop(owner);
    SetHeldInSignal(owner, kIn_Turtling, false);
    if (GameQuorvaneComp* game = GetGameQuorvaneComp(owner))
        game->RemoveShield(shieldKey);
    // Matches the removal above. The shield is removed whatever this flag says, so a stale value
    // cannot leave one behind.
    shieldRaised = false;
}

// ---- Sidestep ----

AIBehaviorSidestep::AIBehaviorSidestep(AIComp& ai, const char* name) : AIBehaviorBase(ai, name), nextSideChoice(gEngineGameTime) {}

// The chosen side outlives the activation: sidesteps that follow within kSidestepKeepSeconds keep
// going the same way. The constructor sets the limit to the creation time, so the first activation
// draws a side.
void AIBehaviorSidestep::Activate()
{
    AIBehaviorBase::Activate();
    const float now = gEngineGameTime;
    if (now >= nextSideChoice) {
        nextSideChoice = now + kSidestepKeepSeconds;
        side = RandomDraw() > 0.5f ? 1 : 0;
    }
}

void AIBehaviorSidestep::Think()
{
    // Turning comes first; the orbit is requested only once the target lies within the inner cone.
    if (aiComp->abilityCheckReasons & kAbilityOutsideInnerCone)
        FaceCurrentTarget();
    else
        OrbitTarget(side != 0, 0.0f);
}

void AIBehaviorSidestep::Deactivate()
{
    AIBehaviorBase::Deactivate();
    PieceRequestStop(owner);
}

// ---- Play an animation ----

void AIBehaviorPlayAnim::Activate()
{
    AIBehaviorBase::Activate();
    finished = false;
    minimumTime = 0.0f;
    maximumTime = 3.4028235e38f;
    // Used as a clock, not a countdown: Validate reads only its start time.
    playCountdown.Start(0.0f, gEngineGameTime);
    const AIBehaviorData& data = aiComp->behaviors.currentData;
    if (data.kind == kBehaviorDataPlayAnim) {
        // For this behavior the data's forceFace value carries invulnerability. Only the minimum
        // time comes with the data, so the maximum stays unlimited.
        invulnerable = data.forceFace;
        minimumTime = data.values[0];
    } else {
        const AIAbilityView view(aiComp->brain ? aiComp->brain->GetCurrentAbility() : aiComp->currentAbility);
        invulnerable = view.Bool(0xE224BE1B);
        minimumTime = view.Float(kAbilityChildMinDurationAttrib);
        const float longest = view.Float(kAbilityChildMaxDurationAttrib);
        maximumTime = longest > 0.0f ? longest : 3.4028235e38f;   // 0: until the animation ends
    }
    flags = invulnerable ? flags | kBehaviorFaceWhileChoreBlocks : flags & ~kBehaviorFaceWhileChoreBlocks;
    SetMoveSetFlag(true);
    CheckInvulnerabilityOnActivate();
}

bool AIBehaviorPlayAnim::Validate()
{
    const float elapsed = gEngineGameTime - playCountdown.startTime;
    if (!IsInSignalRaised(owner, moveSetSignal))
        return false;
    // Finishing counts only after the minimum time, and the maximum ends the animation even
    // without a finish event. With 2 and 5 seconds, and the move set signal still up, an event at
    // 1.5 takes effect just after 2, and no event at all means an end just after 5.
    return !(finished && elapsed > minimumTime) && !(elapsed > maximumTime);
}

bool AIBehaviorPlayAnim::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc == kBlockedByAnimation)
        return AIBehaviorBase::HandleEvent(eventCrc);
    if (eventCrc == 0x69F2E0A2u || eventCrc == kPlayAnimDoneEvent) {
        // Either event may report the end, and a second report changes nothing.
        if (!finished) {
            finished = true;
            SetMoveSetFlag(false);
        }
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

void AIBehaviorPlayAnim::Deactivate()
{
    AIBehaviorBase::Deactivate();
    CheckInvulnerabilityOnDeactivate();
}

// ---- Mini game ----

MiniGameSet* AIBehaviorMiniGame::PlayerMiniGames() const
{
    // Looked up again on each use instead of being stored, because the player's Ren can vanish
    // during the struggle. Callers must handle null.
    PlayerDravn* controller = player != 0 && RenIsValid(player) ? GetPlayerDravn(player) : nullptr;
    return controller ? &controller->mMiniGames : nullptr;
}

void AIBehaviorMiniGame::RaiseResultSignals(bool on)
{
    // The one flag selects from both pairs, so aiWinSignal goes with playerWinSignal and
    // aiFailSignal with playerFailSignal. As won is fixed before the signals go up, the same two
    // are lowered later.
    SetHeldInSignal(owner, won ? aiWinSignal : aiFailSignal, on);
    if (player != 0 && RenIsValid(player))
        SetHeldInSignal(player, won ? playerWinSignal : playerFailSignal, on);
}

void AIBehaviorMiniGame::Activate()
{
    AIBehaviorBase::Activate();
    const AIAbilityView view(aiComp->brain ? aiComp->brain->GetCurrentAbility() : aiComp->currentAbility);
    cameraA = view.NameOf(0xA3DBCD5F);
    cameraB = view.NameOf(0x5BB29FA3);
    holdBone = view.NameOf(0x1BEF4EDB);
    playerSignal = view.Int(0x7C3E9EDB);
    playerWinSignal = view.Int(0x54EC3212);
    playerFailSignal = view.Int(0x89A2E855);
    aiFailSignal = view.Int(0xBFCBB1B3);
    aiWinSignal = view.Int(0x28985CA8);
    aiWatchSignal = view.Int(0x8E6E1BF7);
    playerWatchSignal = view.Int(0xB2787530);
    extra[0] = view.Int(0xF84C40C2);
    extra[1] = view.Int(0x9552099D);

    player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    SetMoveSetFlag(true);
    SetHeldInSignal(player, playerSignal, true);
    if (cameraA != 0 && cameraB != 0)
        if (GameCamera* camera = GetActiveGameCamera())
            camera->BeginBlend(2, 0.25f);
    done = won = resultSignalsRaised = false;
    const float blend = view.Float(kMiniGameStartAttrib);
    if (MiniGameSet* games = PlayerMiniGames()) {
        games->mButtonMash.Init(view.Int(0x29A9C5DF), view.Float(0x263A96EA), blend, view.Float(0xE489A538),
                                view.Float(0xE5E11E6C), view.Float(0xF3F2658E), view.Bool(0xF4D14E15), view.Bool(0x73DCFA4D));
        // Takes over the player's input for the struggle; PopInput in Deactivate hands it back.
        games->PushInput(false);
    }
    aiBlendWeight = blend;
    // The two weights add up to 1, so an opening value of 0.3 gives the player 0.7.
    playerBlendWeight = 1.0f - blend;
    state = 1;
}

void AIBehaviorMiniGame::Think()
{
    // The states run 1, 3, 2: the struggle, the switch to the result and the wait for the result
    // animation. State 0 is idle.
    switch (state) {
    case 1: {
        MiniGameSet* games = PlayerMiniGames();
        if (!games) {
            // The player went: the struggle is lost for it.
            won = true;
            state = 3;
            break;
        }
        const int32_t result = games->mButtonMash.GetState();
        if (result == MiniGameBase::kFailed || result == MiniGameBase::kSucceeded) {
            won = result == MiniGameBase::kSucceeded;
            state = 3;
            break;
        }
        const float p = games->mButtonMash.mPct;
        // The weights follow the mash only while both sides report the struggle animation, so
        // neither blends ahead of the other. A fill of 0.7 gives 0.7 and 0.3; a negative one gives
        // 0.5 each.
        if (IsOutSignalRaised(owner, aiWatchSignal) && IsOutSignalRaised(player, playerWatchSignal)) {
            aiBlendWeight = p < 0.0f ? 0.5f : p;
            playerBlendWeight = p < 0.0f ? 0.5f : 1.0f - p;
        }
        // Asks again for the player's struggle animation until the player reports being in it.
        if (playerWatchSignal != 0 && !IsOutSignalRaised(player, playerWatchSignal))
            SetHeldInSignal(player, playerSignal, true);
        break;
    }
    case 3:
        state = 2;
        SetHeldInSignal(player, playerSignal, false);
        SetMoveSetFlag(false);
        // With no result signal for either side there is no animation to wait for; the flag then
        // stays false and the next think finishes the piece.
        if ((won ? aiWinSignal : aiFailSignal) != 0 || (won ? playerWinSignal : playerFailSignal) != 0) {
            RaiseResultSignals(true);
            resultSignalsRaised = true;
        }
        break;
    case 2:
        // The flag is cleared by the animation's end event, after which the signals are lowered
        // and the piece is done.
        if (!resultSignalsRaised) {
            RaiseResultSignals(false);
            done = true;
        }
        break;
    default:
        break;
    }
}

bool AIBehaviorMiniGame::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc == kBehaviorBusyHandledEvent || eventCrc == kBlockedByAnimation)
        return true;
    // Only an end event in state 2 belongs to the result animation; earlier ones come from the
    // struggle and must not cut the result short. The base still receives the event.
    if ((eventCrc == 0x69F2E0A2u || eventCrc == kPlayAnimDoneEvent) && state == 2)
        resultSignalsRaised = false;
    return AIBehaviorBase::HandleEvent(eventCrc);
}

void AIBehaviorMiniGame::Deactivate()
{
    if (player != 0 && RenIsValid(player)) {
        if (Ren* record = RenGetRecord(player); record && record->location) {
            const float* row = record->location->matrix.Row(2);
            Vec4 forward(row[0], 0.0f, row[2], 0.0f);
            // Flattens the facing and reduces it to a turn about the vertical axis, in degrees: a
            // forward of (1, 0, 0) gives 90. A player facing straight up or down has no ground
            // direction, so +z is used, which gives 0.
            forward = Dot3(forward, forward) > 1e-12f ? Normalised(forward) : Vec4(0.0f, 0.0f, 1.0f, 0.0f);
            RenRecordSetHeading(record, Vec4(0.0f, 1.0f, 0.0f, 0.0f), std::atan2(forward.x, forward.z) * 57.29578f);
        }
        if (PlayerDravn* controller = GetPlayerDravn(player)) {
            controller->ResetCamera(0.0f);
            controller->ResetCameraOrientation();
            controller->mMiniGames.PopInput();
        }
    }
    resultSignalsRaised = false;
    done = false;
    // Only this brain type is told the result. won is not reset here but at the next Activate, so
    // it still holds the outcome at this point.
    if (aiComp->GetBrainType() == eBrainBossOverwrite && aiComp->brain)
        aiComp->brain->HandleEvent(NameCrc(won ? "MiniGameBehavior_MiniGameWin" : "MiniGameBehavior_MiniGameFail"), nullptr);
    AIBehaviorBase::Deactivate();
    state = 0;
}

} // namespace Morvek
