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

// A new body, in no world, like the given one around its scaled shape, with
// its mass spread over the new volume; null when the shape cannot be copied.
hkpRigidBody* CreateScaledRigidBody(const hkpRigidBody* body, const float scale[3]);

} // namespace MorvekPhysics
