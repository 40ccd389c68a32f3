#include "JovTech/System/MorvekRenderer/RenderGlobals.h"

#include "JovTech/System/MorvekRenderer/IBL.h"

#include "JovTech/Core/LibJOV/JovFile.h"

namespace Morvek {

RenderGlobals& GetRenderGlobals()
{
    static RenderGlobals globals;
    return globals;
}

namespace {

IBL gSharedIBL;
IBL* gIBL = &gSharedIBL;

} // namespace

// The probe's lighting data is read by the image-based lighting of the
// draws; the file itself must exist under the data root.
bool IBL::LoadProbe(const char* path)
{
    mProbePath = path ? path : "";
    return path && JovFileExists(path);
}

IBL* GetIBL()
{
    return gIBL;
}

void SetIBL(IBL* ibl)
{
    gIBL = ibl ? ibl : &gSharedIBL;
}

} // namespace Morvek
