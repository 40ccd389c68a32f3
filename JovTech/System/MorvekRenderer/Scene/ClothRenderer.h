// Simulated cloth on the renderer's side: which meshes are drawn as cloth,
// the vertices a cloth simulation step produced for one mesh of a model
// instance, and the draw callback that uploads them into a shared dynamic
// ring once per frame and draws the mesh from there.
#pragma once

#include "JovTech/System/MorvekRenderer/Scene/DrawCallback.h"

#include <cstdint>

namespace Morvek {

class VertexBuffer;
class VertexFormat;
struct Model;
struct RenderItem;

constexpr uint32_t kClothRingVertices = 4096;

// Whether that mesh of the model draws as simulated cloth: the renderer's
// cloth switch is on, the mesh has cloth data, and "ClothLevel" is not 0,
// a cinematic plays or the mesh is one of the always-cloth meshes.
bool IsSimulatedClothMesh(const Model* model, int meshIndex);
// The cloth system's cinematic switch: the cinematic script functions keep
// it on while a cinematic plays, and every cloth mesh is simulated then.
bool& ClothCinematicSwitch();
// The "ClothLevel" setting, read once per process (stored as 0 when absent).
int ClothLevelSetting();
// One of the meshes drawn as simulated cloth at every level, by submesh name CRC.
bool IsAlwaysClothMeshName(uint32_t submeshNameCrc);
// Forgets "ClothLevel"; the next test reads it again through the reader (null: the settings store).
void ResetClothConfiguration(double (*reader)(const char*, double, bool));

// The vertices of one simulated mesh: the simulation writes vertices A and
// swaps; drawing reads vertices B. The packed vertex keeps every element of
// the mesh but blend weights and indices, in stream 0.
struct ClothRenderData {
    uint8_t noRing = 1;                // no ring could be made: the data is unusable
    uint8_t* verticesA = nullptr;
    uint8_t* verticesB = nullptr;
    uint32_t byteLength = 0;
    uint32_t stride = 0;
    uint32_t uploadFrame = 0;          // renderer frame of the last upload
    uint32_t ringOffset = 0;           // where the last upload went in the ring
    VertexFormat* vertexFormat = nullptr;
    uint32_t meshKey = 0;              // the mesh's unique submesh name CRC
    uint8_t enabled = 0;

    // Fills the data from the mesh's streams (0 and 1) and format.
    static void Init(ClothRenderData* data, uint32_t meshKey, VertexBuffer* const* streams, const VertexFormat* format);
    static void Release(ClothRenderData* data);   // frees both arrays; the format stays in the device's cache
    static void SwapBuffers(ClothRenderData* data);
};

// What the cloth ring of a stride holds (tests and tools).
struct ClothRingView {
    VertexBuffer* buffer;
    uint32_t position;                 // bytes written this frame
    uint32_t uploadFrame;
};
ClothRingView GetClothRing(uint32_t stride); // a null buffer when none was made for the stride
void ReleaseClothRings();                    // with the device

class ClothRendererDrawCallback : public DrawCallback {
public:
    explicit ClothRendererDrawCallback(RenderItem* item) : mItem(item) {}
    void operator()(TessellationParameters& tessellation, VertexShaderVariation& vertex, PixelShaderVariation& pixel) override;

private:
    RenderItem* mItem;
};

} // namespace Morvek
