/*
 * Keeps the state of a full-screen overlay and turns it into screen-space quads or triangles.
 * Cover and the Start methods switch the other effects off and choose the texture; Render then
 * moves the running effect on by dt and draws it. An effect that ends with the screen covered
 * hands over to the cover state, which is drawn until UnCover or a new effect clears it. The two
 * overlay materials are shared by the whole process, so the texture is written into the textured
 * one again whenever Render draws with it.
 */
#include "fx/effects/ScreenEffectMgr.h"

#include "fx/effects/FxDraw.h"
#include "fx/particles/EffectAlloc.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

#include <cmath>

using Morvek::fx::FxBatch;
using Morvek::fx::FxDrawQuad;
using Morvek::fx::FxPackColour;
using Morvek::fx::GetFxDraw;
using VintraMath::Vec4;

namespace {

constexpr float kEdge = 50.0f;   // the soft edge of irises and wipes, in pixels
constexpr uint32_t kFormatColour = 12, kFormatTextured = 14;
constexpr uint32_t kTriangles = 4, kQuads = 8;

// The two overlay materials, made once per process.
struct OverlayMaterials {
    // Null until first needed. A failed load leaves it null, so the next call tries again.
    AssetCatalogItem* untextured = nullptr;
    AssetCatalogItem* textured = nullptr;
    AssetCatalogItem** baseTexture = nullptr;   // the textured one's "BaseTexture" value
};

OverlayMaterials& Overlays()
{
    static OverlayMaterials materials;
    return materials;
}

// The overlays' quads and triangles come in both windings (a wipe's edge
// quad runs the other way round from its solid one): none is culled.
void NoCulling(AssetCatalogItem* material)
{
    // The value is also written through the returned pointer, so it ends as 1 whatever the call
    // itself left there; a null pointer is skipped.
    if (int* cull = Morvek::SetMaterialInt(material, "CullMode", 1))
        *cull = 1;
}

// Picks the material by whether there is a texture and loads it on first use; the result is null
// if the load fails. With a texture it also changes the shared material, so the last caller's
// texture is the one in place.
AssetCatalogItem* OverlayMaterial(AssetCatalogItem* texture)
{
    OverlayMaterials& m = Overlays();
    if (texture) {
        if (!m.textured) {
            m.textured = Morvek::LoadMaterialOverrideCopy("TexColAlpha.material", "ScreenEffectTextured");
            if (m.textured) {
                Morvek::SetMaterialFloat(m.textured, "AlphaSortBias", 1.0f);
                m.baseTexture = Morvek::SetMaterialTexture(m.textured, "BaseTexture", nullptr);
                if (int* blend = Morvek::SetMaterialInt(m.textured, "DestBlend", 6))
                    *blend = 6;
                NoCulling(m.textured);
                Morvek::WireMaterial(m.textured);
            }
        }
        // Done on each call and not just at load, because an earlier effect or another manager may
        // have left its own texture here.
        if (m.baseTexture)
            *m.baseTexture = texture;
        return m.textured;
    }
    if (!m.untextured) {
        m.untextured = Morvek::LoadMaterialOverrideCopy("ColorMultiply.material", "ScreenEffectUntextured");
        if (m.untextured) {
            Morvek::SetMaterialFloat(m.untextured, "AlphaSortBias", 1.0f);
            NoCulling(m.untextured);
            Morvek::WireMaterial(m.untextured);
        }
    }
    return m.untextured;
}

// Returns the batch handle, or 0 when there is no begin hook or it gives none. The counts are
// declared up front, so the caller has to send exactly that many vertices, and it calls end for a
// non-zero handle alone.
uint32_t BeginOverlay(const char* name, uint32_t primitive, uint32_t vertices, uint32_t primitives,
                      AssetCatalogItem* material, bool textured)
{
    FxBatch batch;
    batch.name = name;
    batch.primitive = primitive;
    batch.format = textured ? kFormatTextured : kFormatColour;
    batch.vertices = vertices;
    batch.primitives = primitives;
    batch.material = material;
    batch.screenSpace = true;
    return GetFxDraw().begin ? GetFxDraw().begin(batch) : 0;
}

// Leaves the UVs out of an untextured batch to match the format BeginOverlay chose, so both calls
// need the same flag.
void Quad(const Vec4 (&p)[4], const float (&uv)[4][2], const uint32_t (&colours)[4], bool textured)
{
    FxDrawQuad(p, textured ? uv : nullptr, colours);
}

// The quad over the whole screen in one colour.
void FullScreenQuad(int width, int height, uint32_t colour, bool textured)
{
    const float w = float(width), h = float(height);
    // Starts at -1, one pixel outside the low edges of the viewport; UV 0 lies there and UV 1 at
    // the full width and height.
    const Vec4 p[4] = {{-1, -1, 0, 1}, {w, -1, 0, 1}, {w, h, 0, 1}, {-1, h, 0, 1}};
    static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint32_t c[4] = {colour, colour, colour, colour};
    Quad(p, kUv, c, textured);
}

Vec4 WithAlpha(const Vec4& colour, float alpha) { return Vec4(colour.x, colour.y, colour.z, alpha); }

} // namespace

ScreenEffectMgr::ScreenEffectMgr() = default;
ScreenEffectMgr::~ScreenEffectMgr() = default;

// The two operators belong together: a block from AllocEffectObject goes back through jov_free, so
// changing one means changing the other.
void* ScreenEffectMgr::operator new(size_t size) { return Morvek::fx::AllocEffectObject(size); }
void ScreenEffectMgr::operator delete(void* block) { jov_free(block); }

// Takes effect without a transition. RenderWipe also finishes a covering wipe through this call,
// and the wipeKind reset below is what ends that wipe.
void ScreenEffectMgr::Cover(const Vec4& colour, AssetCatalogItem* coverTexture)
{
    OverlayMaterial(coverTexture);   // loaded and queued for wiring before the first frame that draws it
    coverColour = colour;
    texture = coverTexture;
    cover = 1;
    fadeState = kNoFade;
    irisMode = kNoIris;
    wipeKind = kNoWipe;
}

// Leaves fadeState, irisMode and wipeKind alone, so a fade-out or closing iris under way still
// sets cover to 1 when it ends.
void ScreenEffectMgr::UnCover()
{
    coverColour = Vec4(0, 0, 0, 0);
    texture = nullptr;
    cover = 0;
}

void ScreenEffectMgr::StartFade(int state, float duration, const Vec4& colour, AssetCatalogItem* fadeTexture)
{
    OverlayMaterial(fadeTexture);   // loaded and queued for wiring before the first frame that draws it
    fadeDuration = duration;
    // The alpha starts at the fade's first value, opaque for a fade in and clear for a fade out,
    // and RenderFade recomputes it from the elapsed time.
    fadeColour = WithAlpha(colour, state == kFadingIn ? 1.0f : 0.0f);
    fadeElapsed = 0.0f;
    texture = fadeTexture;
    fadeState = state;
    cover = 0;
    irisMode = kNoIris;
    wipeKind = kNoWipe;
}

void ScreenEffectMgr::FadeIn(float duration, const Vec4& colour, AssetCatalogItem* fadeTexture)
{
    StartFade(kFadingIn, duration, colour, fadeTexture);
}

void ScreenEffectMgr::FadeOut(float duration, const Vec4& colour, AssetCatalogItem* fadeTexture)
{
    StartFade(kFadingOut, duration, colour, fadeTexture);
}

// Unlike a fade, an iris keeps the alpha of the given colour: it is the opacity of the solid part
// and, after closing, of the cover.
void ScreenEffectMgr::StartIris(int mode, float duration, const Vec4& colour, AssetCatalogItem* irisTexture)
{
    OverlayMaterial(irisTexture);   // loaded and queued for wiring before the first frame that draws it
    irisDuration = duration;
    irisColour = colour;
    irisElapsed = 0.0f;
    texture = irisTexture;
    irisMode = mode;
    cover = 0;
    fadeState = kNoFade;
    wipeKind = kNoWipe;
}

void ScreenEffectMgr::IrisIn(float duration, const Vec4& colour, AssetCatalogItem* irisTexture)
{
    StartIris(kIrisClosing, duration, colour, irisTexture);
}

void ScreenEffectMgr::IrisOut(float duration, const Vec4& colour, AssetCatalogItem* irisTexture)
{
    StartIris(kIrisOpening, duration, colour, irisTexture);
}

// The colour's alpha is kept here too and passes to the cover when a covering wipe ends.
void ScreenEffectMgr::StartWipe(int kind, float duration, const Vec4& colour, AssetCatalogItem* wipeTexture)
{
    OverlayMaterial(wipeTexture);   // loaded and queued for wiring before the first frame that draws it
    wipeDuration = duration;
    wipeColour = colour;
    wipeElapsed = 0.0f;
    texture = wipeTexture;
    wipeKind = kind;
    cover = 0;
    fadeState = kNoFade;
    irisMode = kNoIris;
}

void ScreenEffectMgr::WipeRight(float d, const Vec4& c, AssetCatalogItem* t) { StartWipe(kWipeRight, d, c, t); }
void ScreenEffectMgr::WipeLeft(float d, const Vec4& c, AssetCatalogItem* t) { StartWipe(kWipeLeft, d, c, t); }
void ScreenEffectMgr::UnwipeRight(float d, const Vec4& c, AssetCatalogItem* t) { StartWipe(kUnwipeRight, d, c, t); }
void ScreenEffectMgr::UnwipeLeft(float d, const Vec4& c, AssetCatalogItem* t) { StartWipe(kUnwipeLeft, d, c, t); }

// Half a second into a two-second fade out gives 1 - 0.5 / 2 = 0.75, and the same moment of a fade
// in gives 0.25. RenderFade leaves the fade state once the elapsed time reaches the duration, so
// the ratio stays below 1.
float ScreenEffectMgr::GetVisibility() const
{
    // A fade of no length has ended: out leaves the screen covered, in clear.
    if (fadeState == kFadingOut)
        return fadeDuration > 0.0f ? 1.0f - fadeElapsed / fadeDuration : 0.0f;
    if (fadeState == kFadingIn)
        return fadeDuration > 0.0f ? fadeElapsed / fadeDuration : 1.0f;
    // A running iris or wipe counts as fully visible, since starting one sets cover to 0.
    return cover == 1 ? 0.0f : 1.0f;
}

void ScreenEffectMgr::Render(float dt)
{
    if (fadeState == kNoFade && irisMode == kNoIris && cover == 0 && wipeKind == kNoWipe)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    Morvek::GetScreenViewport(&x, &y, &width, &height);
    // Chosen once for whichever effect draws below. A wipe that turns into a cover keeps its
    // texture, so the material still fits.
    AssetCatalogItem* material = OverlayMaterial(texture);
    if (GetFxDraw().setMatrixIdentity)
        GetFxDraw().setMatrixIdentity();
    // A fade is drawn alone. When a fade out ends, its own quad is already opaque this frame, and
    // the cover takes over from the next Render.
    if (fadeState != kNoFade) {
        RenderFade(dt, material, width, height);
        return;
    }
    if (irisMode != kNoIris)
        RenderIris(dt, material, width, height);
    if (wipeKind != kNoWipe)
        RenderWipe(dt, material, width, height);
    // Tested last, so that a cover set just above by a closing iris or a covering wipe is drawn in
    // the same frame and the scene does not flash through.
    if (cover == 1)
        RenderCover(material, width, height);
}

// Advances the fade before drawing it, and returns whether a quad was drawn.
bool ScreenEffectMgr::RenderFade(float dt, AssetCatalogItem* material, int width, int height)
{
    // With a limit of 0.1 a frame of 0.5 seconds moves the fade by 0.1, so one slow frame cannot
    // skip most of it; the fade then lasts longer than its duration.
    const float step = fadeStepLimit > 0.0f && fadeStepLimit < dt ? fadeStepLimit : dt;
    fadeElapsed += step;
    if (fadeState == kFadingOut) {
        // Testing for the end first also keeps a duration of 0 away from the division below.
        if (fadeElapsed >= fadeDuration) {
            fadeElapsed = 0.0f;
            cover = 1;
            fadeState = kNoFade;
            fadeColour.w = 1.0f;
            coverColour = WithAlpha(fadeColour, 1.0f);
        } else {
            fadeColour.w = fadeElapsed / fadeDuration;
        }
    } else {
        // The end of a fade in is fully clear, so there is nothing left to draw.
        if (fadeElapsed >= fadeDuration) {
            fadeElapsed = 0.0f;
            fadeState = kNoFade;
            return false;
        }
        fadeColour.w = 1.0f - fadeElapsed / fadeDuration;
    }
    const bool textured = texture != nullptr;
    const uint32_t batch =
        BeginOverlay(textured ? "fs ScrnFxMgr+tex" : "fs scrn fx mgr", kQuads, 4, 1, material, textured);
    if (batch == 0)
        return false;
    FullScreenQuad(width, height, FxPackColour(fadeColour), textured);
    GetFxDraw().end(batch);
    return true;
}

// Draws the colour as a ring around a clear hole of radius r: a soft band from r to r + kEdge,
// then a solid band out to R. A closing iris shrinks r from R to 0 and an opening one grows it
// back.
void ScreenEffectMgr::RenderIris(float dt, AssetCatalogItem* material, int width, int height)
{
    irisElapsed += dt;
    const int halfW = width / 2, halfH = height / 2;
    // Half the screen's diagonal, so the circle reaches the corners: 800 by 600 gives the root of
    // 400 * 400 + 300 * 300, which is 500.
    const float R = std::sqrt(float(halfW * halfW + halfH * halfH));
    float r = 0.0f;
    if (irisMode == kIrisClosing) {
        if (irisElapsed >= irisDuration) {
            irisElapsed = 0.0f;
            cover = 1;
            irisMode = kNoIris;
            coverColour = irisColour;
            // Puts the ring at the corners for this last frame; the cover set above fills the
            // screen right after it in Render.
            r = R;
        } else {
            r = R * (1.0f - irisElapsed / irisDuration);
        }
    } else {
        if (irisElapsed >= irisDuration) {
            irisElapsed = 0.0f;
            irisMode = kNoIris;
            return;
        }
        r = R * irisElapsed / irisDuration;
    }
    const float cx = 0.5f * float(width), cy = 0.5f * float(height);
    const float r2 = r + kEdge;
    const bool textured = texture != nullptr;
    // 12 steps in each of 4 quadrants, with 4 triangles a step, make 192 triangles and 576
    // vertices. The loops below have to match these counts.
    const uint32_t batch = BeginOverlay(textured ? "is ScrnFxMgr+tex" : "is ScrnFxMgr", kTriangles, 576, 192, material,
                                        textured);
    if (batch == 0)
        return;
    const uint32_t opaque = FxPackColour(irisColour), clear = FxPackColour(WithAlpha(irisColour, 0.0f));
    const float w = float(width), h = float(height);
    constexpr float kStep = 7.5f * 3.14159265358979f / 180.0f;
    float sinA = 0.0f, cosA = 1.0f;
    // Twelve steps of 7.5 degrees span one quadrant, and the signs sx and sy mirror it into the
    // other three.
    for (int step = 0; step < 12; ++step) {
        const float b = float(step + 1) * kStep;
        const float sinB = std::sin(b), cosB = std::cos(b);
        for (const auto& [sx, sy] : {std::pair{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}}) {
            const auto vertex = [&](float rho, float s, float c, uint32_t colour) {
                const Vec4 p(cx + sx * rho * s, cy + sy * rho * c, 0.0f, 1.0f);
                // This equals the pixel position divided by the screen size, so the texture stays
                // still while the hole changes size.
                const float uv[2] = {0.5f + sx * (rho / w) * s, 0.5f + sy * (rho / h) * c};
                GetFxDraw().vertex(p, textured ? uv : nullptr, colour);
            };
            vertex(r, sinA, cosA, clear);
            vertex(r, sinB, cosB, clear);
            vertex(r2, sinA, cosA, opaque);
            vertex(r2, sinA, cosA, opaque);
            vertex(r2, sinB, cosB, opaque);
            vertex(r, sinB, cosB, clear);
            vertex(r2, sinA, cosA, opaque);
            vertex(r2, sinB, cosB, opaque);
            // Once r exceeds R - kEdge, r2 lies beyond R and this band runs inwards. With R at 500
            // and r at 480 it spans 530 to 500, outside the corners.
            vertex(R, sinA, cosA, opaque);
            vertex(R, sinA, cosA, opaque);
            vertex(R, sinB, cosB, opaque);
            vertex(r2, sinB, cosB, opaque);
        }
        sinA = sinB;
        cosA = cosB;
    }
    GetFxDraw().end(batch);
}

// Moves a soft edge of kEdge pixels across the screen, with a solid quad behind it and the scene
// clear ahead of it.
void ScreenEffectMgr::RenderWipe(float dt, AssetCatalogItem* material, int width, int height)
{
    wipeElapsed += dt;
    if (wipeElapsed >= wipeDuration) {
        if (wipeKind == kWipeRight || wipeKind == kWipeLeft) {
            // Clears wipeKind as well, and Render draws the new cover in this same frame.
            Cover(wipeColour, texture);
        } else {
            UnCover();
            // UnCover does not reset the wipe, so it is ended here.
            wipeKind = kNoWipe;
        }
        return;
    }
    const bool textured = texture != nullptr;
    const uint32_t batch = BeginOverlay(textured ? "ws ScrnFxMg+tex" : "ws ScrnFxMgr", kQuads, 8, 2, material, textured);
    if (batch == 0)
        return;
    const float t = wipeElapsed / wipeDuration;
    const float w = float(width), h = float(height), edge = kEdge / w;
    const uint32_t o = FxPackColour(wipeColour), c = FxPackColour(WithAlpha(wipeColour, 0.0f));
    if (wipeKind == kWipeLeft || wipeKind == kUnwipeRight) {
        // The coloured region on the high-x side.
        const float tp = wipeKind == kWipeLeft ? 1.0f - t : t, p = w * tp;
        // The solid part, from the far edge of the soft strip to the right. Near the high end p +
        // kEdge passes w and the quad falls outside the screen.
        Quad({Vec4(w, -1, 0, 1), Vec4(w, h, 0, 1), Vec4(p + kEdge, h, 0, 1), Vec4(p + kEdge, -1, 0, 1)},
             {{1, 0}, {1, 1}, {tp + edge, 1}, {tp + edge, 0}}, {o, o, o, o}, textured);
        Quad({Vec4(p, -1, 0, 1), Vec4(p, h, 0, 1), Vec4(p + kEdge, h, 0, 1), Vec4(p + kEdge, -1, 0, 1)},
             {{tp, 0}, {tp, 1}, {tp + edge, 1}, {tp + edge, 0}}, {c, c, o, o}, textured);
    } else {
        // The coloured region on the low-x side.
        const float tp = wipeKind == kWipeRight ? t : 1.0f - t, p = w * tp;
        // A right wipe a quarter done on a screen 1000 wide has p at 250: solid up to 200, then
        // fading out to 250, with U at 0.2 and 0.25. While p is below kEdge the solid quad lies
        // left of the screen.
        Quad({Vec4(-1, -1, 0, 1), Vec4(p - kEdge, -1, 0, 1), Vec4(p - kEdge, h, 0, 1), Vec4(-1, h, 0, 1)},
             {{0, 0}, {tp - edge, 0}, {tp - edge, 1}, {0, 1}}, {o, o, o, o}, textured);
        Quad({Vec4(p, -1, 0, 1), Vec4(p - kEdge, -1, 0, 1), Vec4(p - kEdge, h, 0, 1), Vec4(p, h, 0, 1)},
             {{tp, 0}, {tp - edge, 0}, {tp - edge, 1}, {tp, 1}}, {c, o, o, c}, textured);
    }
    GetFxDraw().end(batch);
}

// Has no time of its own: the same quad is drawn on each Render while cover stays 1.
void ScreenEffectMgr::RenderCover(AssetCatalogItem* material, int width, int height)
{
    const bool textured = texture != nullptr;
    const uint32_t batch = BeginOverlay(textured ? "cs ScrnFxMg+tex" : "cs ScrnFxMg", kQuads, 4, 1, material, textured);
    if (batch == 0)
        return;
    FullScreenQuad(width, height, FxPackColour(coverColour), textured);
    GetFxDraw().end(batch);
}
