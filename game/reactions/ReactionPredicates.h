// What the reactions ask about a character's simulated body: lying on its
// back, falling along its spine, the ground below, the time until it hits
// something. Each reads the parts of the body the character's physical
// behaviour holds and casts probe rays; none changes the body.
#pragma once

#include "engine/entity/Ren.h"

class MorvekPhysicsEntity_Base;

namespace Morvek {

bool IsLayingOnBack(RenID owner);
bool ReactionBalanceIsLayingOnBack(RenID owner);
// time (and distance) start at the largest float; false below 1 unit/s or without a hit.
bool ReactionAirborneTimeUntilImpact(RenID owner, float* time, float* distance, float* speed);
bool ReactionIsFallingAlongSpine(RenID owner);
bool IsSupportClose(RenID owner);
bool ReactionBalanceIsSupportedSlanted(RenID owner);
// distance starts at the largest float; false without ground within 2.1 below the spine.
bool GetHeightFromGround(RenID owner, float* distance, float normal[3]);

// Whether a balancing body falls: without the deep test, a hand holding
// something or no support close below; with it, no support close below, or
// (with the support's geometry) a spine lying along the support whose legs
// do not point back into it.
bool ReactionBalanceShouldFall(RenID owner, bool deepTest, bool useSupportGeometry);
// The owner's aim position moved by the "spine[0]" part's velocity (true);
// without the part 3 below it, without an animation component 3 above (false).
bool ReactionGetLookAheadPoint(RenID owner, float point[3]);
// Whether nothing but the owner holds the body: none, or a dynamic body each
// of whose constraints has the owner's body at one end.
bool ReactionIsBodyOnlySelfConstrained(RenID owner, const MorvekPhysicsEntity_Base* body);

// The first rigid body of the owner's AI weapon for its current slot: the
// ranged weapon there, else the melee one; null without an AI component, a
// weapon in that slot, the weapon's physics component or a body of it.
MorvekPhysicsEntity_Base* ReactionGetAIWeaponBody(RenID owner);

// The parts' mean velocity's length while a behaviour drives, else the physics component's speed (0 without).
float ReactionGetAverageBodySpeed(RenID owner);
// The "spine[0]" part's horizontal speed, and its speed (its velocity into
// the three floats when given), while a behaviour drives; else 0.
float ReactionGetHorizontalSpeed(RenID owner);
float ReactionGetBodySpeed(RenID owner, float velocity[3]);
// 5 / speed for a player above 5 units/s that no behaviour drives; else 1.
float ReactionGetPlayerSpeedScale(RenID owner);
// 1 plus the parts' masses while a behaviour drives; else 1.
float ReactionGetBodyMassPlusOne(RenID owner);

// A dying body: standing on ground within 1 below "Spine[0]" whose normal is
// within the spine's direction by 0.85; feet moving apart on support; the legs halted.
bool ReactionDeathIsUpright(RenID owner);
bool ReactionDeathFeetDiverging(RenID owner);
void ReactionDeathStopLegs(RenID owner);

} // namespace Morvek
