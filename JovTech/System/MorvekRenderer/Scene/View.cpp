#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <cfloat>

namespace Morvek {

View::View(const char* viewName) : name(viewName ? viewName : ""), nameCrc(NameCrc(viewName))
{
    for (float& v : mainViewPosition)
        v = FLT_MAX;
}

View::~View()
{
    ForgetActiveView(this);
}

void View::SetViewport(float x, float y, float width, float height)
{
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

Sector* View::LocateSector()
{
    const float* eye = camera.cameraToWorld.m[3];
    const VintraMath::Vec4 position(eye[0], eye[1], eye[2], 1.0f);
    currentSector = Sector::UpdateForMove(nullptr, position, position, 0.0f);
    SyncVisibilitySector();
    return currentSector;
}

} // namespace Morvek
