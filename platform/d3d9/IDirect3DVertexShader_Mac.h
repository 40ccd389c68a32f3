// Vertex shaders: a Direct3D 9 vertex shader function kept and drawn as ARB
// vertex programs or GLSL vertex shaders, with the attribute bindings that
// draws look their elements up in, and the GLSL program linked for the pair
// of this shader and the pixel shader drawn with it.
#pragma once

#include "platform/d3d9/DeviceDependent.h"
#include "platform/d3d9/ShaderObject.h"
#include "platform/d3d9/d3d9.h"

#include <set>
#include <vector>

class IDirect3DPixelShader_Mac;

class IDirect3DVertexShader_Mac : public IUnknown_Mac,
                                  public IDirect3DVertexShader9,
                                  public IDirect3DDeviceDependent_QEL,
                                  public QEL::ShaderObject {
public:
    explicit IDirect3DVertexShader_Mac(IDirect3DDevice_Mac* device);
    ~IDirect3DVertexShader_Mac() override;

    HRESULT Init(const DWORD* function, const char* passLabel, const char* sourceLabel);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    HRESULT GetDevice(IDirect3DDevice9** device) override { return IDirect3DDeviceDependent_QEL::GetDevice(device); }
    HRESULT GetFunction(void*, UINT*) override { return D3D_OK; } // writes nothing
    void OnProgramDeleted(unsigned program) override; // forgets the program when it is the linked one

    // Inputs: {usage, usage index, register or GL attribute location}.
    const std::set<ShaderAttribBinding>& AttributeBindings() const { return mAttributes; }
    void SetAttributeBindings(const std::set<ShaderAttribBinding>& bindings) { mAttributes = bindings; }
    const std::vector<ShaderAttribBinding>& DeclaredInputs() const { return mDeclaredInputs; }
    int* VertexSamplerUnits() { return mVertexSamplerUnits; }

    // The pixel shader the linked program pairs with (held with a reference).
    IDirect3DPixelShader_Mac* PairedPixelShader() const { return mPaired; }
    // Replaces the pairing; the earlier pixel shader is handed back with its
    // reference, for the caller to release once it is done.
    IDirect3DPixelShader_Mac* ExchangePairedPixelShader(IDirect3DPixelShader_Mac* pixelShader);

    // Makes the shader's program the one linked for the two objects; false
    // when there is none to use (no object, or the link failed).
    bool LinkProgram(unsigned vertexObject, unsigned fragmentObject);
    HRESULT UploadConstants(); // the pair's constants to the current program

protected:
    IDirect3DDevice_Mac* Dev() const override { return Device(); }
    void OnTranslated(const char* text) override;
    void OnEmbeddedGLSL() override;

private:
    std::set<ShaderAttribBinding> mAttributes;
    std::vector<ShaderAttribBinding> mDeclaredInputs;
    IDirect3DPixelShader_Mac* mPaired = nullptr;
    int mVertexSamplerUnits[4] = {-1, -1, -1, -1};
};
