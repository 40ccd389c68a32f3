/*
 * Turns one path request into a list of points by searching the navigation graph and then
 * tightening the chain of nodes it finds. FindPath locates the end nodes, runs the walk or A*
 * search that suits the request's kind, and hands over to BuildPath. The searches pass their
 * answer on through shared state: each pad's parent index, and the goal index in Search, from
 * which BuildPath follows parents back to the start. Pads, open set and point list are reused, so
 * requests on one finder must run one after another. A small debug view of nodes closes the code.
 */
#include "game/locomotion/PathFinder.h"

#include "game/ai/AIManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/NavManager.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Morvek {

using VintraMath::Vec4;

PathFinder* gpPathFinder = nullptr;

namespace {

using VintraMath::kEpsilon;
constexpr float kEndpointReach = 13.0f;  // how far from its node a start or goal may be
constexpr int kWalkSteps = 10;
constexpr float kWalkAheadCos = 0.5f;    // a direct walk's links stay within 60° of the goal line
constexpr float kFleeCos = 0.707f;       // a fleeing walk's links stay within 45° of its heading
// Widens the distance at which A* starts to remember a closest node; AStarNearGoal applies the
// stricter test afterwards.
constexpr float kNearSlack = 8.0f;
constexpr int kOpenSetReserve = 256;
constexpr size_t kScratchReserve = 100;
// Lower bound for the chain limit in BuildPath, so a small graph still gets at least 100 steps.
constexpr size_t kShortestChainLimit = 100;

float LengthSq3(const Vec4& a) { return Dot3(a, a); }
// The vector must not have zero length, as the scale divides by it. Callers compare the squared
// length with kEpsilon first.
Vec4 Normalised3(const Vec4& a)
{
    const float s = 1.0f / std::sqrt(LengthSq3(a));
    return Vec4(a.x * s, a.y * s, a.z * s);
}
float DistanceSqXZ(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

// The positions are rebuilt from x, y and z, so whatever the caller holds in w is not carried into
// the request.
PathRequest::PathRequest(RenID requester_, int kind_, const Vec4& start, const Vec4& goal, NavCompHandle startHint_,
                         NavCompHandle goalHint_, float clearance_, float height_, float distanceLimit_,
                         float goalTolerance_, int32_t searchMask_)
    : startPosition(start.x, start.y, start.z), goalPosition(goal.x, goal.y, goal.z), startHint(startHint_),
      goalHint(goalHint_), requester(requester_), kind(kind_), clearance(clearance_), height(height_),
      distanceLimit(distanceLimit_), goalTolerance(goalTolerance_), searchMask(searchMask_)
{
}

// What one request works with.
struct PathFinderImpl::Search {
    const PathRequest& request;
    PathResult& result;
    NavManager& nav;
    jov::vectorAligned<NavComp>& nodes;
    int stamp = 0;
    // Indices into nodes, and equally into the pads; -1 means no node. The walks and AStarNearGoal
    // overwrite goal with the node where they ended, which is where BuildPath begins.
    int start = -1;
    int goal = -1;
    int32_t mask = 0;  // the request's mask, which the search may change

    NavComp& Node(int index) const { return nodes[size_t(index)]; }
    int Index(const NavComp* node) const { return nav.GetNavCompIndex(node); }
};

// The open set keeps a pointer to this object's own pads and reads estimates through it. Resizing
// pads is harmless to it, but the object must stay at its address.
PathFinderImpl::PathFinderImpl() : open(EstimateOf{&pads})
{
    open.reserve(kOpenSetReserve);
    scratch.reserve(kScratchReserve);
}

// With a start estimate of 60 and a distance limit of 200, the smaller of 240 and 200 gives 200.
// An estimate of 10 gives 40, which is raised to 100, so short searches still have room for a
// detour.
float PathFinderImpl::CostLimit(float startEstimate, float distanceLimit)
{
    const float limit = std::min(4.0f * startEstimate, distanceLimit);
    return limit < 100.0f ? 100.0f : limit;
}

// The margin is not continuous: a clearance of 2.5 gives 0.4, while one just above it gives about
// 0.625. A clearance of 4 gives 1.
float PathFinderImpl::CorridorMargin(float clearance)
{
    return clearance > 2.5f ? clearance * 0.25f : 0.4f;
}

bool PathFinderImpl::LinkOpen(const Search& s, const NavLink& link) const
{
    return link.blockCount == 0 || (s.mask & kDisabled_By_Dynamic_Object);
}

void PathFinderImpl::FindPath(PathResult& result, const PathRequest& request)
{
    // Raised before use, so the first search has stamp 1 and pads fresh from a resize, with stamp
    // 0, count as untouched.
    ++stamp;
    result.finished = false;
    result.found = false;
    result.points.clear();
    if (gpNavManager) {
        jov::vectorAligned<NavComp>& nodes = gpNavManager->GetNodes();
        // Pads share the node indices, so there must be one for every node before a search writes
        // any. They grow but never shrink, and this is the one place they are resized, which lets
        // A* hold a raw pointer to them.
        if (nodes.size() > pads.size())
            pads.resize(nodes.size());
        Search s{request, result, *gpNavManager, nodes, stamp, -1, -1, request.searchMask};
        if (LocateEndpoints(s)) {
            bool searched = false;
            switch (request.kind) {
            // A failed direct walk has written parents but no stamps or costs. A* therefore still
            // sees those pads as untouched and sets each parent anew when it reaches the node.
            case kPathToPosition: searched = DirectWalk(s) || AStarToGoal(s); break;
            case kPathTowardPosition: searched = WalkToward(s); break;
            case kPathAwayFromPosition: searched = WalkAway(s); break;
            case kPathNearPosition: searched = DirectWalk(s) || AStarNearGoal(s); break;
            default: break;
            }
            if (searched && BuildPath(s))
                result.found = true;
        }
    }
    // Set on every way out, also without a navigation manager or for an unknown kind, so finished
    // says nothing about success; found does.
    result.finished = true;
}

bool PathFinderImpl::LocateEndpoints(Search& s)
{
    const PathRequest& r = s.request;
    Vec4 unused;
    // The start lookup adds kJump to the mask and drops kNoEntry, so that a requester already
    // standing in a no-entry node can still be placed. The goal lookups below use the request's
    // own mask instead, without that relief.
    const NavComp* start =
        s.nav.FindNavCompNearPosition(&unused, r.startPosition, kEndpointReach, (s.mask | kJump) & ~kNoEntry,
                                      r.clearance, s.nav.GetNavCompFromHandle(r.startHint));
    if (!start)
        return false;
    s.start = s.Index(start);
    if (start->flags & kNoEntry)
        s.mask &= ~kNoEntry;  // a search that starts in such a node may use them all
    // The lookup reaches no further than 13. With a tolerance of 5 and no node found the request
    // fails. With a tolerance of 20 it goes on without a goal node: DirectWalk then declines, and
    // A* aims at the raw goal position.
    if (r.kind == kPathNearPosition) {
        const NavComp* goal =
            s.nav.FindNavCompNearPosition(&unused, r.goalPosition, std::min(r.goalTolerance, kEndpointReach),
                                          r.searchMask | kJump, r.clearance, s.nav.GetNavCompFromHandle(r.goalHint));
        if (goal)
            s.goal = s.Index(goal);
        else if (kEndpointReach > r.goalTolerance)
            return false;
    }
    // The remaining kinds, toward and away, choose their end node while walking and need none
    // here.
    if (r.kind != kPathToPosition)
        return true;
    Vec4 tether;
    float inner = 0.0f;
    // A goal further from the tether than the inner distance is refused before any search.
    // BuildPath applies the same distance to the nodes of the chain.
    if (gpAIManager && gpAIManager->GetLeash(r.requester, &tether, &inner) &&
        LengthSq3(Sub3(tether, r.goalPosition)) > inner * inner)
        return false;
    const NavComp* goal = s.nav.FindNavCompNearPosition(&unused, r.goalPosition, CorridorMargin(r.clearance),
                                                        r.searchMask | kJump, r.clearance,
                                                        s.nav.GetNavCompFromHandle(r.goalHint));
    if (!goal)
        return false;
    s.goal = s.Index(goal);
    if ((r.searchMask & kFly) && (r.searchMask & kJump)) {
        // Islands are numbered without fly and jump nodes.
        const int32_t from = start->island, to = goal->island;
        // Different islands rule out a path without running A*: from island 2 to island 3 fails at
        // once. An endpoint numbered -1 belongs to no island and proves nothing, so the search
        // goes ahead.
        if (from != -1 && from != to)
            return to == -1;
    }
    return true;
}

// Greedy attempt to reach the goal node in at most ten links, keeping no alternatives. On failure
// the caller falls back to A*, so it may give up early.
bool PathFinderImpl::DirectWalk(Search& s)
{
    if (s.goal < 0)
        return false;
    const NavComp& goal = s.Node(s.goal);
    const Vec4 d = Sub3(goal.position, s.Node(s.start).position);
    if (LengthSq3(d) < kEpsilon) {
        pads[size_t(s.goal)].parent = -1;
        return true;
    }
    const Vec4 u = Normalised3(d);
    int current = s.start, previous = -1;
    // The goal test comes before the step test, so a goal reached by the tenth link still counts.
    for (int stepsLeft = kWalkSteps;; --stepsLeft) {
        pads[size_t(current)].parent = previous;
        if (current == s.goal)
            return true;
        const NavComp& node = s.Node(current);
        if (stepsLeft == 0 || node.links.empty())
            return false;
        const Vec4 g = Sub3(goal.position, node.position);
        const NavComp* kept = nullptr;
        float bestScore = 0.0f;
        for (const NavLink& link : node.links) {
            const NavComp& to = *link.to;
            // The walk does not weigh costs, so it avoids nodes with an entry cost altogether; A*
            // can enter them and add the cost.
            if (!LinkOpen(s, link) || to.entryCost > 0.0f)
                continue;
            const Vec4 v = Sub3(to.position, node.position);
            // The angle is measured against the fixed line from start to goal, not from the
            // current node. Each link kept thus makes progress along that line, and the walk
            // cannot circle back to a node.
            if (Dot3(u, v) / link.length < kWalkAheadCos || s.request.clearance > to.radius || (to.flags & s.mask))
                continue;
            // Among the links allowed, the one heading best from the current node to the goal
            // wins. The score must exceed 0, so a link leading away from the goal is never taken.
            const float score = Dot3(g, v) / link.length;
            if (score > bestScore) {
                bestScore = score;
                kept = &to;
            }
        }
        previous = current;
        current = s.Index(kept);
        if (current < 0)
            return false;
    }
}

// The heuristic is the straight distance to the target. If the open set runs dry, the return value
// is some other node than the goal, which callers detect by comparing; a goal of -1 never matches,
// so the search then runs until the set is empty.
int PathFinderImpl::AStar(Search& s, const Vec4& target, float* best, int* closest)
{
    open.clear();
    ScratchPad& first = pads[size_t(s.start)];
    first.parent = -1;
    first.cost = 0.0f;
    first.estimate = Distance3(s.Node(s.start).position, target);
    first.stamp = s.stamp;
    first.expanded = false;
    open.push(PathFinderNode{s.start});
    const float limit = CostLimit(first.estimate, s.request.distanceLimit);
    // Nodes must come nearer than this to be remembered. A start 50 away with a tolerance of 5
    // gives 13, so a node 15 from the target is ignored.
    if (best)
        *best = std::min(first.estimate, s.request.goalTolerance) + kNearSlack;
    // The loop works from copies: its stores into the pads could otherwise
    // stand for writes to the request, the search or the target.
    const NavComp* const base = s.nodes.data();
    ScratchPad* const pad0 = pads.data();
    const Vec4 goalAt = target;
    const float clearance = s.request.clearance;
    const int32_t mask = s.mask;
    const bool blockedOpen = (mask & kDisabled_By_Dynamic_Object) != 0;
    const int stampNow = s.stamp, goal = s.goal;
    int last = -1;
    while (!open.empty()) {
        last = open.pop().pad;
        if (last == goal)
            break;
        // Expanding a node again at the cost it was expanded with lowers no
        // neighbour's cost and pushes nothing, so that reference is passed over.
        ScratchPad& popped = pad0[last];
        if (popped.expanded)
            continue;
        popped.expanded = true;
        // No link lowers the cost of the node it leaves (lengths and entry
        // costs are never negative), so the popped cost holds for every link.
        const float from = popped.cost;
        const NavComp& node = s.Node(last);
        for (const NavLink& link : node.links) {
            const NavComp& to = *link.to;
            if ((link.blockCount != 0 && !blockedOpen) || clearance > to.radius || (to.flags & mask))
                continue;  // as LinkOpen
            const int index = int(&to - base);  // links only join nodes of this graph
            ScratchPad& pad = pad0[index];
            const float cost = from + link.length + to.entryCost;
            float h;
            if (pad.stamp == stampNow) {
                if (!(cost < pad.cost))
                    continue;
                // The distance to the target was already computed on the first visit; taking the
                // cost off the estimate recovers it without another square root.
                h = pad.estimate - pad.cost;
            } else {
                pad.stamp = stampNow;
                h = Distance3(to.position, goalAt);
            }
            pad.parent = last;
            pad.cost = cost;
            pad.estimate = cost + h;
            // A node whose cost dropped must be expanded again to pass the saving on. It is pushed
            // once more rather than moved within the open set, and the older reference is skipped
            // when popped.
            pad.expanded = false;
            if (best && h < *best) {
                *best = h;
                *closest = index;
            }
            // A node over the limit keeps its pad and may still be the closest one, with a valid
            // parent, but the search does not continue from it unless a cheaper way brings it
            // under the limit.
            if (!(pad.estimate > limit))
                open.push(PathFinderNode{index});
        }
    }
    return last;
}

bool PathFinderImpl::AStarToGoal(Search& s)
{
    return AStar(s, s.Node(s.goal).position, nullptr, nullptr) == s.goal;
}

bool PathFinderImpl::AStarNearGoal(Search& s)
{
    const Vec4 target = s.goal >= 0 ? s.Node(s.goal).position : s.request.goalPosition;
    float best = 0.0f;
    int closest = -1;  // never the start: its pad is settled at cost 0
    const int last = AStar(s, target, &best, &closest);
    if (s.goal >= 0 && last == s.goal)
        return true;
    // The tolerance is stretched by the node's radius. With a tolerance of 5 and a closest
    // distance of 7, a node of radius 3 is accepted (8 > 7) and one of radius 1 is not (6 < 7).
    // The accepted node becomes the goal for BuildPath.
    if (closest >= 0 && s.Node(closest).radius + s.request.goalTolerance > best) {
        s.goal = closest;
        return true;
    }
    return false;
}

const NavComp* PathFinderImpl::BestWalkStep(const Search& s, const NavComp& node, const Vec4& u, float minScore) const
{
    const NavComp* kept = nullptr;
    float bestScore = minScore;
    for (const NavLink& link : node.links) {
        const NavComp& to = *link.to;
        if (!LinkOpen(s, link) || to.entryCost > 0.0f || s.request.clearance > to.radius || (to.flags & s.mask))
            continue;
        // Dividing by the link length makes this a cosine. For u = (1, 0, 0), a step of (3, 0, 4)
        // and length 5 the score is 0.6, enough for WalkToward with its minimum of 0 but not for
        // WalkAway with 0.707. On a tie the earlier link stays.
        const float score = Dot3(u, Sub3(to.position, node.position)) / link.length;
        if (score > bestScore) {
            bestScore = score;
            kept = &to;
        }
    }
    return kept;
}

// Unlike DirectWalk, this cannot fail: a dead end, the tenth link or the distance limit simply
// makes the node reached the goal. The first node beyond the limit is itself part of the path.
bool PathFinderImpl::WalkToward(Search& s)
{
    const PathRequest& r = s.request;
    const Vec4 d = Sub3(r.goalPosition, r.startPosition);
    if (LengthSq3(d) < kEpsilon) {
        s.goal = s.start;
        pads[size_t(s.start)].parent = -1;
        return true;
    }
    const Vec4 u = Normalised3(d);
    const float reachSq = r.distanceLimit * r.distanceLimit;
    int current = s.start, previous = -1;
    for (int stepsLeft = kWalkSteps;; --stepsLeft) {
        pads[size_t(current)].parent = previous;
        const NavComp& node = s.Node(current);
        if (LengthSq3(Sub3(node.position, r.startPosition)) > reachSq || stepsLeft == 0 || node.links.empty()) {
            s.goal = current;
            return true;
        }
        const NavComp* kept = BestWalkStep(s, node, u, 0.0f);
        previous = current;
        current = s.Index(kept);
        if (current < 0) {
            s.goal = previous;
            return true;
        }
    }
}

bool PathFinderImpl::WalkAway(Search& s)
{
    const PathRequest& r = s.request;
    const Vec4 d = Sub3(r.startPosition, r.goalPosition);
    // When the requester stands on the point it flees, there is no direction to normalise, so the
    // x axis serves as the heading.
    Vec4 u = LengthSq3(d) > kEpsilon ? Normalised3(d) : Vec4(1.0f, 0.0f, 0.0f);
    const float reachSq = r.distanceLimit * r.distanceLimit;
    int current = s.start, previous = -1;
    for (int stepsLeft = kWalkSteps;; --stepsLeft) {
        pads[size_t(current)].parent = previous;
        const NavComp& node = s.Node(current);
        // Distance is measured in x and z here, so climbing or falling does not use up the flight
        // distance.
        if (DistanceSqXZ(node.position, r.startPosition) > reachSq || stepsLeft == 0 || node.links.empty()) {
            s.goal = current;
            return true;
        }
        const NavComp* kept = BestWalkStep(s, node, u, kFleeCos);
        previous = current;
        current = s.Index(kept);
        if (current < 0) {
            s.goal = previous;
            return true;
        }
        // The first link must lie within 45° of the line away from the goal position, the later
        // ones within 45° of that first link. The path can therefore bend by up to about 90° from
        // the original line, but keeps advancing along the first link.
        if (stepsLeft == kWalkSteps) {
            // The walk keeps the heading of its first link.
            const Vec4 step = Sub3(kept->position, node.position);
            if (LengthSq3(step) > kEpsilon)
                u = Normalised3(step);
        }
    }
}

bool PathFinderImpl::InCorridor(const NavComp* a, const NavComp* b, const Vec4& p, float margin)
{
    if (!a || !b)
        return false;
    const Vec4 ab = Sub3(b->position, a->position);
    const float lengthSq = LengthSq3(ab);
    // Beyond either end, t is clamped and the test becomes a circle round that node. Two nodes at
    // the same position use t = 0, which avoids dividing by zero.
    const float t = lengthSq > 0.0f ? std::clamp(Dot3(ab, Sub3(p, a->position)) / lengthSq, 0.0f, 1.0f) : 0.0f;
    // The radius is blended along the line: between radii 4 and 2, halfway, less a margin of 0.4,
    // it is 2.6. The lower bound matters because a negative radius would turn positive when
    // squared below.
    const float r = std::max(a->radius + (b->radius - a->radius) * t - margin, kEpsilon);
    const Vec4 c(a->position.x + ab.x * t, a->position.y + ab.y * t, a->position.z + ab.z * t);
    return r * r > DistanceSqXZ(p, c);
}

void PathFinderImpl::adjustPosInNavComp(const Vec4& previous, PathPoint& point, const Vec4& next, float clearance)
{
    const NavComp* node = point.node;
    if (!node)
        return;
    // The room left for the requester's centre. Without any, the point stays where it was, which
    // at first is the node's centre.
    const float r = node->radius - clearance;
    const Vec4 span = Sub3(next, previous);
    if (r < kEpsilon || LengthSq3(span) < kEpsilon)
        return;
    const float length = std::sqrt(LengthSq3(span));
    const Vec4 e(span.x / length, span.y / length, span.z / length);
    // Finds the spot on the segment from previous to next that is nearest the node's centre; the
    // clamp keeps it between the two neighbours.
    const float along = std::clamp(Dot3(e, Sub3(node->position, previous)), 0.0f, length);
    const Vec4 c(previous.x + e.x * along, previous.y + e.y * along, previous.z + e.z * along);
    float ox = c.x - node->position.x, oz = c.z - node->position.z;
    const float offsetSq = ox * ox + oz * oz;
    // A spot outside the room is pulled back to its edge: with room 4 and an offset of 6, the
    // offset is scaled by 4/6.
    if (offsetSq > r * r) {
        const float s = r / std::sqrt(offsetSq);
        ox *= s;
        oz *= s;
    }
    point.position = Vec4(node->position.x + ox, std::clamp(c.y, node->Floor(), node->Ceiling()),
                          node->position.z + oz, point.position.w);
}

void PathFinderImpl::adjustPosInNavCompGoal(const Vec4& goal, PathPoint& point, float clearance)
{
    const NavComp* node = point.node;
    if (!node)
        return;
    const float r = node->radius - clearance;
    if (r < kEpsilon)
        return;
    const float ox = goal.x - node->position.x, oz = goal.z - node->position.z;
    const float offsetSq = ox * ox + oz * oz;
    if (offsetSq < r * r) {
        point.position = Vec4(goal.x, node->position.y, goal.z, point.position.w);
    } else {
        // Here the offset is at least r, which is at least kEpsilon, so the division is sound.
        const float s = r / std::sqrt(offsetSq);
        point.position = Vec4(node->position.x + ox * s, node->position.y, node->position.z + oz * s, point.position.w);
    }
}

bool PathFinderImpl::BuildPath(Search& s)
{
    const PathRequest& r = s.request;
    // Bounds every walk along the parents, so a chain that fails to end cannot hang the build.
    const size_t chainLimit = std::max(s.nodes.size(), kShortestChainLimit);
    const float margin = CorridorMargin(r.clearance);
    scratch.clear();
    s.result.points.clear();
    auto parentOf = [&](int index) { return pads[size_t(index)].parent; };

    int end = s.goal;
    if (r.kind == kPathNearPosition && (s.mask & kFly)) {
        // A goal steeply above or below a node is no place to end at it.
        size_t passed = 0;
        for (;;) {
            if (end < 0 || passed++ >= chainLimit)
                return false;
            const NavComp& node = s.Node(end);
            const Vec4 d = Sub3(r.goalPosition, Vec4(node.position.x, node.Floor(), node.position.z));
            // Accepts a node whose floor is within 1 of the goal's height or sees it at less than
            // 45°. With a height difference of 5 and a horizontal distance of 3, 25 exceeds 9 and
            // the search moves back to the parent.
            if (std::fabs(d.y) < 1.0f || d.y * d.y < d.x * d.x + d.z * d.z)
                break;
            end = parentOf(end);
        }
    }
    Vec4 tether;
    float inner = 0.0f;
    // Cuts the path back from the goal end to the first node inside the leash distance.
    if (gpAIManager && gpAIManager->GetLeash(r.requester, &tether, &inner)) {
        for (size_t steps = 0; end >= 0 && steps < chainLimit; ++steps) {
            if (!(LengthSq3(Sub3(tether, s.Node(end).position)) > inner * inner))
                break;
            end = parentOf(end);
        }
        if (end >= 0 && LengthSq3(Sub3(tether, s.Node(end).position)) > inner * inner)
            end = -1;  // the chain is longer than any path: nothing inside the leash was met
    }
    // Following parents leads from goal to start, so the points are collected goal first, the
    // order PathResult promises.
    for (int index = end; index >= 0; index = parentOf(index)) {
        if (scratch.size() >= chainLimit)
            return false;
        NavComp& node = s.Node(index);
        scratch.push_back(PathPoint{node.position, &node, kNoNavCompHandle});
    }
    // Reached when no node passes the leash test. The request then counts as found although it has
    // no points, so callers must be ready for an empty list.
    if (scratch.empty())
        return true;

    // The point the path's goal end aims at. For fleeing, goalPosition is the danger, so a target
    // is built on the far side instead. With the start at the origin, the danger at x = -5 and an
    // end node of radius 4 at (10, 0, 3), k is 14 and q is (14, 0, 0).
    Vec4 q = r.goalPosition;
    if (r.kind == kPathAwayFromPosition) {
        Vec4 w(r.startPosition.x - r.goalPosition.x, 0.0f, r.startPosition.z - r.goalPosition.z);
        w = LengthSq3(w) > kEpsilon ? Normalised3(w) : Vec4(1.0f, 0.0f, 0.0f);
        const float r0 = scratch.front().node ? scratch.front().node->radius : 3.0f;
        const Vec4 ahead = Sub3(scratch.front().position, r.startPosition);
        const float k = w.x * ahead.x + w.z * ahead.z + r0;
        q = Vec4(r.startPosition.x + w.x * k, r.startPosition.y, r.startPosition.z + w.z * k);
    }

    // Drops nodes at the start end while the requester already stands in the corridor between the
    // last two, so that it does not first go back to a node's centre. The walk stops at a jump
    // node, which has to stay in the path.
    while (scratch.size() >= 2) {
        const PathPoint& beforeLast = scratch[scratch.size() - 2];
        if (!beforeLast.node || (beforeLast.node->flags & kJump) ||
            !InCorridor(scratch.back().node, beforeLast.node, r.startPosition, margin))
            break;
        scratch.pop_back();
    }
    // The same shortening at the goal end, done at most once. It may leave a single point, which
    // the count below handles separately.
    if (scratch.size() >= 2 && scratch[1].node && !(scratch[1].node->flags & kJump) &&
        InCorridor(scratch[0].node, scratch[1].node, q, margin))
        scratch.erase(scratch.begin());

    const size_t count = scratch.size();
    if (count == 1) {
        adjustPosInNavCompGoal(q, scratch[0], r.clearance);
    } else {
        // Each point is placed between neighbours that move as well, so the passes are repeated to
        // let the line tighten. The first point is drawn to q and the last toward the start
        // position.
        for (int pass = 0; pass < 3; ++pass) {
            adjustPosInNavCompGoal(q, scratch[0], r.clearance);
            for (size_t i = 1; i + 1 < count; ++i)
                adjustPosInNavComp(scratch[i - 1].position, scratch[i], scratch[i + 1].position, r.clearance);
            adjustPosInNavComp(scratch[count - 2].position, scratch[count - 1], r.startPosition, r.clearance);
        }
        const NavComp* last = scratch.back().node;
        const float reach = last ? last->radius - margin : 0.0f;
        // Checking reach > 0 first keeps a negative value from passing once squared. Inside that
        // circle the path begins exactly where the requester stands.
        if (last && reach > 0.0f && DistanceSqXZ(r.startPosition, last->position) < reach * reach)
            scratch.back().position = r.startPosition;
    }

    const NavComp* first = scratch.front().node;
    // The first point was held inside its node, so q itself may still lie ahead. It is added as an
    // extra point without a node if it is in an open corridor leaving that node or within the
    // node's radius; otherwise the path ends at the held point.
    if (first && LengthSq3(Sub3(scratch.front().position, q)) > kEpsilon) {
        bool placed = false;
        for (const NavLink& link : first->links) {
            if (!LinkOpen(s, link))
                continue;
            if (InCorridor(first, link.to, q, margin)) {
                placed = true;
                break;
            }
        }
        if (placed || LengthSq3(Sub3(q, first->position)) < first->radius * first->radius)
            s.result.points.push_back(PathPoint{q, nullptr, kNoNavCompHandle});
    }
    for (const PathPoint& p : scratch)
        s.result.points.push_back(p);

    auto& points = s.result.points;
    if (!(s.mask & kFly)) {
        float y = q.y;
        for (PathPoint& p : points) {
            // Heights ease from the goal end by a fifth of the difference per point: from 10
            // toward points at height 0 they go 8, then 6.4. The clamp then keeps each within its
            // node's floor and ceiling.
            y += (p.position.y - y) * 0.2f;
            if (p.node)
                y = std::clamp(y, p.node->Floor(), p.node->Ceiling());
            p.position.y = y;
        }
    } else {
        float y = r.startPosition.y;
        // Runs from the start end, so that a point without a node, such as the added q, takes the
        // floor of the node before it on the way.
        for (auto it = points.rbegin(); it != points.rend(); ++it) {
            if (it->node)
                y = it->node->Floor();
            it->position.y = y;
        }
    }
    for (PathPoint& p : points) {
        if (p.node)
            p.handle = s.nav.GetHandleFromNavComp(p.node);
    }
    return true;
}

PathFinder::PathFinder() : impl(new PathFinderImpl) {}

PathFinder::~PathFinder()
{
    delete impl;
}

void* PathFinder::operator new(size_t size)
{
    // Takes memory from the current heap, so operator delete has to return it through jov_free;
    // the two must be changed together.
    return jov_alloc_heap(16, size, jov_current_heap(), "new PathFinder", __FILE__, __LINE__);
}

void PathFinder::operator delete(void* p)
{
    jov_free(p);
}

void PathFinder::FindPath(PathResult& result, const PathRequest& request)
{
    impl->FindPath(result, request);
}

Vec4 NavIslandColour(int32_t island, const Vec4& none)
{
    static const Vec4 kIslandColours[8] = {
        Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 1), Vec4(0, 0, 1, 1), Vec4(0, 1, 1, 1),
        Vec4(1, 0, 1, 1), Vec4(1, 1, 0, 1), Vec4(1, 1, 1, 1), Vec4(0, 0.6f, 0.6f, 1),
    };
    // The sign is tested first because the remainder of a negative number would index before the
    // table. Colours repeat every eight islands: island 9 is drawn like island 1, in green.
    return island < 0 ? none : kIslandColours[island % 8];
}

void NavCompDebugDraw(const NavComp& node, const Vec4& colour, float heightOffset, bool filled)
{
    const Vec4 floor(node.position.x, node.Floor() + heightOffset, node.position.z);
    VintraMath::Mat44 at;
    VintraMath::Mat44SetTranslation(at, floor);
    DrawDebugCircleTransformed("NavCompDebugDraw", node.radius, colour, colour, !filled, &at);
    const Vec4 top(floor.x, floor.y + 2.0f * node.halfHeight, floor.z);
    // A node without an island falls back to the caller's colour, so its line matches its circle.
    const Vec4 island = NavIslandColour(node.island, colour);
    DrawDebugLine("NavCompDebugDraw", floor, top, island, island);
}

} // namespace Morvek
