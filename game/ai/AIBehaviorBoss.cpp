/*
 * Runs four boss moves: a dash that strikes what it sweeps over, a timed backing-off reaction, a
 * chain of random dash legs with a zap after each, and a set of numbered attacks that launch
 * projectiles or hold and push a target. Activate resets the state and raises move-set signals,
 * then the animation answers through cues and events, and these advance the state far more than
 * Think does. Think handles work done on every update, such as moving, probing and holding.
 * Deactivate lowers the signals again and undoes locks, shields and input maps, so a move that is
 * cut short must still pass through it.
 */
#include "game/ai/AIBehaviorBoss.h"

#include "game/ai/AIBehaviorEvasion.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EntityPhysics.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorPowerStarts.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/GameDamage.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "fx/effects/VfxManager.h"
#include "input/MorvekInput.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "simulation/destruction/DMMManager.h"

#include <cfloat>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

const uint32_t kBlockedByAnimation = NameCrc("BehaviorGetBlockedByAnimation");
const uint32_t kBlockedByVurizize = NameCrc("BehaviorGetBlockedByVurizize");
constexpr int32_t kBlockedByOwnAnimation = 11;   // a blocking reason the dash runs through
constexpr float kDegToRad = 0.017453292f;
constexpr uint32_t kImpactCastFlags = 0xB2;
constexpr uint32_t kWallCastFlags = 0x1;
constexpr int kVoiceSeeOvertide = 5;

Vec4 BossPosition(RenID ren) { return RenGetPositionOrOrigin(ren); }

// Reads a row of the world matrix as a direction; row 2 is used here as the facing. Without a
// location it falls back to +Z for row 2 and +X for any other row, so callers never get a zero
// vector from a missing matrix.
Vec4 BossAxis(RenID ren, int row)
{
    const LocationComp* location = RenGetMatrix(ren);
    if (!location)
        return row == 2 ? Vec4(0, 0, 1, 0) : Vec4(1, 0, 0, 0);
    const float* m = location->matrix.m[row];
    return Vec4(m[0], m[1], m[2], 0.0f);
}

void BossSignal(RenID ren, int signal, bool on, int mode = EventComp::kHeld)
{
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(signal, on, mode);
}

// Not a pure query: the scaled cost goes to AbilitySpendVurorEnergy, so call it once per
// activation and not as a repeated test.
bool BossCanPay(RenID owner, const AbilityAssetKey& ability)
{
    const AIAbilityView view(ability);
    float cost = view.Float(kVurorCostAttrib);
    AbilityScaleCost(owner, view.def, &cost);
    return AbilitySpendVurorEnergy(owner, cost, view.Bool(kVurorCostRefuseEmptyAttrib));
}

// Starts from the plain position, which remains the answer when the Ren has no record to take an
// aim point from.
Vec4 AimPositionOf(RenID ren, RenID viewer)
{
    Vec4 aim = BossPosition(ren);
    if (const Ren* r = RenGetRecord(ren))
        RenGetAimPosition(r, aim, RenIsValid(viewer) ? RenGetRecord(viewer) : nullptr, nullptr);
    return aim;
}

RenID ResultRen(const CollisionSystem::CollisionResult& result) { return result.ren ? result.ren->renID : RenID(0); }

// False means either no hit or no collision world. In the second case out is left as it was, so
// read it only after a true result. The given cast flags are added to those SetupInput chose, and
// the ignored Ren is normally the caster itself.
bool SweepClosest(const Vec4& from, const Vec4& to, float radius, uint32_t castFlags, RenID ignore, const char* name,
                  CollisionSystem::CollisionResult& out)
{
    if (!CollisionSystem::GetWorld())
        return false;
    MorvekPhysics::CastInput input;
    const float a[4] = {from.x, from.y, from.z, 1.0f};
    const float b[4] = {to.x, to.y, to.z, 1.0f};
    input.SetupInput(a, b, nullptr, MorvekCollisionFlags::kAllPhysical, kVurorDashCastFilter, false, name);
    input.flags |= castFlags;
    MorvekPhysics::CastInput::IgnoreRen(ignore, input, false);
    out.Reset();
    return CollisionSystem::SphereCastClosest(input, radius, out);
}

} // namespace

// ---- VurorDash ----

AIBehaviorVurorDash::AIBehaviorVurorDash(AIComp& ai, const char* typeName) : AIBehaviorBase(ai, typeName)
{
    probeLength = RenAttribGetFloat(owner, kVurorDashProbeLengthRenAttrib);
    phaseTimer.Start(0.0f, Now());
}

void AIBehaviorVurorDash::Activate()
{
    AIBehaviorBase::Activate();
    // Payment comes before the target lock and all setup. A boss that cannot pay goes straight to
    // kFinished with the old dash values untouched, and nothing reads them in that state.
    if (!BossCanPay(owner, aiComp->currentAbility)) {
        state = kFinished;
        return;
    }
    dashTarget = aiComp->target;
    aiComp->perception.LockTarget();
    const AIAbilityView view(aiComp->currentAbility);
    speed = view.Float(kVurorDashSpeedAttrib);
    duration = view.Float(kVurorDashDurationAttrib);
    if (controller && controller->currentData.kind == kBehaviorDataDash) {
        // A script creator leaves −1 where it means "the ability's own value".
        const AIBehaviorData& order = controller->currentData;
        // Only values above zero override, so an order of speed −1 and duration 2 keeps the
        // ability's speed and dashes for 2 seconds. Zero counts as not set, just like −1.
        if (order.values[0] > 0.0f)
            speed = order.values[0];
        if (order.values[1] > 0.0f)
            duration = order.values[1];
        if (order.ren != 0)
            dashTarget = order.ren;
    }
    impactRadius = view.Float(kVurorDashImpactRadiusAttrib);
    impactForce = view.Float(kVurorDashImpactForceAttrib);
    coneAngle = view.Float(kVurorDashConeAngleAttrib);
    homing = view.Bool(kVurorDashHomingAttrib);
    aimAtDashStart = view.Bool(kVurorDashAimAtStartAttrib);
    const float stop = view.Float(kVurorDashStopDistanceAttrib);
    // Kept squared because Think compares it with a squared distance: a stop distance of 3 is
    // stored as 9.
    stopDistanceSq = stop * stop;
    // The attribute's value is used as a pointer to three floats; zero means the ability has none
    // and the probe starts at the owner's own position.
    const Def::DefValue offset = view.def ? Def::AttribMapGetValue(view.def->mAbilityAttribs, kVurorDashProbeOffsetAttrib) : 0;
    const float* v = reinterpret_cast<const float*>(offset);
    probeOffset = v ? Vec4(v[0], v[1], v[2], 0.0f) : Vec4();
    state = kPreparing;
    targetHit = false;
    dashCueReceived = false;
    // Marks the target while the boss prepares and winds up; StartDash stops the effect again.
    if (const uint32_t effect = uint32_t(view.Int(kVurorDashTargetEffectAttrib)); effect != 0 && RenIsValid(dashTarget))
        if (gpVfxManager)
            gpVfxManager->StartEffectOnRen(effect, dashTarget);
    // This limit covers preparing and winding up together, through the check at the end of Think.
    // StartDash then restarts the same timer with the dash duration.
    phaseTimer.Start(kVurorDashTimeOut, Now());
}

// Lays the probe towards the target, flattened to the probe's own height so that the dash stays
// level. With no valid target, or one straight above or below, there is no level direction to
// normalise and the owner's facing is used.
void AIBehaviorVurorDash::Aim()
{
    probeStart = AddScaled3(BossPosition(owner), probeOffset, 1.0f);
    Vec4 aim = BossPosition(dashTarget);
    aim.y = probeStart.y;
    const Vec4 to(aim.x - probeStart.x, aim.y - probeStart.y, aim.z - probeStart.z, 0.0f);
    const float length = std::sqrt(Dot3(to, to));
    direction = length < FLT_EPSILON || !RenIsValid(dashTarget) ? BossAxis(owner, 2) : AddScaled3(Vec4(), to, 1.0f / length);
    // The probe reaches past this frame's travel, so a hit is seen before the body gets there. At
    // speed 20, a frame of 0.05 and a probe length of 2 it is 20 × 0.05 + 2 = 3 long.
    probeEnd = AddScaled3(probeStart, direction, speed * gEngineFrameTime + probeLength);
}

// Moves the probe along with the owner but keeps the direction of the last Aim, which is what
// makes a dash without homing run straight.
void AIBehaviorVurorDash::StraightProbe()
{
    probeStart = AddScaled3(BossPosition(owner), probeOffset, 1.0f);
    probeEnd = AddScaled3(probeStart, direction, speed * gEngineFrameTime + probeLength);
    probeEnd.y = probeStart.y;
}

// Entered from HandleEventData once the wind-up is over. With aimAtDashStart the direction is
// taken now, so the target's movement during the wind-up counts; otherwise the one from the end of
// kPreparing stands.
void AIBehaviorVurorDash::StartDash()
{
    phaseTimer.Start(duration, Now());
    if (aimAtDashStart)
        Aim();
    if (RenIsValid(dashTarget) && gpVfxManager) {
        const AIAbilityView view(aiComp->currentAbility);
        if (const uint32_t effect = uint32_t(view.Int(kVurorDashTargetEffectAttrib)); effect != 0)
            gpVfxManager->StopEffectOnRen(effect, dashTarget);
    }
    state = kDashing;
}

// Tells whether something static stands in the way. It lifts the shared probe in place, so it has
// to run after CheckForImpacts, which needs the unlifted one; the next Aim or StraightProbe lays
// the probe afresh.
bool AIBehaviorVurorDash::CheckForWallHit()
{
    // With a sphere of radius 1, a lift of 1.5 leaves 0.5 between its underside and the probe's
    // former height, so low obstacles and the ground do not stop the dash.
    probeStart.y += 1.5f;
    probeEnd.y = probeStart.y;
    CollisionSystem::CollisionResult hit;
    if (!SweepClosest(probeStart, probeEnd, 1.0f, kWallCastFlags, owner, "CheckForWallHit", hit))
        return false;
    const RenID ren = ResultRen(hit);
    if (ren == 0 || !RenIsValid(ren))
        return false;
    const PhysicsComp* physics = PhysicsOf(ren);
    if (!physics)
        return false;
    // A body driven by a physical character is something to hit, not a wall to stop at.
    if (const AnimationComp* animation = FindAnimationComp(ren); animation && animation->HasPhysicalCharacter())
        return false;
    // Static: no proxy, no dynamic and no keyframed body.
    return !physics->HasPhysics() && !physics->IsCharacterOrHasKeyframedBody();
}

// Does two separate things per update: a cone impact for destructible matter at the probe's end,
// sent whether or not anything is hit, and a sweep that strikes at most one Ren, the closest.
void AIBehaviorVurorDash::CheckForImpacts()
{
    AbilityAssetKey impactKey = aiComp->currentAbility;
    {
        const AIAbilityView view(aiComp->currentAbility);
        // A linked ability, if there is one, supplies the damage further down. ApplyAbilityHit
        // still gets the dash ability itself.
        const AbilityAssetKey linked = AbilityDefGetLinkedAbilityA(view.def);
        if (!linked.IsEmpty())
            impactKey = linked;
    }
    GameDamage damage;
    damage.ClearHitInfo();
    if (gpDMMManager) {
        const float axis[3] = {direction.x, direction.y, direction.z};
        const float apex[3] = {probeEnd.x, probeEnd.y, probeEnd.z};
        gpDMMManager->DMMApplyConeImpact(impactForce, axis, apex, coneAngle * kDegToRad, impactRadius, 0.0f, -1, false,
                                         false, false, false, true, 0);
    }
    CollisionSystem::CollisionResult hit;
    if (!SweepClosest(probeStart, probeEnd, impactRadius, kImpactCastFlags, owner, "CheckForImpacts", hit))
        return;
    const RenID ren = ResultRen(hit);
    // Entries are only added during a dash and cleared in Deactivate. Once kMaxHits strikes have
    // landed, further ones are dropped until the next activation.
    if (ren == 0 || hitCount >= kMaxHits)
        return;
    const float now = Now();
    // The same Ren can be struck again only after kVurorDashRehitSeconds. Each new strike takes
    // its own entry, so one Ren struck three times uses three, and every entry has to be checked
    // for a timer still running.
    for (int i = 0; i < hitCount; ++i)
        if (hits[i].ren == ren && !hits[i].timer.IsDone(now))
            return;
    hits[hitCount].ren = ren;
    hits[hitCount].timer.Start(kVurorDashRehitSeconds, now);
    ++hitCount;
    if (ren == dashTarget)
        targetHit = true;
    AbilityData data;
    data.target = ren;
    ApplyAbilityHit(owner, Vec4(), aiComp->currentAbility, data);
    const Vec4 sweep(probeEnd.x - probeStart.x, probeEnd.y - probeStart.y, probeEnd.z - probeStart.z, 0.0f);
    damage.SetHitInfo(hit.contactPoint, Normalised(sweep), ren, hit.normal);
    const AIAbilityView impact(impactKey);
    damage.InitFromAbility(owner, impact.def);
    SetupAbilityDamage(ren, impactKey, &damage);
}

void AIBehaviorVurorDash::Think()
{
    // HandleEventData sets the flag and adds up the time between two updates. An update without a
    // blocking event resets the sum, so only unbroken blocking longer than
    // kVurorDashBlockedSeconds ends the behaviour, whatever state it is in.
    if (!blockedThisUpdate) {
        blockedTime = 0.0f;
    } else {
        blockedThisUpdate = false;
        if (blockedTime > kVurorDashBlockedSeconds) {
            state = kFinished;
            return;
        }
    }
    const float now = Now();
    switch (state) {
    case kPreparing:
        // The boss turns until the target is inside the inner cone and only then raises the
        // move-set flag. Aim comes first so that a direction exists before the wind-up can lead to
        // a dash.
        if (aiComp->abilityCheckReasons & kAbilityOutsideInnerCone) {
            FaceCurrentTarget();
        } else {
            if (!aimAtDashStart)
                Aim();
            SetMoveSetFlag(true);
            state = kWindingUp;
        }
        break;
    // Nothing to do here: the StartDash cue and then the end of the chore lead on to kDashing,
    // unless the time limit below runs out first.
    case kWindingUp:
        break;
    case kDashing: {
        if (homing) {
            Vec4 at = BossPosition(dashTarget);
            // Measured at the owner's height, so a target above or below still counts as reached.
            // Restarting the timer at zero ends the dash through the same branch as its normal
            // expiry.
            at.y = BossPosition(owner).y;
            if (targetHit || DistanceSq3(BossPosition(owner), at) <= stopDistanceSq)
                phaseTimer.Start(0.0f, now);
        }
        if (!phaseTimer.IsDone(now)) {
            if (homing)
                Aim();
            else
                StraightProbe();
            CheckForImpacts();
            // Tested after the impacts because it shifts the probe. The translation below is still
            // added in this update; recovery begins with the next one.
            if (CheckForWallHit())
                phaseTimer.Start(0.0f, now);
            if (CharacterComp* character = FindCharacterComp(owner))
                character->motion.AddTranslation(AddScaled3(Vec4(), direction, speed));
        } else {
            state = kRecovering;
            SetMoveSetFlag(false);
            BossSignal(owner, kIn_StopMoveDash, false);
            BossSignal(owner, kIn_LosingBalance, false);
        }
        return;
    }
    // Impacts still count while the boss slows down. This state returns before the timer check, so
    // it lasts until the chore-finished event arrives or the blocked check at the top ends it.
    case kRecovering:
        StraightProbe();
        CheckForImpacts();
        return;
    default:
        return;
    }
    if (phaseTimer.IsDone(now))
        state = kFinished;
}

bool AIBehaviorVurorDash::HandleEventData(uint32_t eventCrc, const void* data)
{
    // The data points to the blocking reason. Missing data or the boss's own animation is accepted
    // without counting, while any other reason adds one frame's time to the sum Think compares.
    if (eventCrc == kBlockedByAnimation || eventCrc == kBlockedByVurizize) {
        if (data && *static_cast<const int32_t*>(data) != kBlockedByOwnAnimation) {
            blockedThisUpdate = true;
            blockedTime += gEngineFrameTime;
        }
        return true;
    }
    if (eventCrc == kBossIgnoredEventA || eventCrc == kBossIgnoredEventB)
        return true;
    if (eventCrc == kBossChoreFinishedEvent) {
        // The chore may finish before the cue has come; the dash does not start then, and the
        // event goes on to the base class.
        if (state == kWindingUp && dashCueReceived) {
            StartDash();
            return true;
        }
        if (state == kRecovering) {
            state = kFinished;
            return true;
        }
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

bool AIBehaviorVurorDash::OnEventCue(uint32_t cueCrc, uint32_t)
{
    static const uint32_t kStartDash = NameCrc("StartDash");
    if (cueCrc != kStartDash)
        return false;
    // Only noted here. The dash itself waits for the chore to finish, so it does not begin in the
    // middle of the wind-up animation.
    dashCueReceived = true;
    return true;
}

void AIBehaviorVurorDash::Deactivate()
{
    const float now = Now();
    // Emptying the table lets the next dash strike the same Ren at once, without the rest of an
    // old rehit wait.
    for (HitEntry& entry : hits) {
        entry.ren = 0;
        entry.timer.Start(0.0f, now);
    }
    hitCount = 0;
    dashTarget = 0;
    aiComp->perception.UnlockTarget(now);
    phaseTimer.Start(0.0f, now);
    blockedTime = 0.0f;
    blockedThisUpdate = false;
    BossSignal(owner, kIn_StopMoveDash, false);
    BossSignal(owner, kIn_LosingBalance, false);
    AIBehaviorBase::Deactivate();
}

// ---- VurorReaction ----

void AIBehaviorVurorReaction::Activate()
{
    AIBehaviorBase::Activate();
    if (MobilityComp* mobility = FindMobilityComp(owner)) {
        // The stop comes first so that it ends the old movement and not the retreat ordered on the
        // next line.
        mobility->RequestStop();
        FleeFromTarget(0.1f, true);
    }
    aiComp->perception.LockTarget();
    float low = 0.0f, high = 0.0f;
    {
        const AIAbilityView view(aiComp->currentAbility);
        high = view.Float(kVurorReactionMaxAttrib);
        low = view.Float(kVurorReactionMinAttrib);
    }
    // Picks a random length between the two limits: with 1 and 3, a draw of 0.5 gives 2 seconds.
    reactionTimer.Start(low + RandomDraw() * (high - low), Now());
    PlayAIVoice(owner, kVoiceSeeOvertide);
    BossSignal(owner, kIn_IdleFace, true);
}

// Raised anew on each update, so the signal comes back if something else lowered it meanwhile.
void AIBehaviorVurorReaction::Think() { BossSignal(owner, kIn_IdleFace, true); }

// The base class fills both values; only the speed is then replaced by the ability's own, and the
// flags stay as the base set them.
void AIBehaviorVurorReaction::GetRange(float& speed, uint32_t& flags)
{
    AIBehaviorBase::GetRange(speed, flags);
    const AIAbilityView view(aiComp->currentAbility);
    speed = view.Float(kVurorDashSpeedAttrib);
}

void AIBehaviorVurorReaction::Deactivate()
{
    AIBehaviorBase::Deactivate();
    aiComp->perception.UnlockTarget(Now());
    BossSignal(owner, kIn_IdleFace, false);
}

// ---- OverlordDashLightning ----

void AIBehaviorOverlordDashLightning::LowerDirectionSignals()
{
    // Which direction was raised is not recorded, so all four are lowered.
    for (const int signal : {kIn_DashLeft, kIn_DashRight, kIn_DashForward, kIn_DashBackward})
        BossSignal(owner, signal, false);
}

void AIBehaviorOverlordDashLightning::RefreshBehaviorData()
{
    AIBehaviorBase::RefreshBehaviorData();
    BossSignal(owner, kIn_DashLightning, false, EventComp::kHeld);
    LowerDirectionSignals();
    BossSignal(owner, kIn_Zap, false, EventComp::kUntilTransition);
}

// Only prepares the first leg. The StartComplete cue starts it, and until then the destination is
// the zero vector.
void AIBehaviorOverlordDashLightning::Activate()
{
    AIBehaviorBase::Activate();
    state = kStarting;
    dashDestination = Vec4(0, 0, 0, 0);
    zapCount = 0;
    StopMoving();
    BossSignal(owner, kIn_DashLightning, true);
    LowerDirectionSignals();
    BossSignal(owner, kIn_Zap, false);
}

// Flies one leg in a random level direction, with its length drawn between the linked ability's
// dodge distances. A draw of (0.3, −0.4) has length 0.5 and becomes the direction (0.6, −0.8).
void AIBehaviorOverlordDashLightning::StartDashLeg()
{
    state = kDashing;
    // Each component is a draw spread over [−1, 1).
    const float a = 2.0f * RandomDraw() - 1.0f;
    const float b = 2.0f * RandomDraw() - 1.0f;
    Vec4 d(a, 0.0f, b, 0.0f);
    const float lengthSq = Dot3(d, d);
    // Two draws near zero give no usable direction, and dividing by their length would blow up, so
    // +X stands in.
    d = lengthSq < FLT_EPSILON ? Vec4(1, 0, 0, 0) : AddScaled3(Vec4(), d, 1.0f / std::sqrt(lengthSq));
    float distance = 0.0f;
    {
        const AIAbilityView view(aiComp->currentAbility);
        const AIAbilityView linked(AbilityDefGetLinkedAbilityA(view.def));
        const float high = linked.Float(kDodgeMaxDistanceAttrib), low = linked.Float(kDodgeMinDistanceAttrib);
        distance = low + RandomDraw() * (high - low);
    }
    // The destination is filled before a direction signal goes up, so GetDashDest already has it
    // when the dash animation begins.
    AIDashDestination(d, owner, distance, dashDestination);
    switch (AIDirectionSector(d, owner)) {
    case 1: BossSignal(owner, kIn_DashForward, true); break;
    case 2: BossSignal(owner, kIn_DashBackward, true); break;
    case 3: BossSignal(owner, kIn_DashRight, true); break;
    case 4: BossSignal(owner, kIn_DashLeft, true); break;
    // A direction that fits no sector raises no signal, so no dash would follow and no cue would
    // ever come; the behaviour ends here instead of waiting.
    default: state = kFinished; break;
    }
}

bool AIBehaviorOverlordDashLightning::OnEventCue(uint32_t cueCrc, uint32_t)
{
    static const uint32_t kStartComplete = NameCrc("StartComplete");
    static const uint32_t kDashStart = NameCrc("DashStart");
    static const uint32_t kDashComplete = NameCrc("DashComplete");
    static const uint32_t kZapComplete = NameCrc("ZapComplete");
    static const uint32_t kMaxIterations = NameCrc("ability_impressive_max_iterations");
    if (cueCrc == kStartComplete) {
        StartDashLeg();
        return true;
    }
    // The dash is under way, so its direction signal has done its work and must not linger into
    // the next leg. The cue is still reported as not handled.
    if (cueCrc == kDashStart) {
        LowerDirectionSignals();
        return false;
    }
    if (cueCrc == kDashComplete) {
        state = kZapping;
        BossSignal(owner, kIn_Zap, true);
        return true;
    }
    if (cueCrc == kZapComplete) {
        ++zapCount;
        int legs = 0;
        {
            const AIAbilityView view(aiComp->currentAbility);
            legs = view.Int(kMaxIterations);
        }
        // With 3 iterations, the first and second zap each start another leg and the third ends
        // the move. A count of 0 or 1 still gives one full leg, since the test comes after the
        // first zap.
        if (zapCount < legs)
            StartDashLeg();
        else
            state = kFinished;
        return true;
    }
    return false;
}

bool AIBehaviorOverlordDashLightning::GetDashDest(Vec4& out)
{
    // The caller's w is kept; only the position is overwritten.
    out = Vec4(dashDestination.x, dashDestination.y, dashDestination.z, out.w);
    return true;
}

bool AIBehaviorOverlordDashLightning::HandleEvent(uint32_t eventCrc)
{
    // These events are absorbed because the move ends by its own cues: a chore finishing between
    // two legs must not reach the base class.
    if (eventCrc == kBlockedByAnimation || eventCrc == kBossChoreFinishedEvent || eventCrc == kBossIgnoredEventA ||
        eventCrc == kBossIgnoredEventB)
        return true;
    return AIBehaviorBase::HandleEvent(eventCrc);
}

void AIBehaviorOverlordDashLightning::Deactivate()
{
    AIBehaviorBase::Deactivate();
    BossSignal(owner, kIn_DashLightning, false);
    LowerDirectionSignals();
    BossSignal(owner, kIn_Zap, false);
}

// ---- OvvraNurrim ----

void AISetVelocityFromBone(RenID owner, uint32_t boneCrc, RenID target)
{
    // A zero frame time would divide by zero below. Written as a negated test, it turns away NaN
    // too.
    if (!(gEngineFrameTime > 0.0f))
        return;
    VintraMath::Mat44 bone;
    if (!GetBoneWorldMatrix(bone, owner, boneCrc, nullptr))
        return;
    const Vec4 at = BossPosition(target);
    const Vec4 hold(bone.m[3][0], bone.m[3][1], bone.m[3][2], 0.0f);
    // The velocity that closes the whole gap in one frame: 0.5 units at a frame of 0.05 gives 10.
    // It has to be set again on each update, or the target would fly on past the bone.
    SetRenLinearVelocity(target, Vec4((hold.x - at.x) / gEngineFrameTime, (hold.y - at.y) / gEngineFrameTime,
                                      (hold.z - at.z) / gEngineFrameTime, 0.0f));
}

const char* AIBehaviorOvvraNurrim::PhaseName(int value)
{
    switch (value) {
    case kStart: return "Start State";
    case kStartPickup: return "Start Pickup State";
    case kPickup: return "Pickup State";
    case kPush: return "Push State";
    case kFinishDelay: return "FinishDelayState";
    default: return "Unknown Mode";
    }
}

namespace {

RenID FirstPlayer() { return gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0; }

void SwitchShield(RenID owner, bool on)
{
    CharacterComp* character = FindCharacterComp(owner);
    if (!character)
        return;
    if (on)
        character->EnableShield(2.0f, 1.0f);
    else
        character->DisableShield();
}

} // namespace

void AIBehaviorOvvraNurrim::Activate()
{
    AIBehaviorBase::Activate();
    finished = false;
    // On failure mode is not read from the ability, so the handlers that depend on it do not act
    // for this attempt.
    if (!BossCanPay(owner, aiComp->currentAbility)) {
        finished = true;
        return;
    }
    const AIAbilityView view(aiComp->currentAbility);
    mode = view.Int(kImpressiveModeAttrib);
    // These modes launch projectiles and keep turning towards the target while the animation
    // blocks. Mode 4 gets neither the shield nor the facing flag.
    if (mode == 1 || mode == 2 || mode == 3 || mode == 5) {
        flags |= kBehaviorFaceWhileChoreBlocks;
        SwitchShield(owner, true);
    } else if (mode == 6) {
        SwitchShield(owner, true);
        phase = kStart;
        holdBone = view.NameOf(kImpressiveHoldBoneAttrib);
        MorvekInput* input = Engine().Input();
        // Remembers whether the push succeeded, as Deactivate may pop only what was pushed here.
        inputPushed = input && input->PushInputMap("empty", 0) == kInputOk;
    }
    // Raised last, because the cues the animation sends back are judged by mode and phase.
    SetMoveSetFlag(true);
}

// For mode 6 the cues form a fixed order: the first picks the target up, the second pushes it
// away, the third ends the move. Think does the work of each phase on its next update.
bool AIBehaviorOvvraNurrim::HandleEvent(uint32_t eventCrc)
{
    static const uint32_t kCue1 = NameCrc("Behavior_Cue1");
    static const uint32_t kCue2 = NameCrc("Behavior_Cue2");
    static const uint32_t kCue3 = NameCrc("Behavior_Cue3");
    static const uint32_t kFire = NameCrc("Behavior_FireImpressiveMoveProjectile");
    if (eventCrc == kCue1 && mode == 6) {
        phase = kStartPickup;
        BossSignal(FirstPlayer(), kIn_MidAirStruggle, true);
        return true;
    }
    if (eventCrc == kBossChoreFinishedEvent) {
        if (mode >= 1 && mode <= 6)
            finished = true;
        return true;
    }
    if (eventCrc == kCue2 && mode == 6) {
        phase = kPush;
        BossSignal(FirstPlayer(), kIn_MidAirStruggle, false);
        return true;
    }
    // The event arms the launch, and Launch disarms it after firing, so one event gives at most
    // one volley. Modes 4 and 6 launch nothing from here.
    if (eventCrc == kFire) {
        launchPending = true;
        if (mode == 1 || mode == 2 || mode == 3 || mode == 5)
            Launch();
        return true;
    }
    if (eventCrc == 0x00241822u || eventCrc == kBossIgnoredEventA)
        return true;
    // Ends all modes but 4, yet reports the event as not handled.
    if (eventCrc == kBlockedByVurizize) {
        if (mode != 4)
            finished = true;
        return false;
    }
    if (eventCrc == kCue3 && mode == 6) {
        finished = true;
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

void AIBehaviorOvvraNurrim::Think()
{
    if (mode != 6)
        return;
    const RenID target = aiComp->target;
    switch (phase) {
    // Puts the target on the bone once, so that the velocity used from the next update on only has
    // to follow the bone's motion and not cross the whole distance in one frame.
    case kStartPickup: {
        VintraMath::Mat44 bone;
        if (GetBoneWorldMatrix(bone, owner, holdBone, nullptr))
            RenRecordSetPosition(RenGetRecord(target), Vec4(bone.m[3][0], bone.m[3][1], bone.m[3][2], 1.0f));
        phase = kPickup;
        return;
    }
    case kPickup:
        AISetVelocityFromBone(owner, holdBone, target);
        return;
    // Moving on to kFinishDelay at once makes the push happen a single time; that phase then waits
    // for an event to end the move.
    case kPush: {
        AbilityData data;
        data.target = target;
        AbilityVurorPushStart(owner, aiComp->currentAbility, &data);
        phase = kFinishDelay;
        return;
    }
    default:
        return;
    }
}

void AIBehaviorOvvraNurrim::Launch()
{
    if (!launchPending || !gpProjectileManager)
        return;
    const AIAbilityView view(aiComp->currentAbility);
    const float speed = view.Float(kVurorDashSpeedAttrib), second = view.Float(kImpressiveSecondLaunchAttrib);
    const RenID target = aiComp->target;
    // An invalid target makes the shot aim at the first player, while the projectile is still
    // given the original target.
    const RenID live = RenIsValid(target) ? target : 0;
    const Vec4 aim = AimPositionOf(live != 0 ? live : FirstPlayer(), owner);
    // The owner itself is the muzzle unless the ability names an attachment and that attachment is
    // found.
    RenID attachment = owner;
    if (const uint32_t name = view.NameOf(kImpressiveAttachmentAttrib); name != 0 && GetLocationHooks().findAttachedByName)
        if (const RenID found = GetLocationHooks().findAttachedByName(RenGetRecord(owner), name); found != 0)
            attachment = found;
    const auto fire = [&](int kind, const Vec4& from, const Vec4& along) {
        gpProjectileManager->Launch(kind, from, along, speed, second, owner, target, aiComp->currentAbility, 0);
    };
    const auto fireFrom = [&](const Vec4& origin) {
        const Vec4 d = Normalised(Sub3(aim, origin));
        // The start lies 1.25 units behind the origin along the line of fire: a shot towards +Z
        // from z = 0 begins at z = −1.25.
        fire(PROJECTILE_TYPE_VURORPUSH, AddScaled3(origin, d, -1.25f), d);
    };
    switch (mode) {
    case 1: fireFrom(BossPosition(attachment)); break;
    case 2: {
        // Takes the attachment's place but the boss's height, and flies along the boss's facing
        // without aiming at the target.
        Vec4 origin = BossPosition(attachment);
        origin.y = BossPosition(owner).y;
        fire(PROJECTILE_TYPE_QUORRLSPIKE, origin, BossAxis(owner, 2));
        break;
    }
    case 3: {
        if (live == 0)
            return;   // nothing leaves; the launch stays pending
        const Vec4 boss = BossPosition(owner), at = BossPosition(live);
        // Two spikes start on either side of the line from target to boss and converge on the
        // target. With the target at the origin, the boss at z = 10, a back distance of 4 and a
        // side distance of 2, they start at x = −2 and x = 2, both at z = 4.
        const Vec4 u = Normalised(Sub3(boss, at));
        const Vec4 s(-u.z, 0.0f, u.x, 0.0f);
        const Vec4 base = AddScaled3(at, u, view.Float(kImpressiveSpikeBackAttrib));
        const float side = view.Float(kImpressiveSpikeSideAttrib);
        for (const float sign : {1.0f, -1.0f}) {
            Vec4 origin = AddScaled3(base, s, sign * side);
            origin.y = boss.y;
            fire(PROJECTILE_TYPE_QUORRLSPIKE, origin, Normalised(Sub3(at, origin)));
        }
        break;
    }
    case 5: {
        Vec4 shoulder;
        // A model without this bone fires from the boss's position instead.
        if (!GetBoneWorldPosition(shoulder, owner, NameCrc("lShoulder[0]"), nullptr))
            shoulder = BossPosition(owner);
        fireFrom(shoulder);
        break;
    }
    default: return;
    }
    launchPending = false;
}

void AIBehaviorOvvraNurrim::Deactivate()
{
    // The mode decides what has to be undone, so it is tested here and below before it is cleared.
    if (mode == 6) {
        BossSignal(FirstPlayer(), kIn_MidAirStruggle, false);
        // Only a map of its own: a failed push must not take the player's.
        if (MorvekInput* input = Engine().Input(); input && inputPushed)
            input->PopInputMap(0);
    }
    inputPushed = false;
    // Mode 4 did not switch the shield on, so its state is left alone.
    if (mode != 4)
        SwitchShield(owner, false);
    mode = 0;
    finished = false;
    launchPending = false;
    flags &= ~kBehaviorFaceWhileChoreBlocks;
    BossSignal(owner, kIn_OutOfControl, false);
    BossSignal(owner, kIn_LosingBalance, false);
    AIBehaviorBase::Deactivate();
}

} // namespace Morvek
