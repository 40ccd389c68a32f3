// Depth, clipping and clears as Direct3D defines them, read back through
// GetRenderTargetData: clip-space z from 0 to w onto the depth range,
// pre-transformed depth clamped instead of clipped, user clip planes
// (world space for the fixed pipeline, clip space for vertex shaders) and
// the rectangles of Clear. Each behaviour is checked on transformed,
// pre-transformed and vertex-shader input where it applies.
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"

#include <memory>
#include <vector>

using d3d9_test::PixelProbe;
using d3d9_test::ReadBackCase;

namespace {

using d3d9_test::Input;
using d3d9_test::kBlack;
using d3d9_test::kEveryInput;
using d3d9_test::kBlue;
using d3d9_test::kGreen;
using d3d9_test::kRed;
using d3d9_test::NameOf;

using d3d9_test::XyzColour;
using d3d9_test::RhwColour;

// A quad over the clip-space rectangle (x0, y0)-(x1, y1) at depth z, with
// identity transforms (or the screen pixels it covers for pre-transformed
// input), through the given input path.
void DrawQuad(IDirect3DDevice9* d, Input input, float z, D3DCOLOR colour, float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1)
{
    // Pre-transformed vertices skip the transforms, so the clip-space rectangle is turned into
    // pixels here, for a 64 x 64 target. x -1 gives (-1 + 1) * 32 = 0 and x 1 gives 64; y is
    // flipped because pixel rows count downwards, so y 1 gives row 0 and y -1 gives row 64. A
    // target of another size would need other factors.
    if (input == Input::Pretransformed) {
        const auto px = [](float x) { return (x + 1) * 32; };
        const auto py = [](float y) { return (1 - y) * 32; };
        // The order top left, top right, bottom left, bottom right makes two strip triangles that
        // cover the rectangle. z is passed through unchanged, and the 1 after it is the reciprocal
        // w.
        const RhwColour quad[4] = {{px(x0), py(y1), z, 1, colour}, {px(x1), py(y1), z, 1, colour}, {px(x0), py(y0), z, 1, colour},
                                   {px(x1), py(y0), z, 1, colour}};
        d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColour)), D3D_OK);
        return;
    }
    const XyzColour quad[4] = {{x0, y1, z, colour}, {x1, y1, z, colour}, {x0, y0, z, colour}, {x1, y0, z, colour}};
    // Declared outside the branch so that the shader object lives until the draw at the end of the
    // function; declared inside it, the object would be destroyed before the draw.
    std::unique_ptr<d3d9_test::PassThroughVertexShader> shader;
    // Both shader inputs take the same path here. What sets GLSL and ARB apart is the default that
    // RunOnEveryInput sets before the case runs.
    if (input == Input::VertexShaderGLSL || input == Input::VertexShaderARB) {
        shader = std::make_unique<d3d9_test::PassThroughVertexShader>(d);
        shader->Bind();
    } else {
        d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    }
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColour)), D3D_OK);
}

// Fixture for the tests below. It adds a loop over input paths to the shared Direct3D fixture, so
// one list of expectations can be held against fixed-function, pre-transformed and shader
// vertices.
class DepthClipTest : public d3d9_test::Direct3DTest {
protected:
    // The cases once for each input path.
    void RunOnEveryInput(const std::vector<Input>& inputs, const std::function<std::vector<ReadBackCase>(Input)>& cases)
    {
        for (const Input input : inputs) {
            SCOPED_TRACE(NameOf(input));
            // Must come before the cases run: DrawQuad creates its vertex shader while a case is
            // drawing, so the default has to be in place by then. It is false for the ARB input
            // and true for the others.
            QEL::SetGenerateGLSLDefault(input != Input::VertexShaderARB);
            // The list is built afresh for each input, which lets a test add or leave out cases
            // depending on the path.
            RunReadBackCases(cases(input));
        }
    }

};


// A depth test against a cleared depth: the quad at z drawn green over black where it passes.
ReadBackCase DepthCase(const char* name, Input input, float clearZ, DWORD function, float z, bool passes)
{
    // The lambda runs after this function has returned, so it captures its arguments by value. It
    // clears depth and not colour, so a rejected quad is recognised by the black that the target
    // already held.
    return {name,
            [=](IDirect3DDevice9* d) {
                d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, clearZ, 0);
                d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
                d->SetRenderState(D3DRS_ZFUNC, function);
                DrawQuad(d, input, z, kGreen);
            },
            {{32, 32, passes ? kGreen : kBlack}, {4, 60, passes ? kGreen : kBlack}},
            0};
}

} // namespace

// The clear depths bracket the expected result from both sides, so a wrong mapping fails at least
// one case. Under GL's own convention of -1 to 1, z 0.5 would land on (0.5 + 1) / 2 = 0.75 and
// fail LESS against 0.75, and z 0.2 would land on 0.6 and fail against 0.25.
TEST_F(DepthClipTest, ClipSpaceZFromZeroToWFillsTheWholeDepthRange)
{
    RunOnEveryInput(kEveryInput, [](Input input) {
        std::vector<ReadBackCase> cases{
            DepthCase("z 0 against a clear of 0 passes LESSEQUAL", input, 0.0f, D3DCMP_LESSEQUAL, 0.0f, true),
            DepthCase("z 0.5 against a clear of 0.75 passes LESS", input, 0.75f, D3DCMP_LESS, 0.5f, true),
            DepthCase("z 0.8 against a clear of 0.75 fails LESS", input, 0.75f, D3DCMP_LESS, 0.8f, false),
            DepthCase("z 0.3 against a clear of 0.25 fails LESS", input, 0.25f, D3DCMP_LESS, 0.3f, false),
            DepthCase("z 0.2 against a clear of 0.25 passes LESS", input, 0.25f, D3DCMP_LESS, 0.2f, true),
            DepthCase("z 1 against a clear of 1 passes LESSEQUAL", input, 1.0f, D3DCMP_LESSEQUAL, 1.0f, true),
        };
        // Pre-transformed vertices are not clipped by devices without D3DPMISCCAPS_CLIPTLVERTS.
        if (input != Input::Pretransformed) {
            // D3DCMP_ALWAYS takes the depth comparison out of play, so a black pixel can come from
            // clipping alone.
            cases.push_back(DepthCase("z -0.1 is clipped even where the depth test always passes", input, 1.0f, D3DCMP_ALWAYS, -0.1f, false));
            cases.push_back(DepthCase("z 1.1 is clipped", input, 1.0f, D3DCMP_ALWAYS, 1.1f, false));
        }
        return cases;
    });
}

// Uses D3DCMP_EQUAL to pin the clamped value exactly: z 1.5 draws over a clear of 1 if it became
// 1, while clipping it or keeping a different depth would leave black. The two cases at 0.5 and
// 0.8 show that depths inside the range keep their value and are still tested.
TEST_F(DepthClipTest, ClippingOffClampsPretransformedDepthInsteadOfClipping)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(mD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The premise of the expectations below: a device that reported this capability would be
    // allowed to clip pre-transformed vertices by depth.
    EXPECT_EQ(caps.PrimitiveMiscCaps & D3DPMISCCAPS_CLIPTLVERTS, 0u);
    const auto clamped = [](const char* name, float clearZ, DWORD function, float z, DWORD clipping, D3DCOLOR expected) {
        return ReadBackCase{name,
                            [=](IDirect3DDevice9* d) {
                                d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, clearZ, 0);
                                d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
                                d->SetRenderState(D3DRS_ZFUNC, function);
                                d->SetRenderState(D3DRS_CLIPPING, clipping);
                                DrawQuad(d, Input::Pretransformed, z, kGreen);
                            },
                            {{32, 32, expected}},
                            0};
    };
    RunReadBackCases({
        clamped("z 1.5 lands on depth 1", 1.0f, D3DCMP_EQUAL, 1.5f, FALSE, kGreen),
        clamped("z -0.5 lands on depth 0", 0.0f, D3DCMP_EQUAL, -0.5f, FALSE, kGreen),
        clamped("z 0.5 is untouched", 0.75f, D3DCMP_LESS, 0.5f, FALSE, kGreen),
        clamped("z 0.8 still fails against 0.75", 0.75f, D3DCMP_LESS, 0.8f, FALSE, kBlack),
    });
}

// Without D3DPMISCCAPS_CLIPTLVERTS pre-transformed depth is never clipped:
// with D3DRS_CLIPPING on (the default) it is clamped onto the depth range,
// and with the depth test off a quad draws whatever its z.
TEST_F(DepthClipTest, PretransformedDepthIsClampedWithClippingOnAndDrawsWithoutADepthTest)
{
    // The depth-test switch is a parameter here, and D3DRS_CLIPPING is left untouched so that its
    // default applies. The cases with the test off also set D3DCMP_NEVER, so a green pixel proves
    // that the comparison is not consulted at all.
    const auto pretransformed = [](const char* name, DWORD zEnable, float clearZ, DWORD function, float z, D3DCOLOR expected) {
        return ReadBackCase{name,
                            [=](IDirect3DDevice9* d) {
                                d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, clearZ, 0);
                                d->SetRenderState(D3DRS_ZENABLE, zEnable);
                                d->SetRenderState(D3DRS_ZFUNC, function);
                                DrawQuad(d, Input::Pretransformed, z, kGreen);
                            },
                            {{32, 32, expected}, {1, 62, expected}},
                            0};
    };
    RunReadBackCases({
        pretransformed("z 1.5 lands on depth 1", D3DZB_TRUE, 1.0f, D3DCMP_EQUAL, 1.5f, kGreen),
        pretransformed("z -0.5 lands on depth 0", D3DZB_TRUE, 0.0f, D3DCMP_EQUAL, -0.5f, kGreen),
        pretransformed("z -0.5 still passes LESS against 0.25", D3DZB_TRUE, 0.25f, D3DCMP_LESS, -0.5f, kGreen),
        pretransformed("z 2 with the depth test off", D3DZB_FALSE, 0.5f, D3DCMP_NEVER, 2.0f, kGreen),
        pretransformed("z -1 with the depth test off", D3DZB_FALSE, 0.5f, D3DCMP_NEVER, -1.0f, kGreen),
    });
}

// The viewport's MinZ and MaxZ rescale depth from every input, and clamped
// pre-transformed depth stays within them. A range where MinZ meets MaxZ
// is widened to 0.001 above MinZ, as Direct3D draws it.
TEST_F(DepthClipTest, TheViewportsDepthRangeAppliesToEveryInput)
{
    // Depth lands on MinZ + z * (MaxZ - MinZ): for 0.25 to 0.75, z 0.5 gives 0.25 + 0.5 * 0.5 =
    // 0.5. Each clear value sits close to the expected depth, on the side that tells the right
    // result from an unscaled one or from a neighbouring one.
    RunOnEveryInput(kEveryInput, [](Input input) {
        const auto ranged = [input](const char* name, float minZ, float maxZ, float clearZ, float z, bool passes) {
            return ReadBackCase{name,
                                [=](IDirect3DDevice9* d) {
                                    const D3DVIEWPORT9 viewport{0, 0, 64, 64, minZ, maxZ};
                                    d->SetViewport(&viewport);
                                    // Matters most where MinZ equals MaxZ or MaxZ passes 1: the
                                    // adjustment made for drawing must not show in what the
                                    // application reads back.
                                    D3DVIEWPORT9 back{};
                                    d->GetViewport(&back);
                                    EXPECT_EQ(back.MaxZ, maxZ); // kept as set
                                    // The clear depth is an absolute value that the viewport's
                                    // range does not rescale. If it were rescaled, the clear of
                                    // 0.2 would become 0.25 + 0.2 * 0.5 = 0.35, and z 0, landing
                                    // on 0.25, would wrongly pass.
                                    d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, clearZ, 0);
                                    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
                                    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
                                    DrawQuad(d, input, z, kGreen);
                                },
                                {{32, 32, passes ? kGreen : kBlack}},
                                0};
        };
        std::vector<ReadBackCase> cases{
            ranged("z 0 lands on 0.25, behind a clear of 0.2", 0.25f, 0.75f, 0.2f, 0.0f, false),
            ranged("z 1 lands on 0.75, before a clear of 0.8", 0.25f, 0.75f, 0.8f, 1.0f, true),
            ranged("z 0.5 lands on 0.5, behind a clear of 0.45", 0.25f, 0.75f, 0.45f, 0.5f, false),
            ranged("MinZ = MaxZ = 0.5: z 0 lands on 0.5, before a clear of 0.5004", 0.5f, 0.5f, 0.5004f, 0.0f, true),
            ranged("MinZ = MaxZ = 0.5: z 1 lands on 0.501, behind a clear of 0.5004", 0.5f, 0.5f, 0.5004f, 1.0f, false),
            // A MaxZ past 1 is taken (the renderer's depth-biased passes set
            // 0.000002 to 1.000002); the depth stays within 0 to 1.
            ranged("MaxZ past 1: z 0.5 lands on 0.5, before a clear of 0.5004", 0.000002f, 1.000002f, 0.5004f, 0.5f, true),
            ranged("MaxZ past 1: z 1 lands on 1, not before a clear of 1", 0.000002f, 1.000002f, 1.0f, 1.0f, false),
        };
        // Clamping has to use the viewport's MaxZ and not 1: 0.75 passes LESS against 0.8, but 1
        // would fail. Transformed input is left out because z 1.5 is clipped there.
        if (input == Input::Pretransformed)
            cases.push_back(ranged("z 1.5 is clamped onto 0.75", 0.25f, 0.75f, 0.8f, 1.5f, true));
        return cases;
    });
}

// A viewport's depth range may reach past 1 (D3DVIEWPORT9 puts no bound on
// MaxZ): clip-space z from 0 to w still lands on MinZ + (z / w)(MaxZ - MinZ),
// a depth past 1 is held at 1, and Direct3D's 0 <= z <= w clipping stays.
// GL's depth range clamps its arguments to [0, 1], which took MaxZ 7.5 as 1.
TEST_F(DepthClipTest, ADepthRangePastOneLandsWhereDirect3DPutsItAndIsHeldAtOne)
{
    // The cases are chosen so that a MaxZ cut down to 1 is noticed. z 0.1 would then stay at 0.1
    // and pass against 0.7, where 0.1 * 7.5 = 0.75 fails; z 0.5 would stay at 0.5 and pass against
    // 0.99, where 3.75 held at 1 fails.
    RunOnEveryInput(kEveryInput, [](Input input) {
        const auto ranged = [input](const char* name, float maxZ, float clearZ, DWORD function, float z, bool passes,
                                    bool userPlane = false) {
            return ReadBackCase{name,
                                [=](IDirect3DDevice9* d) {
                                    const D3DVIEWPORT9 viewport{0, 0, 64, 64, 0.0f, maxZ};
                                    d->SetViewport(&viewport);
                                    d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, clearZ, 0);
                                    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
                                    d->SetRenderState(D3DRS_ZFUNC, function);
                                    // The plane's edge falls on pixel column 32, so the probe at x
                                    // 40 is on the kept side and the one at x 8 on the cut side.
                                    // Without the plane both probes expect the same colour.
                                    if (userPlane) {
                                        // x >= 0 kept, in world space and clip space alike under identity transforms.
                                        const float plane[4] = {1, 0, 0, 0};
                                        d->SetClipPlane(0, plane);
                                        d->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
                                    }
                                    DrawQuad(d, input, z, kGreen);
                                },
                                {{40, 32, passes ? kGreen : kBlack}, {8, 32, passes && !userPlane ? kGreen : kBlack}},
                                0};
        };
        std::vector<ReadBackCase> cases{
            ranged("MaxZ 7.5: z 0.1 lands on 0.75, before a clear of 0.8", 7.5f, 0.8f, D3DCMP_LESS, 0.1f, true),
            ranged("MaxZ 7.5: z 0.1 lands on 0.75, behind a clear of 0.7", 7.5f, 0.7f, D3DCMP_LESS, 0.1f, false),
            ranged("MaxZ 7.5: z 0.5 is held at 1, equal to a clear of 1", 7.5f, 1.0f, D3DCMP_LESSEQUAL, 0.5f, true),
            ranged("MaxZ 7.5: z 0.5 is held at 1, behind a clear of 0.99", 7.5f, 0.99f, D3DCMP_LESSEQUAL, 0.5f, false),
            ranged("MaxZ 1: z 0.5 lands on 0.5, behind a clear of 0.45 (the range within [0, 1] as before)", 1.0f, 0.45f,
                   D3DCMP_LESS, 0.5f, false),
        };
        // Pre-transformed input is excluded because its depth is clamped, not clipped, and it
        // would draw in the first two cases.
        if (input != Input::Pretransformed) {
            cases.push_back(ranged("MaxZ 7.5: z -0.1 is clipped, as in front of the near plane", 7.5f, 1.0f, D3DCMP_ALWAYS, -0.1f, false));
            cases.push_back(ranged("MaxZ 7.5: z 1.1 is clipped, as past the far plane", 7.5f, 1.0f, D3DCMP_ALWAYS, 1.1f, false));
            // Guards against the two mechanisms displacing each other: the right half must still
            // get depth 0.75 and pass against 0.8 while the left half is cut away.
            cases.push_back(ranged("MaxZ 7.5 beside a user plane: the plane still cuts, the range still holds", 7.5f, 0.8f, D3DCMP_LESS,
                                   0.1f, true, true));
        }
        return cases;
    });
}

// D3DRS_CLIPPING FALSE tells Direct3D the geometry lies inside the clip
// volume; it does not give depth outside the viewport's range a place in
// it. Transformed vertices past the far plane or before the near one stay
// unseen with clipping off, with the depth test on or off, under a depth
// range within [0, 1] and under one past it.
TEST_F(DepthClipTest, ClippingOffLeavesTransformedDepthOutsideTheRangeUnseen)
{
    // Pre-transformed input is missing on purpose: with clipping off its out-of-range depth is
    // clamped and drawn, as the earlier tests expect.
    RunOnEveryInput({Input::Transformed, Input::VertexShaderGLSL, Input::VertexShaderARB}, [](Input input) {
        const auto unclipped = [input](const char* name, float maxZ, DWORD zEnable, float z, bool seen) {
            return ReadBackCase{name,
                                [=](IDirect3DDevice9* d) {
                                    const D3DVIEWPORT9 viewport{0, 0, 64, 64, 0.0f, maxZ};
                                    d->SetViewport(&viewport);
                                    d->SetRenderState(D3DRS_CLIPPING, FALSE);
                                    d->SetRenderState(D3DRS_ZENABLE, zEnable);
                                    // With ALWAYS the comparison rejects nothing, so an unseen
                                    // quad was removed for its z and not by the depth buffer.
                                    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
                                    DrawQuad(d, input, z, kGreen);
                                },
                                {{32, 32, seen ? kGreen : kBlack}, {4, 60, seen ? kGreen : kBlack}},
                                0};
        };
        // The two drawn cases are controls, showing that the setup can produce green. Under MaxZ
        // 7.5 the bound is still z against w, not the resulting depth: z 1.5 goes unseen because
        // it is past w.
        return std::vector<ReadBackCase>{
            unclipped("MaxZ 1: z 1.5 with the depth test on", 1.0f, D3DZB_TRUE, 1.5f, false),
            unclipped("MaxZ 1: z 1.5 with the depth test off", 1.0f, D3DZB_FALSE, 1.5f, false),
            unclipped("MaxZ 1: z -0.5 with the depth test off", 1.0f, D3DZB_FALSE, -0.5f, false),
            unclipped("MaxZ 1: z 0.5 is drawn", 1.0f, D3DZB_TRUE, 0.5f, true),
            unclipped("MaxZ 7.5: z 1.5 with the depth test on", 7.5f, D3DZB_TRUE, 1.5f, false),
            unclipped("MaxZ 7.5: z 1.5 with the depth test off", 7.5f, D3DZB_FALSE, 1.5f, false),
            unclipped("MaxZ 7.5: z -0.5 with the depth test on", 7.5f, D3DZB_TRUE, -0.5f, false),
            unclipped("MaxZ 7.5: z 0.1 is drawn", 7.5f, D3DZB_TRUE, 0.1f, true),
        };
    });
}

// A count of 0 clears the whole target only when the rectangle pointer is null. With an array
// given it means no rectangles, and the call still succeeds.
TEST_F(DepthClipTest, ClearWithNoRectanglesFromAnArrayClearsNothing)
{
    // The right and bottom edges are exclusive: of the probes for the count 1 case, (23, 23) is
    // the last pixel cleared on the diagonal, and (7, 7) is just outside the other corner.
    const D3DRECT rect{8, 8, 24, 24};
    RunReadBackCases({
        {"count 0 with a rectangle array",
         [&](IDirect3DDevice9* d) { EXPECT_EQ(d->Clear(0, &rect, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK); },
         {{16, 16, kBlack}, {40, 40, kBlack}},
         0},
        {"count 1 clears the rectangle only",
         [&](IDirect3DDevice9* d) { EXPECT_EQ(d->Clear(1, &rect, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK); },
         {{16, 16, kRed}, {40, 40, kBlack}, {7, 7, kBlack}, {23, 23, kRed}},
         0},
        {"count 0 with a rectangle array leaves the depth alone",
         [&](IDirect3DDevice9* d) {
             // Had this cleared depth to 0, even inside the rectangle, the quad at 0.5 would fail
             // LESS and the probe at (16, 16) would stay black.
             d->Clear(0, &rect, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
             d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
             d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
             DrawQuad(d, Input::Pretransformed, 0.5f, kGreen);
         },
         {{16, 16, kGreen}},
         0},
    });
}

// A point is kept where a*x + b*y + c*z + d*w >= 0. The probes lie on either side of the edge, so
// both the kept side and the space in which the plane is taken are checked.
TEST_F(DepthClipTest, UserClipPlanesKeepWhatLiesOnTheirPositiveSide)
{
    // Direct3D multiplies row vectors, so the translation sits in the fourth row; m[3][0] moves x
    // by 0.5, which is 16 pixels on a 64-pixel target.
    D3DMATRIX shiftRight{}; // x + 0.5
    for (int i = 0; i < 4; ++i)
        shiftRight.m[i][i] = 1;
    shiftRight.m[3][0] = 0.5f;
    const auto clipped = [&](Input input, const float plane[4], DWORD enable, DWORD clipping, bool shiftedView) {
        // The array parameter is really a pointer, and capturing it would store just the address.
        // The vector gives each returned lambda its own four values.
        const std::vector<float> copy(plane, plane + 4);
        return [=](IDirect3DDevice9* d) {
            EXPECT_EQ(d->SetClipPlane(0, copy.data()), D3D_OK);
            d->SetRenderState(D3DRS_CLIPPLANEENABLE, enable);
            d->SetRenderState(D3DRS_CLIPPING, clipping);
            if (shiftedView)
                d->SetTransform(D3DTS_VIEW, &shiftRight);
            DrawQuad(d, input, 0.5f, kGreen);
        };
    };
    const float keepRight[4] = {1, 0, 0, 0};
    // -x + 0.5 >= 0 keeps x <= 0.5, which puts the edge at pixel (0.5 + 1) * 32 = 48, between the
    // probes at 40 and 56.
    const float keepLeftOfHalf[4] = {-1, 0, 0, 0.5f};
    // In the shifted-view case the quad starts at pixel 16 and the world-space edge x = 0 moves to
    // pixel 48. So (8, 32) lies outside the quad, (40, 32) is cut by the plane and (56, 32)
    // remains; a plane taken in clip space would have left (40, 32) green.
    RunReadBackCases({
        {"x >= 0 keeps the right half", clipped(Input::Transformed, keepRight, D3DCLIPPLANE0, TRUE, false),
         {{16, 32, kBlack}, {48, 32, kGreen}}, 0},
        {"a plane that is not enabled clips nothing", clipped(Input::Transformed, keepRight, 0, TRUE, false),
         {{16, 32, kGreen}, {48, 32, kGreen}}, 0},
        {"clipping off turns the planes off", clipped(Input::Transformed, keepRight, D3DCLIPPLANE0, FALSE, false),
         {{16, 32, kGreen}, {48, 32, kGreen}}, 0},
        {"fixed-function planes are in world space: the view moves them with the geometry",
         clipped(Input::Transformed, keepRight, D3DCLIPPLANE0, TRUE, true), {{8, 32, kBlack}, {40, 32, kBlack}, {56, 32, kGreen}}, 0},
    });
    // The view shift is set here too, but must not move the plane. If it did, the edge would go
    // from x 0.5 to x 1, pixel 64, and the probe at (56, 32) would be green.
    RunOnEveryInput({Input::VertexShaderGLSL, Input::VertexShaderARB}, [&](Input input) {
        return std::vector<ReadBackCase>{
            {"a vertex shader's planes are in clip space, whatever the view",
             clipped(input, keepLeftOfHalf, D3DCLIPPLANE0, TRUE, true), {{40, 32, kGreen}, {56, 32, kBlack}}, 0},
        };
    });

    // The argument checks need no drawing, so they use a device of their own. Eight planes means
    // indices 0 to 7: index 7 must store and return its plane, and index 8 is refused by both the
    // setter and the getter.
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    EXPECT_EQ(caps.MaxUserClipPlanes, 8u);
    const float plane[4] = {1, 2, 3, 4};
    EXPECT_EQ(device->SetClipPlane(7, plane), D3D_OK);
    float back[4] = {};
    EXPECT_EQ(device->GetClipPlane(7, back), D3D_OK);
    EXPECT_EQ(back[3], 4.0f);
    EXPECT_EQ(device->SetClipPlane(8, plane), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetClipPlane(8, back), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetClipPlane(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Release(), 0u);
}

// A depth surface may be larger than the colour target, and its pixels must line up from the top
// left. The test writes depth through the small target and then reveals it by drawing on the large
// one.
TEST_F(DepthClipTest, DepthDrawnIntoASmallerTargetLandsOnTheSamePixelsOfTheDepthSurface)
{
    // The depth surface (the window's own under the back buffer, or one of
    // its own under a 64 x 64 target) starts at 1; a 32 x 32 target draws
    // depth 0.2 over its top left 16 x 16 pixels and 0.3 over the rest;
    // back on the large target a quad at 0.25 is hidden by the corner only.
    const auto shared = [](bool ownDepthSurface) {
        // The ASSERT macros return from the enclosing function without a value, so this lambda
        // must return void; a failure ends this case's drawing and not the test function itself.
        return [=](IDirect3DDevice9* d) {
            IDirect3DSurface9* large = nullptr;
            IDirect3DSurface9* depth = nullptr;
            IDirect3DSurface9* back = nullptr;
            IDirect3DSurface9* automatic = nullptr;
            // The window's back buffer and depth surface are fetched before anything is rebound,
            // so that they can be put back at the end. Both getters add a reference, which is
            // released below.
            ASSERT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
            ASSERT_EQ(d->GetDepthStencilSurface(&automatic), D3D_OK);
            if (ownDepthSurface) {
                ASSERT_EQ(d->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &large, nullptr), D3D_OK);
                ASSERT_EQ(d->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr), D3D_OK);
                d->SetRenderTarget(0, large);
                d->SetDepthStencilSurface(depth);
                d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
            } else {
                // Here large is the back buffer itself. The extra reference lets the cleanup
                // release large and back separately in both variants.
                large = back;
                large->AddRef();
            }
            IDirect3DTexture9* texture = nullptr;
            ASSERT_EQ(d->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
            IDirect3DSurface9* small = nullptr;
            texture->GetSurfaceLevel(0, &small);
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
            // The 64 x 64 depth surface stays bound under the 32 x 32 target; the switch also
            // resets the viewport to the whole of the new target.
            ASSERT_EQ(d->SetRenderTarget(0, small), D3D_OK);
            // Clears colour alone. The depth already in the shared surface has to survive, since
            // the later draws are compared with it.
            d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
            const RhwColour corner[4] = {{0, 0, 0.2f, 1, kRed}, {16, 0, 0.2f, 1, kRed}, {0, 16, 0.2f, 1, kRed}, {16, 16, 0.2f, 1, kRed}};
            d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, corner, sizeof(RhwColour)), D3D_OK);
            // The small target tests against the shared depth too: a quad at 0.3 stays behind the corner.
            const RhwColour behind[4] = {{0, 0, 0.3f, 1, kGreen}, {32, 0, 0.3f, 1, kGreen}, {0, 32, 0.3f, 1, kGreen}, {32, 32, 0.3f, 1, kGreen}};
            // Inside the corner 0.3 fails LESS against 0.2 and the red stays; elsewhere it passes
            // against 1, so the rest of the 32 x 32 area now holds 0.3.
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, behind, sizeof(RhwColour)), D3D_OK);
            const std::vector<D3DCOLOR> drawn = d3d9_test::ReadTarget(d, small);
            EXPECT_EQ(drawn[8 * 32 + 8], kRed);
            EXPECT_EQ(drawn[24 * 32 + 24], kGreen);

            ASSERT_EQ(d->SetRenderTarget(0, large), D3D_OK);
            // At 0.25 the quad fails against the corner's 0.2, and passes against the 0.3 around
            // it and the 1 outside the small target's area. The corner therefore keeps the large
            // target's black.
            DrawQuad(d, Input::Pretransformed, 0.25f, kGreen);
            const std::vector<D3DCOLOR> shown = d3d9_test::ReadTarget(d, large);
            // Three probes lie in the small target's area and three outside it. (8, 56) would be
            // black if the corner had been stored with rows counted from the bottom.
            const std::vector<PixelProbe> probes{{8, 8, kBlack}, {24, 8, kGreen}, {8, 24, kGreen}, {8, 56, kGreen}, {40, 8, kGreen}, {40, 40, kGreen}};
            for (const PixelProbe& probe : probes) {
                const D3DCOLOR got = shown[static_cast<size_t>(probe.y) * 64 + static_cast<size_t>(probe.x)];
                EXPECT_TRUE(d3d9_test::ColourNear(got, probe.expected, 0))
                    << "at (" << probe.x << ", " << probe.y << "): " << d3d9_test::ColourText(got);
            }
            // The window's own surfaces are bound again before the references are dropped, so the
            // device is not left drawing to surfaces made for this case.
            d->SetRenderTarget(0, back);
            d->SetDepthStencilSurface(automatic);
            small->Release();
            texture->Release();
            large->Release();
            back->Release();
            automatic->Release();
            // Null in the variant that uses the window's depth buffer, which is released through
            // automatic instead.
            if (depth)
                depth->Release();
        };
    };
    // The probe lists are empty because each case reads and checks both of its targets itself,
    // while they are still alive.
    RunReadBackCases({
        {"the window's depth buffer", shared(false), {}, 0},
        {"a depth surface of its own", shared(true), {}, 0},
    });
}
