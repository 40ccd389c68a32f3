// A device whose drawing is held: its draws, clears, copies into render
// targets and Present leave the pixels as they were, while the state set for
// them still takes effect once drawing resumes, and an occlusion query begun
// meanwhile answers the count it last measured.
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <OpenGL/gl.h>

#include <array>
#include <functional>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 4>;
using d3d9_test::XyzColour;

class HeldDrawing : public d3d9_test::DrawingDeviceTest {
protected:
    Pixel Centre() { return ReadPixel(32, 32, 64); }
    // A triangle over the whole 64 x 64 target.
    void DrawWhole(D3DCOLOR colour)
    {
        const XyzColour v[3] = {{-1, -1, 0.5f, colour}, {-1, 3, 0.5f, colour}, {3, -1, 0.5f, colour}};
        mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3D_OK);
    }
};

TEST_F(HeldDrawing, DrawsClearsCopiesAndPresentLeaveThePixelsAsTheyWere)
{
    const XyzColour v[3] = {{-1, -1, 0.5f, d3d9_test::kBlue}, {-1, 3, 0.5f, d3d9_test::kBlue}, {3, -1, 0.5f, d3d9_test::kBlue}};
    const uint16_t indices[3] = {0, 1, 2};
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(mDevice->ColorFill(target, nullptr, d3d9_test::kGreen), D3D_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, d3d9_test::kRed, 1.0f, 0), D3D_OK);
    // Each call answers as it would draw, and the red stays.
    const struct {
        const char* name;
        std::function<HRESULT()> call;
    } calls[] = {
        {"Clear", [&] { return mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kWhite, 1.0f, 0); }},
        {"DrawPrimitiveUP", [&] { return mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]); }},
        {"DrawIndexedPrimitiveUP",
         [&] { return mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, v, sizeof v[0]); }},
        {"ColorFill", [&] { return mDevice->ColorFill(back, nullptr, d3d9_test::kWhite); }},
        {"StretchRect", [&] { return mDevice->StretchRect(target, nullptr, back, nullptr, D3DTEXF_NONE); }},
        {"Present", [&] { return mDevice->Present(nullptr, nullptr, nullptr, nullptr); }},
    };
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    mMac->HoldDrawing(true);
    EXPECT_TRUE(mMac->DrawingHeld());
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), D3D_OK);
        EXPECT_EQ(Centre(), (Pixel{255, 0, 0, 255}));
    }
    // A refused call is still refused.
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, sizeof v[0]), D3DERR_INVALIDCALL);

    // Resumed, the state set while held is in effect: the FVF and the
    // copy's source; the green target comes through whole.
    EXPECT_EQ(QEL::HoldDeviceDrawing(mDevice, false), D3D_OK);
    EXPECT_FALSE(mMac->DrawingHeld());
    EXPECT_EQ(mDevice->StretchRect(target, nullptr, back, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(Centre(), (Pixel{0, 255, 0, 255}));
    DrawWhole(d3d9_test::kBlue);
    EXPECT_EQ(Centre(), (Pixel{0, 0, 255, 255}));
    back->Release();
    target->Release();
}

TEST_F(HeldDrawing, AnOcclusionQueryBegunWhileHeldAnswersItsLastCount)
{
    IDirect3DQuery9* measured = nullptr;
    IDirect3DQuery9* fresh = nullptr;
    ASSERT_EQ(mDevice->CreateQuery(D3DQUERYTYPE_OCCLUSION, &measured), D3D_OK);
    ASSERT_EQ(mDevice->CreateQuery(D3DQUERYTYPE_OCCLUSION, &fresh), D3D_OK);
    const auto count = [&](IDirect3DQuery9* query, const std::function<void()>& draw) {
        EXPECT_EQ(query->Issue(D3DISSUE_BEGIN), D3D_OK);
        draw();
        EXPECT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
        DWORD samples = 0xDEAD;
        EXPECT_EQ(query->GetData(&samples, 4, D3DGETDATA_FLUSH), D3D_OK);
        return samples;
    };
    const XyzColour half[3] = {{-1, -1, 0.5f, d3d9_test::kBlue}, {1, -1, 0.5f, d3d9_test::kBlue}, {1, 1, 0.5f, d3d9_test::kBlue}};
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const DWORD halfCount = count(measured, [&] { mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, half, sizeof half[0]); });
    EXPECT_GE(halfCount, 2016u);
    EXPECT_LE(halfCount, 2080u);

    mMac->HoldDrawing(true);
    // Held: the whole target drawn or nothing, the measured query keeps its
    // half, and one that never measured answers the viewport's area.
    EXPECT_EQ(count(measured, [&] { DrawWhole(d3d9_test::kBlue); }), halfCount);
    EXPECT_EQ(count(measured, [] {}), halfCount);
    EXPECT_EQ(count(fresh, [] {}), 64u * 64u);
    // Resumed, it measures again.
    mMac->HoldDrawing(false);
    mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    EXPECT_EQ(count(measured, [&] { DrawWhole(d3d9_test::kBlue); }), 4096u);
    EXPECT_EQ(count(measured, [] {}), 0u);
    fresh->Release();
    measured->Release();
}

} // namespace
