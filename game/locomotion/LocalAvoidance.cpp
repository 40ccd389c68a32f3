/*
 * Steers a mobility component round other AI movers by looking a short way ahead of its steering
 * cursor and writing the point to head for into avoidTarget. AvoidOthers gathers the movers in the
 * way through CollectAIsAhead, then runs one step of a state machine held in avoidMode and
 * avoidTime, so its result depends on earlier calls. From free it goes to side-stepping, and from
 * there to blocked or back to free. The corridor helpers at the top let the side-step state check
 * a point against the navigation graph before it settles on a target.
 */
#include "game/locomotion/LocalAvoidance.h"

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/locomotion/SteeringCursor.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;
using VintraMath::Vec3DistSqr;

// The order of the two nodes matters: a null first node contains nothing, while a null second node
// contains every point.
bool NavNodeSegmentContains(const NavComp* a, const NavComp* b, const Vec4& point, float margin)
{
    return a != nullptr && (b == nullptr || PathFinderImpl::InCorridor(a, b, point, margin));
}

int CollectNavNeighboursContaining(const NavComp** out, int maximum, const NavComp* node, const Vec4& point,
                                   float margin)
{
    int count = 0;
    if (node == nullptr)
        return 0;
    // A link whose target is null passes the test above, so out can hold null entries.
    // AnyNavSegmentContains accepts them and then answers true for any point.
    for (const NavLink& link : node->links) {
        if (count >= maximum)
            break;
        if (NavNodeSegmentContains(node, link.to, point, margin))
            out[count++] = link.to;
    }
    return count;
}

bool AnyNavSegmentContains(const NavComp* node, const NavComp* const* neighbours, int count, const Vec4& point,
                           float margin)
{
    for (int i = 0; i < count; ++i)
        if (NavNodeSegmentContains(node, neighbours[i], point, margin))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// The mobility component's avoidance.

namespace {

// Probe lengths and margins are in world units. The probe follows the distance to the goal, held
// between these two limits.
constexpr float kAvoidMinProbe = 0.05f;
constexpr float kAvoidFullProbe = 1.0f;
constexpr float kAvoidMargin = 0.2f;
constexpr float kAvoidLargeMargin = 2.0f;
constexpr float kAvoidGatherReach = 10.0f;
constexpr float kAvoidBackOff = 0.25f;          // the back-off point must stay in the node's corridors
constexpr float kAvoidTouchingGap = 0.1f;
// The weight of a mover ahead is 1 / (gap + 1). Deep overlaps (a gap of -0.75
// or less, two movers at one point) weigh 4 at most instead of dividing by
// zero or pulling towards the other mover.
constexpr float kAvoidMinGapTerm = 0.25f;

// Where another AI stands as a mover, and its radius: its mobility cursor,
// else its Ren and its mover radius attribute.
void MoverOf(const AIComp& ai, Vec4& position, float& radius)
{
    if (const MobilityComp* other = FindMobilityComp(ai.renID)) {
        position = other->cursor.position;
        radius = other->cursor.radius;
        return;
    }
    const Vec4* p = RenGetPosition(ai.renID);
    // A Ren with neither a mobility component nor a position is treated as standing at the origin.
    position = p ? *p : Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    radius = RenAttribGetFloat(ai.renID, kMoverRadiusAttrib);
}

EventComp* EventCompOf(RenID ren) { return gpEventManager ? gpEventManager->GetEventComp(ren) : nullptr; }

void AskToMakeWay(const AIComp& blocker, RenID mover)
{
    // The event carries the address of this function's own parameter, so a handler that needs the
    // id after it returns has to copy it.
    if (blocker.brain != nullptr)
        blocker.brain->HandleEvent(kBrainEventMakeWay, &mover);
}

Vec4 Lerp3(const Vec4& a, const Vec4& b, float t)
{
    return Vec4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f);
}

} // namespace

// Treats the way ahead as a segment of length probe and keeps each living AI, other than the
// owner, whose centre lies closer to it than margin plus both radii. With a margin of 0.2 and
// radii of 0.4, that is closer than 1.0.
int MobilityComp::CollectAIsAhead(AIComp** out, int max, const SteeringCursor& from, const Vec4& direction, float probe,
                                  float margin) const
{
    if (gpAIManager == nullptr || max < 1)
        return 0;
    const Vec4 c(from.position.x, from.position.y, from.position.z, 0.0f);
    const Vec4 mid = AddScaled3(c, direction, probe * 0.5f);
    const Vec4 segment(direction.x * probe, direction.y * probe, direction.z * probe, 0.0f);
    CompsInRadius<AIComp> found;
    // The gather is a coarse first pass round the middle of the segment: a probe of 1 searches 0.5
    // + 10 units. The extra reach has to cover the margin and both radii, or a wide mover would be
    // missed before the exact test.
    const int gathered = gpAIManager->GetAIsInRadius(mid, probe * 0.5f + kAvoidGatherReach, found, kAvoidMaxGathered);
    const float lengthSq = Dot3(segment, segment);
    int count = 0;
    for (int i = 0; i < gathered && count < max; ++i) {
        AIComp* ai = const_cast<AIComp*>(found.comps[i]);
        // A body on the floor is no mover: its cursor stands where it fell.
        if (ai->renID == from.ownerRen || (gpGameManager && gpGameManager->IsRenDead(ai->renID)))
            continue;
        Vec4 o;
        float radius = 0.0f;
        MoverOf(*ai, o, radius);
        // t is the place on the segment nearest the other mover. Clamping it makes movers behind
        // the start or past the end measure from that end point.
        float t = lengthSq > 0.0f ? Dot3(segment, Sub3(o, c)) / lengthSq : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const Vec4 q = AddScaled3(c, segment, t);
        const float reach = margin + from.radius + radius;
        if (Vec3DistSqr(o, q) < reach * reach)
            out[count++] = ai;
    }
    return count;
}

void MobilityComp::AvoidOthers(SteeringCursor& from, const Vec4& goal, NavComp* node)
{
    // A body the behaviour kit drives (knocked down, thrown) does not walk:
    // it steers round nobody and asks nobody to make way for it.
    if (wasBehaviourDriven)
        return;
    // Counts the time spent in the current mode, since SetMode zeroes it. Calls that return above
    // do not add to it.
    avoidTime += gEngineFrameTime;
    const Vec4 c(from.position.x, from.position.y, from.position.z, 0.0f);
    const Vec4 toGoal = Sub3(goal, c);
    float distance = std::sqrt(Dot3(toGoal, toGoal));
    Vec4 dir(1.0f, 0.0f, 0.0f, 0.0f);
    // At the goal there is no direction to normalise, so the probe runs one unit along +x instead
    // of dividing by almost zero.
    if (distance < kSteeringEpsilon)
        distance = 1.0f;
    else
        dir = Vec4(toGoal.x / distance, toGoal.y / distance, toGoal.z / distance, 0.0f);
    Vec4 side = Normalised(Vec4(-dir.z, 0.0f, dir.x, 0.0f));
    // A goal straight above or below leaves no horizontal perpendicular. The negated test also
    // catches a NaN.
    if (!(Dot3(side, side) > 0.0f))
        side = Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    const float probe = distance > kAvoidMinProbe ? std::min(distance, kAvoidFullProbe) : kAvoidMinProbe;
    const Vec4 probePoint = AddScaled3(c, dir, probe);
    const bool large = aiComp != nullptr && aiComp->largeMover;
    // The margin applies only with a full-length probe. With the goal 0.5 away the probe is 0.5
    // and the margin 0, so close to the goal a mover must really overlap the path to count.
    const float margin = probe >= kAvoidFullProbe ? (large ? kAvoidLargeMargin : kAvoidMargin) : 0.0f;
    AIComp* blockers[kAvoidMaxBlockers];
    const int count = CollectAIsAhead(blockers, kAvoidMaxBlockers, from, dir, probe, margin);

    // A large mover does not avoid: it asks the others to make way, every call.
    if (large) {
        // This returns before the switch, so a large mover's avoidMode and avoidTarget stay as
        // they were.
        for (int i = 0; i < count; ++i)
            AskToMakeWay(*blockers[i], ownerRen);
        return;
    }

    auto SetMode = [this](int mode) {
        avoidMode = mode;
        avoidTime = 0.0f;
    };

    switch (avoidMode) {
    case kAvoidNone:
        // The target stays straight ahead even on the call that switches to side-stepping. The
        // next call eases away from this point.
        avoidTarget = probePoint;
        for (int i = 0; i < count; ++i) {
            Vec4 o;
            float radius = 0.0f;
            MoverOf(*blockers[i], o, radius);
            const EventComp* events = EventCompOf(blockers[i]->renID);
            if (!(Dot3(Sub3(o, c), dir) > 0.0f) || events == nullptr)
                continue;
            if ((events->mobilityFlags & kEventAvoidExempt) != 0) {
                if (blockers[i]->brain != nullptr)
                    blockers[i]->brain->VurorTimerToThreshold();
                continue;
            }
            SetMode(kAvoidSidestep);
            break;
        }
        break;

    case kAvoidSidestep: {
        if (count == 0) {
            SetMode(kAvoidNone);
            break;
        }
        ResetDestinationIndex();
        Vec4 push(0.0f, 0.0f, 0.0f, 0.0f);
        // Starts at 1, the share of the straight-ahead point, so 1 / weight below cannot divide by
        // zero. If every mover is skipped, push stays zero and the side-step point is simply the
        // probe point.
        float weight = 1.0f;
        Vec4 awayDirs[kAvoidMaxBlockers];
        float gaps[kAvoidMaxBlockers];
        bool contributed[kAvoidMaxBlockers] = {};
        for (int i = 0; i < count; ++i) {
            const EventComp* events = EventCompOf(blockers[i]->renID);
            if (events == nullptr)
                continue;
            if ((events->mobilityFlags & kEventAvoidExempt) != 0) {
                if (blockers[i]->brain != nullptr)
                    blockers[i]->brain->VurorTimerToThreshold();
                continue;
            }
            Vec4 o;
            float radius = 0.0f;
            MoverOf(*blockers[i], o, radius);
            const Vec4 away = Sub3(c, o);
            const float d = std::sqrt(Dot3(away, away));
            // Two movers at one point have no direction between them: this one steps to its side.
            awayDirs[i] = d > kSteeringEpsilon ? Vec4(away.x / d, away.y / d, away.z / d, 0.0f) : side;
            gaps[i] = d - radius - from.radius;
            contributed[i] = true;
            // Movers behind weigh nothing, but their gap and direction are still kept for the
            // cornered test. The sign on the next line pushes away from the side the mover stands
            // on.
            const float w = Dot3(away, dir) <= 0.0f ? 1.0f / std::max(gaps[i] + 1.0f, kAvoidMinGapTerm) : 0.0f;
            push = AddScaled3(push, side, Dot3(awayDirs[i], side) >= 0.0f ? w : -w);
            weight += w;
        }
        // Two movers ahead on opposite sides, each with a gap of 0, add weights of 1 that cancel:
        // push is 0 and weight 3, so there is no side to choose.
        if (Dot3(push, push) < 0.01f && weight > 2.99f) {
            SetMode(kAvoidBlocked);   // pushed from both sides by close movers
            break;
        }
        const Vec4 pushed = AddScaled3(c, push, 1.0f);
        // One mover ahead with a gap of 0 gives a push of 1 and a weight of 2, so the point lies
        // halfway between one unit to the side and the probe point.
        const Vec4 sidestep = Lerp3(pushed, probePoint, 1.0f / weight);
        Vec4 back = Sub3(c, sidestep);
        back = Dot3(back, back) > 0.0f ? Normalised(back) : Vec4(0.0f, 0.0f, 1.0f, 0.0f);
        if (count > 1) {
            bool cornered = false;
            // contributed must be tested first, because gaps is not filled in for skipped movers.
            // Two unit vectors less than 0.1 apart differ by under about 6 degrees.
            for (int i = 0; i < count && !cornered; ++i)
                cornered = contributed[i] && gaps[i] < kAvoidTouchingGap && Vec3DistSqr(back, awayDirs[i]) < 0.01f;
            if (cornered) {
                SetMode(kAvoidBlocked);   // an overlapping mover lies straight along the side-step
                break;
            }
        }
        if (node != nullptr) {
            const NavComp* neighbours[kAvoidMaxNeighbours];
            const int m = CollectNavNeighboursContaining(neighbours, kAvoidMaxNeighbours, node, c, 0.0f);
            // With m at 0 the mover already stands outside the corridors, so the test is skipped
            // rather than blocking it there.
            if (m > 0 && !AnyNavSegmentContains(node, neighbours, m, AddScaled3(c, back, kAvoidBackOff), from.radius)) {
                SetMode(kAvoidBlocked);   // backing off would leave the walkable corridors
                break;
            }
        }
        // Moving a fifth of the way per call smooths jumps in the side-step point as movers enter
        // and leave the probe.
        avoidTarget = Lerp3(avoidTarget, sidestep, kAvoidTargetLerp);
        break;
    }

    case kAvoidBlocked:
        avoidTarget = c;
        for (int i = 0; i < count; ++i)
            AskToMakeWay(*blockers[i], ownerRen);
        if (count == 0) {
            SetMode(kAvoidNone);
        } else if (avoidTime > kAvoidGiveUpTime) {
            // Reached once more than three seconds have built up since the mode was entered. Going
            // back to free lets a later call start avoiding afresh.
            EndStuckWait(c);
            SetMode(kAvoidNone);
        }
        break;

    default:
        SetMode(kAvoidNone);
        break;
    }
}

} // namespace Morvek
