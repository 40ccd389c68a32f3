/*
 * Fills a table of drawing functions with thin adapters over the renderer's draw batches. Callers
 * take the table from GetFxDraw, call begin, send vertices, then pass begin's handle to end. The
 * vertex calls carry no handle, so they depend on that order.
 */
#include "fx/effects/FxDraw.h"

#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"

#include <algorithm>
#include <cstring>

namespace Morvek::fx {

namespace {

uint32_t RendererBegin(const FxBatch& b)
{
    return DrawBegin(b.name, b.primitive, b.format, b.vertices, b.primitives, b.material, b.screenSpace, nullptr, b.flags,
                     nullptr, b.bias, false, ~0u, 0);
}

void RendererVertex(const VintraMath::Vec4& position, const float* uv, uint32_t colour)
{
    if (uv)
        DrawVertex(position, D3DXVECTOR2(uv[0], uv[1]), colour);
    else
        DrawVertex(position, colour);
}

void RendererVertexNormal(const VintraMath::Vec4& position, const VintraMath::Vec4& normal, const float* uv,
                          uint32_t colour)
{
    DrawVertex(position, normal, D3DXVECTOR2(uv ? uv[0] : 0.0f, uv ? uv[1] : 0.0f), colour);
}

void RendererVertexBytes(const void* bytes, uint32_t size, const float* position)
{
    // When no room is reserved the vertex is dropped and the bound stays as it was.
    if (uint8_t* at = detail::Reserve(size)) {
        std::memcpy(at, bytes, size);
        detail::GrowBound(detail::gWriteBatch, position);
    }
}

void RendererEnd(uint32_t handle) { DrawEnd(true, handle); }

} // namespace

FxDraw RendererFxDraw()
{
    FxDraw draw;
    draw.begin = RendererBegin;
    draw.vertex = RendererVertex;
    draw.vertexNormal = RendererVertexNormal;
    draw.vertexBytes = RendererVertexBytes;
    draw.end = RendererEnd;
    draw.setMatrixIdentity = DrawSetMatrixIdentity;
    draw.setMatrix = DrawSetMatrix;
    return draw;
}

FxDraw& GetFxDraw()
{
    // Built on the first call and returned by reference, so an entry replaced here affects all
    // later drawing through it.
    static FxDraw draw = RendererFxDraw();
    return draw;
}

void FxDrawQuad(const VintraMath::Vec4* p, const float (*uv)[2], const uint32_t* colours)
{
    // Triangles 0-1-2 and 3-0-2 share the edge 0-2 and wind the same way.
    static constexpr int kOrder[6] = {0, 1, 2, 3, 0, 2};
    for (int i : kOrder)
        GetFxDraw().vertex(p[i], uv ? uv[i] : nullptr, colours[i]);
}

uint32_t FxPackColour(const VintraMath::Vec4& colour)
{
    // Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    const auto byte = [](float c) { return uint32_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(colour.w) << 24 | byte(colour.x) << 16 | byte(colour.y) << 8 | byte(colour.z);
}

} // namespace Morvek::fx
