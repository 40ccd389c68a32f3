// Geometry the camera modes share: the world-bounds test and what a Ren
// stands on.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

// False when p lies outside the physics world's extent E (inside: |x| and |z|
// below E, |y| below E / 10); out receives how far outside p lies on each
// axis, with p's sign, and 0 on the axes where it is inside.
bool WorldBoundsExcess(VintraMath::Vec4& out, const VintraMath::Vec4& p);
float GetWorldExtent();   // the physics world's extent; 10000 without a world

RenID GetSupportRen(RenID ren);                            // the Ren it stands on, or 0
VintraMath::Vec4 GetSupportVelocity(RenID ren);            // that Ren's frame velocity, or 0
VintraMath::Vec4 GetSupportDisplacement(RenID ren);        // the velocity times the bounded frame step

} // namespace Morvek
