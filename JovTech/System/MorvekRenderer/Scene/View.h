// Morvek::View: what the frame draws one picture of: a camera record, a
// viewport, the passes to draw and the visibility state of the view.
#pragma once

#include "JovTech/System/MorvekRenderer/Scene/Camera.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderPass.h"

#include <cstdint>
#include <string>

namespace Morvek {

class Sector;

class alignas(16) View {
public:
    explicit View(const char* viewName);
    ~View();                                    // stops being the active view if it is
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    void SetViewport(float x, float y, float width, float height);
    void SyncVisibilitySector() { visibilitySector = currentSector; }
    void SetCamera(const Camera& source);       // the camera record copied, then the visibility sector synced
    // The shadow depth and w rows of a shadow slot's light, for its casters' draws.
    void SetWorldToProjShadowZOrig(const VintraMath::Vec4& row) { worldToProjShadowZOrig = row; }
    void SetWorldToProjShadowWOrig(const VintraMath::Vec4& row) { worldToProjShadowWOrig = row; }

    float mainViewPosition[4];                  // where the main view's camera was when last activated
    uint32_t word = 0;
    Camera camera;
    float viewport[4] = {0, 0, 100, 100};       // x, y, width, height
    RenderPassManager passManager;
    uint32_t word2 = 0;
    std::string name;
    uint32_t nameCrc = 0;
    uint8_t firstSwitch = 1;
    uint8_t visibilityFlag = 1;                 // handed to the visibility system when the view becomes active
    void* viewData = nullptr;                   // the renderer's per-view data record
    int32_t playerNumber = -1;                  // set for player views
    int32_t shadowSlot = -1;                    // the shadow slot of a shadow view
    Sector* currentSector = nullptr;
    Sector* visibilitySector = nullptr;
    const Camera* positionSource = nullptr;     // supplies the main view's camera position; null: the view's own camera
    VintraMath::Vec4 worldToProjShadowZOrig{0, 0, 0, 0};
    VintraMath::Vec4 worldToProjShadowWOrig{0, 0, 0, 0};
};

} // namespace Morvek
