/*
 * Turns each everyday behaviour into requests to the owner's mover, mostly through the shared
 * helpers of the base class. Activate reads the current order and resets the run's state, Think
 * issues or renews the movement, and Validate decides whether the behaviour may go on. Some
 * behaviours request their movement once in Activate and then only watch it. Idle and combat
 * movement also react to events, so the flags and states they keep between calls must be reset on
 * activation.
 */
#include "game/ai/AIBehaviorMovement.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

namespace Morvek {

namespace {

using VintraMath::Vec4;

const uint32_t kNextOrbitInvalid = NameCrc("NextOrbitIsInValid");
const uint32_t kFacingAttained = NameCrc("FacingAttained");

// The side of a random draw: true when the whole part of 2r - 0.000001 is not 0.
bool RandomOrbitSide() { return int(2.0f * RandomDraw() - 0.000001f) != 0; }

// Either sign is enough: the AI's own boss flag or one of the two boss brain types.
bool IsBossBrain(const AIComp& ai)
{
    const int type = ai.GetBrainType();
    return ai.HasBossBrain() || type == eBrainBoss || type == eBrainBossOverwrite;
}

} // namespace

// ---- Idle ----

void AIBehaviorIdle::Activate()
{
    AIBehaviorBase::Activate();
    if (MobilityComp* mobility = FindMobilityComp(owner))
        mobility->RequestStop();
    CheckInvulnerabilityOnActivate();
    // Cleared on each activation, so a path failure from some other movement is not taken for a
    // failed walk home.
    returningToTether = false;
}

void AIBehaviorIdle::Deactivate()
{
    AIBehaviorBase::Deactivate();
    CheckInvulnerabilityOnDeactivate();
}

void AIBehaviorIdle::Think()
{
    // The signal is lowered first and raised again further down, so the early return below is the
    // one way out that leaves it down.
    SetMoveSetFlag(false);
    const uint32_t reasons = aiComp->abilityCheckReasons;
    if (!aiComp->currentAbility.IsEmpty() && (reasons & 0x400u)) {
        FaceCurrentTarget();
        if (reasons & 0x200u)
            return;
    }
    SetMoveSetFlag(true);
    // The walk home is only for an idle AI with nothing else to do: a target, an abnormal mind
    // state, loss of control or an escort brain keeps it where it is.
    if ((aiComp->brain && aiComp->brain->mindState != eAIMindStateNormal) || aiComp->target != 0 ||
        IsOutSignalRaised(owner, kOut_OutOfControl) || aiComp->GetBrainType() == eBrainEscort)
        return;
    const Vec4* tether = RenGetPosition(aiComp->tether.ren);
    const Vec4* own = RenGetPosition(owner);
    if (!tether || !own)
        return;
    // This matches the distance at which ReturnToTether starts to act. With a smaller value the
    // flag below would be set for walks that helper declines.
    const float reach = aiComp->tether.outerRadius + 5.0f;
    if (DistanceSq3(*own, *tether) <= reach * reach)
        return;
    // Set before the request, so that a path failure reported during the call is already
    // recognised as belonging to this walk.
    returningToTether = true;
    ReturnToTether();
}

bool AIBehaviorIdle::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc != kAIFailToFindPathEvent || !returningToTether)
        return false;
    // An AI that cannot find its way back is lost to the level; a boss stays.
    if (!IsBossBrain(*aiComp))
        if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr)
            game->Kill(0);
    return true;
}

void AIBehaviorIdleAndSignalMoveset::Activate()
{
    AIBehaviorIdle::Activate();
    SetMoveSetFlag(true);
}

// ---- Chase ----

void AIBehaviorChase::Think() { ApproachTarget(0.0f, 0); }

// ---- Combat movement ----

AIBehaviorCombatMovement::AIBehaviorCombatMovement(AIComp& ai, const char* name) : AIBehaviorBase(ai, name)
{
    orbitSide = RandomOrbitSide();
}

// The factors keep the distance off both ends of the band: for ranges 0.5 and 5 it lies between
// 0.55 and 4.5, and a draw of 0.5 gives 2.525. Staying below the maximum matters because Validate
// fails there, before backing off could complete.
void AIBehaviorCombatMovement::PickBackOffDistance()
{
    const float lo = 1.1f * minimumRange, hi = 0.9f * maximumRange;
    backOffDistance = lo + (hi - lo) * RandomDraw();
}

void AIBehaviorCombatMovement::Activate()
{
    AIBehaviorBase::Activate();
    // A controller's order takes precedence over the AI's own. With an order of another kind the
    // ranges and the back-off distance keep their earlier values.
    const AIBehaviorData& data = controller ? controller->currentData : aiComp->behaviors.currentData;
    if (data.kind == kBehaviorDataCombatMovement) {
        minimumRange = data.values[0];
        maximumRange = data.values[1];
        PickBackOffDistance();
    }
    orbitSide = RandomOrbitSide();
    state = 0;
}

// One transition per call. With a minimum of 0.5 and a back-off distance of 2.5, a target at 3
// starts the circling; at 0.4 a new distance is drawn, the next call flees, and state 3 waits
// until the target is beyond that distance before choosing again. The orbit and the flight are
// each requested once, on the transition.
void AIBehaviorCombatMovement::Think()
{
    const float d = aiComp->perception.targetDistance;
    switch (state) {
    case 0:
        if (d > minimumRange) {
            OrbitTarget(orbitSide, 0.0f);
            FaceTarget(true, aiComp->target);
            state = 1;
        } else {
            PickBackOffDistance();
            state = 2;
        }
        break;
    case 1:
        if (d <= minimumRange) {
            PickBackOffDistance();
            state = 2;
        }
        break;
    case 2:
        if (d <= backOffDistance)
            FleeFromTarget(0.0f, true);
        else
            orbitSide = RandomOrbitSide();
        state = 3;
        break;
    case 3:
        if (d > backOffDistance) {
            orbitSide = RandomOrbitSide();
            state = 0;
        }
        break;
    default:
        state = 0;
        break;
    }
}

bool AIBehaviorCombatMovement::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc == kNextOrbitInvalid) {
        orbitSide = !orbitSide;
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

bool AIBehaviorCombatMovement::Validate() { return aiComp->perception.targetDistance < maximumRange; }

// ---- Facing ----

void AIBehaviorFaceTarget::Activate()
{
    AIBehaviorBase::Activate();
    StopMoving();
}

// The direction is worked out once, here. For a position order it runs from where the owner stands
// now to the point, and later movement does not update it.
void AIBehaviorFaceDirection::Activate()
{
    AIBehaviorBase::Activate();
    facingDirection = Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    const AIBehaviorData& data = aiComp->behaviors.currentData;
    Vec4 wanted;
    bool ordered = false;
    if (data.kind == kBehaviorDataFaceDirection) {
        wanted = data.points[0];
        ordered = true;
    } else if (data.kind == kBehaviorDataFacePosition) {
        if (const Vec4* own = RenGetPosition(owner)) {
            wanted = Sub3(data.points[0], *own);
            ordered = true;
        }
    }
    if (ordered) {
        wanted.y = 0.0f;
        wanted.w = 0.0f;
        // A point straight above, below or at the owner leaves no heading, so the x axis stands
        // in. Otherwise (3, 5, 4) is flattened and becomes (0.6, 0, 0.8).
        facingDirection = Dot3(wanted, wanted) > 1e-12f ? Normalised(wanted) : Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    }
}

void AIBehaviorFaceDirection::Think()
{
    if (IsFacingDirection(facingDirection))
        return;
    if (MobilityComp* mobility = FindMobilityComp(owner))
        mobility->RequestFaceDirection(facingDirection);
}

// This check has side effects: a call that finds the facing reached tells the brain and sends the
// message before it returns false. Calling it again in that state reports again.
bool AIBehaviorFaceDirection::Validate()
{
    const int kind = aiComp->behaviors.currentData.kind;
    if (kind != kBehaviorDataFacePosition && kind != kBehaviorDataFaceDirection)
        return false;
    if (!IsFacingDirection(facingDirection))
        return true;
    if (aiComp->brain)
        aiComp->brain->HandleEvent(kFacingAttained, nullptr);
    SendNamedEvent("MsgFacingAttained", owner, owner, "A mobility component completed its facing request");
    return false;
}

void AIBehaviorFaceDirection::Deactivate()
{
    AIBehaviorBase::Deactivate();
    StopMoving();
}

// ---- Fleeing ----

void AIBehaviorFleeTarget::Activate()
{
    AIBehaviorBase::Activate();
    const AIBehaviorData& data = aiComp->behaviors.currentData;
    const bool ordered = data.kind == kBehaviorDataFleeTarget;
    // Without a flee order the distance is 0, which Validate treats as no limit.
    fleeDistance = ordered ? data.values[0] : 0.0f;
    quiet = ordered && data.forceFace;
}

void AIBehaviorFleeTarget::Think()
{
    SetMoveSetFlag(true);
    FleeFromTarget(0.0f, quiet);
}

bool AIBehaviorFleeTarget::Validate()
{
    return LiveTarget() != 0 && (fleeDistance == 0.0f || aiComp->perception.targetDistance < fleeDistance);
}

void AIBehaviorFleePosition::Think()
{
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!mobility)
        return;
    MobilityRequestParams params = RequestParams(0.0f);
    mobility->RequestFleePosition(aiComp->script.fleeFrom, params);
}

// ---- Investigating ----

int AIBehaviorInvestigate::CanActivate(const AbilityAssetKey&, AIBehaviorData* data)
{
    const AIBrain* brain = aiComp->brain;
    if (!brain || brain->agitator == 0)
        return 0;
    if (data) {
        *data = AIBehaviorData();
        data->kind = kBehaviorDataInvestigate;
        data->autoRelease = false;
        data->points[0] = brain->agitationPosition;
        data->ren = brain->agitator;
    }
    return 1;
}

void AIBehaviorInvestigate::Activate()
{
    AIBehaviorBase::Activate();
    const AIBehaviorData& data = aiComp->behaviors.currentData;
    investigatePoint = data.points[0];
    source = data.ren;
    PlayAIVoice(owner, kVoiceInvestigateMove);
    MoveTo(investigatePoint, 0.0f, false);
}

// Moving keeps the signal down; once the mover rests, or if there is none, each call raises the
// signal and asks for the search voice.
void AIBehaviorInvestigate::Think()
{
    const MobilityComp* mobility = FindMobilityComp(owner);
    if (mobility && mobility->IsMoving()) {
        SetMoveSetFlag(false);
        return;
    }
    SetMoveSetFlag(true);
    PlayAIVoice(owner, kVoiceInvestigateSearch);
}

void AIBehaviorInvestigate::Deactivate()
{
    AIBehaviorBase::Deactivate();
    if (MobilityComp* mobility = FindMobilityComp(owner))
        mobility->RequestStop();
}

// ---- Making way ----

void AIBehaviorGetOutOfZizAra::Activate()
{
    AIBehaviorBase::Activate();
    // The AI's own setting replaces one made through SetRenToAvoid; a 0 there keeps the earlier
    // value.
    if (aiComp->renToAvoid != 0)
        renToAvoid = aiComp->renToAvoid;
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!mobility || renToAvoid == 0 || !RenIsValid(renToAvoid))
        return;
    MobilityRequestParams params = RequestParams(4.0f);
    mobility->RequestEvade(renToAvoid, params);
}

// Time alone ends this, whether or not the evasion got anywhere: activated at 10.0, it is valid at
// 10.7 and no longer at 10.75.
bool AIBehaviorGetOutOfZizAra::Validate() { return gEngineGameTime - activationTime < kMakeWayValidSeconds; }

} // namespace Morvek
