// Pushing an entity without knowing how it is simulated: a character whose
// ragdoll a physical behaviour drives takes the push through its character
// component, anything else through its physics component's bodies. The
// explosion that scripts, abilities and exploding objects set off pushes
// every body around its centre this way.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

// A force along the direction scaled by the magnitude, at the point (each
// body's centre of mass when null). False for a stale handle or an entity
// with neither a physical character nor a physics component.
bool ApplyVurorToRen(RenID ren, const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4* point);
// The same path with an impulse in its last step.
bool ApplyImpulseToRen(RenID ren, const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4* point);

// The linear velocity: of the "Spine[0]" ragdoll part while a behaviour
// drives the Ren, else of its physics component; out is left untouched
// when there is neither.
void GetRenLinearVelocity(RenID ren, VintraMath::Vec4& out);
// Sets it: on every ragdoll part while a behaviour drives the Ren, else on
// the physics component unless that is a character or has a fixed body (a
// dynamic character takes it).
void SetRenLinearVelocity(RenID ren, const VintraMath::Vec4& velocity);
// The x and z rows of the world matrix; false and a zero vector for a dead
// handle or a Ren without a location.
bool GetRenSide(RenID ren, VintraMath::Vec4& out);
bool GetRenForward(RenID ren, VintraMath::Vec4& out);

// The translation row of the bone's model-space matrix in the Ren's current
// pose; false, out untouched, without a chore manager or that bone.
bool GetRenBoneModelPosition(RenID ren, uint32_t boneCrc, VintraMath::Vec4& out);
// The bone's position through the Ren's world matrix. Without the bone the
// vector passed in is transformed as it stands (zero gives the Ren's
// position) and the result is false; a dead handle or a Ren without a
// location gives false and a zero vector.
bool GetRenBoneWorldPosition(RenID ren, uint32_t boneCrc, VintraMath::Vec4& inOut);
// The two bounding corners stored at the head of the display model: false
// with zero corners when the model asset gives no data, false with the
// corners untouched for a dead Ren or one without a display or model.
bool GetRenModelBounds(RenID ren, VintraMath::Vec4& corner1, VintraMath::Vec4& corner2);

constexpr int kExplosionMaxVictims = 50;
constexpr uint32_t kExplosionVictimBrainEvent = 0x6B4B0D66;

} // namespace Morvek

namespace MorvekLua {

// An explosion at the centre: nothing unless force and radius are above 0.
// The first 50 physics components within the radius, the skipped entity
// left out, are pushed away from the centre by force × (radius − distance)
// (straight up at the centre). A victim with an animation component must
// pass the social filter for the skipped entity (and, with onlyFlagged,
// have its character's explosion gate set); its brain and scripts hear of
// it. Then the collision responses of the explosion type (0: none) play.
void ExplodeRenVictim(const VintraMath::Vec4& centre, Morvek::RenID skipped, float force, float radius,
                      int socialFlags, bool onlyFlagged, uint32_t explosionType);

// What plays an explosion's collision responses (decals, effects) by its
// type; null restores the collision tagger's own. Tests record it.
using ExplosionResponse = void (*)(uint32_t explosionType, const VintraMath::Vec4& centre, float radius);
void SetExplosionResponse(ExplosionResponse response);

} // namespace MorvekLua
