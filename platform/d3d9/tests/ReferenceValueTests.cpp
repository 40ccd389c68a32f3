// The reference values of the alpha and stencil tests as Direct3D 9 takes
// them: D3DRS_ALPHAREF by its low byte (the reference is that byte / 255),
// D3DRS_STENCILREF by as many low bits as the stencil buffer has, where GL
// would clamp a larger value to the largest one.
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <vector>

namespace {

using d3d9_test::kBlack;
using d3d9_test::kGreen;
using d3d9_test::ReadBackCase;
using d3d9_test::RhwColour;

void DrawQuad(IDirect3DDevice9* d, D3DCOLOR colour)
{
    const RhwColour quad[4] = {{0, 0, 0.5f, 1, colour}, {64, 0, 0.5f, 1, colour}, {0, 64, 0.5f, 1, colour}, {64, 64, 0.5f, 1, colour}};
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColour)), D3D_OK);
}

class ReferenceValueTest : public d3d9_test::Direct3DTest {};

TEST_F(ReferenceValueTest, TheAlphaReferenceIsItsLowByte)
{
    // A quad of alpha 0x80 against the reference.
    const auto alpha = [](const char* name, DWORD reference, DWORD function, bool passes) {
        return ReadBackCase{name,
                            [=](IDirect3DDevice9* d) {
                                d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
                                d->SetRenderState(D3DRS_ALPHAREF, reference);
                                d->SetRenderState(D3DRS_ALPHAFUNC, function);
                                DrawQuad(d, 0x8000FF00);
                            },
                            {{32, 32, passes ? kGreen : kBlack}},
                            0};
    };
    RunReadBackCases({
        alpha("0xFF70 is 0x70: 0x80 passes GREATEREQUAL", 0xFF70, D3DCMP_GREATEREQUAL, true),
        alpha("0x180 is 0x80: 0x80 passes EQUAL", 0x180, D3DCMP_EQUAL, true),
        alpha("0x1FF is 0xFF: 0x80 passes LESS", 0x1FF, D3DCMP_LESS, true),
        alpha("0x90 as it stands: 0x80 fails GREATEREQUAL", 0x90, D3DCMP_GREATEREQUAL, false),
    });
}

TEST_F(ReferenceValueTest, TheStencilReferenceKeepsTheBufferBits)
{
    // A quad over a stencil cleared to clearValue, drawn where the reference EQUALs it.
    const auto stencil = [](const char* name, DWORD clearValue, DWORD reference, bool passes) {
        return ReadBackCase{name,
                            [=](IDirect3DDevice9* d) {
                                d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, clearValue);
                                d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
                                d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
                                d->SetRenderState(D3DRS_STENCILREF, reference);
                                DrawQuad(d, kGreen);
                            },
                            {{32, 32, passes ? kGreen : kBlack}},
                            0};
    };
    RunReadBackCases({
        stencil("0x101 on 8 bits is 1", 1, 0x101, true),
        stencil("0x100 on 8 bits is 0", 0, 0x100, true),
        stencil("0x1FF on 8 bits is 0xFF", 0xFF, 0x1FF, true),
        stencil("0x100 is not 0xFF", 0xFF, 0x100, false),
    });
}

} // namespace
