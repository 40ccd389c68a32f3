/*
 * Implements an effect state manager that changes no device state. Each setter goes through
 * CallRecorder's Forward with StateManagerAccepts in the place of a real object, so it is logged,
 * checked for a forced result and otherwise answered with S_OK. The reference counting and
 * QueryInterface stay out of the log, which holds only state changes.
 */
#include "tests/support/RecordingStateManager.h"

namespace d3d9_test {

namespace {
// Serves as the `call` argument of Forward and so takes no parameters; the setters' values go only
// to the log.
HRESULT StateManagerAccepts() { return S_OK; }
} // namespace

// Refuses every interface, even the one this class implements, and adds no reference. Code under
// test must use the pointer it was given.
HRESULT RecordingStateManager::QueryInterface(REFIID, void** object)
{
    // Clearing the output keeps a caller that ignores the result from using a stale pointer; a
    // null `object` is accepted.
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

ULONG RecordingStateManager::Release()
{
    // The new count is kept in a local because mRefs is gone after the delete. From a count of 2,
    // the first Release returns 1 and the second returns 0 and destroys the object.
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

// The name passed here is both the start of the log line and the key for ForceResult, so it must
// match the method's name exactly.
HRESULT RecordingStateManager::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) { return Forward("SetTransform", StateManagerAccepts, state, matrix); }
HRESULT RecordingStateManager::SetMaterial(const D3DMATERIAL9* material) { return Forward("SetMaterial", StateManagerAccepts, material); }
HRESULT RecordingStateManager::SetLight(DWORD index, const D3DLIGHT9* light) { return Forward("SetLight", StateManagerAccepts, index, light); }
HRESULT RecordingStateManager::LightEnable(DWORD index, BOOL enable) { return Forward("LightEnable", StateManagerAccepts, index, enable); }
HRESULT RecordingStateManager::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) { return Forward("SetRenderState", StateManagerAccepts, state, value); }
// The texture is neither kept nor referenced; unbinding stage 0 is logged as "SetTexture(0,
// null)".
HRESULT RecordingStateManager::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) { return Forward("SetTexture", StateManagerAccepts, stage, texture); }
HRESULT RecordingStateManager::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) { return Forward("SetTextureStageState", StateManagerAccepts, stage, type, value); }
HRESULT RecordingStateManager::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) { return Forward("SetSamplerState", StateManagerAccepts, sampler, type, value); }
HRESULT RecordingStateManager::SetNPatchMode(FLOAT segments) { return Forward("SetNPatchMode", StateManagerAccepts, segments); }
HRESULT RecordingStateManager::SetFVF(DWORD fvf) { return Forward("SetFVF", StateManagerAccepts, fvf); }
HRESULT RecordingStateManager::SetVertexShader(IDirect3DVertexShader9* shader) { return Forward("SetVertexShader", StateManagerAccepts, shader); }
// The constants themselves are not logged: two registers from 4 on give
// "SetVertexShaderConstantF(4, ptr, 2)" whatever their values.
HRESULT RecordingStateManager::SetVertexShaderConstantF(UINT start, const FLOAT* data, UINT count) { return Forward("SetVertexShaderConstantF", StateManagerAccepts, start, data, count); }
HRESULT RecordingStateManager::SetVertexShaderConstantI(UINT start, const INT* data, UINT count) { return Forward("SetVertexShaderConstantI", StateManagerAccepts, start, data, count); }
HRESULT RecordingStateManager::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) { return Forward("SetVertexShaderConstantB", StateManagerAccepts, start, data, count); }
HRESULT RecordingStateManager::SetPixelShader(IDirect3DPixelShader9* shader) { return Forward("SetPixelShader", StateManagerAccepts, shader); }
HRESULT RecordingStateManager::SetPixelShaderConstantF(UINT start, const FLOAT* data, UINT count) { return Forward("SetPixelShaderConstantF", StateManagerAccepts, start, data, count); }
HRESULT RecordingStateManager::SetPixelShaderConstantI(UINT start, const INT* data, UINT count) { return Forward("SetPixelShaderConstantI", StateManagerAccepts, start, data, count); }
HRESULT RecordingStateManager::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) { return Forward("SetPixelShaderConstantB", StateManagerAccepts, start, data, count); }

} // namespace d3d9_test
