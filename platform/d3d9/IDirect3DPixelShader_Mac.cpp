#include "platform/d3d9/IDirect3DPixelShader_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/shaders/GLSLBinding.h"
#include "platform/shaders/GLSLTranslator.h"

#include <OpenGL/gl.h>

#include <string>

const IID IID_IDirect3DPixelShader9 = {0x6D3BDBDC, 0x5B02, 0x4415, {0xB8, 0x52, 0xCE, 0x5E, 0x8B, 0xCC, 0xB2, 0x89}};

IDirect3DPixelShader_Mac::IDirect3DPixelShader_Mac(IDirect3DDevice_Mac* device)
    : IDirect3DDeviceDependent_QEL(device), QEL::ShaderObject(true)
{
}

IDirect3DPixelShader_Mac::~IDirect3DPixelShader_Mac()
{
    if (mGLSLTwin)
        mGLSLTwin->Release();
    if (IDirect3DDevice_Mac* device = Device()) {
        if (device->CurrentPixelShader() == this)
            device->SetPixelShader(nullptr);
        ReleaseGL();
    }
}

HRESULT IDirect3DPixelShader_Mac::Init(const DWORD* function, const char* passLabel, const char* sourceLabel)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    return InitFunction(function, passLabel, sourceLabel);
}

HRESULT IDirect3DPixelShader_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return QEL::QueryOwnInterface(static_cast<IDirect3DPixelShader9*>(this), IID_IDirect3DPixelShader9, interfaceId, object);
}

bool IDirect3DPixelShader_Mac::LinkProgram(unsigned fragmentObject)
{
    IDirect3DDevice_Mac* device = Device();
    if (mProgram) {
        if (mAttachedFragment == fragmentObject)
            return true;
        device->StoreLinkedProgram();
        ForgetProgram();
    }
    if (device->FindLinkedProgram(0, fragmentObject))
        return true;
    if (fragmentObject == 0)
        return false;
    const unsigned program = glCreateProgramObjectARB();
    if (program == 0)
        return false;
    glAttachObjectARB(program, fragmentObject);
    if (!LinkChecked(program))
        return false;
    InstallProgram(program, 0, fragmentObject, &mUniforms);
    device->UseGLSLProgram(program);
    if (IsTranslated()) {
        QEL::RebuildGLSLUniformMap(program, ConstantTable(), &mUniforms, true);
        QEL::BindGLSLPixelSamplers(program, ConstantTable());
        float flip[4];
        device->TargetWindowFlip(flip);
        QEL::SetGLSLWindowFlip(program, flip);
    } else {
        BindSamplerUniforms(program);
    }
    return true;
}

HRESULT IDirect3DPixelShader_Mac::UploadConstants(unsigned program)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (!IsGLSL())
        return D3DERR_INVALIDCALL;
    if (IsTranslated()) {
        SendMappedUniforms(mUniformsInUse, true);
        SendTextureDimensions(mProgram, CurrentInstance().fragmentTexSizeMask);
        SendBumpEnvironments(mProgram, CurrentInstance().bumpStageMask);
        return D3D_OK;
    }
    const unsigned target = program ? program : mProgram;
    if (target)
        SendTableConstants(target);
    return D3D_OK;
}

IDirect3DPixelShader_Mac* IDirect3DPixelShader_Mac::GLSLTwin()
{
    if (mGLSLTwinTried || IsGLSL() || !IsTranslated() || Function().empty() || !Device() || !Device()->GLCaps().glsl)
        return mGLSLTwin;
    mGLSLTwinTried = true;
    auto* twin = new IDirect3DPixelShader_Mac(Device());
    twin->ForceGLSL();
    if (FAILED(twin->Init(reinterpret_cast<const DWORD*>(Function().data()), nullptr, nullptr)))
        twin->Release();
    else
        mGLSLTwin = twin;
    return mGLSLTwin;
}

void IDirect3DPixelShader_Mac::BindSamplerUniforms(unsigned program)
{
    ID3DXConstantTable* table = ConstantTable();
    if (IsTranslated() || !table)
        return;
    if (program == 0)
        program = mProgram;
    D3DXCONSTANTTABLE_DESC desc;
    table->GetDesc(&desc);
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXCONSTANT_DESC c;
        UINT count = 1;
        if (FAILED(table->GetConstantDesc(table->GetConstant(nullptr, i), &c, &count)) || c.RegisterSet != D3DXRS_SAMPLER)
            continue;
        const GLint location = glGetUniformLocationARB(program, c.Name);
        if (location < 0)
            continue;
        for (UINT k = 0; k < std::max<UINT>(c.Elements, 1); ++k)
            glUniform1iARB(location + GLint(k), GLint(c.RegisterIndex + k));
    }
}
