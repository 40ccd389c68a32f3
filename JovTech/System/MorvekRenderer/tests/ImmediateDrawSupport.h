// What the immediate-drawing tests share: a catalog with the immediate and
// debug colour materials and a plain one, a 64 x 64 device, a front object,
// the render-item pool and fresh dynamic buffers; and the frame's part
// played by the test: flushed primitives drawn with their local-to-projection
// matrix as the fixed-function projection.
#pragma once

#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/tests/MatSysTestSupport.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/tests/DeviceTestSupport.h"

#include <gtest/gtest.h>
#include <OpenGL/gl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace immediate_test {

// Clears to opaque black (or the given colour) and draws the first `count`
// flushed primitives as the frame would, each with its local-to-projection
// matrix as the projection: unlit, unculled, without depth, vertex colours
// times the texture's (point-sampled) when one is given.
inline void DrawFlushedPrimitives(Morvek::Device* device, uint32_t count, IDirect3DBaseTexture9* texture = nullptr,
                                  const float clear[4] = nullptr)
{
    IDirect3DDevice9* d = device->GetDeviceInterface();
    ASSERT_TRUE(device->BeginScene());
    static const float kBlack[4] = {0, 0, 0, 1};
    const float* c = clear ? clear : kBlack;
    device->Clear(Morvek::kClearTarget | Morvek::kClearDepth, c[0], c[1], c[2], c[3], 1.0f, 0);
    device->SetDefaultRenderState(D3DRS_LIGHTING, FALSE);
    device->SetDefaultRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetDefaultRenderState(D3DRS_ZENABLE, FALSE);
    d->SetTexture(0, texture);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    for (uint32_t i = 0; i < count; ++i) {
        const Morvek::ImmediatePrimitive& primitive = Morvek::GetImmediatePrimitive(i);
        D3DMATRIX projection;
        std::memcpy(&projection, &primitive.renderItem->localToProjection, sizeof projection);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        EXPECT_EQ(device->DrawImmediate(primitive), D3D_OK);
    }
    d->SetTexture(0, nullptr);
    glFinish();
}

// The device fixture, run from inside another fixture.
class DeviceHolder : public renderer_test::DeviceTest {
public:
    void Up() { SetUp(); }
    void Down() { TearDown(); }
    Morvek::Device* Get() const { return device; }
    void TestBody() override {}
};

class ImmediateDrawTest : public matsys_test::MaterialTest {
public:
    static constexpr uint32_t kBufferSize = 65536;

protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        std::vector<LevelPackAsset> assets;
        for (const char* name : {"Plain.material", "ColOpaque.material", "ColAlpha.material", "TexColAlpha.material"})
            assets.push_back(Asset(name, Morvek::kMaterialAssetType, matsys_test::MaterialText(name, Body())));
        WritePack("immediate", assets);
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "immediate"));
        plain = AssetCatalog::FindItem(NameCrc("Plain.material"), Morvek::kMaterialAssetType);
        plainMaterial = Morvek::MaterialOf(plain);
        ASSERT_NE(plainMaterial, nullptr);

        mDevice.Up();
        device = mDevice.Get();
        mSaved = Morvek::gpMorvekGfx;
        Morvek::gpMorvekGfx = &gfx;
        Morvek::InitRenderItemPool();
        Morvek::GetCurrentCameraRecord() = Morvek::CameraRecord{};
        ResetFrame();
    }
    void TearDown() override
    {
        Morvek::ShutdownDynamicDraw();
        Morvek::ClearSubmittedList();
        Morvek::gpMorvekGfx = mSaved;
        mDevice.Down();
        MaterialTest::TearDown();
        for (Morvek::TextureResource* texture : mTextures)
            delete texture;
    }

    static std::string Body()
    {
        return "<techniques><technique platform=\"hlsl\"><pass>"
               "<routine name=\"SetRenderState\"/><routine name=\"Draw\"/>"
               "</pass></technique></techniques>";
    }

    // Fresh buffers, slots and primitive pool, and an empty submitted list.
    void ResetFrame()
    {
        Morvek::ShutdownDynamicDraw();
        ASSERT_TRUE(Morvek::InitDynamicDraw(kBufferSize));
        Morvek::ClearSubmittedList();
    }

    // A texture item of that size (the record only).
    AssetCatalogItem* MakeTexture(const char* name, uint32_t width, uint32_t height)
    {
        auto* texture = new Morvek::TextureResource;
        texture->width = width;
        texture->height = height;
        mTextures.push_back(texture);
        return AssetCatalog::GetOrAddItem(NameCrc(name), ASSET_TYPE_TEXTURE, 0, texture, uint32_t(sizeof *texture));
    }

    std::vector<uint8_t> ReadDynamicBuffer(uint32_t buffer, uint32_t offset, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        void* data = nullptr;
        Morvek::VertexBuffer* vb = Morvek::GetDynamicDrawBuffer(buffer);
        if (size && vb->Lock(offset, size, &data, D3DLOCK_READONLY)) {
            std::memcpy(bytes.data(), data, size);
            vb->Unlock();
        }
        return bytes;
    }

    void DrawPrimitives(uint32_t count, IDirect3DBaseTexture9* texture = nullptr)
    {
        DrawFlushedPrimitives(device, count, texture);
    }

    static renderer_test::Pixel ReadPixel(int x, int y) { return renderer_test::DeviceTest::ReadPixel(x, y); }

    Morvek::MorvekGfx gfx;
    Morvek::Device* device = nullptr;
    AssetCatalogItem* plain = nullptr;
    Morvek::Material* plainMaterial = nullptr;

private:
    DeviceHolder mDevice;
    Morvek::MorvekGfx* mSaved = nullptr;
    std::vector<Morvek::TextureResource*> mTextures;
};

} // namespace immediate_test
