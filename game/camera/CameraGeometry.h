// Geometry the camera modes share: an immediate camera sphere cast, what a
// Ren stands on, a Ren's camera point, the world-bounds test, and the framing
// geometry that turns spheres (x, y, z and a radius in w) into a view
// direction, a field of view or room to move forward. A camera matrix has the
// rows side, up, forward and eye.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/BoundingBox.h"
#include "JovTech/Core/LibJOV/math/Frustum.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

// False when p lies outside the physics world's extent E (inside: |x| and |z|
// below E, |y| below E / 10); out receives how far outside p lies on each
// axis, with p's sign, and 0 on the axes where it is inside.
bool WorldBoundsExcess(VintraMath::Vec4& out, const VintraMath::Vec4& p);
float GetWorldExtent();   // the physics world's extent; 10000 without a world
float EngineAspectRatio();   // the engine's aspect ratio; 4:3 without an engine

RenID GetSupportRen(RenID ren);                            // the Ren it stands on, or 0
VintraMath::Vec4 GetSupportVelocity(RenID ren);            // that Ren's frame velocity, or 0
VintraMath::Vec4 GetSupportDisplacement(RenID ren);        // the velocity times the bounded frame step

// Immediate closest-hit sphere cast past the given Rens; flags 0 are the
// camera's. On a hit: its distance from `from`, its point, true; otherwise the
// outputs are left alone.
bool CameraSystemSphereCastClosest(float& hitDistance, VintraMath::Vec4& hitPoint, const VintraMath::Vec4& from,
                                   const VintraMath::Vec4& to, const RenID* ignored, int ignoredCount, float radius,
                                   unsigned castFlags);

void GetPointsCentre(VintraMath::Vec4& out, const VintraMath::Vec4* points, int count);   // box centre; count 0: untouched
bool GetBonePosition(const Ren* ren, uint32_t boneCrc, VintraMath::Vec4& out, bool bindPose);   // model space
// The point to frame a Ren by, with the weight in w: its "hips[0]" bone in the
// world, else its physics body's centre, else its aim position; a physics body
// adds half its bounding radius to the weight. Nothing is written for a dead Ren.
void GetRenCameraPoint(VintraMath::Vec4& out, RenID ren, float weight);
// The AIs a camera frames, in the AI manager's order, at most `capacity`:
// live, in the world, strictly within the squared radius of the centre and
// with health left; with requireMark only those marked "considered by the
// boss camera". Each one's camera point (with the weight) and Ren go to the
// outputs that are not null; the count taken (0 when both are null).
int GatherConsideredRens(VintraMath::Vec4* points, RenID* rens, int capacity, float weight,
                         const VintraMath::Vec4& centre, float radiusSq, bool requireMark);

// A record of the angular extent of one sphere: yaw and pitch, radians.
struct AngularBound {
    VintraMath::Vec4 min, max;
};

void MakeLookAtMatrix(VintraMath::Mat44& out, const VintraMath::Vec4& eye, const VintraMath::Vec4& target,
                      const VintraMath::Vec4& upHint);
float MakeViewBasis(VintraMath::Vec4& forward, VintraMath::Vec4& side, VintraMath::Vec4& up,
                    const VintraMath::Vec4& target, const VintraMath::Vec4& eye, const VintraMath::Vec4& upHint);
void MakeViewMatrix(VintraMath::Mat44& out, const VintraMath::Mat44& camera);   // world to view, looking down -z
VintraMath::Vec4 ToCameraSpace(const VintraMath::Mat44& camera, const VintraMath::Vec4& p);   // (side, up, forward, 1)
VintraMath::Vec4 DirFromYawPitch(const VintraMath::Vec4& forward, const VintraMath::Vec4& side,
                                 const VintraMath::Vec4& up, float yaw, float pitch);
VintraMath::Vec4 DirFromYawPitch(const VintraMath::Mat44& camera, float yaw, float pitch);
void AngularBounds(AngularBound* out, const VintraMath::Vec4& eye, const VintraMath::Vec4& side,
                   const VintraMath::Vec4& up, const VintraMath::Vec4& forward, const VintraMath::Vec4* spheres,
                   int count);
void AngularBounds(AngularBound* out, const VintraMath::Mat44& camera, const VintraMath::Vec4* spheres, int count);
// Tangents of the spheres' horizontal (x) and vertical (y) extents; a sphere
// reaching the eye's plane makes its side unbounded.
void TangentBounds(VintraMath::BoundingBox& bounds, const VintraMath::Vec4& eye, const VintraMath::Vec4& side,
                   const VintraMath::Vec4& up, const VintraMath::Vec4& forward, const VintraMath::Vec4* spheres,
                   int count);
void TangentBoundsInView(VintraMath::BoundingBox& bounds, const VintraMath::Mat44& camera,
                         const VintraMath::Vec4* spheres, int count);   // near spheres reach about 100
float FovToFitPoints(const VintraMath::Mat44& camera, const VintraMath::Vec4* points, int count);   // degrees
// Re-aims target at the spheres' angular centre (at 0.75 of its distance) and
// returns the field of view that holds them, at most maxFov; at the cap the
// first corrections spheres (grown by extraRadius) steer the target.
float FitFov(VintraMath::Vec4& target, float maxFov, const VintraMath::Vec4& eye, const VintraMath::Vec4* spheres,
             int count, int corrections, float extraRadius);
void KeepSphereInView(VintraMath::Mat44& camera, VintraMath::Vec4& target, float fov, float aspect,
                      const VintraMath::Vec4& sphere, float extraRadius);
void CentreTargetOnSpheres(VintraMath::Vec4& target, const VintraMath::Vec4& eye, const VintraMath::Vec4* spheres,
                           int count);
// How far the camera may move forward before the sphere leaves through plane
// k of the frustum (0 near, 1 left, 2 right, 3 bottom, 4 top; 5 and above:
// the largest float); negative when it already has.
float PlaneRoom(const VintraMath::Vec4& sphere, const VintraMath::Frustum& frustum, int k,
                const VintraMath::Mat44& camera);
float ForwardRoom(const VintraMath::Mat44& camera, const VintraMath::Mat44& projection,
                  const VintraMath::Vec4* spheres, int count);   // 0 without spheres

} // namespace Morvek
