/*
 * Makes a view current by setting the active view record, working out a mode from how far the main
 * view's camera has moved, and passing that mode to the visibility system before the camera record
 * and sort camera follow.
 */
#include "JovTech/System/MorvekRenderer/Frame/ViewActivation.h"

#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawListSort.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"

namespace Morvek {

int SetActiveView(View* view, uint8_t activation, uint8_t useDistance)
{
    if (!view)
        return 0;
    SetActiveViewRecord(view);
    int mode = 0;
    if (view == GetMainView()) {
        const Camera& source = view->positionSource ? *view->positionSource : view->camera;
        const float* position = source.cameraToWorld.m[3];
        float distanceSqr = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float d = position[i] - view->mainViewPosition[i];
            distanceSqr += d * d;
        }
        mode = useDistance && distanceSqr <= kMainViewStillDistanceSqr ? 2 : 1;
        // Stored on each main view activation, even when the mode is 2, so the distance covers one
        // step and slow drift does not add up.
        for (int i = 0; i < 4; ++i)
            view->mainViewPosition[i] = position[i];
    }
    GameVisibilitySystem::ActivateView(view, view->visibilityFlag, activation, mode);
    SetCurrentCameraRecord(*view);
    DrawListSort::SetSortCamera(view->camera.view, view->camera.cameraToWorld);
    return mode;
}

} // namespace Morvek
