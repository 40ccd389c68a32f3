/*
 * Gives a view its name and starting position, stores its viewport and withdraws it from
 * active-view tracking on destruction.
 */
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"

#include <cfloat>

namespace Morvek {

View::View(const char* viewName) : name(viewName ? viewName : ""), nameCrc(NameCrc(viewName))
{
    // FLT_MAX keeps the unset position far from any real camera.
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

} // namespace Morvek
