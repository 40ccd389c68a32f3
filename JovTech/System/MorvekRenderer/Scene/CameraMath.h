// The renderer's matrix builders for cameras and lights, and the mappings
// between world points and the screen.
//
// Matrices are row-major and transform row vectors (p·M, translation in row
// 3). View spaces are right-handed and look down negative z. Three depth
// conventions occur:
//   direct    depth 0 on the near plane, 1 on the far plane;
//   reversed  depth 1 on the near plane, 0 on the far plane (the main camera
//             and the shadow maps);
//   -1 to 1   depth -1 on the near plane, +1 on the far plane.
// Each builder starts from the identity and writes only the elements its
// projection needs.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

namespace Morvek {

// Off-centre orthographic projections.
void BuildOrthoProjection(VintraMath::Mat44* out, float left, float right, float bottom, float top, float nearZ,
                          float farZ);                                  // direct depth
void BuildOrthoProjectionReversed(VintraMath::Mat44* out, float left, float right, float bottom, float top,
                                  float nearZ, float farZ);             // reversed depth

// Perspective projections from a vertical field of view in degrees.
void BuildPerspectiveFov(VintraMath::Mat44* out, float fovDegrees, float aspect, float nearZ, float farZ);  // direct
VintraMath::Mat44* BuildPerspectiveReversed(VintraMath::Mat44* out, float fovDegrees, float aspect, float nearZ,
                                            float farZ);                // reversed; returns out

// A symmetric perspective frustum from a horizontal field of view (radians;
// 0 = not given, then the vertical one is used) and the aspect. Reversed
// depth or -1 to 1. Null, with out untouched, when an element would overflow.
VintraMath::Mat44* BuildPerspectiveFrustum(VintraMath::Mat44* out, float nearZ, float farZ, float horizontalFov,
                                           float verticalFov, float aspect, bool reversed);

// The view matrix of an eye looking at a target (three floats each). An up
// vector parallel to the viewing direction gives the side axis (1, 0, 0); a
// target on the eye looks down +z.
VintraMath::Mat44* BuildLookAt(VintraMath::Mat44* out, float const* eye, float const* target, float const* up);
// The rotation-only matrix whose axes are the negated side, up and forward axes of a look along direction.
VintraMath::Mat44* BuildLookRotation(VintraMath::Mat44* out, float const* direction, float const* up);

// Projects (x, y, z) through view and projection onto the viewport: x and y
// in pixels (y down from the top), z the depth. False, leaving the point
// unchanged, when the point lies on the camera plane (w = 0).
bool WorldToScreen(VintraMath::Mat44 const& view, VintraMath::Mat44 const& projection, int viewportX, int viewportY,
                   int viewportWidth, int viewportHeight, float* x, float* y, float* z);
// The inverse of the screen mapping onto the plane z = 1 of the matrix's
// input space: writes the X and Y whose (X, Y, 1, 1)·m lands on the screen
// point. False, leaving x and y unchanged, when the plane is seen edge-on.
bool ScreenToPlane(VintraMath::Mat44 const& m, int viewportX, int viewportY, int viewportWidth, int viewportHeight,
                   float* x, float* y);

} // namespace Morvek
