// Immediate-mode draw batches: geometry made every frame (debug lines,
// overlays, text, sprites) is written straight into a shared dynamic vertex
// buffer. A caller opens a batch for a material, a primitive type and a
// vertex format, writes exactly the vertices it declared through the vertex
// writers below, and closes it. Consecutive batches with equal settings
// merge into one; a flushed batch becomes an immediate primitive whose
// pooled render item goes to the draw lists like any other item.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"
#include "platform/d3d9/D3DXMath.h"

#include <cstdint>
#include <cstring>

struct AssetCatalogItem;

namespace Morvek {

struct PropertyPatch;

constexpr uint32_t kDrawBatchSlots = 4;
constexpr uint32_t kImmediatePrimitivePoolSize = 612;
constexpr uint32_t kDefaultDynamicDrawSize = 2097152;
constexpr uint32_t kDrawFormatFlagLimit = 16384;   // format flags 0 … 16,383
constexpr uint32_t kDrawSpareBytes = 100;          // a batch leaves at least this much of the buffer
constexpr uint32_t kPrimitiveQuadList = 8;         // quads of 4 corners, drawn as 2 triangles each

// The vertex formats the drawing services write.
constexpr uint32_t kDrawFormatColour = 12;         // position (3 floats), packed colour: 16 bytes
constexpr uint32_t kDrawFormatTextured = 14;       // position, packed colour, u, v: 24 bytes

struct DrawBatch {
    float boundMin[4];                 // smallest coordinates written (x, y, z; w only by DrawUpdatePosMinMax); 1e30 at the start
    float boundMax[4];                 // largest; -1e30 at the start
    VintraMath::Mat44 matrix;          // the current draw matrix when the batch started
    uint8_t screenSpace;
    uint8_t pending;                   // ended, waiting to be flushed
    uint8_t append;
    AssetCatalogItem* material;
    float bias;                        // added to the material's alpha sort bias
    uint32_t flags;                    // header flags of the primitive; 0: taken from the material
    const float* boundOverride;        // centre and half extents (8 floats) replacing the written bound, or null
    PropertyPatch* overrides;          // material values applied while the primitive draws, or null
    const char* name;
    uint32_t lightGroupMask[2];        // OR of the masks of every merged opening
    uint32_t startOffset;              // byte offset of the first vertex in the dynamic buffer
    uint32_t primitiveCount;
    uint8_t* writePointer;             // where the next vertex goes
    uint8_t* writeEnd;                 // end of the room reserved by the innermost opening
    uint8_t* startPointer;
    uint32_t stride;
    uint32_t formatFlags;
    VertexFormat* format;
    uint32_t primitiveType;            // 1 … 6, or kPrimitiveQuadList
    uint32_t openCount;
};

// Immediate primitive records are DevicePasses.h's ImmediatePrimitive.

// Creates the two dynamic vertex buffers (size bytes each) and resets the
// draw state; runs once, later calls return true at once. False when a
// buffer cannot be made.
bool InitDynamicDraw(uint32_t size);
void ShutdownDynamicDraw();            // frees the buffers, formats and items; InitDynamicDraw may run again

// Opens (or extends) a batch and reserves room for vertexCount vertices:
// returns the batch handle (slot + 1) to give to DrawEnd, or 0 when nothing
// may be written (no room, no free slot, a format of no size, a failed lock).
uint32_t DrawBegin(const char* name, uint32_t primitiveType, uint32_t formatFlags, uint32_t vertexCount,
                   uint32_t primitiveCount, AssetCatalogItem* material, bool screenSpace, PropertyPatch* overrides,
                   uint32_t flags, const float* boundOverride, float bias, bool append, uint32_t lightGroupMaskLow,
                   uint32_t lightGroupMaskHigh);
void DrawEnd(bool flushNow, uint32_t handle);  // closes one opening; the last makes the batch pending
// Grows the box of open batch `handle` (1-based) over the two points, in all
// four components; a handle of no open batch changes nothing.
void DrawUpdatePosMinMax(uint32_t handle, const VintraMath::V4& minimum, const VintraMath::V4& maximum);
void FlushDrawBatch(uint32_t handle);          // a pending batch becomes an immediate primitive and is submitted
void DrawFlush();                              // flushes every pending batch, in slot order
void DrawReset();                              // flushes, then starts the next frame in the other buffer
void DrawSetMatrix(const VintraMath::Mat44& matrix); // flushes, then batches opened later carry the matrix
void DrawSetMatrixIdentity();
const VintraMath::Mat44& GetDrawMatrix();     // the matrix batches opened now carry

// Packs a colour for the vertex writers: components clamped to 0 … 1 and
// rounded to bytes; alpha in the high byte, then red, green, blue.
uint32_t PackColour(const VintraMath::Vec4& colour);

// The name of the batch being flushed, which its render item takes.
void SetPendingBatchName(const char* name);
const char* TakePendingBatchName();            // the name, then null

// What tests and tools read of the state.
struct DrawStateView {
    uint32_t bufferSize;
    uint32_t writeOffset;
    uint32_t activeBuffer;
    uint32_t openBatches;
    uint32_t pendingBatches;
    uint32_t lastLockFlags;            // flags of the last lock of the dynamic buffer
    uint32_t primitivesUsed;           // immediate primitives of the current view and frame
    uint32_t batchesDropped;           // flushed batches not drawn (no material, no primitive left)
    bool bufferLocked;
};
DrawStateView GetDrawState();
const DrawBatch& GetDrawBatch(uint32_t slot);
ImmediatePrimitive& GetImmediatePrimitive(uint32_t index);
VertexBuffer* GetDynamicDrawBuffer(uint32_t index);
// The batch the vertex writers fill: the innermost open one, or null.
DrawBatch* CurrentWriteBatch();

namespace detail {
extern DrawBatch* gWriteBatch;

inline void GrowBound(DrawBatch* b, const float* p)
{
    for (int k = 0; k < 3; ++k) {
        if (p[k] < b->boundMin[k])
            b->boundMin[k] = p[k];
        if (p[k] > b->boundMax[k])
            b->boundMax[k] = p[k];
    }
}

// Room for one vertex of `size` bytes in the open batch, or null (nothing
// open, or the caller wrote more than it declared).
inline uint8_t* Reserve(uint32_t size)
{
    DrawBatch* b = gWriteBatch;
    if (!b || b->writePointer + size > b->writeEnd)
        return nullptr;
    uint8_t* at = b->writePointer;
    b->writePointer += size;
    return at;
}

inline void Put(const float* p, uint32_t colour)
{
    if (uint8_t* v = Reserve(16)) {
        std::memcpy(v, p, 12);
        std::memcpy(v + 12, &colour, 4);
        GrowBound(gWriteBatch, p);
    }
}

inline void Put(const float* p, const D3DXVECTOR2& t, uint32_t colour)
{
    if (uint8_t* v = Reserve(24)) {
        std::memcpy(v, p, 12);
        std::memcpy(v + 12, &colour, 4);
        std::memcpy(v + 16, &t, 8);
        GrowBound(gWriteBatch, p);
    }
}
// Position, normal, colour, texture coordinate (format 15: 36 bytes).
inline void Put(const float* p, const float* n, const D3DXVECTOR2& t, uint32_t colour)
{
    if (uint8_t* v = Reserve(36)) {
        std::memcpy(v, p, 12);
        std::memcpy(v + 12, n, 12);
        std::memcpy(v + 24, &colour, 4);
        std::memcpy(v + 28, &t, 8);
        GrowBound(gWriteBatch, p);
    }
}
} // namespace detail

// Vertex writers: they fill the innermost open batch, which was opened for
// the matching format and vertex count. Quads write their corners in the
// order 0, 1, 2, 3, 0, 2 (the triangles 0-1-2 and 3-0-2).
inline void DrawVertex(const VintraMath::Vec4& position, uint32_t colour) { detail::Put(&position.x, colour); }
inline void DrawVertex(const VintraMath::Vec4& position, const D3DXVECTOR2& texCoord, uint32_t colour)
{
    detail::Put(&position.x, texCoord, colour);
}

inline void DrawVertex(const VintraMath::Vec4& position, const VintraMath::Vec4& normal, const D3DXVECTOR2& texCoord,
                       uint32_t colour)
{
    detail::Put(&position.x, &normal.x, texCoord, colour);
}

inline void DrawQuad(const VintraMath::Vec4& p0, const VintraMath::Vec4& p1, const VintraMath::Vec4& p2,
                     const VintraMath::Vec4& p3, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    detail::Put(&p0.x, c0);
    detail::Put(&p1.x, c1);
    detail::Put(&p2.x, c2);
    detail::Put(&p3.x, c3);
    detail::Put(&p0.x, c0);
    detail::Put(&p2.x, c2);
}

inline void DrawQuad(const VintraMath::Vec4* p, const D3DXVECTOR2* t, const uint32_t* c)
{
    static constexpr int kOrder[6] = {0, 1, 2, 3, 0, 2};
    for (int i : kOrder)
        detail::Put(&p[i].x, t[i], c[i]);
}

inline void DrawQuad(const VintraMath::Vec4& p0, const VintraMath::Vec4& p1, const VintraMath::Vec4& p2,
                     const VintraMath::Vec4& p3, const D3DXVECTOR2& t0, const D3DXVECTOR2& t1, const D3DXVECTOR2& t2,
                     const D3DXVECTOR2& t3, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    const VintraMath::Vec4 p[4] = {p0, p1, p2, p3};
    const D3DXVECTOR2 t[4] = {t0, t1, t2, t3};
    const uint32_t c[4] = {c0, c1, c2, c3};
    DrawQuad(p, t, c);
}

inline void DrawQuad(const VintraMath::Vec4& p0, const VintraMath::Vec4& p1, const VintraMath::Vec4& p2,
                     const VintraMath::Vec4& p3, const D3DXVECTOR2& t0, const D3DXVECTOR2& t1, const D3DXVECTOR2& t2,
                     const D3DXVECTOR2& t3, uint32_t colour)
{
    DrawQuad(p0, p1, p2, p3, t0, t1, t2, t3, colour, colour, colour, colour);
}

// A rectangle at the position's z: corners (x, y), (x, y + height),
// (x + width, y + height), (x + width, y).
inline void DrawQuad(const VintraMath::Vec4& position, float width, float height, const D3DXVECTOR2* t, const uint32_t* c)
{
    const float x = position.x, y = position.y, z = position.z;
    const VintraMath::Vec4 p[4] = {{x, y, z}, {x, y + height, z}, {x + width, y + height, z}, {x + width, y, z}};
    DrawQuad(p, t, c);
}

} // namespace Morvek
