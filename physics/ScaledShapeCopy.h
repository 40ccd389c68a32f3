// Copies of kit shapes grown, shrunk or mirrored per axis.
#pragma once

#include "hkBase.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"

class hkpShape;
class hkpRigidBody;

namespace MorvekPhysics {

// Engine matrices keep the rotation in rows and the translation in the fourth
// row; kit transforms keep the rotation in columns.
VintraMath::Mat44 HavokTransformToMat44(const hkTransform& t);
hkTransform Mat44ToHavokTransform(const VintraMath::Mat44& m);

// A new shape (one reference, the caller's) copying the tree with the scale
// applied, or null for a shape class the copier does not know (planes among
// them), and for a wrapper, list or mesh part over one. Hulls and meshes
// scale their points, except under a transform wrapper, whose translation
// scales instead; a parted mesh keeps its own copy of every part. Spheres,
// cylinders and capsules keep their size under a scale that is not uniform
// (differences of sign count as uniform); boxes take each axis, a half
// extent left at nothing becoming 0.01. Under a transform wrapper the
// translation scales and a mirroring scale turns the rotation R into D·R·D.
const hkpShape* CreateScaledShape(const hkpShape* shape, const float scale[3], bool underTransform = false);

// The tree rebuilt for a packfile save of the kind (1 to 4), or null when it
// needs no change: tree shapes get new trees (built with the builder's kind-3
// option for kind 3), for kind 3 simple meshes become storage extended meshes;
// the wrappers and lists above a changed part are rebuilt around it, and
// everything else is copied unscaled. Null also for a tree the copier cannot
// copy (a plane among its parts). The copy keeps each shape's user data.
const hkpShape* ConvertShapeForKind(int kind, const hkpShape* shape);

// A new body, in no world, like the given one around its scaled shape, with
// its mass spread over the new volume; null when the shape cannot be copied.
hkpRigidBody* CreateScaledRigidBody(const hkpRigidBody* body, const float scale[3]);

} // namespace MorvekPhysics
