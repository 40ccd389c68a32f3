#pragma once
// The device-side records of render passes: depth buffers, and the
// immediate primitive a batch hands to Device::DrawImmediate. Render-target
// textures are TextureResource records over default-pool textures. The pass
// and draw operations themselves are Device members (DevicePasses.cpp).

#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace Morvek {

class VertexFormat;
class VertexBuffer;
struct RenderItem;

struct DepthBuffer {
    HRESULT Init(uint32_t width, uint32_t height, D3DFORMAT format); // the device's result
    void Release();

    uint32_t width = 0;
    uint32_t height = 0;
    IDirect3DSurface9* surface = nullptr;
    bool owned = false;
};

// An immediate-mode primitive: what the device needs to draw it, and the
// pooled render item (kept across frames) that carries it through the draw
// lists with the bound of its vertices.
struct ImmediatePrimitive {
    D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
    uint32_t startVertex = 0;
    uint32_t primitiveCount = 0;
    uint32_t stride = 0;
    VertexBuffer* vertexBuffer = nullptr;
    VertexFormat* vertexFormat = nullptr;
    RenderItem* renderItem = nullptr;
    float boundCentre[3] = {0, 0, 0};
    float halfExtents[3] = {0, 0, 0};
};

D3DPRIMITIVETYPE MapPrimitiveType(uint32_t type); // 0..8 map to themselves

} // namespace Morvek
