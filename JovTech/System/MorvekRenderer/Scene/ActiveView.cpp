/*
 * Keeps the active view, its id and the current camera record as state shared by the whole
 * renderer. The view is borrowed, not owned, so it has to be forgotten before it is destroyed.
 * Activating a view does not touch the camera record; SetCurrentCameraRecord copies that
 * separately.
 */
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"

#include "JovTech/System/MorvekRenderer/Scene/View.h"

namespace Morvek {

namespace {

View* gActiveView = nullptr;
uint32_t gViewId = 0;
View* (*gMainViewLookup)() = nullptr;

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

void SetActiveViewRecord(View* view)
{
    gActiveView = view;
    // Counts up even when the same view is activated again or the pointer is null.
    ++gViewId;
}

CameraRecord& GetCurrentCameraRecord()
{
    static CameraRecord record;
    return record;
}

View* GetMainView()
{
    return gMainViewLookup ? gMainViewLookup() : nullptr;
}

void SetMainViewLookup(View* (*lookup)())
{
    gMainViewLookup = lookup;
}

} // namespace Morvek
