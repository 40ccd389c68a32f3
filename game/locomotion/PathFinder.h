// The path finder: one path request (start, goal, kind, clearance, limits and
// a search mask) turned at once into a list of points over the navigation
// graph. Nothing is kept between requests but reusable search storage.
#pragma once

#include "game/locomotion/MinHeap.h"
#include "game/locomotion/NavComp.h"

#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstdint>

namespace Morvek {

class NavManager;

enum PathRequestKind {
    kPathToPosition = 0,        // to the node that holds the goal: a direct walk, else A*
    kPathTowardPosition = 1,    // a short walk toward the goal, ending past the distance limit
    kPathAwayFromPosition = 2,  // a short walk fleeing the goal position
    kPathNearPosition = 3,      // to within the goal tolerance: a direct walk, else A* that may end at the closest node
};

struct PathRequest {
    VintraMath::Vec4 startPosition;
    VintraMath::Vec4 goalPosition;         // kind 2: what the requester flees from
    NavCompHandle startHint = kNoNavCompHandle;
    NavCompHandle goalHint = kNoNavCompHandle;
    RenID requester = kNoRen;              // for its AI tether
    int kind = kPathToPosition;
    float clearance = 0.0f;                // the smallest node radius the requester passes
    float height = 1.8f;                   // not read
    float distanceLimit = 0.0f;            // kinds 0 and 3: cap on the A* cost; kinds 1 and 2: the walk distance
    float goalTolerance = 0.0f;            // kind 3
    int32_t searchMask = 0;                // excluded node flags, and options (kFly, kJump, kDisabled_By_Dynamic_Object, kNoEntry)

    PathRequest() = default;
    PathRequest(RenID requester, int kind, const VintraMath::Vec4& start, const VintraMath::Vec4& goal,
                NavCompHandle startHint, NavCompHandle goalHint, float clearance, float height, float distanceLimit,
                float goalTolerance, int32_t searchMask);
};

struct PathPoint {
    VintraMath::Vec4 position;
    NavComp* node = nullptr;                // null for a point on no node
    NavCompHandle handle = kNoNavCompHandle;
};

// The points run from the goal end (first) to the start end (last).
struct PathResult {
    bool finished = false;  // the request was handled
    bool found = false;     // a path was found and built
    jov::vectorAligned<PathPoint> points;
};

// One per node, reused across searches; a pad whose stamp is not the current
// search's counts as untouched, so pads are never cleared.
struct ScratchPad {
    float cost = 0.0f;      // cost so far
    float estimate = 0.0f;  // cost so far plus heuristic
    int stamp = 0;
    int parent = -1;        // node index of the predecessor
    bool expanded = false;  // expanded at its present cost: a further reference popped before the cost drops adds nothing
};

// A reference to one scratch pad, by node index.
struct PathFinderNode {
    int pad = -1;
};

class PathFinderImpl {
public:
    struct EstimateOf {
        const jov::vectorAligned<ScratchPad>* pads = nullptr;
        float operator()(const PathFinderNode& n) const { return (*pads)[size_t(n.pad)].estimate; }
    };
    using OpenSet = MinHeap<PathFinderNode, EstimateOf>;

    PathFinderImpl();

    void FindPath(PathResult& result, const PathRequest& request);

    // Move one point inside its node, toward the line from previous to next / toward the goal.
    static void adjustPosInNavComp(const VintraMath::Vec4& previous, PathPoint& point, const VintraMath::Vec4& next,
                                   float clearance);
    static void adjustPosInNavCompGoal(const VintraMath::Vec4& goal, PathPoint& point, float clearance);
    // Whether P lies within the corridor between two nodes, the radii less the margin (x and z).
    static bool InCorridor(const NavComp* a, const NavComp* b, const VintraMath::Vec4& p, float margin);
    // The A* cost limit: the smaller of 4 × the start estimate and the caller's limit, never below 100.
    static float CostLimit(float startEstimate, float distanceLimit);
    static float CorridorMargin(float clearance);  // clearance / 4 above 2.5, else 0.4

    int GetSearchStamp() const { return stamp; }
    size_t GetScratchPadCount() const { return pads.size(); }

private:
    struct Search;

    bool LocateEndpoints(Search& s);
    bool DirectWalk(Search& s);
    // The search from the start toward a target, stopping when the goal is popped; the last node popped.
    // With best and closest it also tracks the node nearest the target.
    int AStar(Search& s, const VintraMath::Vec4& target, float* best, int* closest);
    bool AStarToGoal(Search& s);
    bool AStarNearGoal(Search& s);
    bool WalkToward(Search& s);
    bool WalkAway(Search& s);
    bool BuildPath(Search& s);
    bool LinkOpen(const Search& s, const NavLink& link) const;  // not blocked, or blocked links allowed
    // The walkable neighbour of a walk step (open link, no entry cost, wide
    // enough, not masked) lying furthest along u per unit of link length and
    // scoring above minScore; null when there is none.
    const NavComp* BestWalkStep(const Search& s, const NavComp& node, const VintraMath::Vec4& u, float minScore) const;

    int stamp = 0;
    jov::vectorAligned<ScratchPad> pads;
    OpenSet open;
    jov::vectorAligned<PathPoint> scratch;  // the build's point list, kept across requests
};

class PathFinder {
public:
    PathFinder();
    virtual ~PathFinder();

    static void* operator new(size_t size);  // 16-byte aligned, from the core allocator
    static void operator delete(void* p);

    void FindPath(PathResult& result, const PathRequest& request);
    PathFinderImpl* GetImpl() const { return impl; }

private:
    PathFinderImpl* impl = nullptr;
};

// Debug view of one node under the tag "NavCompDebugDraw": a circle of its
// radius at its floor raised by the offset, in the caller's colour, and a
// vertical line twice its half height in its island's colour.
void NavCompDebugDraw(const NavComp& node, const VintraMath::Vec4& colour, float heightOffset, bool filled);
VintraMath::Vec4 NavIslandColour(int32_t island, const VintraMath::Vec4& none);  // eight colours by island; none for -1

extern PathFinder* gpPathFinder; // the process-wide path finder; null until the engine creates it

} // namespace Morvek
