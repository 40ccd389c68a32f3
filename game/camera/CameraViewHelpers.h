// Small view helpers the camera's position modes share: the eye from orbit
// angles, the orbit behind or toward something, the enemies' pull-back, the
// in-view test and the field-of-view conversion.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class GameCamera;
struct GameCameraSharedVariables;

// eye := lookAt − distance · the view direction of (orbit, pitch); eye.w kept.
void EyeFromAngles(VintraMath::Vec4& eye, const VintraMath::Vec4& lookAt, float orbitDeg, float pitchDeg,
                   float distance);
void OrbitBehindFollowRen(GameCameraSharedVariables& shared);        // orbit := the follow Ren's heading
float HeadingDeg(const VintraMath::Mat44& m);                         // +z to the forward axis, horizontal, degrees
void SetOrbitToLookAt(GameCameraSharedVariables& shared, const VintraMath::Vec4& point);
float GetEnemyPullBack(const GameCamera& camera);                     // the largest pull-back near the target
float EnemyPullBackWeight(float value, float distanceSquared);         // full within 6, 0 from 18 on
bool IsRenInView(const GameCamera& camera, RenID ren, float cosLimit);
float ConvertToGameFOV(float horizontalDeg);                          // vertical, at the engine's aspect ratio

} // namespace Morvek
