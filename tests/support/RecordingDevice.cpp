#include "tests/support/RecordingDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace d3d9_test {

std::string RecordArg(const void* value)
{
    return value ? "ptr" : "null";
}

std::string RecordArg(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string RecordArg(long long value)
{
    return std::to_string(value);
}

std::vector<std::string> CallRecorder::Calls() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mCalls;
}

std::vector<std::string> CallRecorder::CallsOf(std::initializer_list<const char*> methods) const
{
    std::lock_guard<std::mutex> hold(mLock);
    std::vector<std::string> kept;
    for (const std::string& call : mCalls) {
        const std::string name = call.substr(0, call.find('('));
        if (std::any_of(methods.begin(), methods.end(), [&](const char* method) { return name == method; }))
            kept.push_back(call);
    }
    return kept;
}

size_t CallRecorder::CountOf(const char* method) const
{
    return CallsOf({method}).size();
}

void CallRecorder::ClearCalls()
{
    std::lock_guard<std::mutex> hold(mLock);
    mCalls.clear();
}

void CallRecorder::ForceResult(const char* method, HRESULT result, int times)
{
    std::lock_guard<std::mutex> hold(mLock);
    mForced[method] = Forcing{result, times};
}

void CallRecorder::ClearForcedResults()
{
    std::lock_guard<std::mutex> hold(mLock);
    mForced.clear();
}

bool CallRecorder::Forced(const char* method, HRESULT* result)
{
    std::lock_guard<std::mutex> hold(mLock);
    const auto found = mForced.find(method);
    if (found == mForced.end())
        return false;
    *result = found->second.result;
    if (found->second.times > 0 && --found->second.times == 0)
        mForced.erase(found);
    return true;
}

// --- RecordingDevice ---

RecordingDevice::RecordingDevice(IDirect3DDevice9* inner) : mInner(inner) {}

RecordingDevice::~RecordingDevice()
{
    mInner->Release();
}

HRESULT RecordingDevice::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    // Interfaces other than the device's own go to the wrapped device, as
    // every other call does: the layer finds its device behind us that way.
    if (!(riid == IID_IUnknown) && !(riid == IID_IDirect3DDevice9))
        return mInner->QueryInterface(riid, object);
    AddRef();
    *object = static_cast<IDirect3DDevice9*>(this);
    return S_OK;
}

ULONG RecordingDevice::AddRef()
{
    return ++mRefs;
}

ULONG RecordingDevice::Release()
{
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT RecordingDevice::TestCooperativeLevel()
{
    return Forward("TestCooperativeLevel", [&] { return mInner->TestCooperativeLevel(); });
}

UINT RecordingDevice::GetAvailableTextureMem()
{
    return Pass("GetAvailableTextureMem", [&] { return mInner->GetAvailableTextureMem(); });
}

HRESULT RecordingDevice::EvictManagedResources()
{
    return Forward("EvictManagedResources", [&] { return mInner->EvictManagedResources(); });
}

HRESULT RecordingDevice::GetDirect3D(IDirect3D9** direct3D)
{
    return Forward("GetDirect3D", [&] { return mInner->GetDirect3D(direct3D); }, direct3D);
}

HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    return Forward("GetDeviceCaps", [&] { return mInner->GetDeviceCaps(caps); }, caps);
}

HRESULT RecordingDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    return Forward("GetDisplayMode", [&] { return mInner->GetDisplayMode(swapChain, mode); }, swapChain, mode);
}

HRESULT RecordingDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    return Forward("GetCreationParameters", [&] { return mInner->GetCreationParameters(parameters); }, parameters);
}

HRESULT RecordingDevice::SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9* cursorBitmap)
{
    return Forward("SetCursorProperties", [&] { return mInner->SetCursorProperties(xHotSpot, yHotSpot, cursorBitmap); }, xHotSpot, yHotSpot, cursorBitmap);
}

void RecordingDevice::SetCursorPosition(int x, int y, DWORD flags)
{
    return Pass("SetCursorPosition", [&] { return mInner->SetCursorPosition(x, y, flags); }, x, y, flags);
}

BOOL RecordingDevice::ShowCursor(BOOL show)
{
    return Pass("ShowCursor", [&] { return mInner->ShowCursor(show); }, show);
}

HRESULT RecordingDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain)
{
    return Forward("CreateAdditionalSwapChain", [&] { return mInner->CreateAdditionalSwapChain(parameters, swapChain); }, parameters, swapChain);
}

HRESULT RecordingDevice::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain)
{
    return Forward("GetSwapChain", [&] { return mInner->GetSwapChain(index, swapChain); }, index, swapChain);
}

UINT RecordingDevice::GetNumberOfSwapChains()
{
    return Pass("GetNumberOfSwapChains", [&] { return mInner->GetNumberOfSwapChains(); });
}

HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    return Forward("Reset", [&] { return mInner->Reset(parameters); }, parameters);
}

HRESULT RecordingDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const RGNDATA* dirtyRegion)
{
    return Forward("Present", [&] { return mInner->Present(sourceRect, destRect, destWindowOverride, dirtyRegion); }, sourceRect, destRect, destWindowOverride, dirtyRegion);
}

HRESULT RecordingDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer)
{
    return Forward("GetBackBuffer", [&] { return mInner->GetBackBuffer(swapChain, index, type, backBuffer); }, swapChain, index, type, backBuffer);
}

HRESULT RecordingDevice::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status)
{
    return Forward("GetRasterStatus", [&] { return mInner->GetRasterStatus(swapChain, status); }, swapChain, status);
}

HRESULT RecordingDevice::SetDialogBoxMode(BOOL enable)
{
    return Forward("SetDialogBoxMode", [&] { return mInner->SetDialogBoxMode(enable); }, enable);
}

void RecordingDevice::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp)
{
    return Pass("SetGammaRamp", [&] { return mInner->SetGammaRamp(swapChain, flags, ramp); }, swapChain, flags, ramp);
}

void RecordingDevice::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp)
{
    return Pass("GetGammaRamp", [&] { return mInner->GetGammaRamp(swapChain, ramp); }, swapChain, ramp);
}

HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    return Forward("CreateTexture", [&] { return mInner->CreateTexture(width, height, levels, usage, format, pool, texture, sharedHandle); }, width, height, levels, usage, format, pool, texture, sharedHandle);
}

HRESULT RecordingDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle)
{
    return Forward("CreateVolumeTexture", [&] { return mInner->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, texture, sharedHandle); }, width, height, depth, levels, usage, format, pool, texture, sharedHandle);
}

HRESULT RecordingDevice::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture, HANDLE* sharedHandle)
{
    return Forward("CreateCubeTexture", [&] { return mInner->CreateCubeTexture(edgeLength, levels, usage, format, pool, texture, sharedHandle); }, edgeLength, levels, usage, format, pool, texture, sharedHandle);
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle)
{
    return Forward("CreateVertexBuffer", [&] { return mInner->CreateVertexBuffer(length, usage, fvf, pool, buffer, sharedHandle); }, length, usage, fvf, pool, buffer, sharedHandle);
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle)
{
    return Forward("CreateIndexBuffer", [&] { return mInner->CreateIndexBuffer(length, usage, format, pool, buffer, sharedHandle); }, length, usage, format, pool, buffer, sharedHandle);
}

HRESULT RecordingDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    return Forward("CreateRenderTarget", [&] { return mInner->CreateRenderTarget(width, height, format, multiSample, quality, lockable, surface, sharedHandle); }, width, height, format, multiSample, quality, lockable, surface, sharedHandle);
}

HRESULT RecordingDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    return Forward("CreateDepthStencilSurface", [&] { return mInner->CreateDepthStencilSurface(width, height, format, multiSample, quality, discard, surface, sharedHandle); }, width, height, format, multiSample, quality, discard, surface, sharedHandle);
}

HRESULT RecordingDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination, const POINT* destPoint)
{
    return Forward("UpdateSurface", [&] { return mInner->UpdateSurface(source, sourceRect, destination, destPoint); }, source, sourceRect, destination, destPoint);
}

HRESULT RecordingDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination)
{
    return Forward("UpdateTexture", [&] { return mInner->UpdateTexture(source, destination); }, source, destination);
}

HRESULT RecordingDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    return Forward("GetRenderTargetData", [&] { return mInner->GetRenderTargetData(renderTarget, destination); }, renderTarget, destination);
}

HRESULT RecordingDevice::GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destination)
{
    return Forward("GetFrontBufferData", [&] { return mInner->GetFrontBufferData(swapChain, destination); }, swapChain, destination);
}

HRESULT RecordingDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination, const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    return Forward("StretchRect", [&] { return mInner->StretchRect(source, sourceRect, destination, destRect, filter); }, source, sourceRect, destination, destRect, filter);
}

HRESULT RecordingDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR colour)
{
    return Forward("ColorFill", [&] { return mInner->ColorFill(surface, rect, colour); }, surface, rect, colour);
}

HRESULT RecordingDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    return Forward("CreateOffscreenPlainSurface", [&] { return mInner->CreateOffscreenPlainSurface(width, height, format, pool, surface, sharedHandle); }, width, height, format, pool, surface, sharedHandle);
}

HRESULT RecordingDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget)
{
    return Forward("SetRenderTarget", [&] { return mInner->SetRenderTarget(index, renderTarget); }, index, renderTarget);
}

HRESULT RecordingDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget)
{
    return Forward("GetRenderTarget", [&] { return mInner->GetRenderTarget(index, renderTarget); }, index, renderTarget);
}

HRESULT RecordingDevice::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    return Forward("SetDepthStencilSurface", [&] { return mInner->SetDepthStencilSurface(surface); }, surface);
}

HRESULT RecordingDevice::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    return Forward("GetDepthStencilSurface", [&] { return mInner->GetDepthStencilSurface(surface); }, surface);
}

HRESULT RecordingDevice::BeginScene()
{
    return Forward("BeginScene", [&] { return mInner->BeginScene(); });
}

HRESULT RecordingDevice::EndScene()
{
    return Forward("EndScene", [&] { return mInner->EndScene(); });
}

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    return Forward("Clear", [&] { return mInner->Clear(count, rects, flags, colour, z, stencil); }, count, rects, flags, colour, z, stencil);
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    return Forward("SetTransform", [&] { return mInner->SetTransform(state, matrix); }, state, matrix);
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    return Forward("GetTransform", [&] { return mInner->GetTransform(state, matrix); }, state, matrix);
}

HRESULT RecordingDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    return Forward("MultiplyTransform", [&] { return mInner->MultiplyTransform(state, matrix); }, state, matrix);
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    return Forward("SetViewport", [&] { return mInner->SetViewport(viewport); }, viewport);
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT9* viewport)
{
    return Forward("GetViewport", [&] { return mInner->GetViewport(viewport); }, viewport);
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL9* material)
{
    return Forward("SetMaterial", [&] { return mInner->SetMaterial(material); }, material);
}

HRESULT RecordingDevice::GetMaterial(D3DMATERIAL9* material)
{
    return Forward("GetMaterial", [&] { return mInner->GetMaterial(material); }, material);
}

HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    return Forward("SetLight", [&] { return mInner->SetLight(index, light); }, index, light);
}

HRESULT RecordingDevice::GetLight(DWORD index, D3DLIGHT9* light)
{
    return Forward("GetLight", [&] { return mInner->GetLight(index, light); }, index, light);
}

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable)
{
    return Forward("LightEnable", [&] { return mInner->LightEnable(index, enable); }, index, enable);
}

HRESULT RecordingDevice::GetLightEnable(DWORD index, BOOL* enable)
{
    return Forward("GetLightEnable", [&] { return mInner->GetLightEnable(index, enable); }, index, enable);
}

HRESULT RecordingDevice::SetClipPlane(DWORD index, const float* plane)
{
    return Forward("SetClipPlane", [&] { return mInner->SetClipPlane(index, plane); }, index, plane);
}

HRESULT RecordingDevice::GetClipPlane(DWORD index, float* plane)
{
    return Forward("GetClipPlane", [&] { return mInner->GetClipPlane(index, plane); }, index, plane);
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    return Forward("SetRenderState", [&] { return mInner->SetRenderState(state, value); }, state, value);
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    return Forward("GetRenderState", [&] { return mInner->GetRenderState(state, value); }, state, value);
}

HRESULT RecordingDevice::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock)
{
    return Forward("CreateStateBlock", [&] { return mInner->CreateStateBlock(type, stateBlock); }, type, stateBlock);
}

HRESULT RecordingDevice::BeginStateBlock()
{
    return Forward("BeginStateBlock", [&] { return mInner->BeginStateBlock(); });
}

HRESULT RecordingDevice::EndStateBlock(IDirect3DStateBlock9** stateBlock)
{
    return Forward("EndStateBlock", [&] { return mInner->EndStateBlock(stateBlock); }, stateBlock);
}

HRESULT RecordingDevice::SetClipStatus(const D3DCLIPSTATUS9* status)
{
    return Forward("SetClipStatus", [&] { return mInner->SetClipStatus(status); }, status);
}

HRESULT RecordingDevice::GetClipStatus(D3DCLIPSTATUS9* status)
{
    return Forward("GetClipStatus", [&] { return mInner->GetClipStatus(status); }, status);
}

HRESULT RecordingDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    return Forward("GetTexture", [&] { return mInner->GetTexture(stage, texture); }, stage, texture);
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    return Forward("SetTexture", [&] { return mInner->SetTexture(stage, texture); }, stage, texture);
}

HRESULT RecordingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    return Forward("GetTextureStageState", [&] { return mInner->GetTextureStageState(stage, type, value); }, stage, type, value);
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    return Forward("SetTextureStageState", [&] { return mInner->SetTextureStageState(stage, type, value); }, stage, type, value);
}

HRESULT RecordingDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    return Forward("GetSamplerState", [&] { return mInner->GetSamplerState(sampler, type, value); }, sampler, type, value);
}

HRESULT RecordingDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    return Forward("SetSamplerState", [&] { return mInner->SetSamplerState(sampler, type, value); }, sampler, type, value);
}

HRESULT RecordingDevice::ValidateDevice(DWORD* passes)
{
    return Forward("ValidateDevice", [&] { return mInner->ValidateDevice(passes); }, passes);
}

HRESULT RecordingDevice::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries)
{
    return Forward("SetPaletteEntries", [&] { return mInner->SetPaletteEntries(palette, entries); }, palette, entries);
}

HRESULT RecordingDevice::GetPaletteEntries(UINT palette, PALETTEENTRY* entries)
{
    return Forward("GetPaletteEntries", [&] { return mInner->GetPaletteEntries(palette, entries); }, palette, entries);
}

HRESULT RecordingDevice::SetCurrentTexturePalette(UINT palette)
{
    return Forward("SetCurrentTexturePalette", [&] { return mInner->SetCurrentTexturePalette(palette); }, palette);
}

HRESULT RecordingDevice::GetCurrentTexturePalette(UINT* palette)
{
    return Forward("GetCurrentTexturePalette", [&] { return mInner->GetCurrentTexturePalette(palette); }, palette);
}

HRESULT RecordingDevice::SetScissorRect(const RECT* rect)
{
    return Forward("SetScissorRect", [&] { return mInner->SetScissorRect(rect); }, rect);
}

HRESULT RecordingDevice::GetScissorRect(RECT* rect)
{
    return Forward("GetScissorRect", [&] { return mInner->GetScissorRect(rect); }, rect);
}

HRESULT RecordingDevice::SetSoftwareVertexProcessing(BOOL software)
{
    return Forward("SetSoftwareVertexProcessing", [&] { return mInner->SetSoftwareVertexProcessing(software); }, software);
}

BOOL RecordingDevice::GetSoftwareVertexProcessing()
{
    return Pass("GetSoftwareVertexProcessing", [&] { return mInner->GetSoftwareVertexProcessing(); });
}

HRESULT RecordingDevice::SetNPatchMode(float segments)
{
    return Forward("SetNPatchMode", [&] { return mInner->SetNPatchMode(segments); }, segments);
}

float RecordingDevice::GetNPatchMode()
{
    return Pass("GetNPatchMode", [&] { return mInner->GetNPatchMode(); });
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    return Forward("DrawPrimitive", [&] { return mInner->DrawPrimitive(type, startVertex, primitiveCount); }, type, startVertex, primitiveCount);
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices, UINT startIndex, UINT primitiveCount)
{
    return Forward("DrawIndexedPrimitive", [&] { return mInner->DrawIndexedPrimitive(type, baseVertexIndex, minVertexIndex, numVertices, startIndex, primitiveCount); }, type, baseVertexIndex, minVertexIndex, numVertices, startIndex, primitiveCount);
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride)
{
    return Forward("DrawPrimitiveUP", [&] { return mInner->DrawPrimitiveUP(type, primitiveCount, vertexData, stride); }, type, primitiveCount, vertexData, stride);
}

HRESULT RecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat, const void* vertexData, UINT stride)
{
    return Forward("DrawIndexedPrimitiveUP", [&] { return mInner->DrawIndexedPrimitiveUP(type, minVertexIndex, numVertices, primitiveCount, indexData, indexFormat, vertexData, stride); }, type, minVertexIndex, numVertices, primitiveCount, indexData, indexFormat, vertexData, stride);
}

HRESULT RecordingDevice::ProcessVertices(UINT sourceStart, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer9* destination, IDirect3DVertexDeclaration9* declaration, DWORD flags)
{
    return Forward("ProcessVertices", [&] { return mInner->ProcessVertices(sourceStart, destIndex, vertexCount, destination, declaration, flags); }, sourceStart, destIndex, vertexCount, destination, declaration, flags);
}

HRESULT RecordingDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
    return Forward("CreateVertexDeclaration", [&] { return mInner->CreateVertexDeclaration(elements, declaration); }, elements, declaration);
}

HRESULT RecordingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    return Forward("SetVertexDeclaration", [&] { return mInner->SetVertexDeclaration(declaration); }, declaration);
}

HRESULT RecordingDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    return Forward("GetVertexDeclaration", [&] { return mInner->GetVertexDeclaration(declaration); }, declaration);
}

HRESULT RecordingDevice::SetFVF(DWORD fvf)
{
    return Forward("SetFVF", [&] { return mInner->SetFVF(fvf); }, fvf);
}

HRESULT RecordingDevice::GetFVF(DWORD* fvf)
{
    return Forward("GetFVF", [&] { return mInner->GetFVF(fvf); }, fvf);
}

HRESULT RecordingDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    return Forward("CreateVertexShader", [&] { return mInner->CreateVertexShader(function, shader); }, function, shader);
}

HRESULT RecordingDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    return Forward("SetVertexShader", [&] { return mInner->SetVertexShader(shader); }, shader);
}

HRESULT RecordingDevice::GetVertexShader(IDirect3DVertexShader9** shader)
{
    return Forward("GetVertexShader", [&] { return mInner->GetVertexShader(shader); }, shader);
}

HRESULT RecordingDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    return Forward("SetVertexShaderConstantF", [&] { return mInner->SetVertexShaderConstantF(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::GetVertexShaderConstantF(UINT start, float* data, UINT count)
{
    return Forward("GetVertexShaderConstantF", [&] { return mInner->GetVertexShaderConstantF(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
{
    return Forward("SetVertexShaderConstantI", [&] { return mInner->SetVertexShaderConstantI(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::GetVertexShaderConstantI(UINT start, int* data, UINT count)
{
    return Forward("GetVertexShaderConstantI", [&] { return mInner->GetVertexShaderConstantI(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    return Forward("SetVertexShaderConstantB", [&] { return mInner->SetVertexShaderConstantB(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count)
{
    return Forward("GetVertexShaderConstantB", [&] { return mInner->GetVertexShaderConstantB(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    return Forward("SetStreamSource", [&] { return mInner->SetStreamSource(stream, buffer, offset, stride); }, stream, buffer, offset, stride);
}

HRESULT RecordingDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    return Forward("GetStreamSource", [&] { return mInner->GetStreamSource(stream, buffer, offset, stride); }, stream, buffer, offset, stride);
}

HRESULT RecordingDevice::SetStreamSourceFreq(UINT stream, UINT setting)
{
    return Forward("SetStreamSourceFreq", [&] { return mInner->SetStreamSourceFreq(stream, setting); }, stream, setting);
}

HRESULT RecordingDevice::GetStreamSourceFreq(UINT stream, UINT* setting)
{
    return Forward("GetStreamSourceFreq", [&] { return mInner->GetStreamSourceFreq(stream, setting); }, stream, setting);
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer9* indices)
{
    return Forward("SetIndices", [&] { return mInner->SetIndices(indices); }, indices);
}

HRESULT RecordingDevice::GetIndices(IDirect3DIndexBuffer9** indices)
{
    return Forward("GetIndices", [&] { return mInner->GetIndices(indices); }, indices);
}

HRESULT RecordingDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    return Forward("CreatePixelShader", [&] { return mInner->CreatePixelShader(function, shader); }, function, shader);
}

HRESULT RecordingDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    return Forward("SetPixelShader", [&] { return mInner->SetPixelShader(shader); }, shader);
}

HRESULT RecordingDevice::GetPixelShader(IDirect3DPixelShader9** shader)
{
    return Forward("GetPixelShader", [&] { return mInner->GetPixelShader(shader); }, shader);
}

HRESULT RecordingDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    return Forward("SetPixelShaderConstantF", [&] { return mInner->SetPixelShaderConstantF(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::GetPixelShaderConstantF(UINT start, float* data, UINT count)
{
    return Forward("GetPixelShaderConstantF", [&] { return mInner->GetPixelShaderConstantF(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
{
    return Forward("SetPixelShaderConstantI", [&] { return mInner->SetPixelShaderConstantI(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::GetPixelShaderConstantI(UINT start, int* data, UINT count)
{
    return Forward("GetPixelShaderConstantI", [&] { return mInner->GetPixelShaderConstantI(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    return Forward("SetPixelShaderConstantB", [&] { return mInner->SetPixelShaderConstantB(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count)
{
    return Forward("GetPixelShaderConstantB", [&] { return mInner->GetPixelShaderConstantB(start, data, count); }, start, data, count);
}

HRESULT RecordingDevice::DrawRectPatch(UINT handle, const float* segments, const D3DRECTPATCH_INFO* info)
{
    return Forward("DrawRectPatch", [&] { return mInner->DrawRectPatch(handle, segments, info); }, handle, segments, info);
}

HRESULT RecordingDevice::DrawTriPatch(UINT handle, const float* segments, const D3DTRIPATCH_INFO* info)
{
    return Forward("DrawTriPatch", [&] { return mInner->DrawTriPatch(handle, segments, info); }, handle, segments, info);
}

HRESULT RecordingDevice::DeletePatch(UINT handle)
{
    return Forward("DeletePatch", [&] { return mInner->DeletePatch(handle); }, handle);
}

HRESULT RecordingDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    return Forward("CreateQuery", [&] { return mInner->CreateQuery(type, query); }, type, query);
}
// --- RecordingDirect3D ---

RecordingDirect3D::RecordingDirect3D(IDirect3D9* inner) : mInner(inner) {}

RecordingDirect3D::~RecordingDirect3D()
{
    mInner->Release();
}

HRESULT RecordingDirect3D::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (!(riid == IID_IUnknown) && !(riid == IID_IDirect3D9)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IDirect3D9*>(this);
    return S_OK;
}

ULONG RecordingDirect3D::AddRef()
{
    return ++mRefs;
}

ULONG RecordingDirect3D::Release()
{
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT RecordingDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                        D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** device)
{
    Log("CreateDevice", adapter, type, focusWindow, behaviorFlags, presentationParameters, device);
    if (HRESULT forced; Forced("CreateDevice", &forced))
        return forced;
    IDirect3DDevice9* made = nullptr;
    const HRESULT result = mInner->CreateDevice(adapter, type, focusWindow, behaviorFlags, presentationParameters, &made);
    if (FAILED(result) || !made)
        return result;
    mLastDevice = new RecordingDevice(made);
    if (device)
        *device = mLastDevice;
    return result;
}

HRESULT RecordingDirect3D::RegisterSoftwareDevice(void* initializeFunction)
{
    return Forward("RegisterSoftwareDevice", [&] { return mInner->RegisterSoftwareDevice(initializeFunction); }, initializeFunction);
}

UINT RecordingDirect3D::GetAdapterCount()
{
    return Pass("GetAdapterCount", [&] { return mInner->GetAdapterCount(); });
}

HRESULT RecordingDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier)
{
    return Forward("GetAdapterIdentifier", [&] { return mInner->GetAdapterIdentifier(adapter, flags, identifier); }, adapter, flags, identifier);
}

UINT RecordingDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    return Pass("GetAdapterModeCount", [&] { return mInner->GetAdapterModeCount(adapter, format); }, adapter, format);
}

HRESULT RecordingDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
    return Forward("EnumAdapterModes", [&] { return mInner->EnumAdapterModes(adapter, format, mode, displayMode); }, adapter, format, mode, displayMode);
}

HRESULT RecordingDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    return Forward("GetAdapterDisplayMode", [&] { return mInner->GetAdapterDisplayMode(adapter, mode); }, adapter, mode);
}

HRESULT RecordingDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, BOOL windowed)
{
    return Forward("CheckDeviceType", [&] { return mInner->CheckDeviceType(adapter, type, adapterFormat, backBufferFormat, windowed); }, adapter, type, adapterFormat, backBufferFormat, windowed);
}

HRESULT RecordingDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    return Forward("CheckDeviceFormat", [&] { return mInner->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, checkFormat); }, adapter, type, adapterFormat, usage, resourceType, checkFormat);
}

HRESULT RecordingDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed, D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels)
{
    return Forward("CheckDeviceMultiSampleType", [&] { return mInner->CheckDeviceMultiSampleType(adapter, type, surfaceFormat, windowed, samples, qualityLevels); }, adapter, type, surfaceFormat, windowed, samples, qualityLevels);
}

HRESULT RecordingDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT targetFormat, D3DFORMAT depthFormat)
{
    return Forward("CheckDepthStencilMatch", [&] { return mInner->CheckDepthStencilMatch(adapter, type, adapterFormat, targetFormat, depthFormat); }, adapter, type, adapterFormat, targetFormat, depthFormat);
}

HRESULT RecordingDirect3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target)
{
    return Forward("CheckDeviceFormatConversion", [&] { return mInner->CheckDeviceFormatConversion(adapter, type, source, target); }, adapter, type, source, target);
}

HRESULT RecordingDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    return Forward("GetDeviceCaps", [&] { return mInner->GetDeviceCaps(adapter, type, caps); }, adapter, type, caps);
}

HMONITOR RecordingDirect3D::GetAdapterMonitor(UINT adapter)
{
    return Pass("GetAdapterMonitor", [&] { return mInner->GetAdapterMonitor(adapter); }, adapter);
}
} // namespace d3d9_test
