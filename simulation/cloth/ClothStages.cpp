#include "simulation/cloth/ClothStages.h"

namespace Morvek {

void ClothWindState::TrackMotion(const VintraMath::Vec4& dt, const VintraMath::Vec4& invDt)
{
    mTrackedDt = dt;
    mTrackedInvDt = invDt;
}

} // namespace Morvek
