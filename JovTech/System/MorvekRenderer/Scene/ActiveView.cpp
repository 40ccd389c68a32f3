#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"

#include "JovTech/System/MorvekRenderer/Scene/DrawListSort.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

namespace Morvek {

namespace {

View* gActiveView = nullptr;
uint32_t gViewId = 0;

} // namespace

View* GetActiveView()
{
    return gActiveView;
}

void ForgetActiveView(const View* view)
{
    if (view && gActiveView == view)
        gActiveView = nullptr;
}

uint32_t GetCurrentViewId()
{
    return gViewId;
}

void SetCurrentCameraRecord(const View& view)
{
    CameraRecord& current = GetCurrentCameraRecord();
    current.view = view.camera.view;
    current.projection = view.camera.projection;
    current.viewProjection = view.camera.viewProjection;
    current.cameraToWorld = view.camera.cameraToWorld;
    const float* eye = view.camera.cameraToWorld.m[3];
    current.eye = VintraMath::V4(eye[0], eye[1], eye[2], 1.0f);
}

int SetActiveView(View* view, uint8_t activation, uint8_t useDistance)
{
    if (!view)
        return 0;
    gActiveView = view;
    ++gViewId;
    int mode = 0;
    if (gpMorvekRenderer && view == gpMorvekRenderer->GetMainView()) {
        const Camera& source = view->positionSource ? *view->positionSource : view->camera;
        const float* position = source.cameraToWorld.m[3];
        float distanceSqr = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float d = position[i] - view->mainViewPosition[i];
            distanceSqr += d * d;
        }
        mode = useDistance && distanceSqr <= kMainViewStillDistanceSqr ? 2 : 1;
        for (int i = 0; i < 4; ++i)
            view->mainViewPosition[i] = position[i];
    }
    GameVisibilitySystem::ActivateView(view, view->visibilityFlag, activation, mode);
    SetCurrentCameraRecord(*view);
    DrawListSort::SetSortCamera(view->camera.view, view->camera.cameraToWorld);
    return mode;
}

} // namespace Morvek
