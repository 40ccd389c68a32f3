#include "platform/d3d9/IDirect3DQuery9_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include <OpenGL/gl.h>

#include <cstring>

const IID IID_IDirect3DQuery9 = {0xD9771460, 0xA695, 0x4F26, {0xBB, 0xD3, 0x27, 0xB8, 0x40, 0xB5, 0x41, 0xCC}};

IDirect3DQuery9_Mac::IDirect3DQuery9_Mac(IDirect3DDevice_Mac* device) : IDirect3DDeviceDependent_QEL(device) {}

IDirect3DQuery9_Mac::~IDirect3DQuery9_Mac()
{
    if (Device() && mName != 0)
        glDeleteQueriesARB(1, &mName);
}

HRESULT IDirect3DQuery9_Mac::Init(D3DQUERYTYPE type)
{
    if (type != D3DQUERYTYPE_OCCLUSION || !Device() || !Device()->GLCaps().occlusionQuery)
        return D3DERR_INVALIDCALL;
    glGenQueriesARB(1, &mName);
    return D3D_OK;
}

HRESULT IDirect3DQuery9_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return QEL::QueryOwnInterface(static_cast<IDirect3DQuery9*>(this), IID_IDirect3DQuery9, interfaceId, object);
}

HRESULT IDirect3DQuery9_Mac::Issue(DWORD issueFlags)
{
    if (mType != D3DQUERYTYPE_OCCLUSION || !Device())
        return D3DERR_INVALIDCALL;
    switch (issueFlags) {
    case D3DISSUE_BEGIN:
        mHeld = Device()->DrawingHeld();
        if (mHeld && !mMeasured) {
            D3DVIEWPORT9 viewport{};
            Device()->GetViewport(&viewport);
            mLastCount = viewport.Width * viewport.Height;
        }
        if (!mHeld)
            glBeginQueryARB(GL_SAMPLES_PASSED, mName);
        return D3D_OK;
    case D3DISSUE_END:
        if (!mHeld)
            glEndQueryARB(GL_SAMPLES_PASSED);
        return D3D_OK;
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT IDirect3DQuery9_Mac::GetData(void* data, DWORD size, DWORD)
{
    if (!data || size != GetDataSize() || mType != D3DQUERYTYPE_OCCLUSION || !Device())
        return D3DERR_INVALIDCALL;
    if (!mHeld) {
        GLuint samples = 0;
        glGetQueryObjectuivARB(mName, GL_QUERY_RESULT, &samples);
        mLastCount = samples;
        mMeasured = true;
    }
    std::memcpy(data, &mLastCount, sizeof mLastCount);
    return D3D_OK;
}
