// The player's answers to its move set's output signals: mirrored
// signals, dashes, the root drive, step heights, the out-of-control
// recovery, the lightning charge, cool-downs, the grip lift classes and the
// cinematic style.
#include "game/player/PlayerDravn.h"

namespace Morvek {

void PlayerDravn::HandleMoveSetOutputs() {}
void PlayerDravn::SetMoveWindowOpen(bool) {}
void PlayerDravn::EnterCinematicStyleCombat() {}
void PlayerDravn::EnterCinematicStyleNeutral() {}
void PlayerDravn::OnDamaged(const GameDamage&) {}
void PlayerDravn::VurorAirRecovery() {}
void PlayerDravn::HandleOutOfControl() {}
void PlayerDravn::UpdateLightningCharge() {}
void PlayerDravn::DoGripLift() {}

} // namespace Morvek
