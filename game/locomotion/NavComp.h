// Morvek::NavComp, one node of the navigation graph: a vertical cylinder of
// walkable space; Morvek::NavLink, a directed edge between two nodes; the
// node flags, the handle that names a node across frames, and the distance
// measures every navigation query uses.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

struct NavPointDef;

namespace Morvek {

struct NavComp;

// Node flags.
constexpr int32_t kDisabled_From_Ormandel = 0x1;      // switched off in the level data
constexpr int32_t kFly = 0x2;                         // flying-only node
constexpr int32_t kFiring = 0x4;
constexpr int32_t kAction = 0x8;
constexpr int32_t kJump = 0x10;                       // jump node
constexpr int32_t kDisabled_By_Dynamic_Object = 0x20; // covered by a resting object
constexpr int32_t kDisabled_By_No_Support = 0x40;     // what it stood on broke or moved
constexpr int32_t kDisabled_By_Script = 0x80;
constexpr int32_t kFreeSlot = 0x100;                  // a dynamic pool slot not in use
constexpr int32_t kNoEntry = 0x200;                   // a search that starts in such a node may leave it
constexpr int32_t kLadder = 0x400;
constexpr int32_t kStairs = 0x800;
constexpr int32_t kSlow = 0x1000;
constexpr int32_t kDisabled_Mask = 0x3E1;

// Index << 16 | serial; -1 names no node.
using NavCompHandle = int32_t;
constexpr NavCompHandle kNoNavCompHandle = -1;

struct NavLink {
    float length = 0.0f;       // 3-D distance between the two positions when the link was made
    NavComp* from = nullptr;
    NavComp* to = nullptr;
    int32_t blockCount = 0;    // blocker shapes covering the link's midpoint
};

struct alignas(16) NavComp {
    VintraMath::Vec4 position;            // centre of the cylinder; y is the middle of its height
    RenID ownerRen = kNoRen;              // the Ren of the node's cover point, else 0
    uint32_t nameCrc = 0;                 // NameCrc of the leaf name
    uint32_t folderCrc = 0;               // path key of the folder
    int32_t island = -1;                  // connected part of the graph; -1 for none
    float radius = 0.0f;
    float halfHeight = 0.0f;
    int32_t flags = kFreeSlot;
    float entryCost = 0.0f;               // extra path cost for entering, 0 to 20
    const NavPointDef* navPoint = nullptr; // the marker the node was made from; null for dynamic nodes
    int16_t blockCount = 0;
    uint16_t serial = 0;                  // changes whenever the slot is reused
    std::vector<NavLink> links;           // outgoing links

    NavComp() = default;  // a free pool slot
    NavComp(RenID owner, uint32_t name, uint32_t folder, const VintraMath::Vec4& pos, float r, float half, float cost);

    float Floor() const { return position.y - halfHeight; }
    float Ceiling() const { return position.y + halfHeight; }
    bool HasLinkTo(const NavComp* target) const;
    void RaiseSerial();  // never reaches 0xFFFF, so no handle equals -1
};

// Appends {length, target, source, 0} to the target unless it already links to the source.
void CreateBackLinkIfNotExists(NavComp* target, NavComp* source, float length);

// Squared distance from a point to a cylinder, heights weighted by 0.2; 0 inside. closest: the cylinder's nearest point.
float NavCompDistanceSq(const VintraMath::Vec4& point, const VintraMath::Vec4& centre, float radius, float halfHeight,
                        VintraMath::Vec4* closest);
// The same for the cylinder swept along a link, each end's radius less the clearance.
float NavLinkDistanceSq(const VintraMath::Vec4& point, const NavComp& from, const NavComp& to, float clearance,
                        VintraMath::Vec4* closest);
// The link's radius at a point on or near it (interpolated in 3-D, not clamped).
float NavLinkRadiusAt(const NavComp& from, const NavComp& to, const VintraMath::Vec4& point);

} // namespace Morvek
