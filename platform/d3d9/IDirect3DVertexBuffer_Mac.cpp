/*
 * Sets up and frees vertex buffers and works out where each fixed-function input sits in a vertex.
 * The bytes are left to mStore, while SetLayout turns an FVF, or one stream of a declaration, into
 * mElements and the offsets in mLayout. Init records the FVF's layout first and then creates the
 * store. Later SetLayout calls derive the layout again only when the FVF, the declaration or its
 * stream has changed.
 */
#include "platform/d3d9/IDirect3DVertexBuffer_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DVertexDeclaration_Mac.h"
#include "platform/d3d9/StateDefaults.h"

#include <OpenGL/gl.h>

IDirect3DVertexBuffer_Mac::IDirect3DVertexBuffer_Mac(IDirect3DDevice_Mac* device, DWORD usage, D3DPOOL pool)
    : IDirect3DResource_Mac(device, D3DRTYPE_VERTEXBUFFER, usage, D3DFMT_VERTEXDATA, pool)
{
}

IDirect3DVertexBuffer_Mac::~IDirect3DVertexBuffer_Mac()
{
    mStore.Release(Device());
    if (IDirect3DDevice_Mac* device = Device())
        device->ForgetVertexBuffer(this);
}

HRESULT IDirect3DVertexBuffer_Mac::Init(UINT length, DWORD fvf)
{
    SetLayout(fvf, nullptr, 0);
    return mStore.Init(Device(), GL_ARRAY_BUFFER, length, Usage(), Pool());
}

HRESULT IDirect3DVertexBuffer_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (interfaceId == IID_IUnknown)
        *object = static_cast<IUnknown_Mac*>(this);
    else if (interfaceId == IID_IDirect3DResource9 || interfaceId == IID_IDirect3DVertexBuffer9)
        *object = static_cast<IDirect3DVertexBuffer9*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT IDirect3DVertexBuffer_Mac::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage(), Pool(), mStore.Length(), mFVF};
    return D3D_OK;
}

// With fvf 0 and no declaration the earlier layout stays and the result is false; Init with FVF 0
// takes this path and leaves the layout empty.
bool IDirect3DVertexBuffer_Mac::SetLayout(DWORD fvf, const IDirect3DVertexDeclaration_Mac* declaration, UINT stream)
{
    if (fvf != 0) {
        if (fvf == mFVF)
            return false;
        mFVF = fvf;
        QEL::DeclarationFromFVF(fvf, &mElements);
    } else {
        // By serial: a declaration made since may sit where a released one was.
        if (!declaration || (declaration->Serial() == mDeclarationSerial && stream == mStream && mFVF == 0))
            return false;
        mElements = declaration->Elements();
        mFVF = 0;
    }
    // Serials start at 1, so the 0 stored for an FVF makes the next declaration count as new.
    mDeclarationSerial = fvf != 0 ? 0 : declaration->Serial();
    mStream = fvf != 0 ? 0 : stream;
    // Offsets go back to -1 first: the loop writes only the inputs it finds, and an old offset
    // would otherwise survive.
    mLayout = QELVertexLayout{};
    for (const D3DVERTEXELEMENT9& e : mElements) {
        if (e.Stream == 0xFF)
            break;
        if (e.Stream != mStream || e.Usage > D3DDECLUSAGE_COLOR)
            continue;
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
            if (e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT3)
                mLayout.position = e.Offset;
            break;
        case D3DDECLUSAGE_NORMAL: mLayout.normal = e.Offset; break;
        case D3DDECLUSAGE_TEXCOORD:
            // Sets past the eighth have no unit to feed; coordinates wider than four floats do not exist.
            if (e.UsageIndex < 8 && e.Type <= D3DDECLTYPE_FLOAT4) {
                mLayout.texCoord[e.UsageIndex] = e.Offset;
                // The float types count up from FLOAT1 = 0, so FLOAT2 is 1 and gives a size of 2.
                mLayout.texCoordSize[e.UsageIndex] = e.Type + 1;
            }
            break;
        case D3DDECLUSAGE_POSITIONT:
            if (e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT4)
                mLayout.positionT = e.Offset;
            break;
        case D3DDECLUSAGE_COLOR:
            if (e.UsageIndex == 0) {
                mLayout.diffuse = e.Offset;
                mLayout.diffuseType = e.Type;
            } else {
                // COLOR 1 and higher share this slot, so the last one listed wins.
                mLayout.specular = e.Offset;
                mLayout.specularType = e.Type;
            }
            break;
        default: break;
        }
    }
    return true;
}
