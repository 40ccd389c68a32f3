// Local avoidance of other movers. A movement behaviour hands the point it
// steers at to its mobility component's AvoidOthers, which looks a short way
// ahead of the steering cursor for other AI movers and switches the
// component between free, avoiding (steering at a side-stepped point) and
// blocked (standing, then giving up). A large mover never avoids: it asks
// the movers in its way to make room. The component's AvoidOthers and
// CollectAIsAhead are defined in LocalAvoidance.cpp; the corridor tests over
// the navigation graph they use are here.
#pragma once

#include "game/locomotion/NavComp.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class AIComp;

// Avoidance modes (MobilityComp::avoidMode).
enum AvoidMode : int { kAvoidNone = 0, kAvoidSidestep = 1, kAvoidBlocked = 2 };

constexpr int kAvoidMaxBlockers = 16;       // movers kept per call
constexpr int kAvoidMaxGathered = 64;       // AIs gathered per call
constexpr int kAvoidMaxNeighbours = 64;     // node neighbours tested per call
constexpr float kAvoidGiveUpTime = 3.0f;    // seconds blocked before the request stops
constexpr float kAvoidTargetLerp = 0.2f;    // share of the way to the new sidestep point per call

// Whether a point lies in the horizontal corridor between two nodes, the radii
// less the margin; a null second node counts as containing.
bool NavNodeSegmentContains(const NavComp* a, const NavComp* b, const VintraMath::Vec4& point, float margin);
// The link targets of a node whose corridor with it contains the point, in link order, at most maximum.
int CollectNavNeighboursContaining(const NavComp** out, int maximum, const NavComp* node, const VintraMath::Vec4& point,
                                   float margin);
bool AnyNavSegmentContains(const NavComp* node, const NavComp* const* neighbours, int count,
                           const VintraMath::Vec4& point, float margin);

} // namespace Morvek
