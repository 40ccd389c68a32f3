#include "JovTech/System/MorvekRenderer/Device/DevicePasses.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/Device/ModelMesh.h"

namespace Morvek {

D3DPRIMITIVETYPE MapPrimitiveType(uint32_t type)
{
    return static_cast<D3DPRIMITIVETYPE>(type <= 8 ? type : 0);
}

void Device::BeginRenderPass(TextureResource* const* targets, int targetCount, int, DepthBuffer* depthBuffer, uint32_t clearFlags,
                             const float clearColour[4], float clearDepth, float clearStencil, uint32_t clearExtra, uint32_t mipLevel,
                             int cubeFace)
{
    if (!mpHwDevice)
        return;
    targetCount = targetCount < 0 ? 0 : targetCount > kTargets ? kTargets : targetCount;
    mPassTargetCount = targetCount;
    mClearFlags = clearFlags;
    for (int i = 0; i < 4; ++i)
        mClearColour[i] = clearColour ? clearColour[i] : 0.0f;
    mClearDepth = clearDepth;
    mClearStencil = clearStencil;
    mClearExtra = clearExtra;

    // Passes do not nest: a saved surface left by an unfinished pass goes first.
    ReleaseSurface(&mSavedTarget0);
    ReleaseSurface(&mSavedDepthStencil);
    if (FAILED(mpHwDevice->GetRenderTarget(0, &mSavedTarget0)))
        mSavedTarget0 = nullptr;
    if (FAILED(mpHwDevice->GetDepthStencilSurface(&mSavedDepthStencil)))
        mSavedDepthStencil = nullptr;

    for (int i = targetCount; i < kTargets; ++i) {
        mpHwDevice->SetRenderTarget(static_cast<DWORD>(i), nullptr);
        RecordBound(&mBoundTargets[i], nullptr);
    }
    if (depthBuffer && depthBuffer->surface)
        mPassDepthSurface = depthBuffer->surface;

    if (targets) {
        for (int i = targetCount - 1; i >= 0; --i) {
            mPassTargets[i] = targets[i];
            ReleaseSurface(&mPassSurfaces[i]);
            if (targets[i])
                targets[i]->GetSurface(&mPassSurfaces[i], nullptr, mipLevel, cubeFace);
            if (mPassSurfaces[i]) {
                mpHwDevice->SetRenderTarget(static_cast<DWORD>(i), mPassSurfaces[i]);
                RecordBound(&mBoundTargets[i], mPassSurfaces[i]);
            }
        }
        mpHwDevice->SetDepthStencilSurface(mPassDepthSurface);
        RecordBound(&mBoundDepthStencil, mPassDepthSurface);
    }

    BeginScene();
    if (clearFlags)
        Clear(clearFlags, mClearColour[0], mClearColour[1], mClearColour[2], mClearColour[3], clearDepth, clearStencil);
}

void Device::EndRenderPass()
{
    if (!mpHwDevice)
        return;
    EndScene();
    mpHwDevice->SetRenderTarget(0, mSavedTarget0);
    RecordBound(&mBoundTargets[0], mSavedTarget0);
    ReleaseSurface(&mSavedTarget0);
    mpHwDevice->SetRenderState(D3DRS_CULLMODE, cullMirroring == 1 ? D3DCULL_CCW : D3DCULL_CW);
    for (DWORD i = 1; i < kTargets; ++i) {
        mpHwDevice->SetRenderTarget(i, nullptr);
        RecordBound(&mBoundTargets[i], nullptr);
    }
    for (int i = 0; i < kTargets; ++i) {
        mPassTargets[i] = nullptr;
        ReleaseSurface(&mPassSurfaces[i]);
    }
    if (mSavedDepthStencil) {
        mpHwDevice->SetDepthStencilSurface(mSavedDepthStencil);
        RecordBound(&mBoundDepthStencil, mSavedDepthStencil);
        ReleaseSurface(&mSavedDepthStencil);
    }
    mPassDepthSurface = nullptr;
}

void Device::DrawGeometry(const ModelMesh* mesh, int, int, uint32_t stream0Offset)
{
    if (!mpHwDevice || !mesh || !mesh->indexBuffer || !mesh->indexBuffer->buffer)
        return;
    if (mesh->vertexBufferCount > 0 && (!mesh->vertexBuffers || !mesh->vertexBuffers[0]))
        return;
    const IndexBuffer& indices = *mesh->indexBuffer;
    mpHwDevice->SetIndices(indices.buffer);
    mpHwDevice->SetVertexDeclaration(mesh->vertexDeclaration ? mesh->vertexDeclaration->declaration : nullptr);
    for (int stream = 0; stream < mesh->vertexBufferCount; ++stream) {
        const VertexBuffer* buffer = mesh->vertexBuffers[stream];
        mpHwDevice->SetStreamSource(static_cast<UINT>(stream), buffer ? buffer->buffer : nullptr, stream == 0 ? stream0Offset : 0,
                                    buffer ? buffer->stride : 0);
    }
    mpHwDevice->DrawIndexedPrimitive(MapPrimitiveType(static_cast<uint32_t>(mesh->primitiveType)), 0, indices.MinVertexIndex,
                                     indices.NumVertexIndices, indices.StartIndex, static_cast<UINT>(mesh->primitiveCount));
    for (int stream = 0; stream < mesh->vertexBufferCount; ++stream)
        mpHwDevice->SetStreamSource(static_cast<UINT>(stream), nullptr, 0, 0);
}

HRESULT Device::DrawGeometryInstanced(const ModelMesh* mesh, VertexBuffer* instances, VertexBuffer* stream3, VertexFormat* format)
{
    if (!mpHwDevice || !mesh || !instances)
        return D3DERR_INVALIDCALL;
    mpHwDevice->SetIndices(mesh->indexBuffer ? mesh->indexBuffer->buffer : nullptr);
    mpHwDevice->SetVertexDeclaration(format ? format->declaration : nullptr);
    const int streams = mesh->vertexBufferCount;
    for (int stream = 0; stream < 8; ++stream) {
        if (stream < streams) {
            const VertexBuffer* buffer = mesh->vertexBuffers ? mesh->vertexBuffers[stream] : nullptr;
            mpHwDevice->SetStreamSource(static_cast<UINT>(stream), buffer ? buffer->buffer : nullptr, 0, buffer ? buffer->stride : 0);
        } else if (stream == streams) {
            mpHwDevice->SetStreamSource(static_cast<UINT>(stream), instances->buffer, 0, 64);
        } else {
            mpHwDevice->SetStreamSource(static_cast<UINT>(stream), nullptr, 0, 0);
        }
    }
    mpHwDevice->SetStreamSource(3, stream3 ? stream3->buffer : nullptr, 0, 4);
    return mpHwDevice->DrawPrimitive(MapPrimitiveType(static_cast<uint32_t>(mesh->primitiveType)), 0,
                                     instances->vertexCount * static_cast<UINT>(mesh->primitiveCount));
}

HRESULT Device::DrawImmediate(const ImmediatePrimitive& primitive)
{
    if (!mpHwDevice || !primitive.vertexFormat || !primitive.vertexBuffer)
        return D3DERR_INVALIDCALL;
    mpHwDevice->SetVertexDeclaration(primitive.vertexFormat->declaration);
    mpHwDevice->SetStreamSource(0, primitive.vertexBuffer->buffer, 0, primitive.stride);
    return mpHwDevice->DrawPrimitive(MapPrimitiveType(primitive.primitiveType), primitive.startVertex, primitive.primitiveCount);
}

uint32_t Device::CreateRenderTargetTexture(UINT width, UINT height, D3DFORMAT format, TextureResource** slot, UINT levels, DWORD usage)
{
    if (!slot)
        return 0;
    auto* record = new TextureResource;
    *slot = record;
    IDirect3DTexture9* texture = nullptr;
    CreateTextureAndCheckWithSEH(width, height, levels, usage, format, D3DPOOL_DEFAULT, &texture, &record->sharedHandle);
    if (!texture)
        return 0;
    record->texture = texture;
    record->width = width;
    record->height = height;
    record->format = format;
    return texture->GetLevelCount();
}

uint32_t Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, TextureResource** slot)
{
    return CreateRenderTargetTexture(width, height, format, slot, 1, D3DUSAGE_RENDERTARGET);
}

HRESULT Device::CreateDepthSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface9** slot)
{
    return CreateDepthStencilSurfaceAndCheckWithSEH(width, height, format, D3DMULTISAMPLE_NONE, 0, TRUE, slot);
}

HRESULT DepthBuffer::Init(uint32_t w, uint32_t h, D3DFORMAT format)
{
    owned = true;
    width = w;
    height = h;
    return Device::Instance()->CreateDepthSurface(w, h, format, &surface);
}

void DepthBuffer::Release()
{
    owned = false;
    if (surface)
        Device::ReleaseSurface(&surface);
    width = height = 0;
    surface = nullptr;
}

HRESULT TextureResource::GetSurface(IDirect3DSurface9** slot, D3DSURFACE_DESC* desc, uint32_t level, int face)
{
    IDirect3DSurface9* temporary = nullptr;
    IDirect3DSurface9** target = slot ? slot : &temporary;
    *target = nullptr;
    if (!texture)
        return D3DERR_INVALIDCALL;
    HRESULT result;
    if (face >= 0)
        result = static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, target);
    else
        result = static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(level, target);
    if (FAILED(result))
        *target = nullptr;
    if (desc && *target)
        (*target)->GetDesc(desc);
    if (temporary)
        temporary->Release();
    return result;
}

} // namespace Morvek
