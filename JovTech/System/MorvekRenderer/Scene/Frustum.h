// Frustum planes and the bounding-volume tests of visibility.
//
// Matrices transform row vectors (p·M; A·B applies A first). Clip space is
// −w ≤ x, y ≤ w and 0 ≤ z ≤ w; a point p is inside a plane (a, b, c, d)
// when a·p.x + b·p.y + c·p.z + d ≥ 0. A frustum is six planes: left, right,
// bottom, top, near, far. A box is a centre and half extents (x, y, z used).
// Visibility results are 0 for outside and -1 for inside or intersecting;
// mask results are vectors of all ones (true) or all zeros (false).
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Sphere.h"

#include <cstdint>

namespace Morvek {

constexpr int kFrustumPlaneCount = 6;   // left, right, bottom, top, near, far

// IsBoundsInView's plane mask: a low bit survives when every corner is
// outside that plane, a high bit when every corner is inside it.
constexpr uint32_t kBoundsAllOutsideBits = 0x1515;
constexpr uint32_t kBoundsAllInsideBits = 0x2A2A;

void ExtractFrustumPlanes(VintraMath::Mat44 const& m, VintraMath::Vec4* planes);  // normalised by |(a, b, c)|
void FrustumPlanesFromMatrices(VintraMath::Mat44 const& first, VintraMath::Mat44 const* second,
                               VintraMath::Vec4* planes);  // planes of second × first, or of first alone

int SphereInFrustum(VintraMath::Sphere const& sphere, VintraMath::Vec4 const* planes);  // touching from outside: -1
// The clip-space outcodes of eight corners (three floats each) under
// first × second (second alone without first): -1 unless one plane has every corner outside.
// Not reentrant: the corners pass through one shared scratch array.
int CornersInFrustum(float const* corners, VintraMath::Mat44 const* first, VintraMath::Mat44 const& second);
// The box under (world ×) viewProjection; writes the 16-bit plane mask when mask is given.
int IsBoundsInView(VintraMath::Vec4 const* box, VintraMath::Mat44 const* world, VintraMath::Mat44 const& viewProjection,
                   uint32_t* mask);
VintraMath::V4 BoxVisibleMask(VintraMath::Vec4 const* box, VintraMath::Mat44 const& first,
                              VintraMath::Mat44 const& second);  // all ones unless outside one plane of first × second
// The visible mask; crossing out := all zeros when the box lies wholly inside every plane, else all ones.
VintraMath::V4 BoxVisibilityMasks(VintraMath::Vec4 const* box, VintraMath::Mat44 const& first,
                                  VintraMath::Mat44 const& second, VintraMath::V4* crossing);

// The eight corners (three floats each) of a view-space frustum looking down −z: near (xn, yn), (−xn, yn),
// (xn, −yn), (−xn, −yn), then far in the same order.
void FrustumCorners(float* corners, float aspect, float tanHalfFov, float nearZ, float farZ, float scale);
void BoxCorners(float* corners, float x0, float x1, float y0, float y1, float z0, float z1);  // (x1, y1, z0) first
// Points (three floats each) by (x, y, z, 1)·m without a division by w;
// bounds := min x, max x, min y, max y, min z, max z, the minima starting at
// 10000 and the maxima at −10000. Either output may be null.
void ProjectedBounds(float* pointsOut, float const* points, int count, VintraMath::Mat44 const& m, float* bounds);

} // namespace Morvek
