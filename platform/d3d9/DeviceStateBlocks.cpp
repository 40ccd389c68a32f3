// The device's state blocks and queries.
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DQuery9_Mac.h"
#include "platform/d3d9/IDirect3DStateBlock_Mac.h"
#include "platform/d3d9/StateChangeRecords.h"

#include <OpenGL/gl.h>

HRESULT IDirect3DDevice_Mac::BeginStateBlock()
{
    if (mRecording)
        return D3DERR_INVALIDCALL;
    QEL::BeginStateRecording();
    mRecording = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::EndStateBlock(IDirect3DStateBlock9** stateBlock)
{
    if (!mRecording)
        return D3DERR_INVALIDCALL;
    mRecording = false;
    std::unique_ptr<QEL::StateChangeList> list = QEL::TakeStateRecording();
    if (!list || !stateBlock)
        return D3DERR_INVALIDCALL;
    *stateBlock = new IDirect3DStateBlock_Mac(this, std::move(list));
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock)
{
    if (!stateBlock)
        return D3DERR_INVALIDCALL;
    switch (type) {
    case D3DSBT_VERTEXSTATE:
        *stateBlock = new IDirect3DStateBlock_Mac(this, IDirect3DStateBlock_Mac::Content::VertexReset);
        return D3D_OK;
    case D3DSBT_PIXELSTATE:
        *stateBlock = new IDirect3DStateBlock_Mac(this, IDirect3DStateBlock_Mac::Content::PixelReset);
        return D3D_OK;
    default: return D3DERR_INVALIDCALL; // D3DSBT_ALL included: the device does not capture itself
    }
}

void IDirect3DDevice_Mac::LoadScreenSpaceProjection()
{
    RebuildScreenProjection();
    glMatrixMode(GL_PROJECTION);
    LoadProjectionMatrix(mScreenProjection);
}

HRESULT IDirect3DDevice_Mac::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    auto* made = new IDirect3DQuery9_Mac(this);
    const HRESULT result = made->Init(type);
    if (FAILED(result) || !query) {
        made->Release(); // a null pointer asks whether the type is supported
        return result;
    }
    *query = made;
    return D3D_OK;
}
