// A device made with several back buffers hands out each of them; Present
// of a flipping or discarding chain moves their contents down it: back
// buffer 1 becomes 0, 2 becomes 1, and the presented image comes back last.
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <OpenGL/gl.h>

#include <cstdint>
#include <vector>

namespace {

using d3d9_test::kBlue;
using d3d9_test::kGreen;
using d3d9_test::kRed;

class BackBufferChainTest : public d3d9_test::Direct3DTest {};

TEST_F(BackBufferChainTest, EachBackBufferIsHandedOutAndPresentRotatesTheirContents)
{
    struct Row {
        D3DSWAPEFFECT swapEffect;
        UINT count;
        std::vector<std::vector<D3DCOLOR>> afterEachPresent; // back buffer 0, 1, ... after one, two presents
    };
    const Row rows[] = {
        {D3DSWAPEFFECT_FLIP, 3, {{kGreen, kBlue, kRed}, {kBlue, kRed, kGreen}, {kRed, kGreen, kBlue}}},
        {D3DSWAPEFFECT_FLIP, 2, {{kGreen, kRed}, {kRed, kGreen}}},
        {D3DSWAPEFFECT_FLIP, 1, {{kRed}}},
        {D3DSWAPEFFECT_DISCARD, 3, {{kGreen, kBlue, kRed}, {kBlue, kRed, kGreen}, {kRed, kGreen, kBlue}}},
        {D3DSWAPEFFECT_DISCARD, 2, {{kGreen, kRed}, {kRed, kGreen}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.count << " back buffers, " << (row.swapEffect == D3DSWAPEFFECT_FLIP ? "flipping" : "discarding"));
        D3DPRESENT_PARAMETERS parameters = Windowed(64, 64, D3DFMT_D24S8);
        parameters.BackBufferCount = row.count;
        parameters.SwapEffect = row.swapEffect;
        IDirect3DDevice9* device = MakeDevice(&parameters);
        ASSERT_NE(device, nullptr);
        std::vector<IDirect3DSurface9*> buffers(row.count);
        for (UINT i = 0; i < row.count; ++i)
            ASSERT_EQ(device->GetBackBuffer(0, i, D3DBACKBUFFER_TYPE_MONO, &buffers[i]), D3D_OK) << i;
        IDirect3DSurface9* beyond = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, row.count, D3DBACKBUFFER_TYPE_MONO, &beyond), D3DERR_INVALIDCALL);
        for (UINT i = 1; i < row.count; ++i)
            EXPECT_NE(buffers[i], buffers[i - 1]);
        const D3DCOLOR colours[3] = {kRed, kGreen, kBlue};
        for (UINT i = 0; i < row.count; ++i) {
            device->SetRenderTarget(0, buffers[i]);
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colours[i], 1.0f, 0), D3D_OK);
        }
        device->SetRenderTarget(0, buffers[0]);
        for (size_t present = 0; present < row.afterEachPresent.size(); ++present) {
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            if (row.count == 1)
                continue; // a single back buffer's contents are not kept
            for (UINT i = 0; i < row.count; ++i) {
                const D3DCOLOR got = d3d9_test::ReadTarget(device, buffers[i])[32 * 64 + 32];
                EXPECT_EQ(got & 0xFFFFFF, row.afterEachPresent[present][i] & 0xFFFFFF)
                    << "back buffer " << i << " after present " << present + 1 << ": " << d3d9_test::ColourText(got);
            }
        }
        for (IDirect3DSurface9* buffer : buffers)
            buffer->Release();
        EXPECT_EQ(device->Release(), 0u);
    }
}

// A single back buffer hands nothing on at Present, whatever the swap
// effect; a chain of three hands its images on the same way discarding as
// flipping, and each buffer still takes what is drawn into it afterwards.
TEST_F(BackBufferChainTest, PresentCopiesBetweenBackBuffersOnlyForAChain)
{
    struct Row {
        D3DSWAPEFFECT swapEffect;
        UINT count;
    };
    const Row rows[] = {{D3DSWAPEFFECT_DISCARD, 1}, {D3DSWAPEFFECT_FLIP, 1}, {D3DSWAPEFFECT_DISCARD, 3}, {D3DSWAPEFFECT_FLIP, 3}};
    std::uint64_t presentCalls[4] = {};
    for (size_t r = 0; r < 4; ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(testing::Message() << row.count << " back buffers, " << (row.swapEffect == D3DSWAPEFFECT_FLIP ? "flipping" : "discarding"));
        D3DPRESENT_PARAMETERS parameters = Windowed(64, 64, D3DFMT_D24S8);
        parameters.BackBufferCount = row.count;
        parameters.SwapEffect = row.swapEffect;
        IDirect3DDevice9* device = MakeDevice(&parameters);
        ASSERT_NE(device, nullptr);
        IDirect3DSurface9* last = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, row.count - 1, D3DBACKBUFFER_TYPE_MONO, &last), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK); // the first Present's one-time work
        const std::uint64_t before = MacStandIn::GLCallCount();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        presentCalls[r] = MacStandIn::GLCallCount() - before;
        device->SetRenderTarget(0, last);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
        EXPECT_EQ(d3d9_test::ReadTarget(device, last)[32 * 64 + 32] & 0xFFFFFF, kGreen & 0xFFFFFF);
        last->Release();
        EXPECT_EQ(device->Release(), 0u);
    }
    EXPECT_EQ(presentCalls[0], presentCalls[1]);
    EXPECT_EQ(presentCalls[2], presentCalls[3]);
    EXPECT_LT(presentCalls[0], presentCalls[2]);
}

} // namespace
