// The D3DX effect state manager: a caller-supplied object that receives the
// device state an effect would otherwise set on the device itself. Only the
// interface lives here; an effect hands its states' values to it when one is
// installed.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/win32/ComBase.h"
#include "platform/win32/WinTypes.h"

// Declares the calls through which an effect hands over device state: transforms, material,
// lights, render, stage and sampler states, textures, shaders and shader constants. The methods
// mirror the device's own setters, so an implementation can forward, filter or record each call
// and report the outcome as an HRESULT. All of them are pure, so a concrete manager implements
// every one.
struct ID3DXEffectStateManager : public IUnknown {
    // Callers reach these methods by their position in the virtual table, so the declaration order
    // is part of the interface. Moving or inserting one would make separately built code call the
    // wrong method.
    virtual HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, const D3DLIGHT9* pLight) = 0;
    virtual HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNPatchMode(FLOAT NumSegments) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* pShader) = 0;
    // The count is in registers of four floats: a RegisterCount of 2 means 8 values at
    // pConstantData.
    virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT RegisterIndex, const FLOAT* pConstantData, UINT RegisterCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT RegisterIndex, const INT* pConstantData, UINT RegisterCount) = 0;
    // A boolean register is a single BOOL, so here a RegisterCount of 2 means 2 values.
    virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT RegisterIndex, const BOOL* pConstantData, UINT RegisterCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* pShader) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT RegisterIndex, const FLOAT* pConstantData, UINT RegisterCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT RegisterIndex, const INT* pConstantData, UINT RegisterCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT RegisterIndex, const BOOL* pConstantData, UINT RegisterCount) = 0;

protected:
    // Protected, so that a holder of an interface pointer cannot delete it and has to use Release.
    ~ID3DXEffectStateManager() = default;
};
typedef ID3DXEffectStateManager* LPD3DXEFFECTSTATEMANAGER;
