/*
 * Asks a Direct3D surface for its format and turns it into Bink copy flags.
 */
#include "platform/movie/Bink.h"

#include "platform/d3d9/d3d9.h"

S32 BinkDX9SurfaceType(IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    if (!surface || FAILED(surface->GetDesc(&desc)))
        return -1;
    return QEL::BinkSurfaceTypeForFormat(U32(desc.Format));
}
