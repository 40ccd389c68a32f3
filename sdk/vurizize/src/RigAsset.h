// Behaviour kit: the rig asset, our own XML text read with expat. A rig names
// its identifier, its parts in order (the order of the component transforms),
// the pairs of parts that never collide and the behaviours it knows:
//
//   <rig id="7">
//     <part name="hips" mass="12" strength="400" position="0 1 0" rotation="0 0 0 1">
//       <shape kind="capsule" radius="0.1" length="0.2" position="0 0 0" rotation="0 0 0 1"/>
//     </part>
//     <part name="spine" parent="hips" mass="10" strength="300" position="0 1.3 0">
//       <shape kind="box" half="0.1 0.15 0.08"/>
//       <joint kind="conetwist" pivot="0 1.15 0" twist="0 1 0" plane="1 0 0"
//              cone="0.5" twistmin="-0.3" twistmax="0.3"/>
//     </part>
//     <part name="head" parent="spine" role="head" mass="4" position="0 1.6 0">
//       <shape kind="sphere" radius="0.1"/>
//       <joint kind="hinge" pivot="0 1.45 0" axis="1 0 0" perp="0 1 0" min="-0.5" max="0.5"/>
//     </part>
//     <nocollide a="hips" b="head"/>
//     <behaviour name="relax" primitive="relax" background="false">
//       <param name="damping" type="float" value="0.5"/>
//     </behaviour>
//   </rig>
//
// Positions, rotations (quaternions x y z w), pivots and axes of parts and
// joints are in the rig's own space, the pose the rig is built in; a shape's
// placement is in its part's frame. A capsule lies along its frame's x axis,
// length being the distance between its end spheres' centres. A joint kind
// is "ball", "conetwist" or "hinge"; every part but the roots has one.
// A part may take a role ("pelvis", "spine", "head", "leftHand", "rightHand",
// "leftFoot", "rightFoot"), each given to one part at most: the behaviours
// find what they push, turn and stand on by role. A rig without a pelvis
// takes its first root part; the spine defaults to the pelvis. The rig's
// "facing" (a direction in its pose, +z unless given) is where the head looks.
// A behaviour binds its name to one of the primitives (their names and
// parameters are in the table of RigAsset.cpp, what they do in Behaviours.h); the parameters a rig leaves
// out take the primitive's defaults, so that messages may still set them.
// Every rig also knows "(Range) Blend_To_Animation" and "(Range)
// Super_Blend_To_Animation" (blend primitives of strength 1 and 3) unless it
// binds those names itself.
// Everything is checked before anything is built: a damaged rig is refused
// with one message naming what is wrong.
#pragma once

#include "KitMemory.h"

#include "hkBase.h"

#include <cstddef>
#include <cstdint>

namespace ART::detail {

constexpr int kMaxParts = 64;
constexpr int kMaxPartName = 31;
constexpr int kMaxBehaviourName = 63;
constexpr int kMaxBehaviourParams = 64;

enum class ShapeKind { Capsule, Box, Sphere };
enum class JointKind { None = 0, Ball = 1, ConeTwist = 2, Hinge = 3 };
enum class Primitive { Relax, HoldPose, Blend, Force, Impulse, Seek, LookAt, ArmReach, Electrocute, Writhe, Balance, BreakFall, Tumble };

enum class Role { Pelvis, Spine, Head, LeftHand, RightHand, LeftFoot, RightFoot, Count };
constexpr int kRoleCount = static_cast<int>(Role::Count);

struct RigPart {
    char name[kMaxPartName + 1];
    char parentName[kMaxPartName + 1];
    int parent;  // index, −1 for a root
    hkTransform rest;  // in rig space
    float mass;
    float strength;  // the most torque a joint's motor gives at full hold strength
    ShapeKind shape;
    hkTransform shapeLocal;  // in the part's frame
    float radius, length;
    hkVector4 halfExtents;
    JointKind joint;
    hkVector4 pivot, twistAxis, planeAxis;  // rig space; a hinge's axis is twistAxis, its perpendicular planeAxis
    float cone, twistMin, twistMax;          // cone-twist
    float hingeMin, hingeMax;                // hinge
};

struct RigParam {
    char name[32];
    int32_t type;  // MessageParamType
    int32_t i;
    float f;
    bool b;
    char s[32];
};

struct RigBehaviour {
    char name[kMaxBehaviourName + 1];
    uint32_t hash;  // HashMessageName(name)
    Primitive primitive;
    bool background;
    KitVector<RigParam> params;
};

struct RigAsset {
    int32_t id = 0;
    KitVector<RigPart> parts;
    KitVector<std::pair<int, int>> noCollide;
    KitVector<RigBehaviour> behaviours;
    int roles[kRoleCount] = {-1, -1, -1, -1, -1, -1, -1};  // part index by role, −1 for none
    hkVector4 facing{0, 0, 1};  // where the body's face looks in the rig's pose (rig attribute "facing")

    int role(Role r) const { return roles[static_cast<int>(r)]; }
    int findPart(const char* name) const;  // −1 for none
    const RigBehaviour* findBehaviour(uint32_t hash) const;
    bool neverCollide(int a, int b) const;
};

// A primitive's parameter with its default, as the rigs take it.
struct PrimitiveParam {
    const char* name;
    int32_t type;  // MessageParamType
    float value;   // an int's or a bool's value too
};
// The parameters a primitive knows, ended by a null name.
const PrimitiveParam* primitiveParams(Primitive primitive);

// Reads and checks a rig; null with the reason in error (a zero-terminated
// text of at most errorSize bytes) when the text is damaged.
RigAsset* readRig(const void* block, size_t size, char* error, size_t errorSize);

} // namespace ART::detail
