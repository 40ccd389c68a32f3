/*
 * Puts the shadow settings back to a 512 map whose targets are not ready.
 */
#include "JovTech/System/MorvekRenderer/ShadowSetup.h"

namespace Morvek {

void ShadowSetup::SetDefaults()
{
    targetsReady = false;
    mapSize = 512;
}

void ShadowSetup::Update() {}

} // namespace Morvek
