// Pixel shaders: a Direct3D 9 pixel shader function kept and drawn as ARB
// fragment programs or GLSL fragment shaders (one variant per draw-time
// key), or built from GLSL source embedded in the function.
#pragma once

#include "platform/d3d9/DeviceDependent.h"
#include "platform/d3d9/ShaderObject.h"
#include "platform/d3d9/d3d9.h"

class IDirect3DPixelShader_Mac : public IUnknown_Mac,
                                 public IDirect3DPixelShader9,
                                 public IDirect3DDeviceDependent_QEL,
                                 public QEL::ShaderObject {
public:
    explicit IDirect3DPixelShader_Mac(IDirect3DDevice_Mac* device);
    ~IDirect3DPixelShader_Mac() override; // leaves the device first when it is the current pixel shader

    // Keeps the function and validates its translation; the labels name the
    // shader's effect source and pass (null for none).
    HRESULT Init(const DWORD* function, const char* passLabel, const char* sourceLabel);

    HRESULT QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    HRESULT GetDevice(IDirect3DDevice9** device) override { return IDirect3DDeviceDependent_QEL::GetDevice(device); }
    HRESULT GetFunction(void*, UINT*) override { return D3D_OK; } // writes nothing

    // Makes the shader's program the one linked for the fragment object
    // alone (no GLSL vertex shader); false when there is none to use.
    bool LinkProgram(unsigned fragmentObject);
    // Sends a GLSL shader's constants to its program (or the given one, for
    // a shader built from embedded GLSL).
    HRESULT UploadConstants(unsigned program);
    // Embedded GLSL: points the table's sampler uniforms at their units.
    void BindSamplerUniforms(unsigned program);
    // A shader translated to ARB programs: the same function as a GLSL
    // shader, made at the first call (null when it cannot be made). ARB
    // fragment programs read their colours interpolated whatever the shade
    // model, so flat shading draws through it.
    IDirect3DPixelShader_Mac* GLSLTwin();

protected:
    IDirect3DDevice_Mac* Dev() const override { return Device(); }

private:
    IDirect3DPixelShader_Mac* mGLSLTwin = nullptr;
    bool mGLSLTwinTried = false;
};
