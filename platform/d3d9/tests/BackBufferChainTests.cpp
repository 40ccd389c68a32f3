// A device made with several back buffers hands out each of them; Present
// of a flipping chain moves their contents down it: back buffer 1 becomes
// 0, 2 becomes 1, and the presented image comes back last.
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
        UINT count;
        std::vector<std::vector<D3DCOLOR>> afterEachPresent; // back buffer 0, 1, ... after one, two presents
    };
    const Row rows[] = {
        {3, {{kGreen, kBlue, kRed}, {kBlue, kRed, kGreen}, {kRed, kGreen, kBlue}}},
        {2, {{kGreen, kRed}, {kRed, kGreen}}},
        {1, {{kRed}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.count << " back buffers");
        D3DPRESENT_PARAMETERS parameters = Windowed(64, 64, D3DFMT_D24S8);
        parameters.BackBufferCount = row.count;
        parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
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

// A discarding chain's back buffers are undefined after Present: Present
// copies none of them, making no more GL calls for three back buffers than
// for one, and each buffer still takes what is drawn into it.
TEST_F(BackBufferChainTest, ADiscardingChainPresentsWithoutCopyingItsBackBuffers)
{
    std::uint64_t presentCalls[2] = {};
    for (const UINT count : {1u, 3u}) {
        SCOPED_TRACE(testing::Message() << count << " back buffers");
        D3DPRESENT_PARAMETERS parameters = Windowed(64, 64, D3DFMT_D24S8);
        parameters.BackBufferCount = count;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        IDirect3DDevice9* device = MakeDevice(&parameters);
        ASSERT_NE(device, nullptr);
        IDirect3DSurface9* last = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, count - 1, D3DBACKBUFFER_TYPE_MONO, &last), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK); // the first Present's one-time work
        const std::uint64_t before = MacStandIn::GLCallCount();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        presentCalls[count == 1 ? 0 : 1] = MacStandIn::GLCallCount() - before;
        device->SetRenderTarget(0, last);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
        EXPECT_EQ(d3d9_test::ReadTarget(device, last)[32 * 64 + 32] & 0xFFFFFF, kGreen & 0xFFFFFF);
        last->Release();
        EXPECT_EQ(device->Release(), 0u);
    }
    EXPECT_EQ(presentCalls[1], presentCalls[0]);
}

} // namespace
