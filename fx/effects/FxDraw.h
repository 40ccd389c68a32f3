// The immediate-mode drawing the overlays, decals and trails go through:
// the renderer's draw batches by default; a test puts a recorder in place.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek::fx {

struct FxBatch {
    const char* name = "";
    uint32_t primitive = 0;      // the draw batches' primitive kind (4 triangles, 5 strip, 8 quads)
    uint32_t format = 0;         // vertex format flags (12 colour, 14 colour and texture coordinates)
    uint32_t vertices = 0;
    uint32_t primitives = 0;
    AssetCatalogItem* material = nullptr;
    bool screenSpace = false;    // positions in pixels
    uint32_t flags = 0;
    float bias = 0.0f;           // alpha-sort bias
};

struct FxDraw {
    uint32_t (*begin)(const FxBatch& batch) = nullptr;   // the batch's handle; 0 refused
    // One vertex; uv null for a format without texture coordinates.
    void (*vertex)(const VintraMath::Vec4& position, const float* uv, uint32_t colour) = nullptr;
    // One vertex with a normal and texture coordinates (format 15).
    void (*vertexNormal)(const VintraMath::Vec4& position, const VintraMath::Vec4& normal, const float* uv,
                         uint32_t colour) = nullptr;
    // One vertex of any format, as its bytes; the position (3 floats) grows the batch's bound.
    void (*vertexBytes)(const void* bytes, uint32_t size, const float* position) = nullptr;
    void (*end)(uint32_t handle) = nullptr;
    void (*setMatrixIdentity)() = nullptr;
    void (*setMatrix)(const VintraMath::Mat44& matrix) = nullptr;   // batches opened later carry it
};

FxDraw& GetFxDraw();          // the drawing in use
FxDraw RendererFxDraw();      // the renderer's draw batches

// A quad as the draw batches write it: corners 0, 1, 2, 3, 0, 2.
void FxDrawQuad(const VintraMath::Vec4* p, const float (*uv)[2], const uint32_t* colours);

// A colour as a vertex word: components clamped to [0, 1], × 255 + 0.5,
// alpha in the top byte, then red, green, blue.
uint32_t FxPackColour(const VintraMath::Vec4& colour);

} // namespace Morvek::fx
