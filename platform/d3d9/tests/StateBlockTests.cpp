// State blocks (recorded lists, their capture and replay, the two reset
// blocks) and occlusion queries on a device.
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DStateBlock_Mac.h"
#include "platform/d3d9/StateChangeRecords.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <OpenGL/gl.h>

#include <array>

using d3d9_test::DeviceTest;
using d3d9_test::SolidTexture;

namespace {

// Drives a device through recording, capturing and replaying state, and through occlusion queries,
// then compares what comes back. Tests set state on the shared mDevice, read it back through the
// small getters here, and in places ask OpenGL directly whether the state reached it. Block tests
// follow one order: BeginStateBlock, setters that get recorded instead of applied, EndStateBlock
// for the block, then Apply or Capture. Exact return values of Release and DependentCount serve as
// the checks on ownership.
class StateBlockTest : public DeviceTest {
protected:
    // The 0xDEAD seed makes a getter that reports success without writing visible in the caller's
    // comparison. EXPECT is used because a googletest ASSERT cannot appear in a function that
    // returns a value, so after a failure the caller still receives 0xDEAD and carries on.
    DWORD Render(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0xDEAD;
        EXPECT_EQ(mDevice->GetRenderState(state, &value), D3D_OK);
        return value;
    }
    DWORD Sampler(DWORD sampler, D3DSAMPLERSTATETYPE type)
    {
        DWORD value = 0xDEAD;
        EXPECT_EQ(mDevice->GetSamplerState(sampler, type, &value), D3D_OK);
        return value;
    }
    DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
    {
        DWORD value = 0xDEAD;
        EXPECT_EQ(mDevice->GetTextureStageState(stage, type, &value), D3D_OK);
        return value;
    }
    // Asks OpenGL itself, so it catches a device that stores a state but never passes it on. It
    // needs the device's GL context to be current on this thread.
    static bool GLEnabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }
};

} // namespace

TEST_F(StateBlockTest, ARecordedBlockReplaysRenderSamplerAndTextureStatesAndLeavesGLAsRecorded)
{
    // These starting values are the opposite of what gets recorded below, so both a leak during
    // recording and a replay that does nothing would show.
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    ASSERT_TRUE(GLEnabled(GL_DEPTH_TEST));

    ASSERT_EQ(mDevice->BeginStateBlock(), D3D_OK);
    // The refused second call must not disturb the recording already running: the count of 10
    // further down includes every setter after it.
    EXPECT_EQ(mDevice->BeginStateBlock(), D3DERR_INVALIDCALL); // one recording at a time
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE); // the later value wins on replay
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    mDevice->SetSamplerState(257, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    mDevice->SetTextureStageState(99, D3DTSS_COLOROP, D3DTOP_ADD); // refused on replay, the rest goes on
    D3DMATRIX view{};
    for (int i = 0; i < 4; ++i)
        view.m[i][i] = 2;
    mDevice->SetTransform(D3DTS_VIEW, &view);

    // Recording changed nothing.
    EXPECT_EQ(Render(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    EXPECT_EQ(Render(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
    EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), DWORD(D3DTEXF_POINT));
    EXPECT_TRUE(GLEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(GLEnabled(GL_BLEND));

    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(mDevice->EndStateBlock(&block), D3D_OK);
    ASSERT_NE(block, nullptr);
    // The refused call gets the address of the live pointer and has to leave it alone, since block
    // is used right afterwards.
    EXPECT_EQ(mDevice->EndStateBlock(&block), D3DERR_INVALIDCALL);
    // Five render states, two sampler states, two stage states and one transform make 10. Repeated
    // sets of ALPHABLENDENABLE are kept as separate records, and the stage 99 call is recorded
    // although replay refuses it.
    EXPECT_EQ(static_cast<IDirect3DStateBlock_Mac*>(block)->Recorded()->Records().size(), 10u);

    // Reports D3D_OK even though the stage 99 record is refused; the view matrix recorded after it
    // must still arrive, which the check of got.m[2][2] proves.
    EXPECT_EQ(block->Apply(), D3D_OK);
    EXPECT_EQ(Render(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(Render(D3DRS_ZENABLE), DWORD(D3DZB_FALSE));
    EXPECT_EQ(Render(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(Sampler(257, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(Stage(1, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
    D3DMATRIX got{};
    ASSERT_EQ(mDevice->GetTransform(D3DTS_VIEW, &got), D3D_OK);
    EXPECT_EQ(got.m[2][2], 2.0f);
    EXPECT_FALSE(GLEnabled(GL_CULL_FACE));
    EXPECT_FALSE(GLEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(GLEnabled(GL_BLEND));

    // Capture takes the device's values now; Apply brings them back later.
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    // At this point the device holds CULL_CW, ANISOTROPIC and blending TRUE. The three setters
    // that follow change all of these, so the Apply after them can give the expected values only
    // from what was captured here.
    EXPECT_EQ(block->Capture(), D3D_OK);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EXPECT_EQ(block->Apply(), D3D_OK);
    EXPECT_EQ(Render(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
    EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(Render(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_TRUE(GLEnabled(GL_CULL_FACE));
    EXPECT_TRUE(GLEnabled(GL_BLEND));

    void* unknown = nullptr;
    EXPECT_EQ(block->QueryInterface(IID_IDirect3DStateBlock9, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<void*>(block));
    static_cast<IUnknown*>(unknown)->Release();
    // A failed QueryInterface must clear the out pointer, which still holds the block's address
    // from the call before, and must add no reference, or the final Release would not return 0.
    EXPECT_EQ(block->QueryInterface(IID_IDirect3DDevice9, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(block->Release(), 0u);
}

TEST_F(StateBlockTest, TextureRecordsHoldTheirTextureUntilTheBlockGoes)
{
    auto* texture = new SolidTexture(mMac, 0xFFFF0000);
    auto* other = new SolidTexture(mMac, 0xFF00FF00);
    IDirect3DBaseTexture9* first = texture;
    ASSERT_EQ(mDevice->BeginStateBlock(), D3D_OK);
    // Recording adds a reference: the count goes from the creator's 1 to 2, which is why the
    // creator's Release below returns 1.
    mDevice->SetTexture(0, first);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(mDevice->EndStateBlock(&block), D3D_OK);

    // The game lets go of the texture; the block's record keeps it alive.
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(block->Apply(), D3D_OK);
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(mDevice->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, first);
    // GetTexture handed out its own reference. Unless it is given back, the Capture below would
    // not drop the last one and the texture would leak.
    bound->Release();

    // Capture swaps the record's texture for the bound one, reference and all.
    mDevice->SetTexture(0, other);
    EXPECT_EQ(block->Capture(), D3D_OK); // releases the first texture: its last reference
    EXPECT_EQ(other->AddRef(), 3u);      // the caller's, the record's and this one
    other->Release();
    // Binding adds nothing to the count seen above, so the texture is unbound before its last
    // references go; otherwise the device would be left pointing at a deleted object. The count
    // then runs 2, 1 after the block's Release, 0 after the caller's.
    mDevice->SetTexture(0, nullptr);
    EXPECT_EQ(block->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);
}

TEST_F(StateBlockTest, ResetBlocksAndSamplerStatesFollowTheirRules)
{
    // A non-null dummy that must never be dereferenced. Both calls that receive it before a block
    // is created are expected to refuse.
    IDirect3DStateBlock9* block = reinterpret_cast<IDirect3DStateBlock9*>(1);
    const size_t before = mMac->DependentCount();
    EXPECT_EQ(mDevice->CreateStateBlock(D3DSBT_ALL, &block), D3DERR_INVALIDCALL);
    // A refused creation must leave no extra dependent registered with the device's owner.
    EXPECT_EQ(mMac->DependentCount(), before);
    EXPECT_EQ(mDevice->EndStateBlock(&block), D3DERR_INVALIDCALL); // not recording

    // The pixel reset block puts its fixed values back; Capture does not touch it.
    mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    mDevice->SetRenderState(D3DRS_FOGEND, 0x42C80000); // 100.0f
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    ASSERT_EQ(mDevice->CreateStateBlock(D3DSBT_PIXELSTATE, &block), D3D_OK);
    EXPECT_EQ(block->Capture(), D3D_OK);
    EXPECT_EQ(block->Apply(), D3D_OK);
    EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    // FOGEND travels as raw bits: a float 1.0f would read back as 0x3F800000, not 1.
    EXPECT_EQ(Render(D3DRS_FOGEND), 1u); // the integer 1, as passed
    EXPECT_EQ(Render(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(Sampler(0, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(block->Release(), 0u);

    // Differs from the full target in every field, so the width of 64 and MaxZ of 1 read back
    // below must come from Apply.
    D3DVIEWPORT9 small{4, 4, 8, 8, 0.25f, 0.5f};
    mDevice->SetViewport(&small);
    ASSERT_EQ(mDevice->CreateStateBlock(D3DSBT_VERTEXSTATE, &block), D3D_OK);
    EXPECT_EQ(block->Apply(), D3D_OK);
    D3DVIEWPORT9 viewport{};
    mDevice->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    EXPECT_EQ(block->Release(), 0u);

    // Sampler states: 0-15 and 256-260; unknown types are taken and not kept.
    EXPECT_EQ(mDevice->SetSamplerState(257, D3DSAMP_MAGFILTER, 2), D3D_OK);
    EXPECT_EQ(Sampler(257, D3DSAMP_MAGFILTER), 2u);
    // 16 is the first index past the lower range, as 261 below is the first past the upper one.
    EXPECT_EQ(mDevice->SetSamplerState(16, D3DSAMP_MAGFILTER, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 5), D3D_OK);
    DWORD value = 0;
    EXPECT_EQ(mDevice->GetSamplerState(261, D3DSAMP_MAGFILTER, &value), D3DERR_INVALIDCALL);
}

TEST_F(StateBlockTest, AnOcclusionQueryCountsTheSamplesOfADraw)
{
    IDirect3DQuery9* query = nullptr;
    EXPECT_EQ(mDevice->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3DERR_INVALIDCALL);
    EXPECT_EQ(query, nullptr);
    const size_t before = mMac->DependentCount();
    // A null out pointer only asks whether the type is supported: it succeeds and, as the
    // unchanged count shows, creates nothing.
    EXPECT_EQ(mDevice->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr), D3D_OK);
    EXPECT_EQ(mMac->DependentCount(), before);
    ASSERT_EQ(mDevice->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
    EXPECT_EQ(query->GetType(), D3DQUERYTYPE_OCCLUSION);
    EXPECT_EQ(query->GetDataSize(), 4u);
    EXPECT_EQ(query->Issue(0), D3DERR_INVALIDCALL);

    struct Vertex {
        float x, y, z;
    };
    const Vertex half[3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}}; // the lower right half of 64 x 64
    // Reaches to 3 on both axes so that its long edge passes through the corner (1, 1) and the
    // whole target is covered: 64 x 64 = 4096 samples.
    const Vertex whole[3] = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
    // The two triangles wind in opposite directions, so culling either side would bring one case
    // down to 0 samples.
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetFVF(D3DFVF_XYZ);
    struct Case {
        const Vertex* triangle;
        DWORD low, high;
    };
    // The diagonal of the half triangle runs through 64 pixel centres. With none of them counted
    // the result is 64 x 63 / 2 = 2016, with all of them 64 x 65 / 2 = 2080, so either fill rule
    // passes. The null case draws nothing and shows that a count does not carry over from the
    // previous round.
    for (const Case& c : {Case{whole, 4096, 4096}, Case{half, 2016, 2080}, Case{nullptr, 0, 0}}) {
        // Resets depth to 1.0 so the triangles at 0.5 lie in front in every round.
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        ASSERT_EQ(query->Issue(D3DISSUE_BEGIN), D3D_OK);
        if (c.triangle) {
            ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.triangle, sizeof(Vertex)), D3D_OK);
        }
        ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
        // 0xDEAD is 57005, above every upper bound, so a GetData that wrote nothing would fail the
        // check.
        DWORD samples = 0xDEAD;
        // There is no polling loop: with the flush flag, this one call has to deliver the finished
        // count.
        ASSERT_EQ(query->GetData(&samples, 4, D3DGETDATA_FLUSH), D3D_OK);
        EXPECT_GE(samples, c.low);
        EXPECT_LE(samples, c.high);
    }
    DWORD wide[2] = {};
    EXPECT_EQ(query->GetData(wide, 8, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(query->GetData(nullptr, 4, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(query->Release(), 0u);
}

TEST_F(StateBlockTest, RecordedBlocksCaptureAndApplyUserClipPlanesAndResetBlocksLeaveThemAlone)
{
    using Plane = std::array<float, 4>;
    // Starts from -9 values that no plane in this test uses, so an unwritten result cannot match
    // by chance.
    const auto planeOf = [this](DWORD index) {
        Plane plane{-9, -9, -9, -9};
        EXPECT_EQ(mDevice->GetClipPlane(index, plane.data()), D3D_OK);
        return plane;
    };
    const Plane before{1, 0, 0, 0}, recorded{0, 1, 0, -0.5f}, captured{0, 0, 1, 2}, later{0.5f, 0.5f, 0, 1}, other{0, -1, 0, 3};
    ASSERT_EQ(mDevice->SetClipPlane(0, before.data()), D3D_OK);
    // Plane 1 is never recorded and acts as the control: each Apply has to leave it as set here.
    ASSERT_EQ(mDevice->SetClipPlane(1, other.data()), D3D_OK);

    ASSERT_EQ(mDevice->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(mDevice->SetClipPlane(0, recorded.data()), D3D_OK);
    // Unlike texture stage 99 in the first test, a bad plane index is refused at once, even while
    // recording.
    EXPECT_EQ(mDevice->SetClipPlane(99, recorded.data()), D3DERR_INVALIDCALL) << "a refused plane is not recorded";
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(mDevice->EndStateBlock(&block), D3D_OK);
    EXPECT_EQ(planeOf(0), before) << "recording leaves the device as it was";

    struct Step {
        const char* name;
        const Plane* setFirst; // plane 0 before the step
        bool capture;          // Capture before setting `then`
        const Plane* then;     // plane 0 set after the optional capture
        Plane expected;        // plane 0 after Apply
    };
    // The steps share one block, so their order matters. The first Apply turns plane 0 from later
    // into recorded {0, 1, 0, -0.5}. The second step captures {0, 0, 1, 2}, overwrites the device
    // with later, and Apply brings the captured plane back. The third sets later again without
    // capturing and still expects {0, 0, 1, 2}, since Apply does not use up or alter the record.
    const Step steps[] = {
        {"apply replays the recorded plane", &later, false, &later, recorded},
        {"capture takes the device's plane", &captured, true, &later, captured},
        {"a second apply gives the captured plane again", &later, false, &later, captured},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(mDevice->SetClipPlane(0, step.setFirst->data()), D3D_OK);
        if (step.capture) {
            ASSERT_EQ(block->Capture(), D3D_OK);
        }
        ASSERT_EQ(mDevice->SetClipPlane(0, step.then->data()), D3D_OK);
        ASSERT_EQ(block->Apply(), D3D_OK);
        EXPECT_EQ(planeOf(0), step.expected);
        EXPECT_EQ(planeOf(1), other) << "a plane the block did not record stays";
    }
    EXPECT_EQ(block->Release(), 0u);

    // The vertex and pixel blocks hold no user clip planes.
    for (D3DSTATEBLOCKTYPE type : {D3DSBT_VERTEXSTATE, D3DSBT_PIXELSTATE}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(mDevice->SetClipPlane(0, later.data()), D3D_OK);
        // Created while plane 0 is later, then the plane is changed to captured. A block that had
        // stored planes would bring later back on Apply.
        ASSERT_EQ(mDevice->CreateStateBlock(type, &block), D3D_OK);
        ASSERT_EQ(mDevice->SetClipPlane(0, captured.data()), D3D_OK);
        EXPECT_EQ(block->Apply(), D3D_OK);
        EXPECT_EQ(planeOf(0), captured);
        EXPECT_EQ(block->Release(), 0u);
    }
}
