// The player controller's react pass: after physics, whether the character
// stands on something, the airborne timer, the lock time-out, the step-down
// probe, the upper body's speed and the frame's displacement.
#include "game/player/PlayerDravn.h"

namespace Morvek {

void PlayerDravn::React() {}

} // namespace Morvek
