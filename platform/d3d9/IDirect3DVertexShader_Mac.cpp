#include "platform/d3d9/IDirect3DVertexShader_Mac.h"

#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DPixelShader_Mac.h"
#include "platform/shaders/GLSLBinding.h"

#include <OpenGL/gl.h>

const IID IID_IDirect3DVertexShader9 = {0xEFC5557E, 0x6265, 0x4613, {0x8A, 0x94, 0x43, 0x85, 0x78, 0x89, 0xEB, 0x36}};

IDirect3DVertexShader_Mac::IDirect3DVertexShader_Mac(IDirect3DDevice_Mac* device)
    : IDirect3DDeviceDependent_QEL(device), QEL::ShaderObject(false)
{
}

IDirect3DVertexShader_Mac::~IDirect3DVertexShader_Mac()
{
    if (IDirect3DDevice_Mac* device = Device()) {
        if (device->CurrentVertexShader() == this)
            device->SetVertexShader(nullptr);
        ReleaseGL();
    }
    if (mPaired)
        mPaired->Release();
}

HRESULT IDirect3DVertexShader_Mac::Init(const DWORD* function, const char* passLabel, const char* sourceLabel)
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    return InitFunction(function, passLabel, sourceLabel);
}

HRESULT IDirect3DVertexShader_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return QEL::QueryOwnInterface(static_cast<IDirect3DVertexShader9*>(this), IID_IDirect3DVertexShader9, interfaceId, object);
}

void IDirect3DVertexShader_Mac::OnTranslated(const char* text)
{
    if (IsGLSL())
        QEL::ParseShaderDeclarations(Function().data(), Function().size() * 4, &mDeclaredInputs, nullptr);
    else
        QEL::ParseARBAttributePragmas(text, &mAttributes);
}

void IDirect3DVertexShader_Mac::OnEmbeddedGLSL()
{
    std::vector<ShaderAttribBinding> inputs;
    QEL::ParseShaderDeclarations(Function().data(), Function().size() * 4, &inputs, nullptr);
    mAttributes.insert(inputs.begin(), inputs.end());
}

void IDirect3DVertexShader_Mac::OnProgramDeleted(unsigned program)
{
    if (program != 0 && program == mProgram)
        ForgetProgram();
}

IDirect3DPixelShader_Mac* IDirect3DVertexShader_Mac::ExchangePairedPixelShader(IDirect3DPixelShader_Mac* pixelShader)
{
    IDirect3DPixelShader_Mac* previous = mPaired;
    mPaired = pixelShader;
    if (mPaired)
        mPaired->AddRef();
    return previous;
}

bool IDirect3DVertexShader_Mac::LinkProgram(unsigned vertexObject, unsigned fragmentObject)
{
    IDirect3DDevice_Mac* device = Device();
    if (mProgram) {
        if (mAttachedVertex == vertexObject && mAttachedFragment == fragmentObject)
            return true;
        device->StoreLinkedProgram();
        ForgetProgram();
    }
    if (device->FindLinkedProgram(vertexObject, fragmentObject))
        return true;
    if (vertexObject == 0)
        return false;
    const unsigned program = glCreateProgramObjectARB();
    if (program == 0)
        return false;
    glAttachObjectARB(program, vertexObject);
    if (fragmentObject)
        glAttachObjectARB(program, fragmentObject);
    if (!LinkChecked(program))
        return false;
    InstallProgram(program, vertexObject, fragmentObject, &mUniforms);
    if (IsTranslated()) {
        QEL::BindGLSLAttributes(program, mDeclaredInputs, &mAttributes);
        QEL::RebuildGLSLUniformMap(program, ConstantTable(), &mUniforms, false);
        ID3DXConstantTable* pixelTable = mPaired ? mPaired->ConstantTable() : nullptr;
        if (CurrentInstance().vertexSamplerMask) {
            device->UseGLSLProgram(program);
            QEL::BindGLSLSamplers(program, ConstantTable(), pixelTable, mVertexSamplerUnits);
        }
        if (mPaired) {
            QEL::MapGLSLUniforms(program, pixelTable, &mUniforms, true);
            device->UseGLSLProgram(program);
            QEL::BindGLSLPixelSamplers(program, pixelTable);
            float flip[4];
            device->TargetWindowFlip(flip);
            QEL::SetGLSLWindowFlip(program, flip);
        }
    } else if (mPaired) {
        device->UseGLSLProgram(program);
        mPaired->BindSamplerUniforms(program);
    }
    return true;
}

HRESULT IDirect3DVertexShader_Mac::UploadConstants()
{
    if (!Device())
        return D3DERR_NOTAVAILABLE;
    if (!IsGLSL())
        return D3DERR_INVALIDCALL;
    if (!IsTranslated()) {
        if (mProgram)
            SendTableConstants(mProgram);
        return D3D_OK;
    }
    SendMappedUniforms(mUniformsInUse, false);
    uint32_t mask = CurrentInstance().vertexTexSizeMask;
    if (mPaired)
        mask |= mPaired->CurrentInstance().fragmentTexSizeMask;
    SendTextureDimensions(mProgram, mask);
    if (mPaired)
        SendBumpEnvironments(mProgram, mPaired->CurrentInstance().bumpStageMask);
    return D3D_OK;
}
