// Head tracking (an overlay block and a smoothed look point) and the
// player's half of grapples.
#include "game/player/PlayerDravn.h"

namespace Morvek {

void PlayerDravn::StartHeadTracking() {}
void PlayerDravn::StopHeadTracking() {}
bool PlayerDravn::GetHeadTrackPoint(VintraMath::Vec4&) { return true; }
void PlayerDravn::PlayGrappleChores() {}
void PlayerDravn::GetGrappleChoreNames(RenID, uint32_t, uint32_t, uint32_t defaultChore, uint32_t defaultBlock,
                                       uint32_t& chore, uint32_t& block)
{
    chore = defaultChore;
    block = defaultBlock;
}

} // namespace Morvek
