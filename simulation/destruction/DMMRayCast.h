// Ray casts against destructible objects. The physics world knows nothing of
// the destructible material, so a ray that must also stop at it is cast a
// second time here: a broad phase over the destructible-object spatial index
// keeps the eight objects whose world box the segment enters nearest, and a
// narrow phase tests each at the level the cast word asks for (the object's
// box, its tets' boxes or its tets' faces).
#pragma once

#include "physics/MorvekPhysicsCastInput.h"

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class DMMComp;
class DMMManager;

// Cast-word bits the destructible queries read.
inline constexpr uint32_t kDMMCastObjectBox = 0x400;
inline constexpr uint32_t kDMMCastTetBoxes = 0x800;
inline constexpr uint32_t kDMMCastTetFaces = 0x1000;
inline constexpr uint32_t kDMMCastCollectTets = 0x2000;
inline constexpr uint32_t kDMMCastSolidOnlyA = 0x8000;
inline constexpr uint32_t kDMMCastSolidOnlyB = 0x10000;
inline constexpr uint32_t kDMMCastMarkedOnly = 0x200000;
inline constexpr uint32_t kDMMCastEllipsoid = 0x400000;
inline constexpr uint32_t kDMMCastCoarse = 0x800000;
inline constexpr uint32_t kDMMCastSolidNotMarked = 0x1000000;
inline constexpr uint32_t kDMMCastSolidOnly = kDMMCastSolidOnlyA | kDMMCastSolidOnlyB | kDMMCastSolidNotMarked;
inline constexpr uint32_t kDMMMarkedForCasts = 0x200000;   // mFlags bit the marked-only casts look for
inline constexpr int kDMMRayCandidates = 8;
inline constexpr uint32_t kDMMNavigationKinds = 8;   // kind mask of the collision system and navigation
inline constexpr uint32_t kDMMPlayerKinds = 1;

// The nearest destructible hit of the input's segment (from, to, its cast
// word in collisionWord and its ignored Rens) among objects whose collision
// mask shares a bit with kindMask. Outputs are written only on a hit; owner
// may be null.
bool DMMCastRay(DMMManager* manager, const MorvekPhysics::CastInput& input, VintraMath::Vec4* hitPoint,
                VintraMath::Vec4* hitNormal, float* distance, RenID* owner, uint32_t kindMask);
// The nearest entry of the segment into the box of any tet of the component.
bool DMMCastRayVsTetBounds(DMMManager* manager, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                           const DMMComp* comp, float* distance, VintraMath::Vec4* point, VintraMath::Vec4* normal);
// The nearest crossing of the segment with any face of any tet of the
// component (faces are two-sided; the normal points away from the tet).
bool DMMCastRayVsTets(DMMManager* manager, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                      const DMMComp* comp, float* distance, VintraMath::Vec4* point, VintraMath::Vec4* normal);

// The half-line from start through end against triangle a, b, c (no upper
// bound: the line goes on beyond end). The point is written before the
// inside test, so it changes also when the answer is false.
bool LineVsPoly(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& c,
                const VintraMath::Vec4& start, const VintraMath::Vec4& end, float* distance, VintraMath::Vec4* point,
                VintraMath::Vec4* normal);
// The point of segment a..b nearest to c, with whether it is a or b; a
// zero-length segment answers a.
void ClosestPointOnSegment(VintraMath::Vec4* out, uint8_t* atStart, uint8_t* atEnd, const VintraMath::Vec4& a,
                           const VintraMath::Vec4& b, const VintraMath::Vec4& c);

} // namespace Morvek
