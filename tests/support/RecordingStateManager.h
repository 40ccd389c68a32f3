/*
 * Declares a state manager that can be given to a D3DX effect to see which states the effect sets.
 * The setters share the log and the forced results inherited from CallRecorder, and the test reads
 * them from the same object the effect calls. No device is involved, so nothing is really set.
 */
#pragma once
// A recording D3DX effect state manager for effect tests: every call is
// written to the log as text, like the recording device's ("SetRenderState(22,
// 3)"), and answers S_OK unless the test forces another result.

#include "platform/d3d9/ID3DXEffectStateManager.h"
#include "tests/support/RecordingDevice.h"

#include <atomic>

namespace d3d9_test {

class RecordingStateManager : public ID3DXEffectStateManager, public CallRecorder {
public:
    RecordingStateManager() = default;
    // Public, unlike the recording device's destructor, so a test may keep the manager as a local
    // variable. AddRef and Release must then balance, because a count of 0 makes Release delete
    // the object.
    virtual ~RecordingStateManager() = default;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetNPatchMode(FLOAT segments) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const FLOAT* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const INT* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const FLOAT* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const INT* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;

private:
    // The first reference belongs to the creator; an object made with new goes away when that one
    // and all added ones are released.
    std::atomic<ULONG> mRefs{1};
};

} // namespace d3d9_test
