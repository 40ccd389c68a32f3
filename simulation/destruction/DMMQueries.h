// Queries over the destructible objects: the nodes in a spherical shell, the
// tets whose bounds overlap a box, and where a segment crosses a tet's faces.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

namespace Pixelux {
class Node;
}

namespace Morvek {

class DMMComp;
class DMMManager;

struct DMMNodeInfo {
    int32_t node = -1;      // index in the object's node array
    RenID owner = kNoRen;
};

struct DMMTetInfo {
    int32_t tet = -1;       // index in the component's world tets
    RenID owner = kNoRen;
};

inline constexpr uint32_t kDMMShellSkipAnchoredNeighbours = 0x1;

// True when a node of the node's tets is anchored.
bool DMMNodeHasAnchoredNeighbour(DMMManager* manager, const Pixelux::Node* node);
// Appends every node (of comp only, when given) whose distance d from the
// centre has inner² ≤ d² ≤ outer²; with the flag, nodes next to an anchored
// node are left out. True when one was appended.
bool DMMGatherNodesInShell(DMMManager* manager, const DMMComp* comp, std::vector<DMMNodeInfo>& out,
                           const VintraMath::Vec4& centre, float outer, float inner, uint32_t flags);
// Appends the tets whose bounds overlap the box (touching is not
// overlapping) of the in-view objects whose collision mask has a bit of
// include and none of exclude; lastOwner is the last overlapping object.
bool DMMGatherTetsInBox(DMMManager* manager, const VintraMath::Vec4& cornerA, const VintraMath::Vec4& cornerB,
                        std::vector<DMMTetInfo>& out, RenID* lastOwner, uint32_t include, uint32_t exclude);
// The nearest face of the tet that the half-line from start through end crosses.
bool DMMTetSegmentHit(const VintraMath::Vec4 corners[4], const VintraMath::Vec4& start, const VintraMath::Vec4& end,
                      float* distance, VintraMath::Vec4* point, VintraMath::Vec4* normal);
bool DMMTetSegmentHitPoint(VintraMath::Vec4* point, const VintraMath::Vec4 corners[4], const VintraMath::Vec4& start,
                           const VintraMath::Vec4& end);

// The point with those weights in tet `tet` of the entity's destructible
// object; nothing written for a stale handle or an entity without one.
void DMMGetPointInTet(RenID ren, int tet, const VintraMath::Vec4& weights, VintraMath::Vec4* out);

} // namespace Morvek
