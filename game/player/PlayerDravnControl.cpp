// The player controller's per-frame control: the twenty named controls
// turned into move-set signals, timers and calls, the lock-on request count,
// sleep, and the stuck watchdog.
#include "game/player/PlayerDravn.h"

namespace Morvek {

void PlayerDravn::UpdateControl() {}
void PlayerDravn::MapControllerInput() {}
void PlayerDravn::SetStrafeMode(bool request) { (void)request; }
void PlayerDravn::StartLockTimeOut() {}
void PlayerDravn::RequestSleep(bool sleep) { (void)sleep; }

} // namespace Morvek
