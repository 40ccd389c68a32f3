// The kernel's operations on particular kinds: evaluating an animation
// track and integrating a node's velocities.
#pragma once

#include "ui_runtime/kernel/ElementHub.h"

namespace Kivra {

// The track's value at time t (milliseconds): the cubic from key k to k + 1
// with the control values of key k. False when a key array is missing or
// shorter than the key count, with fewer than two keys, or in a segment of zero length.
bool EvaluateAnimationTrack(const CElement& track, const int32_t& time, float& value);
// Adds elapsed x "positionvelocity" to "position", or "rotationvelocity"
// (degrees per second) to "rotation"; false for any other slot or without both values.
bool IntegrateVelocity(CElement& element, const AttributeId& velocitySlot, int32_t elapsedMilliseconds);
// The trigger for both velocity slots of cameras, lights, models, texts, groups and components.
void RegisterVelocityTriggers(CElementHub& hub, CElementAttributeTrigger* trigger);

} // namespace Kivra
