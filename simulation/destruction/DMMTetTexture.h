// The draw side of destructible objects: the draw callback installed on the
// sub-meshes of a destructible object's model, and the display hooks through
// which the display component makes an object's tet texture and installs
// the callbacks.
#pragma once

#include "JovTech/System/MorvekRenderer/Scene/DrawCallback.h"

namespace Morvek {

class DMMComp;
class ModelInstance;
struct DisplayHooks;
struct RenderItem;

// Draws its sub-mesh's geometry only while the object's tet texture holds
// drawable data; the twin of pre-baked destruction animations draws always.
class DMMRendererDrawCallback : public DrawCallback {
public:
    DMMRendererDrawCallback(RenderItem* item, bool needsTexture);
    void operator()(TessellationParameters& tessellation, VertexShaderVariation& vertex, PixelShaderVariation& pixel) override;
    bool Draws() const;  // whether the next draw would draw
    RenderItem* Item() const { return mItem; }

private:
    RenderItem* mItem;   // not owned
    bool mNeedsTexture;
};

DMMComp* DMMCompOfInstance(const ModelInstance* instance);  // through a bound header's render block; null if unbound
void BindDMMDisplayHooks(DisplayHooks& hooks);  // tetTextureOf, dmmObjectId, installDmmCallback

} // namespace Morvek
