/*
 * Lifts nearby loose objects with physics forces, holds them around the owner and throws them at
 * the AI's target, for two behaviours that share the helpers in the anonymous namespace. Activate
 * resets the slots and the state, and Think then moves the state on step by step, from picking and
 * lifting through repeated throws to a vulnerable pause. Animation and code meet through signals
 * going out and a go cue coming back: HandleEvent clears waitingForCue, and Think acts on that at
 * its next call. The per-slot arrays run in parallel, so one index names an object, its controller
 * and its hold place, and 0 in held marks a free slot. Collision listeners belong to the
 * bombardment's slots and must be detached before it goes.
 */
#include "game/ai/AIBehaviorStorm.h"

#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/SocialManager.h"
#include "game/components/Vec3Ops.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "simulation/destruction/DMMAffectorManager.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kBombardArriveSq = 0.5f, kDebrisArriveSq = 2.0f;
constexpr float kBombardThrowLimitSq = 0.10890001f, kDebrisThrowLimitSq = 0.1f;
constexpr float kDefaultThrowSpeed = 40.0f;
constexpr int kBombardCandidates = 50, kDebrisCandidates = 100;
// Local offsets in the axes StormLocalToWorld uses. Pick indexes this by group number, so the
// number of entries must stay in step with its clamp of 1 to 4.
const Vec4 kGroupAnchors[4] = {Vec4(-2.0f, 3.0f, 2.0f, 1.0f), Vec4(2.0f, 3.0f, 2.0f, 1.0f), Vec4(-1.0f, 4.25f, 0.0f, 1.0f),
                               Vec4(1.0f, 4.25f, 0.0f, 1.0f)};

Vec4 StormPosition(RenID ren) { return RenGetPositionOrOrigin(ren); }

// The owner's matrix applied to a local point (x along its side axis, y up, z forward).
Vec4 StormLocalToWorld(RenID owner, const Vec4& local)
{
    const Vec4 at = StormPosition(owner);
    // The rows of the matrix are the owner's axes, while the translation comes from StormPosition.
    // Without a matrix the offset is added unrotated, so the point still lies near the owner but
    // no longer turns with it.
    const LocationComp* location = RenGetMatrix(owner);
    if (!location)
        return Vec4(at.x + local.x, at.y + local.y, at.z + local.z, 1.0f);
    const auto& m = location->matrix.m;
    return Vec4(at.x + local.x * m[0][0] + local.y * m[1][0] + local.z * m[2][0],
                at.y + local.x * m[0][1] + local.y * m[1][1] + local.z * m[2][1],
                at.z + local.x * m[0][2] + local.y * m[1][2] + local.z * m[2][2], 1.0f);
}

void StormSignal(RenID ren, int signal, bool on, int mode = EventComp::kHeld)
{
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(signal, on, mode);
}

Vec4 TargetAimPoint(const AIComp& ai)
{
    // The plain position is set first so that it remains the answer when the target has no record
    // to take an aim position from.
    Vec4 aim = StormPosition(ai.target);
    if (const Ren* r = RenGetRecord(ai.target))
        RenGetAimPosition(r, aim, RenGetRecord(ai.renID), nullptr);
    return aim;
}

void RecordAttacker(RenID object, RenID attacker)
{
    // This marks the object as claimed. The bombardment later reads the recent attacker back to
    // notice that somebody else has taken an object from it.
    if (SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(object) : nullptr)
        social->SetLastAttacker(attacker, 0);
}

bool GripBusy(RenID owner)
{
    const VurorGripComp* grip = FindVurorGripComp(owner);
    if (!grip)
        return false;
    // A slot counts as busy while it has an object and has not ended, and also when letGo is set,
    // even with no object in it. Either storm that finds the grip busy finishes at once.
    for (const VurorGripParams& slot : grip->slots)
        if ((slot.ren != 0 && slot.state != VurorGripParams::kEnded) || slot.letGo)
            return true;
    return false;
}

bool ObjectCandidate(RenID owner, RenID aiTarget, const SocialComp& social)
{
    const RenID ren = social.renID;
    // Writing the weight test as a negated comparison refuses zero and negative weights, and NaN
    // as well.
    if (ren == owner || !(social.targetPriorityWeight > 0.0f) || ren == aiTarget)
        return false;
    if (gpSocialManager && gpSocialManager->GetRelation(owner, ren) == kRelationAllies)
        return false;
    if (const CharacterComp* character = FindCharacterComp(owner); character && character->shieldRen == ren)
        return false;
    // An intact breakable is refused and a broken one may pass. Objects with no breakable
    // component are not affected by this test.
    if (const BreakableComp* breakable = gpBreakableManager ? gpBreakableManager->GetBreakableComp(ren) : nullptr;
        breakable && !breakable->IsBroken())
        return false;
    return !(gpDMMAffectorManager && gpDMMAffectorManager->GetDMMAffectorComp(ren));
}

// Holds the object up against gravity for a frame, and steers it towards
// the point while it is farther than the threshold; true once within it.
bool MoveObjectToward(RenID object, const Vec4& point, VintraMath::VurorControlerVec3& follow, float thresholdSq)
{
    PhysicsComp* physics = RenIsValid(object) ? PhysicsOf(object) : nullptr;
    if (!physics)
        return false;
    float mass = 0.0f;
    physics->GetTotalMass(mass);
    // Ordinary downward gravity is the fallback for when there is no physics world to ask.
    float g[3] = {0.0f, -9.81f, 0.0f};
    if (const MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld())
        world->GetGravity(g);
    const float gravity = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    const float dt = gEngineFrameTime;
    // A push of gravity times mass against the pull cancels the object's weight for this frame. It
    // comes before the distance test because an object that has already arrived must be held up
    // too, or it would sink away from its point.
    if (gravity > 0.0f)
        physics->ApplyTimedVuror(Vec4(-g[0] / gravity, -g[1] / gravity, -g[2] / gravity, 0.0f), gravity * mass, dt);
    Vec4 centre;
    if (!physics->GetPrimaryBodyCenterOfMass(centre))
        return false;
    const float dSq = DistanceSq3(point, centre);
    // Steering stops inside the threshold and is skipped for a zero frame time. The distance is
    // measured before this frame's forces act, so arrival is reported on a later call than the
    // push that caused it.
    if (dSq >= thresholdSq && dt > 0.0f) {
        Vec4 direction;
        float speed = 0.0f;
        physics->GetVelocityDirectionAndSpeed(direction, speed);
        // The controller's output is treated as an acceleration: it is split into direction and
        // size, then multiplied by the mass, so heavy and light objects follow alike. A null or
        // zero output applies nothing, which also avoids dividing by zero.
        const Vec4* force = follow.Update(point, centre, AddScaled3(Vec4(), direction, speed), dt);
        const float magnitude = force ? std::sqrt(Dot3(*force, *force)) : 0.0f;
        if (magnitude > 0.0f)
            physics->ApplyVuror(AddScaled3(Vec4(), *force, 1.0f / magnitude), magnitude * mass);
    }
    return dSq < thresholdSq;
}

void ThrowObjectAt(const AIComp& ai, RenID object, float limitSq, float speedAttrib)
{
    PhysicsComp* physics = PhysicsOf(object);
    if (!physics)
        return;
    const Vec4 aim = TargetAimPoint(ai);
    VintraMath::Mat44 transform;
    transform.m[3][0] = aim.x;
    transform.m[3][1] = aim.y;
    transform.m[3][2] = aim.z;
    // The throw is a keyframed move that reaches the aim point after t seconds. An object 20 units
    // away at the default speed of 40 gets 0.5 seconds; one within the limit gets a single frame,
    // so t does not shrink towards zero with the distance.
    float t = gEngineFrameTime;
    const float dSq = DistanceSq3(aim, StormPosition(object));
    if (dSq > limitSq)
        t = std::sqrt(dSq) / (speedAttrib > 0.0f ? speedAttrib : kDefaultThrowSpeed);
    physics->MoveAllToKeyframe(transform, t);
}

void ResetFollow(VintraMath::VurorControlerVec3& follow, float stiffness)
{
    // A slot's controller may carry state from an earlier object, so it is cleared before the new
    // gains are set. A stiffness of 5 gives gains of 5 and 0.5, the same as the constructors use.
    follow.Reset();
    follow.mRateGain = stiffness * 0.1f;
    follow.mValueGain = stiffness;
}

// The candidates around the owner, visited once from a random start.
template <class Take>
void VisitCandidates(RenID owner, float radius, int maximum, Take take)
{
    if (!gpSocialManager)
        return;
    CompsInRadius<SocialComp> found;
    const int n = gpSocialManager->GetSocialCompsInRadius(StormPosition(owner), radius, found, maximum);
    if (n <= 0)
        return;
    // The random start keeps the storm from favouring the same objects each time. With n = 10 a
    // draw of 0.35 starts at index 3; the clamp guards both ends, so a draw of 1 with n = 50
    // starts at 49.
    int index = std::clamp(int(RandomDraw() * float(n) - 0.000001f), 0, n - 1);
    // The index wraps round, so each candidate is offered at most once. The callback returns true
    // to go on, also after refusing a candidate, and false to stop.
    for (int visited = 0; visited < n; ++visited, index = (index + 1) % n)
        if (!take(*found.comps[index]))
            return;
}

int MaxObjects(const AIAbilityView& view)
{
    static const uint32_t kMaxObjectsAttrib = NameCrc("ability_impressive_max_objects");
    // Pick numbers its slots from 0 up to this maximum, so the cap of 20 also bounds the highest
    // slot index it can write. Zero or less makes Pick take nothing.
    return std::min(view.Int(kMaxObjectsAttrib), 20);
}

float VulnerableTime(const AIAbilityView& view)
{
    static const uint32_t kVulnerable = NameCrc("ability_vulnerable_time");
    return view.Float(kVulnerable);
}

float BoundingRadiusOf(RenID ren)
{
    const PhysicsComp* physics = PhysicsOf(ren);
    return physics ? physics->GetBoundingRadius() : 0.0f;
}

// What both storms share. The go cue ends the wait for it; the busy events
// are theirs to swallow.
bool StormHearsEvent(uint32_t eventCrc, bool& waitingForCue)
{
    // The cue clears the flag in whatever state it arrives. States that need a fresh cue therefore
    // set the flag again when they raise their throw signal.
    if (eventCrc == kStormGoCue) {
        waitingForCue = false;
        return true;
    }
    return eventCrc == 0x21B98AF2u || eventCrc == kBehaviorBusyHandledEvent;
}

template <size_t N>
int HeldFocusObjects(const RenID (&held)[N], RenID* out, int max)
{
    // Free slots are skipped, so the result is packed at the front of out and may be shorter than
    // the slot array. A null out gives 0.
    int n = 0;
    for (const RenID ren : held)
        if (ren != 0 && n < max && out)
            out[n++] = ren;
    return n;
}

// The storm's own signal and the vulnerable one off, everything let go.
void EndStorm(RenID owner, int stormSignal)
{
    // Both storms call this from Deactivate, so the signals go off even when the behaviour is cut
    // short before its own states would have lowered them.
    StormSignal(owner, stormSignal, false);
    StormSignal(owner, kIn_IsVulnerable, false);
    if (VurorGripComp* grip = FindVurorGripComp(owner))
        grip->ReleaseAll();
}

} // namespace

// ---- The bombardment's listener ----

bool OverlordBombardmentCollisionListener::Initialize()
{
    // The slot's listener is reused for later objects, so the previous contact has to be forgotten
    // here or it would be read as a hit by the new one.
    contactPoint = Vec4();
    collided = false;
    return true;
}

void OverlordBombardmentCollisionListener::Leave()
{
    if (PhysicsComp* physics = GetOwner()) {
        // The component also keeps a direct pointer to its listener. It is cleared only if it
        // points at this one, so a listener set by someone else stays in place.
        if (physics->gripLightningListener == this)
            physics->gripLightningListener = nullptr;
        physics->RemoveCollisionListener(this);
    }
}

void OverlordBombardmentCollisionListener::ContactCallback(const MorvekPhysics::CollisionData& data,
                                                           MorvekPhysics::CollisionResult&, unsigned)
{
    // ReleaseListeners sets this to null, which turns a late callback into a no-op.
    if (!behavior)
        return;
    // The other body's owner is preferred. If it has none, this side's owner stands in, so a
    // thrown object that hits something without an owner still gets past the zero test below.
    RenID other = data.otherEntity ? RenID(data.otherEntity->owner) : 0;
    if (other == 0 && data.ownEntity)
        other = data.ownEntity->owner;
    if (other == 0 || other == behavior->owner)
        return;
    const PhysicsComp* own = GetOwner();
    const RenID self = own ? own->renID : 0;
    // Contacts that involve an object still held are ignored, so held objects bumping into each
    // other do not count. Think empties the slot at the throw, and from then on the object's own
    // hits are recorded.
    if (behavior->HoldsObject(other) || (self != 0 && behavior->HoldsObject(self)))
        return;
    // A later contact overwrites the point, so contactPoint is that of the latest accepted hit.
    collided = true;
    contactPoint = Vec4(data.position[0], data.position[1], data.position[2], 1.0f);
}

// ---- OverlordBombardment ----

AIBehaviorOverlordBombardment::AIBehaviorOverlordBombardment(AIComp& ai, const char* typeName)
    : AIBehaviorBase(ai, typeName)
{
    for (VintraMath::VurorControlerVec3& f : follow) {
        f.mRateGain = 0.5f;
        f.mValueGain = 5.0f;
    }
    phaseTimer.Start(0.0f, Now());
}

AIBehaviorOverlordBombardment::~AIBehaviorOverlordBombardment() { ReleaseListeners(); }

void AIBehaviorOverlordBombardment::ReleaseListeners()
{
    // Wherever a listener went (a held object, or a thrown one the charge
    // took it to), it leaves: nothing keeps a listener of a gone behaviour.
    for (OverlordBombardmentCollisionListener& listener : listeners) {
        listener.Leave();
        listener.behavior = nullptr;
    }
}

void AIBehaviorOverlordBombardment::RefreshBehaviorData()
{
    AIBehaviorBase::RefreshBehaviorData();
    // Each signal is cleared in the same mode in which Think later raises it.
    StormSignal(owner, kIn_Bombardment, false, EventComp::kHeld);
    StormSignal(owner, kIn_ThrowLeft, false, EventComp::kOneFrame);
}

Vec4 AIBehaviorOverlordBombardment::GatherPoint() const
{
    // The point is worked out anew on each call, so the whole cluster follows the owner as it
    // moves and turns towards the target.
    const AIAbilityView view(aiComp->currentAbility);
    return StormLocalToWorld(owner, Vec4(-2.0f, view.Float(kStormGatherHeightAttrib), 2.0f, 1.0f));
}

bool AIBehaviorOverlordBombardment::HoldsObject(RenID ren) const
{
    // Zero is ruled out first because free slots hold 0 and would otherwise match.
    return ren != 0 && std::find(std::begin(held), std::end(held), ren) != std::end(held);
}

void AIBehaviorOverlordBombardment::Activate()
{
    AIBehaviorBase::Activate();
    state = kCharging;
    phaseTimer.Start(0.0f, Now());
    thrownAny = false;
    // The lift may not begin before the go cue, so the flag has to be set for each new run.
    waitingForCue = true;
    StopMoving();
    std::fill(std::begin(held), std::end(held), RenID(0));
    // kFinished has no case in Think, so a storm that finds the grip busy does nothing more and
    // never raises its signal.
    if (GripBusy(owner))
        state = kFinished;
}

bool AIBehaviorOverlordBombardment::MoveAllToHoldPoints()
{
    const Vec4 gather = GatherPoint();
    bool all = true;
    // The move stands before "&& all" on purpose: the other way round, the first object still on
    // its way would stop the later ones from being held up. With nothing held the result is true.
    // The offsets are added along world axes and do not turn with the owner.
    for (int i = 0; i < kSlots; ++i)
        if (held[i] != 0 && RenIsValid(held[i]))
            all = MoveObjectToward(held[i], AddScaled3(gather, holdOffsets[i], 1.0f), follow[i], kBombardArriveSq) && all;
    return all;
}

void AIBehaviorOverlordBombardment::Pick()
{
    const AIAbilityView view(aiComp->currentAbility);
    const int maximum = MaxObjects(view);
    const float stiffness = view.Float(kStormStiffnessAttrib);
    const AbilityAssetKey linkedB = AbilityDefGetLinkedAbilityB(view.def);
    static const uint32_t kWeight = NameCrc("weight_description");
    int taken = 0;
    if (maximum > 0)
        VisitCandidates(owner, view.Float(kStormRadiusAttrib), kBombardCandidates, [&](const SocialComp& social) {
            // A weight value of 2 or more is needed here. Returning true only passes over this
            // candidate and lets the visit continue.
            if (!ObjectCandidate(owner, aiComp->target, social) || RenAttribGetInt(social.renID, kWeight) <= 1)
                return true;
            const int slot = taken++;
            held[slot] = social.renID;
            RecordAttacker(social.renID, owner);
            ResetFollow(follow[slot], stiffness);
            const float r1 = RandomDraw(), r2 = RandomDraw();
            // The angle covers three quarters of a circle, and the object's own radius is added so
            // that large objects sit farther out. With both draws 0.5 and a radius of 0.5, the
            // angle is 2.356 and the reach 2.0, giving an offset of about (-1.41, 0, -1.41).
            const float angle = r1 * 4.712389f, reach = 1.0f + r2 + BoundingRadiusOf(social.renID);
            holdOffsets[slot] = Vec4(std::cos(angle) * reach, 0.0f, -std::sin(angle) * reach, 0.0f);
            // The second linked ability runs once for each object taken, with that object as its
            // target.
            if (!linkedB.IsEmpty()) {
                AbilityData data;
                data.target = social.renID;
                ExecuteAbilityWithEffect(owner, linkedB, &data);
            }
            return taken < maximum;
        });
    if (taken > 0) {
        state = kLifting;
        // The timer has zero length: its start time measures the lift, and because it is already
        // done, the first throw needs no pause.
        phaseTimer.Start(0.0f, Now());
    } else {
        state = kFinished;
    }
}

void AIBehaviorOverlordBombardment::Think()
{
    for (RenID& object : held) {
        if (object == 0)
            continue;
        // This relies on the order of the state values: the states that follow picking must
        // compare greater than kPicking.
        if (state > kPicking) {
            const SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(object) : nullptr;
            const RenID attacker = social ? social->GetRecentAttacker() : 0;
            if (attacker != 0 && attacker != owner) {
                object = 0;   // someone else took it
                continue;
            }
        }
        // The claim is renewed on every Think, so the owner remains the recent attacker unless
        // someone else acts on the object in between.
        RecordAttacker(object, owner);
    }
    const float now = Now();
    const bool outsideCone = (aiComp->abilityCheckReasons & kAbilityOutsideInnerCone) != 0;
    switch (state) {
    case kCharging:
        // The storm does not start until the target is inside the inner cone; until then the owner
        // just turns towards it.
        if (outsideCone) {
            FaceCurrentTarget();
            return;
        }
        state = kPicking;
        StormSignal(owner, kIn_Bombardment, true);
        {
            const AIAbilityView view(aiComp->currentAbility);
            const AbilityAssetKey linkedA = AbilityDefGetLinkedAbilityA(view.def);
            if (!linkedA.IsEmpty()) {
                AbilityData data;
                ExecuteAbilityWithEffect(owner, linkedA, &data);
            }
        }
        return;
    case kPicking: Pick(); return;
    case kLifting:
        if (waitingForCue) {
            // Restarting the timer while waiting makes the lift's time limit count from the cue
            // and not from the pick.
            phaseTimer.Start(0.0f, now);
            return;
        }
        // The move is evaluated first, so the objects are pushed even in the frame where time runs
        // out. The time limit keeps one stuck object from holding up the storm for ever.
        if (MoveAllToHoldPoints() || now - phaseTimer.startTime > kStormLiftSeconds)
            state = kAiming;
        return;
    case kAiming:
        if (!outsideCone)
            state = kWaiting;
        else
            FaceCurrentTarget();
        MoveAllToHoldPoints();
        return;
    case kWaiting: {
        // Both are needed: the animation must report ready, and the pause set by the last throw
        // must be over. The objects are held up meanwhile.
        if (!(IsOutSignalRaised(owner, kOut_IsReady) && phaseTimer.IsDone(now))) {
            MoveAllToHoldPoints();
            return;
        }
        // One object goes per round. After the last throw the storm passes through aiming and
        // waiting once more, finds the slots empty and takes the branch below.
        if (std::any_of(std::begin(held), std::end(held), [](RenID r) { return r != 0; })) {
            StormSignal(owner, kIn_ThrowLeft, true, EventComp::kOneFrame);
            waitingForCue = true;
            state = kThrowing;
            return;
        }
        // The vulnerable pause is the price of having thrown. If others took all the objects
        // first, the storm finishes without it.
        if (thrownAny) {
            const AIAbilityView view(aiComp->currentAbility);
            state = kVulnerable;
            phaseTimer.Start(VulnerableTime(view), now);
            StormSignal(owner, kIn_IsVulnerable, true);
        } else {
            state = kFinished;
        }
        StormSignal(owner, kIn_Bombardment, false);
        return;
    }
    case kThrowing: {
        if (waitingForCue) {
            MoveAllToHoldPoints();
            return;
        }
        const AIAbilityView view(aiComp->currentAbility);
        // The pause is counted from the throw itself, and kWaiting checks it after the owner has
        // aimed again.
        phaseTimer.Start(view.Float(kStormThrowPauseAttrib), now);
        state = kAiming;
        const Vec4 aim = TargetAimPoint(*aiComp);
        int nearest = -1;
        float best = 0.0f;
        for (int i = 0; i < kSlots; ++i) {
            if (held[i] == 0 || !RenIsValid(held[i]))
                continue;
            const float dSq = DistanceSq3(aim, StormPosition(held[i]));
            // The object nearest the target goes first; on a tie the lower slot wins.
            if (nearest < 0 || dSq < best) {
                nearest = i;
                best = dSq;
            }
        }
        if (nearest >= 0) {
            ThrowObjectAt(*aiComp, held[nearest], kBombardThrowLimitSq, view.Float(kStormThrowSpeedAttrib));
            thrownAny = true;
            waitingForCue = false;
            // The slot must be emptied before the move below, or the holding force would pull the
            // thrown object back to its place.
            held[nearest] = 0;
        }
        MoveAllToHoldPoints();
        return;
    }
    case kVulnerable:
        if (phaseTimer.IsDone(now)) {
            StormSignal(owner, kIn_IsVulnerable, false);
            state = kFinished;
        }
        return;
    default: return;
    }
}

bool AIBehaviorOverlordBombardment::HandleEvent(uint32_t eventCrc)
{
    return StormHearsEvent(eventCrc, waitingForCue) || AIBehaviorBase::HandleEvent(eventCrc);
}

int AIBehaviorOverlordBombardment::GetFocusObjects(RenID* out, int max)
{
    return HeldFocusObjects(held, out, max);
}

void AIBehaviorOverlordBombardment::Deactivate()
{
    AIBehaviorBase::Deactivate();
    EndStorm(owner, kIn_Bombardment);
    ReleaseListeners();
}

OverlordBombardmentCollisionListener* AIBehaviorOverlordBombardment::GetCollisionListener(RenID ai, RenID object)
{
    AIComp* comp = FindAIComp(ai);
    // The type check is what makes the cast below valid, since the current behaviour could be of
    // another class.
    if (!comp || comp->behaviors.currentType != eBehaviorOverlordBombardment || object == 0)
        return nullptr;
    auto* storm = static_cast<AIBehaviorOverlordBombardment*>(comp->behaviors.Current());
    if (!storm)
        return nullptr;
    for (int i = 0; i < kSlots; ++i) {
        if (storm->held[i] != object)
            continue;
        OverlordBombardmentCollisionListener& listener = storm->listeners[i];
        // The slot's listener may still sit on an object thrown earlier. It is taken off there
        // first, and if that fails the caller gets null, so that one listener is not bound to two
        // objects.
        if (PhysicsComp* bound = listener.GetOwner()) {
            const RenID boundRen = bound->renID;
            if (!RenIsValid(boundRen) || !PhysicsOf(boundRen) || !bound->RemoveCollisionListener(&listener))
                return nullptr;
            if (bound->gripLightningListener == &listener)
                bound->gripLightningListener = nullptr;
        }
        // The listener is only prepared here; nothing in this method attaches it to the object's
        // physics component.
        listener.behavior = storm;
        listener.Initialize();
        return &listener;
    }
    return nullptr;
}

// ---- DebrisStorm ----

AIBehaviorDebrisStorm::AIBehaviorDebrisStorm(AIComp& ai, const char* typeName) : AIBehaviorBase(ai, typeName)
{
    for (VintraMath::VurorControlerVec3& f : follow) {
        f.mRateGain = 0.5f;
        f.mValueGain = 5.0f;
    }
    // -1 means that the slot belongs to no group.
    std::fill(std::begin(group), std::end(group), -1);
    phaseTimer.Start(0.0f, Now());
}

void AIBehaviorDebrisStorm::RefreshBehaviorData()
{
    AIBehaviorBase::RefreshBehaviorData();
    StormSignal(owner, kIn_DebrisStorm, false, EventComp::kHeld);
    StormSignal(owner, kIn_ThrowLeft, false, EventComp::kOneFrame);
    StormSignal(owner, kIn_ThrowRight, false, EventComp::kOneFrame);
}

void AIBehaviorDebrisStorm::Activate()
{
    AIBehaviorBase::Activate();
    state = kStart;
    phaseTimer.Start(0.0f, Now());
    throwLeftNext = false;
    waitingForCue = true;
    StopMoving();
    std::fill(std::begin(held), std::end(held), RenID(0));
    std::fill(std::begin(group), std::end(group), -1);
    // This comes before the signal and the shield, so a busy grip ends the storm without raising
    // either.
    if (GripBusy(owner)) {
        state = kFinished;
        return;
    }
    StormSignal(owner, kIn_DebrisStorm, true);
    if (CharacterComp* character = FindCharacterComp(owner)) {
        const AIAbilityView view(aiComp->currentAbility);
        character->EnableShield(view.Float(kStormShieldAttrib), 1.0f);
    }
}

bool AIBehaviorDebrisStorm::MoveAllToHoldPoints()
{
    bool all = true;
    for (int i = 0; i < kSlots; ++i)
        if (held[i] != 0 && RenIsValid(held[i]))
            all = MoveObjectToward(held[i], holdPoints[i], follow[i], kDebrisArriveSq) && all;
    return all;
}

void AIBehaviorDebrisStorm::Pick()
{
    static const uint32_t kGroupsAttrib = NameCrc("ability_debris_storm_grip_groups");
    static const uint32_t kWeight = NameCrc("weight_description");
    const AIAbilityView view(aiComp->currentAbility);
    const int maximum = MaxObjects(view);
    const float stiffness = view.Float(kStormStiffnessAttrib);
    const int groups = std::clamp(view.Int(kGroupsAttrib), 1, 4);
    // The integer division drops the remainder: a maximum of 14 in 4 groups gives 3 each, so at
    // most 12 are taken. A maximum of 3 in 4 groups gives 0, and the storm finishes with nothing
    // picked.
    const int perGroup = maximum / groups;
    int taken = 0, currentGroup = 0, inGroup = 0, anchor = -1;
    float anchorRadius = 0.0f;
    if (maximum > 0 && perGroup > 0)
        VisitCandidates(owner, view.Float(kStormRadiusAttrib), kDebrisCandidates, [&](const SocialComp& social) {
            if (!ObjectCandidate(owner, aiComp->target, social) || RenAttribGetInt(social.renID, kWeight) != 2)
                return true;
            const int slot = taken++;
            const RenID ren = social.renID;
            held[slot] = ren;
            group[slot] = currentGroup;
            RecordAttacker(ren, owner);
            ResetFollow(follow[slot], stiffness);
            const float radius = BoundingRadiusOf(ren);
            // The first object of a group takes the fixed anchor place, and the others are
            // arranged around it.
            if (inGroup == 0) {
                anchor = slot;
                anchorRadius = radius;
                holdPoints[slot] = StormLocalToWorld(owner, kGroupAnchors[currentGroup]);
            } else {
                Vec4 u = Sub3(StormPosition(ren), StormPosition(held[anchor]));
                const float length = std::sqrt(Dot3(u, u));
                // Two objects at the same position give no direction, so the x axis is used to
                // avoid dividing by zero.
                u = length > 0.0f ? AddScaled3(Vec4(), u, 1.0f / length) : Vec4(1, 0, 0, 0);
                // The distance adds both bounding radii and a small random gap, so the object
                // clears its anchor: radii of 0.7 and 0.5 with a draw of 0.4 give 1.3. The minus
                // sign puts it on the side opposite to where it lay.
                holdPoints[slot] = AddScaled3(holdPoints[anchor], u, -(0.25f * RandomDraw() + radius + anchorRadius));
            }
            // A full group moves on to the next anchor, and the visit ends once the last group is
            // full, before an index past the anchors could be used.
            if (++inGroup >= perGroup) {
                inGroup = 0;
                if (++currentGroup >= groups)
                    return false;
            }
            return taken < maximum;
        });
    if (taken > 0) {
        state = kLifting;
        phaseTimer.Start(0.0f, Now());
    } else {
        state = kFinished;
    }
}

void AIBehaviorDebrisStorm::ThrowGroup()
{
    const AIAbilityView view(aiComp->currentAbility);
    phaseTimer.Start(view.Float(kStormThrowPauseAttrib), Now());
    // This assumes that more groups remain; the test at the end replaces it when this was the last
    // one.
    state = kWaiting;
    int thrownGroup = -1, thrown = 0;
    bool othersLeft = false;
    const AbilityAssetKey linkedB = AbilityDefGetLinkedAbilityB(view.def);
    for (int i = 0; i < kSlots; ++i) {
        if (held[i] == 0 || !RenIsValid(held[i]))
            continue;
        // The first valid held object decides which group goes. Slots were filled group by group,
        // so the groups leave in ascending order.
        if (thrownGroup < 0)
            thrownGroup = group[i];
        if (group[i] != thrownGroup) {
            othersLeft = true;
            continue;
        }
        // Only the first object of the group launches the projectile, from its own hold point, and
        // the rest fly along with it.
        if (thrown++ == 0 && !linkedB.IsEmpty() && gpProjectileManager) {
            const AIAbilityView b(linkedB);
            const float speed = b.Float(0x43583478u);
            const Vec4 direction = Normalised(Sub3(TargetAimPoint(*aiComp), holdPoints[i]));
            // The lifetime lets the projectile just cover the ability's range: 30 units at a speed
            // of 60 last 0.5 seconds. A speed of zero gives 0 instead of a division by zero.
            const float lifetime = speed > 0.0f && b.def ? b.def->mInitiateCheck.fMaxRange / speed : 0.0f;
            const RenID projectile = gpProjectileManager->Launch(PROJECTILE_TYPE_VURORPUSH, holdPoints[i], direction,
                                                                 speed, lifetime, owner, aiComp->target, linkedB, 0);
            // The projectile starts amid the held objects and must ignore them. This works because
            // no slot of this group has been emptied yet, so it has to run before held[i] is
            // cleared below.
            if (projectile != 0)
                for (const RenID ren : held)
                    if (ren != 0)
                        gpProjectileManager->AddIgnoredRen(projectile, ren);
        }
        ThrowObjectAt(*aiComp, held[i], kDebrisThrowLimitSq, view.Float(kStormThrowSpeedAttrib));
        held[i] = 0;
    }
    // With no other group left, or nothing valid to throw, the shield drops and the vulnerable
    // pause begins. The pause timer set at the top is overwritten here.
    if (thrown == 0 || !othersLeft) {
        state = kVulnerable;
        if (CharacterComp* character = FindCharacterComp(owner))
            character->DisableShield();
        phaseTimer.Start(VulnerableTime(view), Now());
        StormSignal(owner, kIn_IsVulnerable, true);
        StormSignal(owner, kIn_DebrisStorm, false);
    }
}

void AIBehaviorDebrisStorm::Think()
{
    const float now = Now();
    switch (state) {
    case kStart:
        // Nothing is picked before the go cue arrives; the lift that follows needs no further cue.
        if (!waitingForCue)
            state = kPicking;
        return;
    case kPicking: Pick(); return;
    case kLifting:
        // Objects that cannot reach their places are overruled by the time limit, as in the
        // bombardment.
        if (MoveAllToHoldPoints() || now - phaseTimer.startTime > kStormLiftSeconds)
            state = kWaiting;
        return;
    case kWaiting:
        if (!phaseTimer.IsDone(now)) {
            MoveAllToHoldPoints();
            return;
        }
        // The hands alternate, starting with the right because Activate sets throwLeftNext to
        // false.
        StormSignal(owner, throwLeftNext ? kIn_ThrowLeft : kIn_ThrowRight, true, EventComp::kOneFrame);
        throwLeftNext = !throwLeftNext;
        // Setting the flag again makes the throw wait for a new cue, so the group leaves in step
        // with the animation.
        waitingForCue = true;
        state = kThrowing;
        return;
    case kThrowing:
        if (waitingForCue) {
            MoveAllToHoldPoints();
            return;
        }
        ThrowGroup();
        return;
    case kVulnerable:
        if (phaseTimer.IsDone(now)) {
            StormSignal(owner, kIn_IsVulnerable, false);
            state = kFinished;
        }
        return;
    default: return;
    }
}

bool AIBehaviorDebrisStorm::HandleEvent(uint32_t eventCrc)
{
    return StormHearsEvent(eventCrc, waitingForCue) || AIBehaviorBase::HandleEvent(eventCrc);
}

int AIBehaviorDebrisStorm::GetFocusObjects(RenID* out, int max)
{
    return HeldFocusObjects(held, out, max);
}

void AIBehaviorDebrisStorm::Deactivate()
{
    AIBehaviorBase::Deactivate();
    EndStorm(owner, kIn_DebrisStorm);
    // ThrowGroup drops the shield only after the last group, so a storm that ends earlier has to
    // drop it here.
    if (CharacterComp* character = FindCharacterComp(owner); character && RenIsValid(character->shieldRen))
        character->DisableShield();
}

} // namespace Morvek
