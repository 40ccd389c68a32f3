// The player's side of the grip: new input after a throw, steering what is
// held with the grip axes, turn steps toward the target and the hold aim.
#include "game/player/PlayerDravn.h"

namespace Morvek {

void PlayerDravn::DetectNewControllerInput() {}
void PlayerDravn::SteerGrippedObject() {}
void PlayerDravn::UpdateQuickGripSignals() {}
void PlayerDravn::TurnToFaceAimTarget() {}
void PlayerDravn::UpdateGripHoldAim() {}
int PlayerDravn::StopVurorGrip() { return 0; }
void PlayerDravn::GetGripThrowDirection(VintraMath::Vec4& out) const { out = VintraMath::Vec4(); }

} // namespace Morvek
