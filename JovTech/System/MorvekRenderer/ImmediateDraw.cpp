// The front object's immediate-mode drawing services: material quads,
// textured rectangles, sprites, debug lines, circles and discs drawn through
// the immediate batches (DrawBatch.h), the per-batch material values, and
// the two steps that make a flushed batch's render item.

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawCallback.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <cmath>
#include <cstring>

namespace Morvek {

namespace {

constexpr int kBlendOne = 2;           // D3DBLEND_ONE: additive
constexpr int kBlendInvSrcAlpha = 6;   // D3DBLEND_INVSRCALPHA
// The patch pool grows by this many nodes at a time.
constexpr uint32_t kOverrideGrowth = 100;
// The largest value a patch can carry; longer ones are refused.
constexpr uint32_t kOverrideValueBytes = 16;
constexpr int kCirclePoints = 20;
constexpr uint32_t kPrimitiveLineList = 2, kPrimitiveLineStrip = 3, kPrimitiveTriangleFan = 6;

// Point k of the unit circle in the plane y = 0, the angle advanced by one
// step per point in single precision.
const VintraMath::Vec4* UnitCircle()
{
    // Built once, on the first call, and shared by all circles. The step is 18 degrees; point 0
    // lies on +z and point 5 on +x.
    static const struct Circle {
        VintraMath::Vec4 points[kCirclePoints];
        Circle()
        {
            const float step = 2.0f * float(M_PI) / float(kCirclePoints);
            float angle = 0.0f;
            for (VintraMath::Vec4& p : points) {
                p = VintraMath::Vec4(std::sin(angle), 0.0f, std::cos(angle));
                angle += step;
            }
        }
    } circle;
    return circle.points;
}

VintraMath::Vec4 Scaled(const VintraMath::Vec4& p, float s) { return VintraMath::Vec4(p.x * s, p.y * s, p.z * s); }

// The point p (w = 1) placed by a row-vector matrix.
VintraMath::Vec4 Transformed(const VintraMath::Vec4& p, const VintraMath::Mat44& m)
{
    float out[3];
    // Row 3 is added unscaled because w counts as 1; p.w is not read and there is no perspective
    // divide.
    for (int k = 0; k < 3; ++k)
        out[k] = p.x * m.m[0][k] + p.y * m.m[1][k] + p.z * m.m[2][k] + m.m[3][k];
    return VintraMath::Vec4(out[0], out[1], out[2]);
}

uint32_t BeginColourBatch(const char* name, uint32_t primitiveType, uint32_t vertices, uint32_t primitives,
                          AssetCatalogItem* material)
{
    // The first false stands where DrawMaterialQuad passes !(flags & kQuadWorldSpace), so these
    // batches are in world space; the nullptr after it means that they carry no property
    // overrides.
    return DrawBegin(name, primitiveType, kDrawFormatColour, vertices, primitives, material, false, nullptr, 0, nullptr, 0.0f,
                     false, ~0u, 0);
}

} // namespace

// The two materials are prepared independently. A load that fails leaves both pointers null and is
// tried again on the next call, while a material that loaded is not loaded a second time.
void MorvekGfx::EnsureImmediateMaterials()
{
    if (!m_immediateTexture && !m_immediateTextureWired) {
        m_immediateTexture = LoadMaterialOverride("TexColAlpha.material", "TexColAlphaOverride");
        if (m_immediateTexture) {
            // The returned addresses are kept because DrawSetup uses them later as the
            // destinations of its per-batch patches.
            m_baseTextureValue = SetMaterialTexture(m_immediateTexture, "BaseTexture", nullptr);
            m_textureDestBlend = SetMaterialInt(m_immediateTexture, "DestBlend", 0);
            if (m_textureDestBlend)
                *m_textureDestBlend = kBlendInvSrcAlpha;
            m_immediateTextureWired = WireMaterial(m_immediateTexture);
        }
    }
    if (!m_immediateColour && !m_immediateColourWired) {
        m_immediateColour = LoadMaterialOverride("ColAlpha.material", "ColAlphaOverride");
        if (m_immediateColour) {
            m_colourDestBlend = SetMaterialInt(m_immediateColour, "DestBlend", 0);
            if (m_colourDestBlend)
                *m_colourDestBlend = kBlendInvSrcAlpha;
            m_immediateColourWired = WireMaterial(m_immediateColour);
        }
    }
}

// Records a value to be put at destination and does not write there itself. The source is copied
// into the node, so callers may pass the address of a local. Returns null, without using up a
// node, when the value is longer than 16 bytes.
PropertyPatch* MorvekGfx::OverrideDynamicDrawMaterialProperty(void* destination, const void* source, uint32_t length)
{
    if (length > kOverrideValueBytes)
        return nullptr;
    // True when every node is taken: the first call creates 100 nodes and the 101st another 100.
    // The vector holds pointers, so nodes already linked into a list stay where they are when it
    // grows.
    if (m_dynamicOverrideCount == m_overridePool.size()) {
        for (uint32_t i = 0; i < kOverrideGrowth; ++i)
            m_overridePool.push_back(new PropertyPatch);
    }
    PropertyPatch* patch = m_overridePool[m_dynamicOverrideCount++];
    patch->mattribValue = destination;
    patch->size = length;
    // Nodes are reused, so a link from an earlier list must be cut here.
    patch->next = nullptr;
    std::memcpy(patch->value, source, length);
    return patch;
}

// Chooses the material and builds the override list that the next DrawBegin takes from
// m_dynamicOverrides. A null texture selects the untextured colour material.
AssetCatalogItem* MorvekGfx::DrawSetup(AssetCatalogItem* texture, uint32_t flags)
{
    if (!m_immediateTextureWired)
        EnsureImmediateMaterials();
    AssetCatalogItem* material = texture ? m_immediateTextureWired : m_immediateColourWired;
    int* destBlend = texture ? m_textureDestBlend : m_colourDestBlend;
    const int blend = (flags & kQuadAdditive) ? kBlendOne : kBlendInvSrcAlpha;
    DrawFlush(); // every material quad starts a batch of its own
    m_dynamicOverrides = nullptr;
    // The value patched in is the pointer itself, hence &texture and the size of a pointer.
    if (texture && m_baseTextureValue)
        m_dynamicOverrides = OverrideDynamicDrawMaterialProperty(m_baseTextureValue, &texture, sizeof texture);
    if (destBlend) {
        // An int is below the size limit, so the node cannot be null and is linked without a
        // check. It goes in front of the texture patch, if there is one.
        PropertyPatch* node = OverrideDynamicDrawMaterialProperty(destBlend, &blend, sizeof blend);
        node->next = m_dynamicOverrides;
        m_dynamicOverrides = node;
    }
    return material;
}

void MorvekGfx::DrawMaterialQuad(const char* name, AssetCatalogItem* texture, const VintraMath::Vec4 corners[4],
                                 const D3DXVECTOR2 texCoords[4], const VintraMath::Vec4& colour, uint32_t flags,
                                 uint32_t drawListBits, float depth)
{
    // Kept as a statement of its own: DrawSetup replaces m_dynamicOverrides, and inside the
    // argument list below the order of the two evaluations would not be fixed.
    AssetCatalogItem* material = DrawSetup(texture, flags);
    const uint32_t batch = DrawBegin(name, kPrimitiveQuadList, kDrawFormatTextured, 4, 1, material,
                                     !(flags & kQuadWorldSpace), m_dynamicOverrides, drawListBits, nullptr, depth, false,
                                     ~0u, 0);
    // A batch of 0 means that none was begun, so there is nothing to fill or end.
    if (!batch)
        return;
    const uint32_t packed = PackColour(colour);
    const uint32_t colours[4] = {packed, packed, packed, packed};
    DrawQuad(corners, texCoords, colours);
    DrawEnd(false, batch);
}

void MorvekGfx::DrawTexture(const char* name, AssetCatalogItem* texture, float x, float y, float scaleX, float scaleY,
                            float centringScale, const VintraMath::Vec4* colour, uint32_t flags, uint32_t drawListBits)
{
    // Locking loads the texture; a texture that cannot be had keeps the last size.
    if (texture && texture->mAssetType == ASSET_TYPE_TEXTURE) {
        // The size is read while the lock is held, and the asset is unlocked only if locking
        // succeeded.
        if (auto* resource = static_cast<TextureResource*>(AssetCatalog::LockAsset(texture))) {
            m_lastSpriteWidth = float(resource->width);
            m_lastSpriteHeight = float(resource->height);
            AssetCatalog::UnlockAsset(texture);
        }
    }
    const float width = m_lastSpriteWidth * scaleX, height = m_lastSpriteHeight * scaleY;
    // Centring uses centringScale and not the drawn scale. A texture 64 wide drawn at scale 2 is
    // 128 wide: with a centringScale of 2 it moves back by 64 and is centred on x, with 1 it moves
    // back by just 32.
    if (flags & kQuadCentred) {
        x -= centringScale * m_lastSpriteWidth * 0.5f;
        y -= centringScale * m_lastSpriteHeight * 0.5f;
    }
    // Corner order has to match kTexCoords below: each corner at x takes u = 0 and each corner at
    // y takes v = 0.
    const VintraMath::Vec4 corners[4] = {{x, y, 0}, {x, y + height, 0}, {x + width, y + height, 0}, {x + width, y, 0}};
    static const D3DXVECTOR2 kTexCoords[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const VintraMath::Vec4 white(1, 1, 1, 1);
    DrawMaterialQuad(name, texture, corners, kTexCoords, colour ? *colour : white, flags, drawListBits, 0.0f);
}

void MorvekGfx::DrawSprite(const char* name, AssetCatalogItem* texture, float x, float y, float scale,
                           const VintraMath::Vec4* colour, uint32_t flags, uint32_t drawListBits)
{
    // As a textured rectangle scaled evenly; centring moves back by half the drawn size.
    DrawTexture(name, texture, x, y, scale, scale, scale, colour, flags, drawListBits);
}

void MorvekGfx::DrawDebugLine(const char* name, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                              const VintraMath::Vec4& fromColour, const VintraMath::Vec4& toColour, bool translucent)
{
    AssetCatalogItem* material = translucent ? GetColAlphaMaterial() : GetColOpaqueMaterial();
    const uint32_t a = PackColour(fromColour), b = PackColour(toColour);
    const uint32_t batch = BeginColourBatch(name, kPrimitiveLineList, 2, 1, material);
    if (!batch)
        return;
    DrawVertex(from, a);
    DrawVertex(to, b);
    DrawEnd(false, batch);
}

void MorvekGfx::DrawDebugCircle(const char* name, float radius, const VintraMath::Vec4& centreColour,
                                const VintraMath::Vec4& edgeColour, bool outline, bool translucent)
{
    const VintraMath::Vec4* circle = UnitCircle();
    AssetCatalogItem* material = translucent ? GetColAlphaMaterial() : GetColOpaqueMaterial();
    const uint32_t centre = PackColour(centreColour), edge = PackColour(edgeColour);
    uint32_t batch = 0;
    if (outline) {
        // A strip of 20 segments needs 21 points, the last one repeating the first.
        batch = BeginColourBatch(name, kPrimitiveLineStrip, kCirclePoints + 1, kCirclePoints, material);
        if (!batch)
            return;
    } else {
        // The fan needs 22 vertices: the centre, 20 rim points and the first rim point again.
        batch = BeginColourBatch(name, kPrimitiveTriangleFan, kCirclePoints + 2, kCirclePoints, material);
        if (!batch)
            return;
        DrawVertex(VintraMath::Vec4(0, 0, 0), centre);
    }
    for (int k = 0; k < kCirclePoints; ++k)
        DrawVertex(Scaled(circle[k], radius), edge);
    // Repeats point 0 exactly instead of computing the angle of a full turn, so rounding cannot
    // leave a gap.
    DrawVertex(Scaled(circle[0], radius), edge);
    // Strip and fan batches end with true, while the list batches, whose primitives share no
    // vertices, end with false.
    DrawEnd(true, batch);
}

void MorvekGfx::DrawDebugCircleTransformed(const char* name, float radius, const VintraMath::Vec4& centreColour,
                                           const VintraMath::Vec4& edgeColour, bool outline,
                                           const VintraMath::Mat44* matrix, bool translucent)
{
    if (!matrix) {
        DrawDebugCircle(name, radius, centreColour, edgeColour, outline, translucent);
        return;
    }
    const VintraMath::Vec4* circle = UnitCircle();
    AssetCatalogItem* material = translucent ? GetColAlphaMaterial() : GetColOpaqueMaterial();
    const uint32_t centre = PackColour(centreColour), edge = PackColour(edgeColour);
    VintraMath::Vec4 points[kCirclePoints];
    // Points are scaled first and transformed second, so the radius is measured in the matrix's
    // own space and any scale in the matrix applies on top of it.
    for (int k = 0; k < kCirclePoints; ++k)
        points[k] = Transformed(Scaled(circle[k], radius), *matrix);
    if (outline) {
        // Drawn as separate lines, unlike the strip in DrawDebugCircle: 20 lines with two ends
        // each make 40 vertices.
        const uint32_t batch = BeginColourBatch(name, kPrimitiveLineList, 2 * kCirclePoints, kCirclePoints, material);
        if (!batch)
            return;
        for (int k = 0; k < kCirclePoints; ++k) {
            DrawVertex(points[k], edge);
            // The modulus closes the ring: for k = 19 the line runs from point 19 back to point 0.
            DrawVertex(points[(k + 1) % kCirclePoints], edge);
        }
        DrawEnd(false, batch);
        return;
    }
    const uint32_t batch = BeginColourBatch(name, kPrimitiveTriangleFan, kCirclePoints + 2, kCirclePoints, material);
    if (!batch)
        return;
    // The centre is the origin of the circle's space, and transforming the origin leaves just the
    // translation row.
    DrawVertex(VintraMath::Vec4(matrix->m[3][0], matrix->m[3][1], matrix->m[3][2]), centre);
    for (const VintraMath::Vec4& p : points)
        DrawVertex(p, edge);
    DrawVertex(points[0], edge);
    DrawEnd(true, batch);
}

void DrawMaterialQuad(const char* name, AssetCatalogItem* texture, const VintraMath::Vec4 corners[4],
                      const D3DXVECTOR2 texCoords[4], const VintraMath::Vec4& colour, uint32_t flags)
{
    // Like the other free functions here, draws nothing while there is no front object. Draw-list
    // bits and depth are fixed at 0 on this route.
    if (gpMorvekGfx)
        gpMorvekGfx->DrawMaterialQuad(name, texture, corners, texCoords, colour, flags, 0, 0.0f);
}

void DrawTexture(const char* name, AssetCatalogItem* texture, float x, float y, float scaleX, float scaleY, float centringScale,
                 const VintraMath::Vec4* colour, uint32_t flags, uint32_t drawListBits)
{
    if (gpMorvekGfx)
        gpMorvekGfx->DrawTexture(name, texture, x, y, scaleX, scaleY, centringScale, colour, flags, drawListBits);
}

void DrawSprite(const char* name, AssetCatalogItem* texture, float x, float y, float scale, const VintraMath::Vec4* colour,
                uint32_t flags, uint32_t drawListBits)
{
    if (gpMorvekGfx)
        gpMorvekGfx->DrawSprite(name, texture, x, y, scale, colour, flags, drawListBits);
}

void DrawDebugLine(const char* name, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                   const VintraMath::Vec4& fromColour, const VintraMath::Vec4& toColour)
{
    // With alphas from 0 to 1 the product reaches 1 only when both ends are opaque, so one end at
    // 0.5 is enough to select the translucent material.
    if (gpMorvekGfx)
        gpMorvekGfx->DrawDebugLine(name, from, to, fromColour, toColour, fromColour.w * toColour.w < 1.0f);
}

void DrawDebugCircle(const char* name, float radius, const VintraMath::Vec4& centreColour, const VintraMath::Vec4& edgeColour,
                     bool outline)
{
    // The null matrix leads back to the member DrawDebugCircle, after the translucency has been
    // decided in one place.
    DrawDebugCircleTransformed(name, radius, centreColour, edgeColour, outline, nullptr);
}

void DrawDebugCircleTransformed(const char* name, float radius, const VintraMath::Vec4& centreColour,
                                const VintraMath::Vec4& edgeColour, bool outline, const VintraMath::Mat44* matrix)
{
    // An outline has no centre vertex, so its edge alpha decides; a filled disc goes by the alpha
    // of its centre.
    const bool translucent = (outline ? edgeColour.w : centreColour.w) < 1.0f;
    if (gpMorvekGfx)
        gpMorvekGfx->DrawDebugCircleTransformed(name, radius, centreColour, edgeColour, outline, matrix, translucent);
}

} // namespace Morvek
