/*
 * Holds the one RenderGlobals record, built on the first call.
 */
#include "JovTech/System/MorvekRenderer/RenderGlobals.h"

namespace Morvek {

RenderGlobals& GetRenderGlobals()
{
    static RenderGlobals globals;
    return globals;
}

} // namespace Morvek
