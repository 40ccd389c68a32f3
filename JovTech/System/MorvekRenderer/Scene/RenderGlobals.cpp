/*
 * Keeps the single RenderGlobals record and copies one player's shadow slots out of the per-player
 * arrays into the current ones.
 */
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"

namespace Morvek {

RenderGlobals& GetRenderGlobals()
{
    static RenderGlobals globals;
    return globals;
}

void RenderGlobals::Update(int player, const VintraMath::Mat44& cameraMatrix)
{
    if (player < 0 || player >= 4)
        return;
    SceneShadowConstants& s = shadow;
    s.currentPlayer = player;
    for (int slot = 0; slot < 3; ++slot) {
        // Three slots per player: player 2 reads entries 6, 7 and 8. The range check above keeps
        // the index below 12.
        const int i = player * 3 + slot;
        VintraMath::Mat44Mul(s.currentSlotMatrices[slot], cameraMatrix, s.worldToShadowMap[i]);
        s.currentDepthRows[slot] = s.depthRows[i];
        s.currentWRows[slot] = s.wRows[i];
    }
    s.currentCameraMatrix = cameraMatrix;
}

void RenderGlobals::ResetGlobalLights()
{
    for (VintraMath::Vec4& factor : globalLights)
        factor = VintraMath::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace Morvek
