// The device on a window: creation, clear and present read back from the
// drawable, render states checked against GL's own state, redundant states
// that reach GL not at all, teardown that leaves nothing behind, Reset,
// gamma, the overlay text and the event markers.
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/GLStateSave.h"
#include "platform/d3d9/Overlay.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/Cursors.h"

#include <OpenGL/OpenGL.h>
#include <OpenGL/gl.h>

#include <bit>
#include <functional>

using d3d9_test::Direct3DTest;
using d3d9_test::DeviceTest;

namespace {

// Asks the current GL context for one integer. The value starts at 0, so a name GL rejects reads
// as 0 and not as garbage. Names that answer with several values, such as the viewport, the
// scissor box or the polygon mode, must not come through here, because GL would write past the
// single GLint; the tests read those into arrays.
GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The same for a float. It keeps the fraction that an integer query would round away, which
// matters for the polygon offset units compared in the render state table.
GLfloat Float(GLenum name)
{
    GLfloat value = 0;
    glGetFloatv(name, &value);
    return value;
}

using d3d9_test::FloatBits;

using Pixel = std::array<uint8_t, 4>;

} // namespace

// Reads two opposite corners after Present, so a clear that covered part of the target would show,
// and so would a Present that spoiled the back buffer. The GL queries rely on the device's context
// being current after creation.
TEST_F(Direct3DTest, ClearRedAndPresentLeaveARedBackBuffer)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Integer(GL_DEPTH_BITS), 24);
    EXPECT_EQ(Integer(GL_STENCIL_BITS), 8);
    // D3DCOLOR_XRGB fills alpha with 255, which is why the pixels below expect 255 in their fourth
    // byte. The stencil flag is not given, so the last argument has no effect.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(ReadPixel(0, 0, 64), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(63, 63, 64), (Pixel{255, 0, 0, 255}));

    // With no SetViewport or SetScissorRect call, both rectangles must come out of creation
    // covering the 64-pixel back buffer.
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 64u);
    RECT scissor{};
    device->GetScissorRect(&scissor);
    EXPECT_EQ(scissor.right, 64);
    // A count of 0 shows that nothing above left a reference on the device.
    EXPECT_EQ(device->Release(), 0u);
}

// Paints the whole target blue, then clears to green through a 16 x 16 viewport in the upper left
// corner. The three pixels lie inside it, to its right and below it, so a clear that ignored
// either side of the viewport turns one of the blue pixels green.
TEST_F(Direct3DTest, ClearKeepsToASmallerViewportAndLeavesDepthWritesAsTheyWere)
{
    IDirect3DDevice9* device = MakeDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    const D3DVIEWPORT9 corner{0, 0, 16, 16, 0.0f, 1.0f};
    device->SetViewport(&corner);
    // glClear obeys GL's depth mask, while Direct3D's Clear writes depth whatever this state says.
    // The device must therefore open the mask for the clear and close it again: the depth of 0.5
    // and the GL_FALSE mask below check the two halves.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 255, 0), 0.5f, 0);
    EXPECT_EQ(ReadPixel(3, 3, 64), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(ReadPixel(20, 3, 64), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(3, 40, 64), (Pixel{0, 0, 255, 255}));
    GLfloat depth = 0;
    // glReadPixels counts rows from the bottom, unlike ReadPixel: row 60 of 64 is row 63 - 60 = 3
    // from the top, so this is the same pixel as (3, 3) and lies inside the small viewport.
    glReadPixels(3, 60, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.5f, 1e-3f);
    GLboolean writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_FALSE);
    // GL's scissor rectangle is the viewport's again: GL's viewport reaches past it by the guard band.
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 0);
    // GL's box is measured from the bottom edge: 64 rows less the viewport's top of 0 and its
    // height of 16 gives 48.
    EXPECT_EQ(box[1], 48);
    EXPECT_EQ(box[2], 16);
    EXPECT_EQ(box[3], 16);
    device->Release();
}

// Checks a new device from three sides: the parameters creation wrote back, the render states the
// device reports, and GL's own state. No state is set in between, so what is read is what creation
// left.
TEST_F(Direct3DTest, CreationLeavesThePublishedStartStateInGL)
{
    D3DPRESENT_PARAMETERS parameters = Windowed(0, 0, D3DFMT_UNKNOWN); // the window's size, no depth-stencil
    IDirect3DDevice9* device = MakeDevice(&parameters);
    ASSERT_NE(device, nullptr);
    // Creation writes into the caller's structure: the size of 0 becomes the window's 64, and the
    // unknown depth format reads D24S8 although no depth-stencil was asked for.
    EXPECT_EQ(parameters.BackBufferWidth, 64u);
    EXPECT_EQ(parameters.AutoDepthStencilFormat, D3DFMT_D24S8);
    // Starts at a value that is not expected, so that a GetRenderState which wrote nothing could
    // not pass for a state of 0.
    DWORD value = 99;
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, 0u);
    device->GetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, &value);
    EXPECT_EQ(value, D3DMCS_COLOR1); // Direct3D's default: lit colour follows the vertex
    // A number that names no render state reads as 0. The variable still holds D3DMCS_COLOR1,
    // which is 1, from the query before, so the 0 must have been written.
    device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(250), &value);
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    // Direct3D's clockwise is GL's front face under the upper-left window origin the device draws with.
    EXPECT_EQ(Integer(GL_CLIP_ORIGIN), GL_UPPER_LEFT);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
    // GL's own default factor is 0, so -1 can be here only because the device put it there.
    EXPECT_EQ(Float(GL_POLYGON_OFFSET_FACTOR), -1.0f);
    // A non-null start value, which must not be dereferenced, shows that the failing call clears
    // the caller's pointer. The call fails because the device was made without a depth-stencil
    // surface, whatever format the parameters now name.
    IDirect3DSurface9* depth = reinterpret_cast<IDirect3DSurface9*>(1);
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_INVALIDCALL);
    EXPECT_EQ(depth, nullptr);
    device->Release();
}

// Walks a table on one device: a row sets its states through Direct3D, then its check asks GL for
// the result. States stay set from row to row, so the order is part of the test and a row moved or
// added in the middle can change what the later ones find.
TEST_F(Direct3DTest, RenderStatesReachGLAsTheTableSays)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // One step of the table: a label for the failure trace, the states to set in order, and a
    // check that runs once they are set. The check is a std::function so that a lambda that
    // captures the device fits beside those that capture nothing.
    struct Row {
        const char* what;
        std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> sets;
        std::function<void()> check;
    };
    // Examples of rows that lean on earlier ones: the stencil reference of 7 is set while the
    // stencil test is off and expected in GL one row later, and the two-sided row expects the
    // front face to keep the EQUAL and INCR of the one-sided row.
    const Row rows[] = {
        {"source blend keeps the old factor for BLENDFACTOR",
         {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR}},
         [] { EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA); }},
        {"depth bias", {{D3DRS_DEPTHBIAS, FloatBits(0.001f)}}, [device] {
             EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
             // No slope scale; 0.001 of the depth range in steps of the 24-bit
             // buffer, as many units as the driver takes for a step.
             const float step = static_cast<IDirect3DDevice_Mac*>(device)->GLCaps().depthBiasStep;
             EXPECT_FLOAT_EQ(Float(GL_POLYGON_OFFSET_FACTOR), 0.0f);
             // Worked out in double and narrowed at the end: 0.001 x 16777215 is about 16777.2
             // steps of a 24-bit buffer, so a depthBiasStep of 2 would give about 8388.6 units.
             // EXPECT_FLOAT_EQ allows for the last few bits.
             EXPECT_FLOAT_EQ(Float(GL_POLYGON_OFFSET_UNITS), float(0.001f * 16777215.0 / step));
         }},
        {"no bias at all", {{D3DRS_DEPTHBIAS, 0}}, [] { EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL)); }},
        {"wireframe", {{D3DRS_FILLMODE, D3DFILL_WIREFRAME}}, [] {
             // GL answers this query with two values, the mode of front faces and that of back
             // faces, so it needs an array of two.
             GLint modes[2] = {};
             glGetIntegerv(GL_POLYGON_MODE, modes);
             EXPECT_EQ(modes[0], GL_LINE);
             EXPECT_EQ(modes[1], GL_LINE);
         }},
        {"clockwise culling", {{D3DRS_CULLMODE, D3DCULL_CW}}, [] { EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_FRONT); }},
        {"no culling", {{D3DRS_CULLMODE, D3DCULL_NONE}}, [] { EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)); }},
        {"depth function", {{D3DRS_ZFUNC, D3DCMP_GREATER}}, [] { EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_GREATER); }},
        {"alpha test", {{D3DRS_ALPHATESTENABLE, TRUE}, {D3DRS_ALPHAREF, 51}, {D3DRS_ALPHAFUNC, D3DCMP_LESS}}, [] {
             EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
             EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_LESS);
             // Direct3D's reference runs from 0 to 255 and GL's from 0 to 1: 51 / 255 = 0.2.
             EXPECT_NEAR(Float(GL_ALPHA_TEST_REF), 0.2f, 1e-6f);
         }},
        {"colour writes", {{D3DRS_COLORWRITEENABLE, 0x5}}, [] {
             // 0x5 is binary 0101, the bits of red (1) and blue (4). GL returns red, green, blue
             // and alpha in that order, hence on, off, on, off.
             GLboolean mask[4] = {};
             glGetBooleanv(GL_COLOR_WRITEMASK, mask);
             EXPECT_EQ(mask[0], GL_TRUE);
             EXPECT_EQ(mask[1], GL_FALSE);
             EXPECT_EQ(mask[2], GL_TRUE);
             EXPECT_EQ(mask[3], GL_FALSE);
         }},
        {"blend operation", {{D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT}}, [] {
             // Separate alpha blending is still off at this row, so the one operation must reach
             // both the colour and the alpha equation.
             EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), GL_FUNC_REVERSE_SUBTRACT);
             EXPECT_EQ(Integer(GL_BLEND_EQUATION_ALPHA), GL_FUNC_REVERSE_SUBTRACT);
         }},
        {"separate alpha blending", {{D3DRS_SEPARATEALPHABLENDENABLE, TRUE}, {D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA}}, [] {
             EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
             // The alpha factor must not spill over into the colour factor, which stays at
             // Direct3D's default of zero because no row has set D3DRS_DESTBLEND.
             EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ZERO);
         }},
        {"stencil off holds its states back", {{D3DRS_STENCILREF, 7}}, [] { EXPECT_EQ(Integer(GL_STENCIL_REF), 0); }},
        {"one-sided stencil", {{D3DRS_STENCILENABLE, TRUE}, {D3DRS_STENCILFUNC, D3DCMP_EQUAL}, {D3DRS_STENCILPASS, D3DSTENCILOP_INCR}}, [] {
             EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
             EXPECT_EQ(Integer(GL_STENCIL_REF), 7); // the held-back reference arrives with the test
             EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_EQUAL);
             // Direct3D's INCR wraps round at the top value, and its saturating form is INCRSAT.
             // GL's plain GL_INCR stops at the top, so GL_INCR_WRAP is the match.
             EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_INCR_WRAP);
         }},
        {"two-sided stencil",
         {{D3DRS_TWOSIDEDSTENCILMODE, TRUE}, {D3DRS_CCW_STENCILFUNC, D3DCMP_NOTEQUAL}, {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_ZERO}},
         [] {
             EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST_TWO_SIDE_EXT));
             // With the two-side extension, GL's stencil queries answer for the active face. The
             // back face is selected for its two checks and the front face put back afterwards;
             // without that the front checks and the next row's query would read the back face.
             glActiveStencilFaceEXT(GL_BACK);
             EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_NOTEQUAL);
             EXPECT_EQ(Integer(GL_STENCIL_FAIL), GL_ZERO);
             glActiveStencilFaceEXT(GL_FRONT);
             EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_EQUAL);
             EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_INCR_WRAP);
         }},
        {"stencil off restores the defaults", {{D3DRS_STENCILENABLE, FALSE}}, [] {
             EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
             // GL goes back to GL_ALWAYS although the state last set in Direct3D is EQUAL: with
             // the test off, GL holds the defaults and the device keeps the caller's values to
             // itself.
             EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_ALWAYS);
         }},
        {"ambient", {{D3DRS_AMBIENT, D3DCOLOR_ARGB(255, 255, 0, 51)}}, [] {
             GLfloat ambient[4] = {};
             glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
             // A colour byte becomes a float by division by 255: red 255 gives 1 and blue 51 gives
             // 0.2.
             EXPECT_FLOAT_EQ(ambient[0], 1.0f);
             EXPECT_FLOAT_EQ(ambient[2], 0.2f);
         }},
        {"colour material from the vertex colour", {{D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}}, [] {
             EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
             EXPECT_EQ(Integer(GL_COLOR_MATERIAL_PARAMETER), GL_DIFFUSE);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Reads each state back from the device as well as from GL. This holds even for a value
        // that GL has not been given yet, such as the stencil reference set while the test is off.
        for (const auto& [state, value] : row.sets) {
            EXPECT_EQ(device->SetRenderState(state, value), D3D_OK);
            DWORD stored = 0;
            device->GetRenderState(state, &stored);
            EXPECT_EQ(stored, value);
        }
        row.check();
    }
    // GL keeps an error until it is asked for, so one query at the end covers the whole table. A
    // failure here does not say which row caused it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    device->Release();
}

// Sets each state twice and counts the GL calls made during the second set, which must be none. A
// state whose value is sent without a comparison with the last one fails here under its number.
TEST_F(Direct3DTest, RedundantRenderStatesMakeNoGLCall)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // The order matters for the stencil states: the test is switched on before the reference is
    // set, because with the test off the reference is held back and would reach no GL call in
    // either set.
    const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
        {D3DRS_ZENABLE, TRUE},          {D3DRS_ZWRITEENABLE, FALSE},          {D3DRS_CULLMODE, D3DCULL_CW},
        {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},  {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ZFUNC, D3DCMP_LESS},     {D3DRS_FILLMODE, D3DFILL_WIREFRAME},  {D3DRS_COLORWRITEENABLE, 0x7},
        {D3DRS_BLENDOP, D3DBLENDOP_MAX}, {D3DRS_DEPTHBIAS, FloatBits(0.5f)},       {D3DRS_SHADEMODE, D3DSHADE_FLAT},
        {D3DRS_STENCILENABLE, TRUE},    {D3DRS_STENCILREF, 3},                {D3DRS_ALPHAREF, 128},
        {D3DRS_AMBIENT, 0xFF102030},    {D3DRS_SCISSORTESTENABLE, TRUE},      {D3DRS_TWOSIDEDSTENCILMODE, TRUE},
    };
    for (const auto& [state, value] : states) {
        device->SetRenderState(state, value);
        // Taken between the two sets, because the first one is free to call GL.
        const std::uint64_t before = MacStandIn::GLCallCount();
        device->SetRenderState(state, value);
        EXPECT_EQ(MacStandIn::GLCallCount(), before) << "state " << state;
    }
    const std::uint64_t before = MacStandIn::GLCallCount();
    // The table above left ZENABLE at TRUE, so this is a real change.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    EXPECT_EQ(MacStandIn::GLCallCount(), before + 1); // a change is one call
    device->Release();
}

TEST_F(Direct3DTest, TeardownAndRecreationLeaveNothingBehind)
{
    // The first device of the process makes what stays for its lifetime
    // (the font cache is per context, the entry-point table once).
    const std::int64_t contexts = MacStandIn::LiveGLContextCount();
    const std::int64_t windows = MacStandIn::LiveDrawableWindowCount();
    const std::int64_t objects = MacStandIn::LiveGLObjectCount();
    // Three rounds, each compared with the same starting counts: a leak shows in the round that
    // makes it, and something that survives one device and upsets the next shows in the second or
    // third.
    for (int round = 0; round < 3; ++round) {
        IDirect3DDevice9* device = MakeDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(MacStandIn::LiveGLContextCount(), contexts + 1);
        EXPECT_GT(MacStandIn::LiveGLObjectCount(), objects); // the white texture
        // User-pointer draws: the device keeps a vertex and an index buffer
        // of its own for them, which go with it.
        const std::int64_t beforeDraws = MacStandIn::LiveGLObjectCount();
        // A 32 x 32 square in pixel coordinates. Its corners run round the edge, so the fan of two
        // triangles takes the four vertices in their natural order; a fan of n triangles needs n +
        // 2 vertices.
        const d3d9_test::RhwColour quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {32, 0, 0.5f, 1, 0xFFFFFFFF},
                                              {32, 32, 0.5f, 1, 0xFFFFFFFF}, {0, 32, 0.5f, 1, 0xFFFFFFFF}};
        const WORD fan[4] = {0, 1, 2, 3};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLEFAN, 0, 4, 2, fan, D3DFMT_INDEX16, quad, sizeof quad[0]), D3D_OK);
        EXPECT_EQ(MacStandIn::LiveGLObjectCount(), beforeDraws + 2); // one GL buffer each
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        EXPECT_EQ(back->Release(), 1u); // the device keeps its own
        IDirect3D9* owner = nullptr;
        // GetDirect3D hands out a reference, which has to be released before the fixture lets go
        // of its Direct3D object.
        device->GetDirect3D(&owner);
        EXPECT_EQ(owner, mD3D);
        owner->Release();
        EXPECT_EQ(device->Release(), 0u);
        // The counts are compared after the last Release, since the context, the implicit surfaces
        // and the two draw buffers go with the device. No GL query may follow in this round, as no
        // context is current any more.
        EXPECT_EQ(MacStandIn::LiveGLContextCount(), contexts);
        EXPECT_EQ(MacStandIn::LiveDrawableWindowCount(), windows);
        EXPECT_EQ(MacStandIn::LiveGLObjectCount(), objects);
        EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    }
}

// The first four calls spoil one argument each and leave the others good: the adapter number, the
// window, the parameters and the pointer for the result. So a refusal can be put down to that one
// argument.
TEST_F(Direct3DTest, CreationRefusesBadArgumentsAndUnavailableFormats)
{
    D3DPRESENT_PARAMETERS parameters = Windowed(64, 64, D3DFMT_D24S8);
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(mD3D->CreateDevice(1, D3DDEVTYPE_HAL, mWindow, 0, &parameters, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, 0, nullptr, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, 0, &parameters, nullptr), D3DERR_INVALIDCALL);
    // The pointer started out null, and the calls that were given its address must not have stored
    // a device in it.
    EXPECT_EQ(device, nullptr);

    // 32 depth bits fall back to 24.
    parameters = Windowed(64, 64, D3DFMT_D32);
    device = MakeDevice(&parameters);
    ASSERT_NE(device, nullptr);
    EXPECT_GE(Integer(GL_DEPTH_BITS), 24);
    device->Release();

    // Auxiliary buffers the renderer does not have: no pixel format, nothing left.
    const std::int64_t contexts = MacStandIn::LiveGLContextCount();
    QEL::gRendererAuxBufferCount = 1;
    parameters = Windowed(64, 64, D3DFMT_D24S8);
    EXPECT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, 0, &parameters, &device), D3DERR_INVALIDCALL);
    // A creation that fails part of the way has to undo what it had begun: the context count is as
    // before, and no half-made context is left current.
    EXPECT_EQ(MacStandIn::LiveGLContextCount(), contexts);
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);
}

// Calls Reset twice. The first asks for the size the device already has and must keep the back
// buffer surface; the second changes the size, and the viewport, the display mode and the depth
// surface must follow.
TEST_F(Direct3DTest, ResetKeepsTheDeviceUnlessTheModeChanges)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    D3DPRESENT_PARAMETERS same = Windowed(64, 64, D3DFMT_D16); // only the depth format differs
    IDirect3DSurface9* before = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &before);
    // The surface is released at once and the pointer kept for its address alone. The device's own
    // reference keeps the surface alive while the mode stays the same, so comparing the two
    // addresses is meaningful.
    before->Release();
    EXPECT_EQ(device->Reset(&same), D3D_OK);
    IDirect3DSurface9* after = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &after);
    after->Release();
    EXPECT_EQ(after, before);

    // Width and height differ, so that a mix-up of the two would show.
    D3DPRESENT_PARAMETERS smaller = Windowed(32, 48, D3DFMT_D24S8);
    EXPECT_EQ(device->Reset(&smaller), D3D_OK);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 48u);
    D3DDISPLAYMODE mode{};
    device->GetDisplayMode(0, &mode);
    // The display mode of a windowed device is the back buffer's size here, not the screen's.
    EXPECT_EQ(mode.Height, 48u);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    D3DSURFACE_DESC desc{};
    depth->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    // The first Reset asked for D16 and this one for D24S8, so the surface must have the format of
    // the latest parameters.
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);
    depth->Release();
    EXPECT_EQ(device->Release(), 0u);
}

// Hands a windowed device an all-zero ramp and then asks the system, not the device, for the
// display's table. Entry 255 is the brightest: it reads 1 if the ramp was left alone and would
// read 0 had it been applied.
TEST_F(Direct3DTest, AWindowedDeviceLeavesTheGammaAlone)
{
    std::vector<CGGammaValue> red(256), green(256), blue(256);
    CGTableCount count = 0;
    IDirect3DDevice9* device = MakeDevice();
    D3DGAMMARAMP ramp{};
    device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp); // all black, were it applied
    CGGetDisplayTransferByTable(0, 256, red.data(), green.data(), blue.data(), &count);
    EXPECT_FLOAT_EQ(red[255], 1.0f);
    device->Release();
}

// The target is cleared to 0 in all four bytes, so a red byte of 255 in the upper left 16 x 16
// pixels can come only from the text, and the pixel at (40, 40) keeps an alpha of 0.
TEST_F(Direct3DTest, OverlayTextDrawsWhiteAtTheTopLeftAndRestoresState)
{
    IDirect3DDevice9* device = MakeDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Blending is switched on beforehand so that the check after the drawing has something to find
    // restored.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    GLint before[4] = {};
    glGetIntegerv(GL_VIEWPORT, before);
    ASSERT_TRUE(QEL::DrawOverlayText(2, 12, "88"));
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            white += ReadPixel(x, y, 64)[0] == 255 ? 1 : 0;
    // A loose lower bound, since the exact number of white pixels depends on the shapes of the
    // font's digits.
    EXPECT_GT(white, 10);
    EXPECT_EQ(ReadPixel(40, 40, 64), (Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], before[2]);
    device->Release(); // the font's lists go with the context
}

// For each kind of drawing, sets up GL state that is easy to recognise, saves it, checks what the
// drawing would find, changes more state, restores, and checks that the first state is back. The
// device's context supplies the GL, while the state is set with plain GL calls.
TEST_F(DeviceTest, PlainGLDrawingSavesTheStateItChangesAndRestoresIt)
{
    // One kind of drawing, with the projection and viewport it should find after the save. The
    // four projection numbers are compared with elements 0, 5, 12 and 13 of GL's column-major
    // matrix.
    struct Row {
        const char* name;
        QEL::GLDrawSetup setup;
        float projection[4]; // x scale, y scale, x and y translation inside the save
        GLint viewport[4];   // inside the save
    };
    // The pixel projections turn a size into scales of 2 / width and -2 / height with translations
    // of -1 and 1. For 64 x 32, x = 32 gives 32 x 2 / 64 - 1 = 0, the middle, and y = 32 gives 1 -
    // 2 = -1, the bottom, so rows count downwards. The first two rows give no size and keep the
    // viewport set in the loop.
    const Row rows[] = {
        {"copying pixels", QEL::GLDrawSetup{}, {3, 3, 0, 0}, {1, 2, 30, 40}},
        {"identity matrices", QEL::GLDrawSetup{0, 0, false, true, false}, {1, 1, 0, 0}, {1, 2, 30, 40}},
        {"frame-rate text", QEL::GLDrawSetup{64, 32, false, true, true}, {2.0f / 64, -2.0f / 32, -1, 1}, {0, 0, 64, 32}},
        {"textured quad", QEL::GLDrawSetup{16, 16, true, true, true}, {2.0f / 16, -2.0f / 16, -1, 1}, {0, 0, 16, 16}},
    };
    const QEL::GLDrawCaps& caps = QEL::GetGLDrawCaps();
    EXPECT_GE(caps.textureUnits, 2);
    EXPECT_TRUE(caps.glsl);
    // Comparing addresses shows that both calls return the same object, not an equal copy.
    EXPECT_EQ(&caps, &QEL::GetGLDrawCaps()) << "probed once";
    // A minimal vertex program, needed so that a program other than 0 is in use when the state is
    // saved. Otherwise a restore that forgot the program would go unnoticed.
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* source = "void main() { gl_Position = gl_Vertex; }";
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The state is set again for every row and differs from what the drawing should get: a
        // program in use, unit 2 active, blending and depth test on, and a projection scaled by 3
        // that can be told from the identity.
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE2);
        glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glViewport(1, 2, 30, 40);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glScalef(3, 3, 3);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();

        QEL::GLStateSave* save = QEL::SaveGLState(row.setup);
        ASSERT_NE(save, nullptr);
        // The save records the values from before it changed them. The checks that follow look at
        // GL itself: fixed function, unit 0, blending, depth test and depth writes off.
        EXPECT_EQ(save->activeTexture, static_cast<uint32_t>(GL_TEXTURE2));
        EXPECT_EQ(save->program, program);
        EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);
        // The drawing's matrices take GL's own window origin.
        EXPECT_EQ(Integer(GL_CLIP_ORIGIN), row.setup.identityMatrices || row.setup.pixelProjection ? GL_LOWER_LEFT : GL_UPPER_LEFT);
        GLfloat m[16] = {};
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        EXPECT_FLOAT_EQ(m[0], row.projection[0]);
        EXPECT_FLOAT_EQ(m[5], row.projection[1]);
        EXPECT_FLOAT_EQ(m[12], row.projection[2]);
        EXPECT_FLOAT_EQ(m[13], row.projection[3]);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], row.viewport[0]);
        EXPECT_EQ(viewport[2], row.viewport[2]);
        EXPECT_EQ(viewport[3], row.viewport[3]);
        // What the drawing does to the state goes with the restore.
        glEnable(GL_CULL_FACE);
        // Red writes go off, and culling was switched on just before. Neither is changed by the
        // test before the restore, so finding both undone shows that the restore also covers state
        // the drawing touched by itself.
        glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
        QEL::RestoreGLState(save);

        EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
        EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
        EXPECT_EQ(Integer(GL_CLIP_ORIGIN), GL_UPPER_LEFT);
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_TRUE(mask[0]);
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        EXPECT_FLOAT_EQ(m[0], 3.0f);
        EXPECT_FLOAT_EQ(m[12], 0.0f);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 1);
        EXPECT_EQ(viewport[3], 40);
        // A depth of 1 is GL's lowest, so every matrix pushed by the save has been popped. One
        // push left over in each row would add up and in the end overflow the stack.
        EXPECT_EQ(Integer(GL_PROJECTION_STACK_DEPTH), 1);
        EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // A null save has to be accepted, too.
    QEL::RestoreGLState(nullptr);
    // The program is taken out of use before it is deleted, because GL puts off deleting a program
    // that is current. The unit, the projection and the matrix mode then go back to plain values.
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(shader);
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// Begin returns the level of the new event, counted from 0, and End the level of the one it
// closes: Frame 0, Shadows 1, then 1 and 0 on the way out. An End with nothing open gives -1 and
// must add no comment. The markers need no device, hence the plain TEST.
TEST(PerfMarkers, EndWithoutBeginIsMinusOneAndSendsNothing)
{
    MacStandIn::ClearProfilerComments();
    EXPECT_EQ(D3DPERF_EndEvent(), -1);
    EXPECT_TRUE(MacStandIn::ProfilerComments().empty());
    EXPECT_EQ(D3DPERF_BeginEvent(0, L"Frame"), 0);
    EXPECT_EQ(D3DPERF_BeginEvent(0, L"Shadows"), 1);
    D3DPERF_SetMarker(0, L"here");
    EXPECT_EQ(D3DPERF_EndEvent(), 1);
    EXPECT_EQ(D3DPERF_EndEvent(), 0);
    EXPECT_EQ(D3DPERF_EndEvent(), -1);
    // The END lines carry names although D3DPERF_EndEvent is given none, so the names of open
    // events must be kept and taken back last in, first out.
    const std::vector<std::string> expected = {"BEGIN: Frame", "BEGIN: Shadows", "MARK: here", "END: Shadows", "END: Frame"};
    EXPECT_EQ(MacStandIn::ProfilerComments(), expected);
    MacStandIn::ClearProfilerComments();
}

// Holds the back buffer beyond the device's last Release. The surface must then forget the device,
// so that GetDevice fails cleanly, and still answer what it knows by itself.
TEST_F(Direct3DTest, ASurfaceKeptPastItsDeviceIsDetached)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(back->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // GetDevice added a reference. Were it not given back, the Release below would return 1 and
    // the device would live on.
    owner->Release();
    EXPECT_EQ(device->Release(), 0u); // the implicit surfaces hold no device reference
    // Starts as the old device address, so that the null afterwards must come from the call.
    IDirect3DDevice9* gone = device;
    EXPECT_EQ(back->GetDevice(&gone), D3DERR_INVALIDCALL);
    EXPECT_EQ(gone, nullptr);
    D3DSURFACE_DESC desc{};
    // The description comes from the surface's own data and needs no device.
    EXPECT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(back->Release(), 0u);
}

// Two devices live at once on one window. The second is offered the first one's buffers and
// texture, the first and its resources then go away, and the second is asked what it has bound.
TEST_F(Direct3DTest, ResourcesOfAnotherDeviceAreRefusedAsSourcesIndicesAndTextures)
{
    // The device keeps no reference to what is bound; a resource tells only
    // its own device when it is released, so binding another device's would
    // leave this one pointing at freed memory.
    IDirect3DDevice9* first = MakeDevice();
    ASSERT_NE(first, nullptr);
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(first->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
    ASSERT_EQ(first->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    ASSERT_EQ(first->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DDevice9* second = MakeDevice();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->SetStreamSource(0, vertices, 0, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(second->SetIndices(indices), D3DERR_INVALIDCALL);
    EXPECT_EQ(second->SetTexture(0, texture), D3DERR_INVALIDCALL);
    // Each count falls to 0, so the refused calls took no reference either.
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(first->Release(), 0u);

    // Asked only after the first device and its resources are gone: a binding that had been kept
    // in spite of the error code would now hand out a stale pointer.
    IDirect3DVertexBuffer9* bound = nullptr;
    UINT offset = 1, stride = 1;
    ASSERT_EQ(second->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    IDirect3DIndexBuffer9* boundIndices = nullptr;
    ASSERT_EQ(second->GetIndices(&boundIndices), D3D_OK);
    EXPECT_EQ(boundIndices, nullptr);
    IDirect3DBaseTexture9* boundTexture = nullptr;
    ASSERT_EQ(second->GetTexture(0, &boundTexture), D3D_OK);
    EXPECT_EQ(boundTexture, nullptr);

    // Its own resources bind as before.
    ASSERT_EQ(second->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
    EXPECT_EQ(second->SetStreamSource(0, vertices, 0, 16), D3D_OK);
    // Released while still bound, and the count is 0 because a binding adds no reference; the
    // buffer has to tell its own device before it goes.
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
}

namespace {

// The smallest object tied to a device: what shaders, declarations and
// queries build on.
class DependentObject : public IDirect3DDeviceDependent_QEL {
public:
    using IDirect3DDeviceDependent_QEL::IDirect3DDeviceDependent_QEL;
};

} // namespace

// Follows the device's reference count with a dependent object attached: the object holds one
// reference and is listed with the device, and either of the two owners may be the last to let go.
TEST_F(Direct3DTest, DependentObjectsHoldTheDeviceUntilItGoes)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    auto* mac = static_cast<IDirect3DDevice_Mac*>(device);
    // Only the difference from this count is checked, since the device may have registered objects
    // of its own.
    const size_t registered = mac->DependentCount();
    auto* object = new DependentObject(mac);
    EXPECT_EQ(mac->DependentCount(), registered + 1);
    EXPECT_EQ(device->AddRef(), 3u); // the game's, the object's, this one
    device->Release();
    delete object;
    EXPECT_EQ(mac->DependentCount(), registered);
    EXPECT_EQ(device->AddRef(), 2u);
    device->Release();

    auto* survivor = new DependentObject(mac);
    // After this the device lives by the object's reference alone. GetDevice below raises the
    // count to 2, and releasing that leaves the 1 which is checked.
    device->Release(); // the game's reference: the object's keeps the device
    IDirect3DDevice9* held = nullptr;
    ASSERT_EQ(survivor->GetDevice(&held), D3D_OK);
    EXPECT_EQ(held, device);
    EXPECT_EQ(held->Release(), 1u);
    delete survivor; // the last reference: the device goes with it
    // Deleting the object must have destroyed the device, and its context with it, so neither
    // pointer may be used from here on.
    EXPECT_EQ(MacStandIn::LiveGLContextCount(), 0);
}

// The device's cursor shows through the system's show count. The first ShowCursor(TRUE) puts the
// count of -2 aside and sets 0; ShowCursor(FALSE) gives the -2 back. Had the second TRUE saved the
// count again, 0 would have replaced the -2 and the game's hiding would be lost.
TEST_F(Direct3DTest, TheDeviceCursorShowsOverAHiddenSystemCursorAndGivesItBack)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    QEL::SetCursorShowCount(-2); // the game hid the system cursor twice
    EXPECT_EQ(device->ShowCursor(TRUE), TRUE);
    EXPECT_EQ(QEL::GetCursorShowCount(), 0);
    EXPECT_EQ(device->ShowCursor(TRUE), TRUE); // already shown: the count is saved once
    // The result is TRUE for all four calls here, the hiding ones included.
    EXPECT_EQ(device->ShowCursor(FALSE), TRUE);
    EXPECT_EQ(QEL::GetCursorShowCount(), -2);
    EXPECT_EQ(device->ShowCursor(FALSE), TRUE); // not shown: nothing to give back
    EXPECT_EQ(QEL::GetCursorShowCount(), -2);
    EXPECT_EQ(device->SetCursorProperties(0, 0, nullptr), D3DERR_INVALIDCALL);
    // The show count is set through functions that take no device and would outlast this one, so
    // it is reset for the tests that follow.
    QEL::ResetCursorsForTest();
    device->Release();
}
