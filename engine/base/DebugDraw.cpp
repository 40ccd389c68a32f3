/*
 * Draws a single point, line or triangle in one flat colour, each as a batch of its own. The
 * public calls differ in batch name, primitive type and corners, and hand these to one shared
 * helper. That helper sets an identity matrix, opens the batch, writes the corners in the order
 * given and closes it, returning the batch number or 0.
 */
#include "engine/base/DebugDraw.h"

#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <initializer_list>

namespace {

uint32_t DrawPrimitive(const char* name, uint32_t primitiveType, std::initializer_list<const VintraMath::Vec4*> corners,
                       const VintraMath::Vec4& colour)
{
    AssetCatalogItem* material = Morvek::GetColAlphaMaterial();
    Morvek::DrawSetMatrixIdentity();
    const uint32_t batch = Morvek::DrawBegin(name, primitiveType, Morvek::kDrawFormatColour, uint32_t(corners.size()), 1,
                                             material, false, nullptr, 0, nullptr, 0.0f, false, ~0u, 0);
    // With batch 0 no vertices are written and DrawEnd is not called.
    if (batch == 0)
        return 0;
    // Packed once, since the corners share the colour.
    const uint32_t packed = Morvek::PackColour(colour);
    for (const VintraMath::Vec4* corner : corners)
        Morvek::DrawVertex(*corner, packed);
    Morvek::DrawEnd(false, batch);
    return batch;
}

} // namespace

uint32_t MorvekDebugDrawPoint(const VintraMath::Vec4& p, const VintraMath::Vec4& colour)
{
    return DrawPrimitive("havokdrawpt", D3DPT_POINTLIST, {&p}, colour);
}

uint32_t MorvekDebugDrawLine(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& colour)
{
    return DrawPrimitive("havokdrawline", D3DPT_LINELIST, {&a, &b}, colour);
}

uint32_t MorvekDebugDrawTriangle(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& c,
                                 const VintraMath::Vec4& colour)
{
    return DrawPrimitive("havokdrawtri", D3DPT_TRIANGLELIST, {&a, &b, &c}, colour);
}

