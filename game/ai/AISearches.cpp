// The searches an AI runs for its behaviours and powers: the loose objects
// it may float or hurl, the best of them to throw at its target, and where
// to land when it jumps closer to its target or away from it (none changes
// the AI); and whether its move set can run an ability's signal.
#include "game/ai/AIComp.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/CoverPointComp.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/TargetingPyramid.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/TargetScoring.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kLooseReachFactor = 1.5f;
constexpr float kLooseMaxSpeed = 200.0f;
constexpr float kLooseMaxTurn = 100.0f;
constexpr float kOwnReleaseSeconds = 2.0f;   // what it let go itself is passed over this long
constexpr int kLooseGatherMax = 100;
constexpr float kJumpCloserReach = 45.0f;
constexpr float kJumpCloserTurn = 0.3926991f;   // 22.5 degrees either way
constexpr int kJumpCloserTries = 5;
constexpr int kJumpAwayTries = 10;
constexpr float kJumpCloserSnap = 3.0f;
constexpr float kJumpAwaySnap = 1.0f;
constexpr int32_t kJumpPathFlag = 0x10;

float SearchDistSq(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

bool AIComp::IsUsableLooseObject(const PhysicsComp* physics, float range) const
{
    if (!physics)
        return false;
    const RenID ren = physics->renID;
    // What its own character carries is in its hands already.
    if (const CharacterComp* character = FindCharacterComp(renID); character && character->carriedRen == ren)
        return false;
    if (!RenAttribGetBoolean(ren, kAILooseObjectAttrib))
        return false;
    const Vec4* own = RenGetPosition(renID);
    const Vec4* at = RenGetPosition(ren);
    // The range is widened by half and compared squared: a range of 20 accepts objects up to 30
    // units away, 900 squared. For FindLooseObjects, which gathers within the same range, this
    // only leaves slack.
    if (!own || !at || SearchDistSq(*own, *at) > kLooseReachFactor * kLooseReachFactor * range * range)
        return false;
    Vec4 direction, axis;
    float speed = 0.0f, turn = 0.0f;
    physics->GetVelocityDirectionAndSpeed(direction, speed);
    physics->GetAngularVelocityAxisAndSpeed(axis, turn);
    if (speed > kLooseMaxSpeed || turn > kLooseMaxTurn)
        return false;
    return !WasDroppedRecently(ren);
}

// out needs room for capacity entries, and so does distSq unless it is null; entries past the
// returned count are not written. Objects come in the order the physics manager gathered them, as
// nothing is sorted here.
int AIComp::FindLooseObjects(float minRange, float maxRange, const PhysicsComp** out, float* distSq, int capacity) const
{
    if (capacity <= 0)
        return 0;
    const Vec4* own = RenGetPosition(renID);
    // An AI that holds an object gets that object alone, without the range, speed or ownership
    // tests. If the held object is invalid or lacks physics the result is 0, and no search for
    // another one starts while heldObject is set.
    if (heldObject != 0) {
        const PhysicsComp* held = RenIsValid(heldObject) ? PhysicsOf(heldObject) : nullptr;
        const Vec4* at = RenGetPosition(heldObject);
        if (!held || !own || !at)
            return 0;
        out[0] = held;
        if (distSq)
            distSq[0] = SearchDistSq(*own, *at);
        return 1;
    }
    if (!own || !gpPhysicsManager)
        return 0;
    CompsInRadius<PhysicsComp> found;
    gpPhysicsManager->GatherCompsInRadius(*own, maxRange, nullptr, found, kLooseGatherMax, true);
    int kept = 0;
    const float now = Now();
    for (int i = 0; i < found.count && kept < capacity; ++i) {
        const PhysicsComp* physics = found.comps[i];
        const float d = found.distSq[i].x;
        const RenID ren = physics->renID;
        // The gathered distances are squared, so minRange is squared too: with a minRange of 3,
        // anything whose value is below 9 is skipped.
        if (d < minRange * minRange || !RenAttribGetBoolean(ren, kAILooseObjectAttrib))
            continue;
        // Only the latest release is remembered here: an object let go at time 10 is skipped at
        // 11.9 and passes this test again from 12 on.
        if (ren == lastReleased && now - lastReleaseTime < kOwnReleaseSeconds)
            continue;
        if (IsZeroGHeldByOther(renID, ren) || !IsUsableLooseObject(physics, maxRange))
            continue;
        out[kept] = physics;
        if (distSq)
            distSq[kept] = d;
        ++kept;
    }
    return kept;
}

bool AIComp::IsThrowCandidate(RenID candidate, int lightest, int heaviest) const
{
    // Without a social manager the relation test is skipped rather than failed, and the remaining
    // tests decide.
    if (gpSocialManager && gpSocialManager->GetRelation(renID, candidate) == 1)
        return false;
    if (const PhysicsComp* physics = PhysicsOf(candidate); physics && physics->HasCharacter())
        return false;
    if (candidate == target)
        return false;
    // (Destructible affectors are refused once the destruction kit has them.)
    static const uint32_t kWeightDescription = NameCrc("weight_description");
    // Both bounds are inclusive: a call with 3 and 4 accepts weights 3 and 4 and refuses 2 and 5.
    const int weight = RenAttribGetInt(candidate, kWeightDescription);
    return weight >= lightest && weight <= heaviest;
}

RenID AIComp::FindObjectToThrow(int lightest, int heaviest, float minRange, float maxRange, float horizontal,
                                float vertical) const
{
    const Ren* self = RenGetRecord(renID);
    if (!self || !self->location || !gpSocialManager)
        return 0;
    // The eyes as the perception places them, taken now when its last refresh is older.
    const Vec4& own = self->location->Position();
    const Vec4 eye = perception.GetLastUpdateTime() == Now() ? perception.GetEyePosition()
                                                        : Vec4(own.x, own.y + perception.eyeHeight, own.z, 1.0f);
    const float* row = self->location->matrix.Row(2);
    const Vec4 forward(row[0], row[1], row[2], 0.0f);
    // The pyramid takes cosines, so a wider angle means a smaller number: 60 degrees gives 0.5 and
    // 90 gives about 0. Note that the far range goes in before the near one.
    const TargetingPyramid pyramid(std::cos(horizontal), std::cos(vertical), maxRange, minRange, 31.0f);
    CompsInRadius<SocialComp> found;
    gpSocialManager->GetSocialCompsInRadius(self->location->Position(), maxRange, found, kLooseGatherMax);
    RenID best = 0;
    float bestScore = kTargetRejectedScore;
    for (int i = 0; i < found.count; ++i) {
        const SocialComp* social = found.comps[i];
        const RenID candidate = social->renID;
        // The negated comparison takes out objects whose priority weight is zero, negative or NaN;
        // the AI itself is skipped because the gathering is centred on it.
        if (candidate == renID || !(social->targetPriorityWeight > 0.0f) || !IsThrowCandidate(candidate, lightest, heaviest))
            continue;
        const Ren* record = RenGetRecord(candidate);
        if (!record)
            continue;
        Vec4 point;
        RenGetAimPosition(record, point, self, nullptr);
        // Reset for each candidate, because a score still at the rejected value is treated as a
        // refusal even when the scoring call returns true.
        float score = kTargetRejectedScore;
        if (!ScoreTargetCandidate(pyramid, eye, forward, eye, point, score, 0.0f, nullptr, nullptr) ||
            score == kTargetRejectedScore)
            continue;
        // Lower scores win, so subtracting the weight favours objects of higher priority: two raw
        // scores of 5 with weights 1 and 2 become 4 and 3, and the second is chosen.
        score -= social->targetPriorityWeight;
        // The first accepted candidate is taken whatever its score; after that the strict
        // comparison keeps the earlier of two equal ones.
        if (best == 0 || score < bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

// Tries up to five random points around the target, on the side where the AI stands, and takes the
// first that has navigation near it. On false, out is left untouched.
bool AIComp::FindJumpCloserPosition(float distance, Vec4& out) const
{
    const Ren* foe = RenGetRecord(target);
    const Vec4* own = RenGetPosition(renID);
    if (!foe || (foe->flags & kRenFlagInWorld) == 0 || !foe->location || !own)
        return false;
    const Vec4& at = foe->location->Position();
    if (SearchDistSq(at, *own) > kJumpCloserReach * kJumpCloserReach)
        return false;
    // u points from the target to the AI: with the target at x 0 and the AI at x 20, a distance of
    // 5 aims around x 5. Its vertical part is kept, so candidates follow the slope between the
    // two.
    Vec4 u(own->x - at.x, own->y - at.y, own->z - at.z, 0.0f);
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // An AI exactly on its target has no direction to it, so the x axis stands in and the division
    // by zero is avoided.
    u = length > 0.0f ? Vec4(u.x / length, u.y / length, u.z / length, 0.0f) : Vec4(1, 0, 0, 0);
    const MobilityComp* mobility = FindMobilityComp(renID);
    if (!mobility || !gpNavManager)
        return false;
    // The extra bit goes into a local copy, so the path flags the AI uses for its other movement
    // stay as they are.
    const int32_t flags = mobility->GetPathFlags() | kJumpPathFlag;
    const NavComp* hint = nullptr;   // (no node hint: the cursor keeps none)
    for (int i = 0; i < kJumpCloserTries; ++i) {
        const Vec4 v = TurnAboutUp(u, VintraMath::RandomFloatSigned() * kJumpCloserTurn);
        const Vec4 candidate(at.x + distance * v.x, at.y + distance * v.y, at.z + distance * v.z, 1.0f);
        Vec4 point;
        if (gpNavManager->FindNavCompNearPosition(&point, candidate, kJumpCloserSnap, flags, 0.0f, hint)) {
            out = point;
            return true;
        }
    }
    return false;
}

// The counterpart of FindJumpCloserPosition, with the points placed around the AI itself instead
// of the target. It has no limit on how far the target may be, makes twice as many tries, accepts
// navigation only within 1 unit, and lets the allowed turn depend on the distance to the target.
bool AIComp::FindJumpAwayPosition(float distance, Vec4& out) const
{
    const Vec4* own = RenGetPosition(renID);
    const Vec4* at = RenGetPosition(target);
    const MobilityComp* mobility = FindMobilityComp(renID);
    if (!own || !at || !mobility || !gpNavManager)
        return false;
    Vec4 u(own->x - at->x, own->y - at->y, own->z - at->z, 0.0f);
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    u = length > 0.0f ? Vec4(u.x / length, u.y / length, u.z / length, 0.0f) : Vec4(1, 0, 0, 0);
    const float largest = JumpAwayLargestTurn(length);
    const int32_t flags = mobility->GetPathFlags() | kJumpPathFlag;
    const NavComp* hint = nullptr;   // (no node hint: the cursor keeps none)
    for (int i = 0; i < kJumpAwayTries; ++i) {
        const Vec4 v = TurnAboutUp(u, VintraMath::RandomFloatSigned() * largest);
        const Vec4 candidate(own->x + distance * v.x, own->y + distance * v.y, own->z + distance * v.z, 1.0f);
        Vec4 point;
        if (gpNavManager->FindClosestNavComp(&point, candidate, kJumpAwaySnap, flags, 0.0f, hint, false)) {
            out = point;
            return true;
        }
    }
    return false;
}

float JumpAwayLargestTurn(float distanceToTarget)
{
    // At 0.5 units or less s is 0 and the turn may be 180 degrees either way, so any direction can
    // come up; at 10 or more s is 1 and 45 degrees remain. At 5.25, s is 4.75 / 9.5 = 0.5 and the
    // limit is about 1.9635, or 112.5 degrees.
    const float s = std::clamp((distanceToTarget - 0.5f) / 9.5f, 0.0f, 1.0f);
    return 3.14159265f - s * 2.3561945f;
}

} // namespace Morvek

namespace Morvek {

bool AIComp::RequestCoverBehavior(RenID cover, float breakout, int behaviorType)
{
    uint32_t count = 0;
    const ActorAbilityDef* list = brain ? brain->GetAbilityList(count) : nullptr;
    if (!list || count == 0)
        return false;
    const ActorAbilityDef* chosen = nullptr;
    AbilityAssetKey ability;
    for (uint32_t i = 0; i < count && !chosen; ++i) {
        AbilityAssetKey key;
        AbilityRef::SetInGroup(key, list[i].keygroupAbility, list[i].keygroupString);
        const Ability* def = nullptr;
        // def is read only while this lock is in scope, which ends with the iteration. That is why
        // the key is carried out of the loop and def is not.
        AutoLockAbilityKeyDef lock(key, &def);
        if (def && def->mBrain.behavior == behaviorType) {
            chosen = &list[i];
            ability = key;
        }
    }
    if (!chosen)
        return false;
    const CoverPointComp* point = gpCoverPointManager && cover != 0 ? gpCoverPointManager->GetCoverPointComp(cover) : nullptr;
    // Nothing on the AI has been changed up to here, so a refused cover leaves its settings and
    // present behaviour alone. A cover id of 0 also ends here, through the null point.
    if (!point || point->IsReservedByOther(renID) || !point->IsAvailableFor(renID))
        return false;
    // Written on both sides of ApplyPickForced, so the cover is in place while the pick is applied
    // and holds afterwards whatever that call does to the settings. breakoutDistance is written
    // only after it.
    script.coverRen = cover;
    AIBrain::SimplePick pick;
    pick.ability = ability;
    pick.behaviorData.kind = kBehaviorDataCover;
    pick.behaviorData.ren = cover;
    brain->ApplyPickForced(pick);
    script.breakoutDistance = breakout;
    script.coverRen = cover;
    return true;
}

// Answers from the Ren's data, not from its present state: it collects the states the ability's
// start signal can lead to, then requires the animation blocks of their chores to exist. An
// ability whose signal is 0 passes before any move set is looked up; with a signal, a missing move
// set means false.
bool AIConfirmAbilityPossible(RenID ren, const AbilityAssetKey& ability)
{
    if (ability.IsEmpty())
        return false;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return false;
    const int32_t signal = def->mStartEvent.strMoveSetSignal;
    if (signal == 0)
        return true;
    const MoveSetComp* moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(ren) : nullptr;
    const MoveSetStateMachine::MoveSet* set = moveSet ? moveSet->Layer(0).BoundMoveSet() : nullptr;
    if (!set)
        return false;
    const auto findNode = [set](uint32_t id) -> const MoveSetStateMachine::MacroStateNode* {
        // The binary search relies on set->nodes being sorted by ascending id. It stops at the
        // first id not below the wanted one, so the equality test is needed: among 2, 5 and 9 a
        // search for 6 lands on 9 and must give null.
        const auto it = std::lower_bound(set->nodes.begin(), set->nodes.end(), id,
                                         [](const MoveSetStateMachine::MacroStateNode& n, uint32_t v) { return n.id < v; });
        return it != set->nodes.end() && it->id == id ? &*it : nullptr;
    };
    // The states the signal leads to from any state: its own exits and those it borrows.
    constexpr int kMostStates = 10;
    uint32_t reached[kMostStates];
    int count = 0;
    const auto collect = [&](const MoveSetStateMachine::MacroStateNode& node) {
        for (const ExitStateNode& exit : node.exits) {
            const bool bySignal = std::any_of(exit.conditions.begin(), exit.conditions.end(),
                                              [signal](const NextStateCondition& c) { return c.signal == signal; });
            // Several exits may share a target, so each is kept once. The count is tested before
            // the write, which keeps the array within its ten entries; further targets are left
            // out of the check below.
            if (bySignal && count < kMostStates && std::find(reached, reached + count, exit.target) == reached + count)
                reached[count++] = exit.target;
        }
    };
    for (const MoveSetStateMachine::MacroStateNode& node : set->nodes) {
        collect(node);
        for (const uint32_t borrowed : node.borrowedExitStates)
            if (const MoveSetStateMachine::MacroStateNode* other = findNode(borrowed))
                collect(*other);
    }
    if (count == 0)
        return false;
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    const ChoreManager* chores = animation ? animation->choreManager : nullptr;
    for (int i = 0; i < count; ++i) {
        const MoveSetStateMachine::MacroStateNode* node = findNode(reached[i]);
        // A target id with no node in this set is passed over and does not count against the
        // ability.
        if (!node)
            continue;
        // A single missing block in any collected state fails the whole ability. Without a chore
        // manager a state that has chores fails, while one with none still passes.
        for (const ChoreDefData& chore : node->chores)
            if (!chores || !chores->FindBlock(chore.chore, chore.block))
                return false;
    }
    return true;
}

} // namespace Morvek
