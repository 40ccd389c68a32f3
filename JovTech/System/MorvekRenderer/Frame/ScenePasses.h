// What the frame's passes share: the default render states every pass starts
// from, the screen quads the post passes draw with, the drawing of a quad
// with a material, the hand-over of render items to the item drawing, and
// small frame utilities (multi-pass offsets, the brightness scale).
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

class View;
struct MultiPassCamera;
struct RenderItem;
struct RenderItemHeader;

// Depth test GREATEREQUAL with writes, all colour channels, no blending,
// alpha test or stencil, cull CW, no depth bias; textures of stages 0-3 unbound.
void SetPassDefaultRenderStates();

// A viewport record filled (negative values as 0; depth 0 to 1) and applied
// to the device; the second sets only the depth range and applies the record.
void SetViewport(D3DVIEWPORT9& record, int x, int y, int width, int height);
void SetViewportDepthRange(D3DVIEWPORT9& record, float minimum, float maximum);
// The device viewport, kept in the device record (render-state reverts re-apply it).
void SetDeviceViewport(int x, int y, int width, int height);

// A quad of four vertices (x, y, z, w, u, v) in device coordinates, in strip order.
struct ScreenQuad {
    char name[24] = {};
    float vertices[4][6] = {};
    bool valid = false;
};
enum : int { kScreenQuadCount = 12 };

// The quad from (x, y) pixels of a target of the given size, counted from
// its lower left, width × height pixels large, or two units (the whole
// target from that corner) when both are 0; mirrored swaps u.
ScreenQuad BuildNdcQuad(int targetWidth, int targetHeight, int width, int height, int x, int y, float depth, bool mirror);
// The quad covering width × height pixels from (x, y) of the back buffer.
ScreenQuad BuildPixelQuad(int width, int height, int x, int y, float depth, bool mirror);

// Draws the quad with the material's pass: its render states, its base
// shader variations and their constants; the render states go back to their
// defaults after. False (nothing drawn) for a missing material, pass or variation.
bool DrawMaterialQuad(AssetCatalogItem* material, const ScreenQuad& quad);

// How the scene passes draw render items and ask whether a view sees them:
// the render-item drawing and the visibility system provide it.
class SceneItemDrawer {
public:
    virtual ~SceneItemDrawer() = default;
    virtual bool IsVisibleInView(const RenderItemHeader* header, const View* view) = 0;
    virtual void DrawWithLighting(RenderItem* item, AssetCatalogItem* overrideMaterial) = 0;
    virtual void DrawPlain(RenderItem* item) = 0;
};
void SetSceneItemDrawer(SceneItemDrawer* drawer);   // null: the passes draw no items
SceneItemDrawer* GetSceneItemDrawer();
// Draws the projected decals of the instances a view sees (its visibility
// bit given), with back faces drawn too; null: no projected decals.
using ProjectedDecalDrawer = void (*)(uint32_t viewBit);
void SetProjectedDecalDrawer(ProjectedDecalDrawer drawer);

struct FrameSettings;

// Once per program run: the alpha-to-stencil pass, and the first HDR frame's
// immediate exposure adaptation. Tests start them over.
bool AlphaToStencilHasRun();
void ResetAlphaToStencilForTests();
bool HasExposureAdapted();
void ResetExposureAdaptationForTests();

// What the current frame contributes to the motion-blur accumulation.
float MotionBlurCurrentFrameAmount(const FrameSettings& settings, int passIndex, int passCount, float dt);

// The sub-pixel offset of the multi-pass camera's current pass, each in -0.5 .. 0.5.
void GetMultiPassOffset(const MultiPassCamera& camera, float* x, float* y);
// The renderer's view of the name CRC; null without a renderer or such a view.
View* LookupView(uint32_t nameCrc);

// The UI's tint for a picture brightness of -1 .. 1: offset 0, scale 0.6 .. 1.4.
void BrightnessToScale(float brightness, float* offset, float* scale);

} // namespace Morvek
