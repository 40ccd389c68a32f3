// Swept shapes against destructible objects. The swept body is taken as an
// ellipsoid along its own axes (its sphere, the ellipsoid inscribed in its
// box, else the half size of its world box); the world is squeezed about the
// cast's start so that ellipsoid becomes the unit sphere, which is swept
// against every tet of every candidate object. Each object touched gives one
// hit; hits are kept nearest first in the caller's list.
#pragma once

#include "physics/MorvekPhysicsCastInput.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

struct Ren;
class DMMManager;

// One tet's answer to the swept unit sphere. The key orders contacts
// (smaller is earlier): 0 for a start inside or within reach of a corner,
// the squared distance to the tet for an overlap at the start, otherwise
// the squared distance the centre travels before the contact.
struct DMMSweepContact {
    bool touched = false;
    float key = 0.0f;
    VintraMath::Vec4 contact;   // the touched point of the tet
    VintraMath::Vec4 centre;    // the sphere's centre at that moment
};

// The unit sphere whose centre moves from s to e against the tet p0..p3.
// Coarse: the tet's box grown by 1 is crossed; centroid and squared distance
// to it. A path that misses the grown box is not touched in either mode.
DMMSweepContact SweptUnitSphereVsTet(const VintraMath::Vec4& s, const VintraMath::Vec4& e, const VintraMath::Vec4& p0,
                                     const VintraMath::Vec4& p1, const VintraMath::Vec4& p2,
                                     const VintraMath::Vec4& p3, bool coarse);

// The destructible hits of the input's swept body, at most `maximum`, in
// `hits` (body and second object left null) and `objects` (the hit objects'
// entities), nearest contact first. True when something was hit, also when
// its hit did not fit. With the collect bit in the cast word every touched
// tet of a kept hit is appended to its object's hit tets.
bool DMMCastSweptShape(DMMManager* manager, const MorvekPhysics::CastInput& input, MorvekPhysics::CastHit* hits,
                       Ren** objects, uint32_t maximum, uint32_t* count);

// Sweeps the body from `from` to `to` and drags the tets of every ordinary
// destructible object it touched along the motion at the motion's speed (an
// object asleep until struck is woken first); every touched object's hit
// tets are emptied. Nothing without a body or below a frame step of 1e-5 s.
void DMMDragAlongSweptBody(MorvekPhysicsEntity_Base* body, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                           const char* tag);

} // namespace Morvek
