#pragma once
// The state ids of the locomotion actions' machines, the name CRCs of the
// state names (so other code can compute them), and how a state's update
// says to stay or where to go next.

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstdint>

namespace Morvek::LocomotionStates {

inline const uint32_t kNormalNav = NameCrc("NormalNav");
inline const uint32_t kNormalNavToIdle = NameCrc("NormalNavToIdle");
inline const uint32_t kNormalNavIdle = NameCrc("NormalNavIdle");
inline const uint32_t kNormalNavIdleToNormalNav = NameCrc("NormalNavIdleToNormalNav");
inline const uint32_t kNormalNavStepTurnAbort = NameCrc("NormalNavStepTurnAbort");
inline const uint32_t kNormalNavTurn = NameCrc("NormalNavTurn");
inline const uint32_t kIdleTurn = NameCrc("IdleTurn");
inline const uint32_t kSharpTurn90 = NameCrc("SharpTurn90");
inline const uint32_t kSharpTurn180 = NameCrc("SharpTurn180");
inline const uint32_t kStrafeNormalNav = NameCrc("StrafeNormalNav");
inline const uint32_t kStrafeNormalNavToIdle = NameCrc("StrafeNormalNavToIdle");
inline const uint32_t kStrafeIdle = NameCrc("StrafeIdle");
inline const uint32_t kStrafeIdleToNormalNav = NameCrc("StrafeIdleToNormalNav");
inline const uint32_t kGenericTransition = NameCrc("GenericTransition");

constexpr int kStay = -1;
inline int Next(uint32_t state) { return int(state); }

} // namespace Morvek::LocomotionStates
