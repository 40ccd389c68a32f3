// Where to aim at an entity, where its named bones are in the world, the
// yaw and pitch from a bone to a point, signed angles about the vertical, the
// velocity that keeps a strafing character on a circle and a random body
// bone: helpers the player controller, the targeting, abilities, the AI and
// the cameras share. They keep no state but a few cached name CRCs.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class DisplayComp;

// What ComputeAimAngles aims from and at.
struct AimRequest {
    VintraMath::Vec4 offset;   // added to the target point
    RenID targetRen = 0;       // 0: none, aim along the source's forward axis
    uint32_t targetBone = 0;   // name CRC; 0 none
    RenID sourceRen = 0;
    uint32_t sourceBone = 0;
    uint32_t frameBone = 0;    // the angles are measured in this bone's frame; 0 the source's own
};

bool IsCharacterRen(RenID ren);   // an AI or a player character
float GetRenTargetPoint(VintraMath::Vec4& out, RenID ren);   // the radius; (0, 0, 0) and 0 for no entity in the world
bool GetModelBounds(const DisplayComp* display, VintraMath::Vec4& centre, VintraMath::Vec4& halfExtents);   // false without a model
bool GetBoneModelSpaceMatrix(RenID ren, uint32_t boneCrc, VintraMath::Mat44& out);   // false without the bone
// The bone's world matrix with radius 0.2; false (out untouched, radius 1.0) without it.
bool GetBoneWorldMatrix(VintraMath::Mat44& out, RenID ren, uint32_t boneCrc, float* radius);
// The bone's position, else the entity's target point: true when found or when no bone was asked for.
bool GetBoneWorldPosition(VintraMath::Vec4& out, RenID ren, uint32_t boneCrc, float* radius);
float GetAimPoint(VintraMath::Vec4& out, RenID ren, uint32_t boneCrc);   // a character's spine without a bone; the radius
float GetAimBonePosition(VintraMath::Vec4& out, RenID ren);
void ComputeAimAngles(float& yaw, float& pitch, const AimRequest& request);   // radians, no limits; a target above pitches negative
uint32_t GetRightHandBoneCrc();
uint32_t GetLeftHandBoneCrc();
uint32_t GetLeftIndexBoneCrc();
uint32_t PickRandomBodyBoneCrc();   // one draw of the shared seed
// From a to b about +y, both unit: positive when b lies to the left of a seen from above.
float SignedAngleAboutUp(const VintraMath::Vec4& a, const VintraMath::Vec4& b);
float GetSignedAngleToRen(RenID from, const VintraMath::Vec4& facing, RenID to);   // 0 when they stand on one vertical
// Turns d by the step along a circle of the radius (side > 0 one way, else the other) and scales it to the speed.
void GetCircleStrafeVelocity(VintraMath::Vec4& direction, float speed, float radius, float side);
// The point projected through the current camera lies inside the screen's
// viewport (edges included) at a depth in [0, 1]; false while no view is active.
bool IsPointOnScreen(const VintraMath::Vec4& point);
float DrawSharedRandomOneToTwo();   // [1, 2) from the shared seed

} // namespace Morvek
