// What shaders put into the targets, drawn through the device as a Windows
// program draws: bytecode without a constant table, the device's default
// states, textures in the managed pool, render targets in the default pool,
// read back through GetRenderTargetData. Every table runs on both the GLSL
// and the ARB path.
#include "platform/d3d9/PixelFormats.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using d3d9_test::ColourNear;
using d3d9_test::ColourText;
using d3d9_test::ReadTarget;

// Turns shader assembly text into the token stream the Create calls take. A failed assembly is
// recorded with EXPECT, because a fatal gtest assertion cannot be used in a function that returns
// a value, so the caller goes on with whatever tokens it gets.
std::vector<uint32_t> Bytecode(const std::string& rows)
{
    qo_test::ShaderAssembler assembler;
    std::vector<uint32_t> tokens;
    std::string error;
    EXPECT_TRUE(assembler.Assemble(rows.c_str(), &tokens, &error)) << error << "\n" << rows;
    return tokens;
}

// One vertex of either path: pre-transformed (x, y in pixels, rhw) or clip
// space for a vertex shader, with the diffuse and specular colours and three
// four-component texture coordinates.
struct Vertex {
    // The member order is a layout contract. It gives byte offsets 0 for the position, 16 and 20
    // for the colours, and 24, 40 and 56 for the coordinate sets, 72 bytes in all. Both
    // kPretransformedFVF and the declaration in DrawQuad describe exactly this, so a member added
    // or moved here must be changed in both.
    float x, y, z, w;
    D3DCOLOR diffuse, specular;
    float t[3][4];
};
// The flexible vertex format fixes the order of the parts but takes two floats per coordinate set
// unless told otherwise. Without the SIZE4 flags, set 1 would be read from offset 32, which is the
// third float of t[0], instead of from offset 40.
constexpr DWORD kPretransformedFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE4(0) |
                                     D3DFVF_TEXCOORDSIZE4(1) | D3DFVF_TEXCOORDSIZE4(2);

// What reaches every vertex of the quad.
struct Inputs {
    // The defaults suit tests that ignore vertex data: opaque white diffuse, no specular and all
    // coordinates zero, so an empty Inputs is a plain white quad.
    D3DCOLOR diffuse = 0xFFFFFFFF, specular = 0;
    float t[3][4] = {};
    // The middle of the 0 to 1 depth range; DrawQuad uses it unchanged in both position forms,
    // since w is 1 in each.
    float z = 0.5f;
    // Only x and y of coordinate 0 are replaced; its z and w keep what t[0] holds.
    bool cornerCoords = false; // texture coordinate 0 runs from (0, 0) at the top left to (1, 1) at the bottom right
    // With cornerColours, each corner (top left, top right, bottom left,
    // bottom right) takes its own diffuse and specular colour, and texture
    // coordinate 0 the diffuse one as floats.
    bool cornerColours = false;
    // Indexed in the order of DrawQuad's corners, and read only when cornerColours is set; the
    // single diffuse and specular above are then ignored.
    D3DCOLOR cornerDiffuse[4] = {}, cornerSpecular[4] = {};
};

// Both paths: alpha compared too, unlike the back-buffer probes of the other tables.
bool ArgbNear(D3DCOLOR a, D3DCOLOR b, int tolerance)
{
    // The shifted values are converted to int before subtracting, since D3DCOLOR is unsigned and a
    // negative difference would wrap to a huge number. The two comparisons below then stand for an
    // absolute value.
    const int alpha = int(a >> 24) - int(b >> 24);
    return ColourNear(a, b, tolerance) && alpha <= tolerance && -alpha <= tolerance;
}

// A pixel, and the triangle of the quad's strip it lies in.
struct PixelAt {
    // The triangle is 0 for the upper left half and 1 for the lower right one. It doubles as the
    // index of the vertex that triangle starts with.
    int x, y, triangle;
};

std::string ArgbText(D3DCOLOR c) { return ColourText(c) + " alpha " + std::to_string(c >> 24); }

// The fixture holds at most one device at a time. A test opens it for one table row, binds shaders
// and targets, draws, reads back and releases it, so no state passes from row to row. References
// gathered along the way go into mObjects and are given up together in ReleaseDevice.
class ShaderOutputTest : public d3d9_test::Direct3DTest {
protected:
    void TearDown() override
    {
        // Catches the device of a test that an ASSERT left early. After a normal run mDevice is
        // already null and the call does nothing. It comes before the base class's own TearDown.
        ReleaseDevice();
        Direct3DTest::TearDown();
    }

    void OpenDevice(bool glsl)
    {
        // The choice of shader path is a process-wide default, so it is set before the device is
        // made, not after.
        QEL::SetGenerateGLSLDefault(glsl);
        mDevice = MakeDevice();
        ASSERT_NE(mDevice, nullptr);
        // With culling off, neither triangle of the strip can be dropped for its winding,
        // whichever kind of position or target the draw uses.
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
    // Undoes OpenDevice and checks that nothing leaked. The order matters: first the bindings go,
    // then the objects, then the device, whose reference count must come out as zero. Textures and
    // render targets are not unbound here, so a test that sets them has to unbind them first.
    void ReleaseDevice()
    {
        // Makes a second call harmless, which TearDown relies on.
        if (!mDevice)
            return;
        mDevice->SetVertexShader(nullptr);
        mDevice->SetPixelShader(nullptr);
        mDevice->SetVertexDeclaration(nullptr);
        for (IUnknown* object : mObjects)
            object->Release();
        mObjects.clear();
        // This pointer is an alias of an entry just released with mObjects. Left set, it would
        // make DrawQuad on the next device skip creating a declaration and bind a dead one.
        mDeclaration = nullptr;
        // Release returns the references still left. Direct3D 9 resources hold a reference to
        // their device, so a count above zero means that some object or interface pointer was not
        // given back.
        EXPECT_EQ(mDevice->Release(), 0u);
        mDevice = nullptr;
    }

    // Sets the shaders the rows name ("" leaves that stage fixed), each
    // released with the device.
    bool UseShaders(const std::string& vsRows, const std::string& psRows)
    {
        // Both start as null, and a stage whose rows are empty keeps that null, which is what
        // selects the fixed function for it below.
        IDirect3DVertexShader9* vs = nullptr;
        IDirect3DPixelShader9* ps = nullptr;
        if (!vsRows.empty()) {
            const std::vector<uint32_t> tokens = Bytecode(vsRows);
            EXPECT_EQ(mDevice->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &vs), D3D_OK) << vsRows;
            // Leaves before either stage is set, so after a false return the device still has its
            // earlier shaders bound. Callers wrap the call in ASSERT_TRUE and stop there.
            if (!vs)
                return false;
            // The reference that creation returned now belongs to mObjects, so callers never
            // release a shader themselves.
            mObjects.push_back(vs);
        }
        if (!psRows.empty()) {
            const std::vector<uint32_t> tokens = Bytecode(psRows);
            EXPECT_EQ(mDevice->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &ps), D3D_OK) << psRows;
            if (!ps)
                return false;
            mObjects.push_back(ps);
        }
        // Both stages are set on each call, null included. That is why UseShaders("", "") brings
        // the device back to the fixed function after a shader draw.
        mDevice->SetVertexShader(vs);
        mDevice->SetPixelShader(ps);
        return true;
    }

    // A quad over the whole current target: pre-transformed without a vertex
    // shader, in clip space through the declaration with one.
    void DrawQuad(const Inputs& in, UINT width, UINT height)
    {
        // The kind of position follows from what is bound, so UseShaders has to be called before
        // DrawQuad. GetVertexShader adds a reference, which is given back at once because only the
        // null test is needed; keeping it would upset the final count in ReleaseDevice.
        IDirect3DVertexShader9* vs = nullptr;
        mDevice->GetVertexShader(&vs);
        const bool transformed = vs != nullptr;
        if (vs)
            vs->Release();
        Vertex quad[4];
        // Top left, top right, bottom left, bottom right. As a strip this makes triangle 0 from
        // vertices 0, 1, 2 and triangle 1 from vertices 1, 2, 3, so triangle 1 starts at the top
        // right corner. The flat shading test depends on this order.
        const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            Vertex& v = quad[i];
            if (transformed) {
                // Clip space runs from -1 to 1 with y upwards, so y is turned over: corner (0, 0)
                // becomes (-1, 1) and corner (1, 1) becomes (1, -1). With w at 1 the perspective
                // division changes nothing.
                v.x = corners[i][0] * 2 - 1, v.y = 1 - corners[i][1] * 2, v.z = in.z, v.w = 1;
            } else {
                // Corners fall on 0 and on the full size, such as 64. Direct3D 9 has pixel centres
                // at whole coordinates, so pixels 0 to 63 are covered. Here w is the reciprocal of
                // the homogeneous w, and 1 means no perspective.
                v.x = corners[i][0] * float(width), v.y = corners[i][1] * float(height), v.z = in.z, v.w = 1;
            }
            v.diffuse = in.diffuse, v.specular = in.specular;
            std::memcpy(v.t, in.t, sizeof v.t);
            // The corner options overwrite the common values copied just above, so they have to
            // come after the copy. If both options are set, cornerColours wins, since it replaces
            // all four components of coordinate 0.
            if (in.cornerCoords)
                v.t[0][0] = corners[i][0], v.t[0][1] = corners[i][1];
            if (in.cornerColours) {
                v.diffuse = in.cornerDiffuse[i], v.specular = in.cornerSpecular[i];
                // A D3DCOLOR keeps alpha in the top byte and blue in the lowest, while a float
                // coordinate is read as r, g, b, a. So 0xFFFF0000 becomes (1, 0, 0, 1), and a
                // shader that shows t0 gives the same picture as one that shows the diffuse
                // colour.
                const int shifts[4] = {16, 8, 0, 24}; // r, g, b, a
                for (int c = 0; c < 4; ++c)
                    v.t[0][c] = float((v.diffuse >> shifts[c]) & 0xFF) / 255.0f;
            }
        }
        if (transformed) {
            // Made by the first shader draw on a device and reused by later ones. The reference
            // goes to mObjects, and mDeclaration only remembers it.
            if (!mDeclaration) {
                // The offsets repeat the layout of Vertex. The usages have to match the dcl lines
                // of the vertex shaders: diffuse is color 0, specular is color 1 and the three
                // sets are texcoord 0 to 2. A shader may declare fewer of them.
                const D3DVERTEXELEMENT9 elements[] = {
                    {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},  {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                    {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},  {0, 24, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
                    {0, 40, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1}, {0, 56, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 2},
                    D3DDECL_END()};
                ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &mDeclaration), D3D_OK);
                mObjects.push_back(mDeclaration);
            }
            mDevice->SetVertexDeclaration(mDeclaration);
        } else {
            // Setting a format replaces the declaration an earlier shader draw bound.
            // D3DFVF_XYZRHW marks the positions as already transformed, so they go to the
            // rasteriser as pixels.
            mDevice->SetFVF(kPretransformedFVF);
        }
        // The vertices are read from the caller's memory during the call, so the local array is
        // enough and no vertex buffer has to be made or released.
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    }

    // A width x height A8R8G8B8 texture target bound as render target
    // `index`; its texture and surface are released with the device.
    IDirect3DSurface9* BindTextureTarget(DWORD index, UINT width, UINT height)
    {
        // Reports failure by returning null as well as through EXPECT, so callers check the result
        // with ASSERT_NE. The surface returned is borrowed: its reference is in mObjects and it
        // lives until ReleaseDevice.
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(mDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
        if (!texture)
            return nullptr;
        // Recorded before the surface is asked for, so the texture is released even if
        // GetSurfaceLevel fails.
        mObjects.push_back(texture);
        EXPECT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        if (!surface)
            return nullptr;
        mObjects.push_back(surface);
        EXPECT_EQ(mDevice->SetRenderTarget(index, surface), D3D_OK);
        return surface;
    }

    // Binds the back buffer as render target 0 again, so no texture target
    // stays bound while the device is released.
    void BindBackBuffer()
    {
        // GetBackBuffer hands out a new reference. It is dropped after the bind, because the
        // binding keeps the surface in use and ReleaseDevice expects no reference left over.
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        ASSERT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
        back->Release();
    }

    // The back buffer's pixel (x, y), counted from the top left.
    D3DCOLOR BackBufferPixel(int x, int y)
    {
        // Reads the whole buffer for one pixel, which is simple but means one full read-back per
        // probe. The colour 0 returned on failure comes with a recorded EXPECT, so it is not
        // mistaken for a result.
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        if (!back)
            return 0;
        const std::vector<D3DCOLOR> pixels = ReadTarget(mDevice, back);
        back->Release();
        // Rows follow each other without gaps and the back buffer is taken to be 64 pixels wide,
        // the size the tests draw at. Pixel (20, 40) is entry 40 * 64 + 20 = 2580.
        return pixels[size_t(y) * 64 + size_t(x)];
    }

    // Null whenever no device is open; OpenDevice fills it and ReleaseDevice clears it.
    IDirect3DDevice9* mDevice = nullptr;
    // Not an owner: the same pointer stands in mObjects, which holds the reference.
    IDirect3DVertexDeclaration9* mDeclaration = nullptr;
    // One reference per entry, whatever the interface, to be released once each before the device.
    // An object already released elsewhere must not be put here.
    std::vector<IUnknown*> mObjects;
};

// Copies each input to its matching output unchanged, so that a pixel shader behind it sees the
// vertex data as DrawQuad wrote it. Its inputs are exactly the elements of DrawQuad's declaration.
constexpr const char* kPassVS = "vs_2_0\ndcl_position v0\ndcl_color0 v1\ndcl_color1 v2\ndcl_texcoord0 v3\ndcl_texcoord1 v4\ndcl_texcoord2 v5\n"
                                "mov oPos, v0\nmov oD0, v1\nmov oD1, v2\nmov oT0, v3\nmov oT1, v4\nmov oT2, v5";

} // namespace

// A depth cannot be read from the picture directly, so two draws turn it into a colour. The green
// quad lies at 0.5: a stored 0.25 rejects it and the pixel stays red, while a stored 0.75 lets it
// through and the pixel becomes green.
TEST_F(ShaderOutputTest, DepthWrittenByAPixelShaderIsTheValueItselfClampedToTheDepthRange)
{
    // The shader draws red with its own depth over a cleared depth of 1;
    // then a plain green quad at z = 0.5 passes the depth test only where
    // the stored depth is greater.
    struct Row {
        const char* name;
        const char* ps;
        Inputs in;
        D3DCOLOR expected;
    };
    Inputs ratio; // texm3x2depth: (0.4, 0, 0) . t0 over (1, 0, 0) . t0 with t0 = (0.5, 0.5, 0.5)
    // Set 1 gives 0.4 * 0.5 = 0.2 and set 2 gives 1 * 0.5 = 0.5. The depth is their quotient 0.4,
    // nearer than the green quad, so red stays.
    ratio.t[0][0] = ratio.t[0][1] = ratio.t[0][2] = 0.5f;
    ratio.t[1][0] = 0.4f;
    ratio.t[2][0] = 1.0f;
    // For texdepth the depth is r5.r / r5.g, 0.2 / 0.5 = 0.4, which is why c0 carries the two
    // numbers in its first components. The depth of -3 is stored as 0. In each of these rows the
    // second draw fails and red remains; only the depth of 0.75 lets green through.
    const Row rows[] = {
        {"ps_2_0 oDepth 0.25 stays in front", "ps_2_0\ndef c0, 1, 0, 0, 1\ndef c1, 0.25, 0, 0, 0\nmov oC0, c0\nmov oDepth, c1.x", {}, d3d9_test::kRed},
        {"ps_2_0 oDepth 0.75 lies behind", "ps_2_0\ndef c0, 1, 0, 0, 1\ndef c1, 0.75, 0, 0, 0\nmov oC0, c0\nmov oDepth, c1.x", {}, d3d9_test::kGreen},
        {"ps_2_0 oDepth below 0 is clamped to 0", "ps_2_0\ndef c0, 1, 0, 0, 1\ndef c1, -3, 0, 0, 0\nmov oC0, c0\nmov oDepth, c1.x", {}, d3d9_test::kRed},
        {"ps_1_4 texdepth of 0.2 / 0.5", "ps_1_4\ndef c0, 0.2, 0.5, 0, 0\ndef c1, 1, 0, 0, 1\nmov r5, c0\nphase\ntexdepth r5\nmov r0, c1", {},
         d3d9_test::kRed},
        {"ps_1_3 texm3x2depth of 0.2 / 0.5", "ps_1_3\ndef c1, 1, 0, 0, 1\ntexcoord t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, c1", ratio,
         d3d9_test::kRed},
    };
    for (const bool glsl : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(glsl ? "GLSL: " : "ARB: ") + row.name);
            OpenDevice(glsl);
            ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, d3d9_test::kBlack, 1.0f, 0), D3D_OK);
            ASSERT_TRUE(UseShaders("", row.ps));
            DrawQuad(row.in, 64, 64);
            // The fixed stages come back so that the second quad shows its diffuse colour at its
            // own interpolated depth of 0.5, with no shader replacing it.
            ASSERT_TRUE(UseShaders("", ""));
            // LESS instead of the default LESSEQUAL, so that green needs a stored depth strictly
            // greater than 0.5. With the default, a stored depth of exactly 0.5 would let it
            // through as well.
            mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
            mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
            Inputs green;
            green.diffuse = d3d9_test::kGreen;
            DrawQuad(green, 64, 64);
            const D3DCOLOR got = BackBufferPixel(20, 40);
            EXPECT_TRUE(ColourNear(got, row.expected, 1)) << ColourText(got);
            ReleaseDevice();
        }
    }
}

TEST_F(ShaderOutputTest, EachColourOutputReachesItsOwnTargetAndTargetsWithoutOneKeepTheirPixels)
{
    struct Row {
        const char* name;
        const char* ps;
        // The colour of render target 0, then that of render target 1.
        D3DCOLOR expected[2];
    };
    // Blue is the clear colour and no shader here writes it, so a blue result means the draw left
    // that target alone. In ps_1_4 the colour output is whatever r0 holds at the end, while in
    // ps_3_0 a write to r0 is a write to a temporary register and reaches no target.
    const Row rows[] = {
        {"oC0 only", "ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0", {d3d9_test::kRed, d3d9_test::kBlue}},
        {"oC0 and oC1", "ps_2_0\ndef c0, 1, 0, 0, 1\ndef c1, 0, 1, 0, 1\nmov oC1, c1\nmov oC0, c0", {d3d9_test::kRed, d3d9_test::kGreen}},
        {"ps_1_4 r0", "ps_1_4\ndef c0, 1, 0, 0, 1\nmov r0, c0", {d3d9_test::kRed, d3d9_test::kBlue}},
        // A colour output no instruction writes leaves its target as it was.
        {"ps_2_0 oDepth only", "ps_2_0\ndef c0, 0.5, 0, 0, 1\nmov oDepth, c0.x", {d3d9_test::kBlue, d3d9_test::kBlue}},
        {"ps_3_0 oDepth only", "ps_3_0\ndef c0, 0.5, 0, 0, 1\nmov oDepth, c0.x", {d3d9_test::kBlue, d3d9_test::kBlue}},
        {"ps_3_0 oC1 only", "ps_3_0\ndef c1, 0, 1, 0, 1\nmov oC1, c1", {d3d9_test::kBlue, d3d9_test::kGreen}},
        {"ps_3_0 writing nothing", "ps_3_0\ndef c0, 1, 0, 0, 1\nmov r0, c0", {d3d9_test::kBlue, d3d9_test::kBlue}},
    };
    for (const bool glsl : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(glsl ? "GLSL: " : "ARB: ") + row.name);
            OpenDevice(glsl);
            IDirect3DSurface9* targets[2] = {};
            for (DWORD i = 0; i < 2; ++i)
                ASSERT_NE(targets[i] = BindTextureTarget(i, 16, 16), nullptr);
            // One clear fills both bound targets, so both start from the same known colour.
            ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kBlue, 1.0f, 0), D3D_OK);
            // Only the colour was cleared, so a depth test would compare against unknown contents.
            // It also keeps the rows that write oDepth from depending on that depth.
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            ASSERT_TRUE(UseShaders("", row.ps));
            DrawQuad({}, 16, 16);
            ASSERT_TRUE(UseShaders("", ""));
            // BindBackBuffer restores slot 0 only, so slot 1 is emptied here. Otherwise the second
            // texture would still be bound when its references are released.
            ASSERT_EQ(mDevice->SetRenderTarget(1, nullptr), D3D_OK);
            for (int i = 0; i < 2; ++i) {
                // Row 8, column 8 of a 16 pixel wide target, entry 136.
                const D3DCOLOR got = ReadTarget(mDevice, targets[i])[8 * 16 + 8];
                EXPECT_TRUE(ColourNear(got, row.expected[i], 1)) << "target " << i << ": " << ColourText(got);
            }
            BindBackBuffer();
            ReleaseDevice();
        }
    }
}

TEST_F(ShaderOutputTest, WindowPositionCountsPixelsFromTheTopLeftOfEveryTarget)
{
    // The colour is vPos / 255: each channel reads as the pixel's coordinate.
    const char* ps = "ps_3_0\ndef c0, 0.00392156863, 0.00392156863, 0, 0\ndef c1, 0, 0, 0, 1\ndcl vPos.xy\nmov r0, c1\nmul r0.xy, vPos, c0\nmov oC0, r0";
    // Each probe lies in a row that would give another number if counted from the bottom, in both
    // heights: row 3 would read 20 in 24 rows and 60 in 64. Column 15 is the last one of the
    // texture target.
    const int probes[][2] = {{0, 0}, {5, 3}, {15, 12}, {1, 14}};
    for (const bool glsl : {true, false}) {
        for (const bool offscreen : {false, true}) {
            SCOPED_TRACE(std::string(glsl ? "GLSL, " : "ARB, ") + (offscreen ? "a 16 x 24 texture target" : "the back buffer"));
            OpenDevice(glsl);
            IDirect3DSurface9* target = nullptr;
            if (offscreen) {
                ASSERT_NE(target = BindTextureTarget(0, 16, 24), nullptr);
            } else {
                ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target), D3D_OK);
                // The reference from GetBackBuffer is handed to mObjects, so from here on both
                // kinds of target are released in the same way.
                mObjects.push_back(target);
            }
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            ASSERT_TRUE(UseShaders("", ps));
            DrawQuad({}, offscreen ? 16 : 64, offscreen ? 24 : 64);
            const std::vector<D3DCOLOR> pixels = ReadTarget(mDevice, target);
            const size_t width = offscreen ? 16 : 64;
            for (const auto& p : probes) {
                // The x coordinate goes into red and y into green: pixel (5, 3) must read
                // 0xFF050300. The shader's c0 is 1 / 255, so a coordinate of 5 becomes 5 / 255 and
                // is stored as 5, which allows a tolerance of 0 below.
                const D3DCOLOR expected = 0xFF000000u | D3DCOLOR(p[0]) << 16 | D3DCOLOR(p[1]) << 8;
                const D3DCOLOR got = pixels[size_t(p[1]) * width + size_t(p[0])];
                EXPECT_TRUE(ColourNear(got, expected, 0)) << "(" << p[0] << ", " << p[1] << "): " << ColourText(got);
            }
            if (offscreen)
                BindBackBuffer();
            ReleaseDevice();
        }
    }
}

TEST_F(ShaderOutputTest, ScreenDerivativesFollowDirect3DsAxesOnEveryTarget)
{
    // Texture coordinate 0 grows right and down across the target: dsx of
    // x and dsy of y are one over the width and height, shown as
    // 0.5 + a quarter. ARB programs have no derivatives.
    const char* ps = "ps_3_0\ndcl_texcoord0 v0\ndsx r0, v0\ndsy r1, v0\nmov r0.y, r1.y\nmov r0.zw, c1\nmad oC0, r0, c0, c1";
    // The width and height of the texture target differ, so an axis mixed up with the other would
    // change the result.
    for (const bool offscreen : {false, true}) {
        SCOPED_TRACE(offscreen ? "a 16 x 32 texture target" : "the back buffer");
        // Always the GLSL path; there is no loop over both paths in this test.
        OpenDevice(true);
        const UINT width = offscreen ? 16 : 64, height = offscreen ? 32 : 64;
        IDirect3DSurface9* target = nullptr;
        if (offscreen) {
            ASSERT_NE(target = BindTextureTarget(0, width, height), nullptr);
        } else {
            ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target), D3D_OK);
            mObjects.push_back(target);
        }
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        ASSERT_TRUE(UseShaders("", ps));
        // With u running from 0 to 1 over 64 pixels, dsx is 1 / 64. Times 64 / 4 that is 0.25, and
        // plus 0.5 it is 0.75, or 0xBF, whatever the size. A derivative of the opposite sign would
        // give 0.25, or 0x40. The zeros in c0 and the (0, 1) in c1 leave blue 0 and alpha 1.
        const float scale[4] = {float(width) / 4, float(height) / 4, 0, 0}, half[4] = {0.5f, 0.5f, 0, 1};
        mDevice->SetPixelShaderConstantF(0, scale, 1);
        mDevice->SetPixelShaderConstantF(1, half, 1);
        Inputs in;
        in.cornerCoords = true;
        DrawQuad(in, width, height);
        // The pixel in the middle, away from the target's edges. For 16 x 32 it is entry 16 * 16 +
        // 8 = 264.
        const D3DCOLOR got = ReadTarget(mDevice, target)[size_t(height / 2) * width + width / 2];
        EXPECT_TRUE(ColourNear(got, 0xFFBFBF00, 2)) << ColourText(got);
        if (offscreen)
            BindBackBuffer();
        ReleaseDevice();
    }
}

TEST_F(ShaderOutputTest, VertexColoursReachThePixelShaderClampedBelowShaderModel3Only)
{
    // The vertex shader writes 2 into a colour or a texture coordinate; the
    // pixel shader shows a quarter of what arrives: 0.5 unclamped, 0.25 clamped.
    struct Row {
        const char* name;
        const char* vs;
        const char* ps;
        D3DCOLOR expected;
    };
    // A clamped 2 arrives as 1 and shows 1 * 0.25, or 0x40; an unclamped one shows 2 * 0.25 = 0.5,
    // or 0x80. The quarter keeps both results inside what the target can hold, so that they stay
    // apart. The same factor applies to alpha, so all four bytes are equal.
    const Row rows[] = {
        {"vs_2_0 oD0 into ps_2_0 v0", "vs_2_0\ndcl_position v0\ndef c0, 2, 2, 2, 2\nmov oPos, v0\nmov oD0, c0",
         "ps_2_0\ndef c0, 0.25, 0.25, 0.25, 0.25\ndcl v0\nmul oC0, v0, c0", 0x40404040},
        {"vs_2_0 oT0 into ps_2_0 t0", "vs_2_0\ndcl_position v0\ndef c0, 2, 2, 2, 2\nmov oPos, v0\nmov oT0, c0",
         "ps_2_0\ndef c0, 0.25, 0.25, 0.25, 0.25\ndcl t0\nmul oC0, t0, c0", 0x80808080},
        {"vs_3_0 colour into ps_3_0 colour", "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color0 o1\ndef c0, 2, 2, 2, 2\nmov o0, v0\nmov o1, c0",
         "ps_3_0\ndef c0, 0.25, 0.25, 0.25, 0.25\ndcl_color0 v0\nmul oC0, v0, c0", 0x80808080},
    };
    for (const bool glsl : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(glsl ? "GLSL: " : "ARB: ") + row.name);
            OpenDevice(glsl);
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            ASSERT_TRUE(UseShaders(row.vs, row.ps));
            DrawQuad({}, 64, 64);
            const D3DCOLOR got = BackBufferPixel(32, 32);
            EXPECT_TRUE(ArgbNear(got, row.expected, 2)) << ArgbText(got);
            ReleaseDevice();
        }
    }
}

// Under D3DSHADE_FLAT the colours of a triangle's first vertex cover it
// (vertex i of a strip starts triangle i), on either path and whatever
// shader models meet; a texture coordinate, and under shader model 3 any
// input not declared a colour, is still interpolated. The quad's corners
// are red, green, blue and white (top left, top right, bottom left, bottom
// right); the upper left triangle starts at the red corner, the lower right
// one at the green corner.
TEST_F(ShaderOutputTest, FlatShadingGivesEachTriangleItsFirstVertexColours)
{
    // The same vertices serve each row: the diffuse colours, the specular ones, and the diffuse
    // ones again as floats in coordinate 0 for a shader that reads t0.
    Inputs in;
    in.cornerColours = true;
    const D3DCOLOR corners[4] = {d3d9_test::kRed, d3d9_test::kGreen, d3d9_test::kBlue, d3d9_test::kWhite};
    for (int i = 0; i < 4; ++i) {
        in.cornerDiffuse[i] = corners[i];
        // Shifted by one corner, so that no corner has the same diffuse and specular colour. A
        // shader that received the wrong one of the two would then show a wrong colour.
        in.cornerSpecular[i] = corners[(i + 1) % 4]; // green, blue, white, red
    }
    // What smooth shading gives at pixel (x, y) of the 64 x 64 quad, whose
    // centre Direct3D places at (x, y).
    const auto smooth = [&](const D3DCOLOR* colour, int x, int y) {
        // Plain division by 64 with no half pixel added, matching Direct3D 9, where pixel (0, 0)
        // has its centre right on the quad's corner.
        const float u = float(x) / 64, v = float(y) / 64;
        // Barycentric weights of the three vertices of one triangle; the fourth corner takes no
        // part. Pixel (8, 8) has u = v = 0.125 and gets 0.75, 0.125, 0.125, 0.
        float weight[4] = {1 - u - v, u, v, 0}; // the upper left triangle
        // Past the diagonal the top left corner drops out. Pixel (56, 56) gets 0, 0.125, 0.125,
        // 0.75, and again the weights add up to 1.
        if (u + v > 1)
            weight[0] = 0, weight[1] = 1 - v, weight[2] = 1 - u, weight[3] = u + v - 1;
        DWORD out = 0xFF000000;
        for (const int shift : {16, 8, 0}) {
            float sum = 0;
            for (int i = 0; i < 4; ++i)
                sum += weight[i] * float((colour[i] >> shift) & 0xFF);
            // The cast to DWORD cuts off the fraction, so adding 0.5 first rounds to the nearest
            // step.
            out |= DWORD(sum + 0.5f) << shift;
        }
        return D3DCOLOR(out);
    };
    struct Row {
        const char* name;
        const char* vs; // "": pre-transformed vertices
        const char* ps; // "": the fixed stages (stage 0 passes the diffuse colour on)
        // The four corner colours the shader is meant to show, pointing into the Inputs above,
        // which outlives the table.
        const D3DCOLOR* shown;
        // True where each triangle must have a single colour, false where the input must still be
        // interpolated under the same render state.
        bool flat;
    };
    const char* showDiffuse = "ps_2_0\ndcl v0\nmov oC0, v0";
    // The last two rows pass the vertex colour on under a semantic that is not a colour. They must
    // stay smooth, which shows that the semantic decides and not where the value came from. The
    // row for the second colour uses o5 and v3, so output and input meet by semantic and not by
    // register number.
    const Row rows[] = {
        {"pre-transformed, the fixed stages", "", "", in.cornerDiffuse, true},
        {"pre-transformed diffuse into ps_2_0", "", showDiffuse, in.cornerDiffuse, true},
        {"pre-transformed specular into ps_2_0", "", "ps_2_0\ndcl v1\nmov oC0, v1", in.cornerSpecular, true},
        {"vs_1_1 oD0 into the fixed stages", "vs_1_1\ndcl_position v0\ndcl_color0 v1\nmov oPos, v0\nmov oD0, v1", "", in.cornerDiffuse, true},
        {"vs_2_0 oD0 into ps_2_0", kPassVS, showDiffuse, in.cornerDiffuse, true},
        {"vs_2_0 oD1 into ps_2_0", kPassVS, "ps_2_0\ndcl v1\nmov oC0, v1", in.cornerSpecular, true},
        {"vs_2_0 oD0 into ps_1_1", kPassVS, "ps_1_1\nmov r0, v0", in.cornerDiffuse, true},
        {"vs_2_0 oD1 into ps_1_4", kPassVS, "ps_1_4\nmov r0, v1", in.cornerSpecular, true},
        {"vs_2_0 oT0 into ps_2_0 stays smooth", kPassVS, "ps_2_0\ndcl t0\nmov oC0, t0", in.cornerDiffuse, false},
        {"vs_3_0 colour into ps_3_0 colour",
         "vs_3_0\ndcl_position v0\ndcl_color0 v1\ndcl_position o0\ndcl_color0 o1\nmov o0, v0\nmov o1, v1",
         "ps_3_0\ndcl_color0 v0\nmov oC0, v0", in.cornerDiffuse, true},
        {"vs_3_0 second colour into ps_3_0",
         "vs_3_0\ndcl_position v0\ndcl_color1 v1\ndcl_position o0\ndcl_color1 o5\nmov o0, v0\nmov o5, v1",
         "ps_3_0\ndcl_color1 v3\nmov oC0, v3", in.cornerSpecular, true},
        {"vs_3_0 texture coordinate into ps_3_0 stays smooth",
         "vs_3_0\ndcl_position v0\ndcl_color0 v1\ndcl_position o0\ndcl_texcoord0 o1\nmov o0, v0\nmov o1, v1",
         "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0", in.cornerDiffuse, false},
        {"vs_3_0 normal into ps_3_0 stays smooth",
         "vs_3_0\ndcl_position v0\ndcl_color0 v1\ndcl_position o0\ndcl_normal o3\nmov o0, v0\nmov o3, v1",
         "ps_3_0\ndcl_normal v2\nmov oC0, v2", in.cornerDiffuse, false},
    };
    // Two points in each triangle, clear of the diagonal x + y = 64: the sums are 16, 52, 112 and
    // 70. Two points with the same flat colour but different smooth ones tell the two modes apart.
    const PixelAt probes[] = {{8, 8, 0}, {40, 12, 0}, {56, 56, 1}, {20, 50, 1}};
    for (const bool glsl : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(glsl ? "GLSL: " : "ARB: ") + row.name);
            OpenDevice(glsl);
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
            mDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            ASSERT_TRUE(UseShaders(row.vs, row.ps));
            DrawQuad(in, 64, 64);
            for (const PixelAt& p : probes) {
                // Triangle i starts at vertex i, so a flat diffuse row expects corner 0, red, and
                // then corner 1, green; a specular row expects green and then blue.
                const D3DCOLOR expected = row.flat ? row.shown[p.triangle] : smooth(row.shown, p.x, p.y);
                const D3DCOLOR got = BackBufferPixel(p.x, p.y);
                EXPECT_TRUE(ColourNear(got, expected, 2)) << "at " << p.x << ", " << p.y << ": " << ColourText(got) << ", not " << ColourText(expected);
            }
            ReleaseDevice();
        }
    }
}

TEST_F(ShaderOutputTest, InputsTheVerticesLeaveOutReadTheirDefaults)
{
    // The pixel shader shows t0 or a colour input as it arrives.
    struct Row {
        const char* name;
        const char* vs; // "": pre-transformed vertices of the flexible format below
        // Zero means DrawQuad with its full vertices, for rows whose vertex shader leaves outputs
        // out. Any other value draws the short vertices below without a vertex shader.
        DWORD fvf;
        const char* ps;
        D3DCOLOR expected;
        // Set to false only for the missing specular colour, where the row checks red, green and
        // blue but makes no claim about alpha.
        bool alpha = true; // compared too
    };
    const char* showT0 = "ps_2_0\ndcl t0\nmov oC0, t0";
    // The constants 0.25, 0.5 and 0.75 show as 40, 80 and BF in hexadecimal. A full write with w =
    // 0 gives 0x004080BF; writing only x and y leaves z at 0 and w at 1, giving 0xFF408000. The
    // constants set z and w to other values than the defaults where only part is written, so a
    // write mask that was ignored would show.
    const Row rows[] = {
        {"a written w of 0 reads 0", "vs_2_0\ndcl_position v0\ndef c0, 0.25, 0.5, 0.75, 0\nmov oPos, v0\nmov oT0, c0", 0, showT0, 0x004080BF},
        {"unwritten z and w read 0 and 1", "vs_2_0\ndcl_position v0\ndef c0, 0.25, 0.5, 0.75, 0\nmov oPos, v0\nmov oT0.xy, c0", 0, showT0, 0xFF408000},
        {"a two-float coordinate reads (u, v, 0, 1)", "", D3DFVF_XYZRHW | D3DFVF_TEX1, showT0, 0xFF408000},
        {"no diffuse colour reads white", "", D3DFVF_XYZRHW | D3DFVF_TEX1, "ps_2_0\ndcl v0\nmov oC0, v0", 0xFFFFFFFF},
        {"no specular colour reads black", "", D3DFVF_XYZRHW | D3DFVF_TEX1, "ps_2_0\ndcl v1\nmov oC0, v1", 0x00000000, false},
        {"a diffuse the vertex shader never writes reads (0, 0, 0, 1)", "vs_2_0\ndcl_position v0\nmov oPos, v0", 0, "ps_2_0\ndcl v0\nmov oC0, v0", 0xFF000000},
        {"a specular the vertex shader never writes reads (0, 0, 0, 1)", "vs_2_0\ndcl_position v0\nmov oPos, v0", 0, "ps_2_0\ndcl v1\nmov oC0, v1", 0xFF000000},
        {"a diffuse written in x and y reads 0 and 1 in z and w",
         "vs_2_0\ndcl_position v0\ndef c0, 0.25, 0.5, 0.75, 0.75\nmov oPos, v0\nmov oD0.xy, c0", 0, "ps_2_0\ndcl v0\nmov oC0, v0", 0xFF408000},
        {"ps_1_1: a diffuse the vertex shader never writes reads (0, 0, 0, 1)", "vs_1_1\ndcl_position v0\nmov oPos, v0", 0, "ps_1_1\nmov r0, v0", 0xFF000000},
        {"vs_3_0 into ps_3_0: a colour written in x reads 0 and 1 in the rest",
         "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color0 o1\ndef c0, 0.25, 0.5, 0.75, 0.75\nmov o0, v0\nmov o1.x, c0", 0,
         "ps_3_0\ndcl_color0 v0\nmov oC0, v0", 0xFF400000},
    };
    // Six floats, 24 bytes, in the order D3DFVF_XYZRHW with one coordinate set wants them; without
    // a size flag that set has two floats.
    struct RhwUV {
        float x, y, z, rhw, u, v;
    };
    // All four corners carry the same (0.25, 0.5), so interpolation cannot alter it and any pixel
    // would do as a probe.
    const RhwUV quad[4] = {{0, 0, 0.5f, 1, 0.25f, 0.5f}, {64, 0, 0.5f, 1, 0.25f, 0.5f}, {0, 64, 0.5f, 1, 0.25f, 0.5f}, {64, 64, 0.5f, 1, 0.25f, 0.5f}};
    for (const bool glsl : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(glsl ? "GLSL: " : "ARB: ") + row.name);
            OpenDevice(glsl);
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
            // A grey that no row expects, alpha included, so a draw that left the pixel untouched
            // could not pass.
            ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80808080, 1.0f, 0), D3D_OK);
            ASSERT_TRUE(UseShaders(row.vs, row.ps));
            if (row.fvf != 0) {
                mDevice->SetFVF(row.fvf);
                EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwUV)), D3D_OK);
            } else {
                DrawQuad({}, 64, 64);
            }
            const D3DCOLOR got = BackBufferPixel(32, 32);
            EXPECT_TRUE(row.alpha ? ArgbNear(got, row.expected, 2) : ColourNear(got, row.expected, 2)) << ArgbText(got);
            ReleaseDevice();
        }
    }
}

// What a vertex shader never writes reads as Direct3D defines it, whatever
// an earlier draw left in the interface: a texture coordinate (0, 0, 0, 1)
// (each component it does not write 0, its w 1), a colour (0, 0, 0, 1).
// Each row follows, on one device, a draw whose shaders write every output
// with other values; the pixel shader adds c0 = (0.25, 0.5, 0.75) to the
// input or shows its w.
TEST_F(ShaderOutputTest, OutputsAVertexShaderNeverWritesReadTheirDefaultsAfterOtherDraws)
{
    // None of 0.9, 0.1, 0.7 and 0.3 is 0 or 1, so a value left over from this draw cannot look
    // like a default in a later one.
    const char* const fillVS = "vs_2_0\ndcl_position v0\ndef c0, 0.9, 0.1, 0.7, 0.3\nmov oPos, v0\nmov oD0, c0\nmov oD1, c0\n"
                               "mov oT0, c0\nmov oT1, c0\nmov oT2, c0\nmov oT3, c0\nmov oT4, c0\nmov oT5, c0\nmov oT6, c0\nmov oT7, c0";
    const char* const fillVS3 = "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color0 o1\ndcl_color1 o2\ndcl_texcoord0 o3\n"
                                "dcl_texcoord2 o4\ndcl_texcoord5 o5\ndef c0, 0.9, 0.1, 0.7, 0.3\nmov o0, v0\nmov o1, c0\nmov o2, c0\n"
                                "mov o3, c0\nmov o4, c0\nmov o5, c0";
    // Reads all ten inputs and adds them, so each output of fillVS has a consumer. The sums (9, 1,
    // 7, 3) end as white.
    const char* const fillPS = "ps_2_0\ndcl t0\ndcl t1\ndcl t2\ndcl t3\ndcl t4\ndcl t5\ndcl t6\ndcl t7\ndcl v0\ndcl v1\n"
                               "add r0, t0, t1\nadd r0, r0, t2\nadd r0, r0, t3\nadd r0, r0, t4\nadd r0, r0, t5\nadd r0, r0, t6\n"
                               "add r0, r0, t7\nadd r0, r0, v0\nadd r0, r0, v1\nmov oC0, r0";
    // The model 3 counterpart, with five inputs that match fillVS3 by semantic. The sums are 4.5,
    // 0.5, 3.5 and 1.5, so green stays at half and shows 128.
    const char* const fillPS3 = "ps_3_0\ndcl_color0 v0\ndcl_color1 v1\ndcl_texcoord0 v2\ndcl_texcoord2 v3\ndcl_texcoord5 v4\n"
                                "add r0, v0, v1\nadd r0, r0, v2\nadd r0, r0, v3\nadd r0, r0, v4\nmov oC0, r0";
    const char* const onlyPosition = "vs_2_0\ndcl_position v0\nmov oPos, v0";
    const char* const onlyPosition11 = "vs_1_1\ndcl_position v0\nmov oPos, v0";
    const char* const onlyPosition3 = "vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0";
    // What (0, 0, 0) plus c0 looks like: 0.25, 0.5 and 0.75 as bytes. Any leftover in the input
    // would raise it.
    const D3DCOLOR added = D3DCOLOR_XRGB(64, 128, 191), white = 0xFFFFFFFF;
    struct Row {
        const char* name;
        const char* vs;
        const char* ps;
        D3DCOLOR expected;
        // Chooses the pair of shaders for the draw before the row, so that the earlier draw uses
        // the same shader model, and with it the same kind of interface, as the row.
        bool model3;
    };
    // In the row for t6, x and y arrive as written, z must be 0 and w 1: (0.5, 0.25, 0) plus c0
    // gives (128, 64, 191). Had the 0.75 of c1.z come through, blue would be 1.5 and show 255. The
    // rows that show w expect white for 1, where the earlier draw's 0.3 would be a dark grey.
    const Row rows[] = {
        {"vs_2_0 into ps_2_0: t3 never written", onlyPosition, "ps_2_0\ndef c0, 0.25, 0.5, 0.75, 0\ndcl t3\nadd oC0, t3, c0", added, false},
        {"vs_2_0 into ps_2_0: the w of t5 never written", onlyPosition, "ps_2_0\ndcl t5\nmov r0, t5.w\nmov oC0, r0", white, false},
        {"vs_2_0 into ps_2_0: t6 written in x and y",
         "vs_2_0\ndcl_position v0\ndef c1, 0.5, 0.25, 0.75, 0.75\nmov oPos, v0\nmov oT6.xy, c1",
         "ps_2_0\ndef c0, 0, 0, 0.75, 0\ndcl t6\nadd r0, t6, c0\nmov r0.w, t6.w\nmov oC0, r0", D3DCOLOR_XRGB(128, 64, 191), false},
        {"vs_2_0 into ps_2_0: v0 never written", onlyPosition, "ps_2_0\ndef c0, 0.25, 0.5, 0.75, 0\ndcl v0\nadd oC0, v0, c0", added, false},
        {"vs_2_0 into ps_2_0: v1 never written", onlyPosition, "ps_2_0\ndef c0, 0.25, 0.5, 0.75, 0\ndcl v1\nadd oC0, v1, c0", added, false},
        {"vs_1_1 into ps_1_1: t1 never written", onlyPosition11, "ps_1_1\ndef c0, 0.25, 0.5, 0.75, 0\ntexcoord t1\nadd r0, t1, c0", added, false},
        {"vs_1_1 into ps_1_4: t2 never written", onlyPosition11, "ps_1_4\ndef c0, 0.25, 0.5, 0.75, 0\ntexcrd r0.xyz, t2\nadd r0, r0, c0", added, false},
        {"vs_3_0 into ps_3_0: texcoord2 never written", onlyPosition3, "ps_3_0\ndef c0, 0.25, 0.5, 0.75, 0\ndcl_texcoord2 v0\nadd oC0, v0, c0", added,
         true},
        {"vs_3_0 into ps_3_0: the w of texcoord5 written in x", "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord5 o3\n"
                                                               "def c1, 0.5, 0.25, 0.75, 0.75\nmov o0, v0\nmov o3.x, c1",
         "ps_3_0\ndcl_texcoord5 v0\nmov r0, v0.w\nmov oC0, r0", white, true},
        {"vs_3_0 into ps_3_0: color1 never written", onlyPosition3, "ps_3_0\ndef c0, 0.25, 0.5, 0.75, 0\ndcl_color1 v0\nadd oC0, v0, c0", added, true},
    };
    struct XyzVertex {
        float x, y, z;
    };
    // Being static, the array can be used inside the nested lambdas without being captured.
    // Positions are in clip space, and they are all the data these vertices have.
    static const XyzVertex quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    // Returns a function to run later, when a device exists. It copies the two pointers, which
    // refer to string literals and so stay valid.
    const auto draw = [](const char* vsRows, const char* psRows) {
        return [=](IDirect3DDevice9* d) {
            const std::vector<uint32_t> vsTokens = Bytecode(vsRows), psTokens = Bytecode(psRows);
            IDirect3DVertexShader9* vs = nullptr;
            IDirect3DPixelShader9* ps = nullptr;
            ASSERT_EQ(d->CreateVertexShader(reinterpret_cast<const DWORD*>(vsTokens.data()), &vs), D3D_OK) << vsRows;
            ASSERT_EQ(d->CreatePixelShader(reinterpret_cast<const DWORD*>(psTokens.data()), &ps), D3D_OK) << psRows;
            // Position alone is enough, because the vertex shaders here declare only v0; other
            // values come from their constants.
            const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
            IDirect3DVertexDeclaration9* declaration = nullptr;
            ASSERT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            d->SetVertexDeclaration(declaration);
            d->SetVertexShader(vs);
            d->SetPixelShader(ps);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzVertex)), D3D_OK);
            // The bindings are taken off before the references are dropped, so the next case
            // starts without this one's shaders or declaration.
            d->SetVertexShader(nullptr);
            d->SetPixelShader(nullptr);
            d->SetVertexDeclaration(nullptr);
            vs->Release();
            ps->Release();
            declaration->Release();
        };
    };
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        // OpenDevice is not used in this test, so the path is chosen here, before the run that
        // works on the device.
        QEL::SetGenerateGLSLDefault(glsl);
        std::vector<d3d9_test::ReadBackCase> cases;
        for (const Row& row : rows) {
            // Every output written: the sum of ten (0.9, 0.1, 0.7) clamped below model 3, of five in model 3.
            if (row.model3)
                cases.push_back({"every output written", draw(fillVS3, fillPS3), {{32, 32, D3DCOLOR_XRGB(255, 128, 255)}}, 2});
            else
                cases.push_back({"every output written", draw(fillVS, fillPS), {{32, 32, white}}, 2});
            // Placed right behind its filling draw. The order of the list is the order that
            // matters: the row checks defaults only if other values went through the same
            // interface just before.
            cases.push_back({row.name, draw(row.vs, row.ps), {{32, 32, row.expected}}, 2});
        }
        // One device for the whole list is the point of the test; a new device per row would have
        // no earlier draw to inherit values from.
        RunReadBackCasesOnOneDevice(cases);
    }
}

// log of 0 is -FLT_MAX, a finite value (0 times it is 0), and pow is
// exp(src1 log(src0)) of src0's magnitude: 0 to the 0 is 1, to a positive
// power 0, a negative base is raised as its magnitude. Pixel and vertex
// shaders alike, on both paths; c0 = (0, 2, -0.5, -4), c1 = (0.5, 0.25, 0, 0).
TEST_F(ShaderOutputTest, LogOfZeroIsMinusTheLargestFloatAndPowRaisesTheMagnitude)
{
    // Spliced into whichever shader runs the body, so the operands are the same in both stages.
    const char* const defs = "def c0, 0, 2, -0.5, -4\ndef c1, 0.5, 0.25, 0, 0\n";
    struct Row {
        const char* name;
        const char* body; // leaves the result in r0
        D3DCOLOR expected;
    };
    // Results are scaled or shifted to land between 0 and 1. For pow(0, 2) a quarter is added, so
    // the 0 shows as 64. pow(-4, 0.5) is 2 and log(-4), base 2 of the magnitude, is also 2; a
    // quarter of either is 128. For log(0) an infinity times 0 would not be a number, while a
    // finite value leaves just the 0.5 of c1.x.
    const Row rows[] = {
        {"pow(0, 0) is 1", "pow r0, c0.x, c0.x", 0xFFFFFFFF},
        {"pow(0, 2) is 0", "pow r0, c0.x, c0.y\nadd r0, r0, c1.y", D3DCOLOR_XRGB(64, 64, 64)},
        {"pow(-0.5, 2) is 0.25", "pow r0, c0.z, c0.y", D3DCOLOR_XRGB(64, 64, 64)},
        {"pow(-4, 0.5) is 2", "pow r0, c0.w, c1.x\nmul r0, r0, c1.y", D3DCOLOR_XRGB(128, 128, 128)},
        {"log(0) times 0 is 0", "log r0, c0.x\nmad r0, r0, c0.x, c1.x", D3DCOLOR_XRGB(128, 128, 128)},
        {"log(-4) is 2", "log r0, c0.w\nmul r0, r0, c1.y", D3DCOLOR_XRGB(128, 128, 128)},
    };
    for (const bool glsl : {true, false}) {
        for (const bool vertex : {false, true}) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(glsl ? "GLSL, " : "ARB, ") + (vertex ? "vertex shader: " : "pixel shader: ") + row.name);
                OpenDevice(glsl);
                mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
                const std::string body = row.body;
                // In the vertex case the body runs in the vertex shader and its result travels as
                // the diffuse colour to a pixel shader that only passes it on. That path clamps to
                // 0 to 1, which the rows' scaled results already respect. In the pixel case
                // kPassVS takes the vertex stage.
                const std::string vs = vertex ? std::string("vs_2_0\n") + defs + "dcl_position v0\nmov oPos, v0\n" + body + "\nmov oD0, r0"
                                              : std::string(kPassVS);
                const std::string ps = vertex ? std::string("ps_2_0\ndcl v0\nmov oC0, v0") : std::string("ps_2_0\n") + defs + body + "\nmov oC0, r0";
                ASSERT_TRUE(UseShaders(vs, ps));
                DrawQuad({}, 64, 64);
                const D3DCOLOR got = BackBufferPixel(32, 32);
                EXPECT_TRUE(ColourNear(got, row.expected, 2)) << ArgbText(got);
                ReleaseDevice();
            }
        }
    }
}

// A coordinate set the vertices lack reads (0, 0, 0, 1) in a pixel shader
// behind the fixed vertex pipeline, pre-transformed or transformed, after
// draws whose vertices carried all eight sets with other values. The pixel
// shader adds c0 = (0.25, 0.5, 0.75) to the set or shows its w.
TEST_F(ShaderOutputTest, CoordinatesTheVerticesLackReadTheirDefaultsAfterDrawsThatGaveThem)
{
    // Each set needs its own size flag, as the count alone would mean two floats per set. With
    // them a vertex carries 32 floats of coordinates.
    const DWORD eightSets = D3DFVF_TEX8 | D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1) | D3DFVF_TEXCOORDSIZE4(2) |
                            D3DFVF_TEXCOORDSIZE4(3) | D3DFVF_TEXCOORDSIZE4(4) | D3DFVF_TEXCOORDSIZE4(5) | D3DFVF_TEXCOORDSIZE4(6) |
                            D3DFVF_TEXCOORDSIZE4(7);
    // Each vertex: its position (x, y, z[, rhw]) then sets of four floats.
    const auto draw = [](bool pretransformed, DWORD texBits, int floatsPerSet, int sets, const char* psRows) {
        // The parameters are captured by value, so the function returned can run after the loop
        // that built it has moved on.
        return [=](IDirect3DDevice9* d) {
            const std::vector<uint32_t> tokens = Bytecode(psRows);
            IDirect3DPixelShader9* ps = nullptr;
            ASSERT_EQ(d->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &ps), D3D_OK) << psRows;
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            d->SetPixelShader(ps);
            std::vector<float> vertices;
            const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (const auto& c : corners) {
                // Pre-transformed corners are in pixels and take a fourth float for the reciprocal
                // w. The others are in clip space already and pass through world, view and
                // projection matrices left at their identity defaults.
                if (pretransformed)
                    vertices.insert(vertices.end(), {c[0] * 64, c[1] * 64, 0.5f, 1});
                else
                    vertices.insert(vertices.end(), {c[0] * 2 - 1, 1 - c[1] * 2, 0.5f});
                // Components count down 0.9, 0.7, 0.5, 0.3 in each set, again avoiding 0 and 1. A
                // two-float set holds just 0.9 and 0.7.
                for (int set = 0; set < sets; ++set)
                    for (int f = 0; f < floatsPerSet; ++f)
                        vertices.push_back(0.9f - 0.2f * float(f));
            }
            d->SetFVF((pretransformed ? D3DFVF_XYZRHW : D3DFVF_XYZ) | texBits);
            // Has to agree with the floats pushed above and with the format just set. Eight sets
            // of four behind a pre-transformed position make (4 + 32) * 4 = 144 bytes; one set of
            // two behind a plain position makes (3 + 2) * 4 = 20.
            const UINT stride = UINT((pretransformed ? 4 : 3) + sets * floatsPerSet) * sizeof(float);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices.data(), stride), D3D_OK);
            d->SetPixelShader(nullptr);
            ps->Release();
        };
    };
    // Uses each of the eight sets. The sums are 7.2, 5.6, 4 and 2.4, all above 1, so the draw
    // shows white.
    const char* const sumEight = "ps_2_0\ndcl t0\ndcl t1\ndcl t2\ndcl t3\ndcl t4\ndcl t5\ndcl t6\ndcl t7\nadd r0, t0, t1\nadd r0, r0, t2\n"
                                 "add r0, r0, t3\nadd r0, r0, t4\nadd r0, r0, t5\nadd r0, r0, t6\nadd r0, r0, t7\nmov oC0, r0";
    const D3DCOLOR added = D3DCOLOR_XRGB(64, 128, 191), white = 0xFFFFFFFF;
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        QEL::SetGenerateGLSLDefault(glsl);
        std::vector<d3d9_test::ReadBackCase> cases;
        for (const bool pretransformed : {true, false}) {
            // Called at once inside the loop, so capturing by reference is enough here; the draw
            // function it stores has its own copies.
            const auto everySet = [&] {
                return d3d9_test::ReadBackCase{"eight sets given", draw(pretransformed, eightSets, 4, 8, sumEight), {{32, 32, white}}, 2};
            };
            cases.push_back(everySet());
            cases.push_back({pretransformed ? "pre-transformed: t5 lacking" : "transformed: t5 lacking",
                             draw(pretransformed, D3DFVF_TEX1, 2, 1, "ps_2_0\ndef c0, 0.25, 0.5, 0.75, 0\ndcl t5\nadd oC0, t5, c0"),
                             {{32, 32, added}}, 2});
            // Repeated before each case that lacks a set, because the case before it has drawn
            // with a single set and the next one must again follow a draw that gave all eight.
            cases.push_back(everySet());
            cases.push_back({pretransformed ? "pre-transformed: the w of t6 lacking" : "transformed: the w of t6 lacking",
                             draw(pretransformed, D3DFVF_TEX1, 2, 1, "ps_2_0\ndcl t6\nmov r0, t6.w\nmov oC0, r0"), {{32, 32, white}}, 2});
            cases.push_back(everySet());
            cases.push_back({pretransformed ? "pre-transformed: ps_3_0 texcoord3 lacking" : "transformed: ps_3_0 texcoord3 lacking",
                             draw(pretransformed, D3DFVF_TEX1, 2, 1, "ps_3_0\ndef c0, 0.25, 0.5, 0.75, 0\ndcl_texcoord3 v0\nadd oC0, v0, c0"),
                             {{32, 32, added}}, 2});
        }
        RunReadBackCasesOnOneDevice(cases);
    }
}

TEST_F(ShaderOutputTest, CompressedTexelsSampleWithTheirEndpointsBitReplicatedAndTheThreeColourModesBlackTransparent)
{
    // One DXT1 block in the three-colour mode (colour0 <= colour1): row 0
    // takes indices 0, 1, 2, 3. Colour0 (16, 32, 16) expands to (132, 130,
    // 132), colour1 pure red (31, 0, 0) to 255; index 2 is their mean and
    // index 3 transparent black. Sampled from a 2D texture and from a volume.
    const uint16_t c0 = 16 << 11 | 32 << 5 | 16, c1 = 0xF800;
    // The endpoints are stored low byte first, 0x8410 and 0xF800, followed by one byte of indices
    // per row. In 0xE4, binary 11 10 01 00, each texel takes two bits from the lowest up, which
    // gives indices 0, 1, 2, 3 from left to right.
    const uint8_t block[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), 0xE4, 0xE4, 0xE4, 0xE4};
    // Five bits of 16 widen to 16 * 8 + 16 / 4 = 132, or 0x84, and six bits of 32 to 32 * 4 + 32 /
    // 16 = 130, or 0x82. The means with (255, 0, 0) are 193.5, 65 and 66, and the tolerance of 1
    // allows either rounding of the first.
    const D3DCOLOR expected[4] = {0xFF848284, 0xFFFF0000, 0xFFC14142, 0x00000000};
    const char* ps2d = "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0";
    const char* psVolume = "ps_2_0\ndcl t0\ndcl_volume s0\ntexld r0, t0, s0\nmov oC0, r0";
    for (const bool glsl : {true, false}) {
        for (const bool volume : {false, true}) {
            SCOPED_TRACE(std::string(glsl ? "GLSL, " : "ARB, ") + (volume ? "volume" : "2D"));
            OpenDevice(glsl);
            // The base interface is enough for binding and releasing, so the rest of the loop does
            // not care which kind was made.
            IDirect3DBaseTexture9* texture = nullptr;
            if (volume) {
                IDirect3DVolumeTexture9* v = nullptr;
                ASSERT_EQ(mDevice->CreateVolumeTexture(4, 4, 1, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &v, nullptr), D3D_OK);
                D3DLOCKED_BOX box{};
                ASSERT_EQ(v->LockBox(0, &box, nullptr, 0), D3D_OK);
                // A 4 x 4 level with a depth of 1 is exactly one block, so these eight bytes are
                // the whole texture and no row pitch is needed.
                std::memcpy(box.pBits, block, sizeof block);
                ASSERT_EQ(v->UnlockBox(0), D3D_OK);
                texture = v;
            } else {
                IDirect3DTexture9* t = nullptr;
                ASSERT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
                D3DLOCKED_RECT rect{};
                ASSERT_EQ(t->LockRect(0, &rect, nullptr, 0), D3D_OK);
                std::memcpy(rect.pBits, block, sizeof block);
                ASSERT_EQ(t->UnlockRect(0), D3D_OK);
                texture = t;
            }
            mObjects.push_back(texture);
            mDevice->SetTexture(0, texture);
            // Point filtering returns one texel as decoded; a linear filter could mix neighbouring
            // indices and hide a wrong one.
            mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            ASSERT_TRUE(UseShaders("", volume ? psVolume : ps2d));
            for (int column = 0; column < 4; ++column) {
                Inputs in;
                // The same coordinate goes to each corner, so the whole quad shows one texel.
                // Column centres are 0.125, 0.375, 0.625 and 0.875, and 0.125 is also the centre
                // of row 0. The 0.5 is the middle of the volume's single slice and means nothing
                // to the 2D sampler.
                in.t[0][0] = (float(column) + 0.5f) / 4, in.t[0][1] = 0.125f, in.t[0][2] = 0.5f, in.t[0][3] = 1;
                // Grey again, because index 3 expects all zeros, which must come from the draw and
                // not from a target that was empty to begin with.
                ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80808080, 1.0f, 0), D3D_OK);
                DrawQuad(in, 64, 64);
                const D3DCOLOR got = BackBufferPixel(32, 32);
                EXPECT_TRUE(ArgbNear(got, expected[column], 1)) << "index " << column << ": " << ArgbText(got);
            }
            // ReleaseDevice does not clear texture stages, so the texture is unbound here before
            // its reference goes.
            mDevice->SetTexture(0, nullptr);
            ReleaseDevice();
        }
    }
}

TEST_F(ShaderOutputTest, SignedTexelsSampleAsSignedValues)
{
    // One texel as stored, lowest byte first: the deltas u, v (and w, q) are
    // signed, a luminance unsigned and read in blue; what a format lacks
    // reads 1. The shader maps -1..1 onto 0..1 in every channel.
    struct Row {
        const char* name;
        D3DFORMAT format;
        // Formats with two bytes per texel use the first two entries; the others stay zero and are
        // not copied.
        uint8_t bytes[4];
        D3DCOLOR expected; // alpha compared too
    };
    // For L6V5U5 the low five bits are u, the next five v and the top six the luminance. The bytes
    // 0x88, 0x57 form 0x5788, which holds 8, -4 and 21. Those read as 8 / 15, -4 / 15 and 21 / 63,
    // and after halving and adding 0.5 they show as C4, 5E and AA. A missing channel reads 1 and
    // stays FF.
    const Row rows[] = {
        {"V8U8 (-1, -1)", D3DFMT_V8U8, {0xFF, 0xFF}, 0xFF7F7FFF},
        {"V8U8 (127, -127)", D3DFMT_V8U8, {0x7F, 0x81}, 0xFFFF00FF},
        {"V8U8 (0, 64)", D3DFMT_V8U8, {0x00, 0x40}, 0xFF80BFFF},
        {"Q8W8V8U8 (127, -127, 0, 64)", D3DFMT_Q8W8V8U8, {0x7F, 0x81, 0x00, 0x40}, 0xC0FF0080},
        {"X8L8V8U8 (-127, 64) luminance 255", D3DFMT_X8L8V8U8, {0x81, 0x40, 0xFF, 0x00}, 0xFF00C0FF},
        {"X8L8V8U8 (0, 0) luminance 51", D3DFMT_X8L8V8U8, {0x00, 0x00, 0x33, 0xAA}, 0xFF808099},
        {"L6V5U5 (15, -15) luminance 63", D3DFMT_L6V5U5, {0x2F, 0xFE}, 0xFFFF00FF},
        {"L6V5U5 (8, -4) luminance 21", D3DFMT_L6V5U5, {0x88, 0x57}, 0xFFC45EAA},
    };
    // The target cannot hold negative numbers, so without the mapping -1 and 0 would both show as
    // black.
    const char* ps = "ps_2_0\ndef c0, 0.5, 0.5, 0.5, 0.5\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmad oC0, r0, c0, c0";
    for (const bool glsl : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(glsl ? "GLSL: " : "ARB: ") + row.name);
            OpenDevice(glsl);
            IDirect3DTexture9* texture = nullptr;
            // A single texel, so neither the filter nor the exact coordinate can influence what is
            // sampled.
            ASSERT_EQ(mDevice->CreateTexture(1, 1, 1, 0, row.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
            mObjects.push_back(texture);
            D3DLOCKED_RECT rect{};
            ASSERT_EQ(texture->LockRect(0, &rect, nullptr, 0), D3D_OK);
            // Copies just one texel's size, two bytes for V8U8 and L6V5U5 and four for the others,
            // so the write stays within the single texel.
            std::memcpy(rect.pBits, row.bytes, QEL::BytesPerPixel(row.format));
            ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
            mDevice->SetTexture(0, texture);
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            ASSERT_TRUE(UseShaders("", ps));
            Inputs in;
            in.t[0][0] = in.t[0][1] = 0.5f, in.t[0][3] = 1;
            DrawQuad(in, 64, 64);
            const D3DCOLOR got = BackBufferPixel(32, 32);
            EXPECT_TRUE(ArgbNear(got, row.expected, 2)) << ArgbText(got);
            mDevice->SetTexture(0, nullptr);
            ReleaseDevice();
        }
    }
}

TEST_F(ShaderOutputTest, BlendingIntoAFloatTargetKeepsValuesPastOne)
{
    // (2, 1.5, 0.5) added to a clear of 0.25 stays (2.25, 1.75, 0.75) in a
    // half-float target; sampled and quartered it shows (0.5625, 0.4375, 0.1875).
    for (const bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "ARB");
        OpenDevice(glsl);
        IDirect3DTexture9* texture = nullptr;
        // A half-float format, as A8R8G8B8 would cut the sum off at 1 before the second draw could
        // read it.
        ASSERT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
        mObjects.push_back(texture);
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        mObjects.push_back(surface);
        ASSERT_EQ(mDevice->SetRenderTarget(0, surface), D3D_OK);
        // 0x40 is 64 / 255, close enough to 0.25 for the tolerance used at the end.
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0), D3D_OK);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        ASSERT_TRUE(UseShaders("", "ps_2_0\ndef c0, 2, 1.5, 0.5, 1\nmov oC0, c0"));
        DrawQuad({}, 16, 16);
        // The factors ONE, ONE are still set, so with blending left on the second draw would add
        // its result to whatever the back buffer holds.
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        // The texture stops being the render target before it is bound for sampling; it must not
        // be both at once.
        BindBackBuffer();
        mDevice->SetTexture(0, texture);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        // The quarter brings values up to 4 back into what the back buffer can store. It turns
        // 2.25 into 0.5625, or 0x8F, whereas a sum cut off at 1 would show 0x40.
        ASSERT_TRUE(UseShaders("", "ps_2_0\ndef c0, 0.25, 0.25, 0.25, 0.25\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmul oC0, r0, c0"));
        Inputs in;
        in.t[0][0] = in.t[0][1] = 0.5f, in.t[0][3] = 1;
        DrawQuad(in, 64, 64);
        const D3DCOLOR got = BackBufferPixel(32, 32);
        EXPECT_TRUE(ColourNear(got, 0xFF8F7030, 2)) << ColourText(got);
        mDevice->SetTexture(0, nullptr);
        ReleaseDevice();
    }
}

TEST_F(ShaderOutputTest, EveryBlendFactorSetLastReachesTheBlendZeroToo)
{
    // The shader writes (0.25, 0.5, 0.75, 0.5) over a clear of 0x40FF8040
    // (alpha 0.25, colour 1, 0.5, 0.25) in an A8R8G8B8 target. Each row sets
    // its states in order, over an earlier factor where it matters, since a
    // factor only shows when it replaces another.
    using State = std::pair<D3DRENDERSTATETYPE, DWORD>;
    struct Row {
        const char* name;
        // Applied in the order listed. A state may appear twice, and then the later value has to
        // replace the earlier one in effect as well as in name.
        std::vector<State> states;
        D3DCOLOR expected;
    };
    // Multiplying source and target gives colour (0.25 * 1, 0.5 * 0.5, 0.75 * 0.25) and alpha 0.5
    // * 0.25, which is 0x20404030, the same from either side. ONE, ONE adds to (1.25, 1, 1),
    // stored as FFFFFF. With separate factors the alpha follows its own pair: ZERO, ONE keeps the
    // target's 0x40 while the colour becomes the source's 4080BF.
    const Row rows[] = {
        {"ONE, ZERO after SRCALPHA, INVSRCALPHA gives the source alone",
         {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO}},
         0x804080BF},
        {"DESTCOLOR, ZERO multiplies the target by the source",
         {{D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR}, {D3DRS_DESTBLEND, D3DBLEND_ZERO}},
         0x20404030},
        {"ZERO, SRCCOLOR multiplies the other way round",
         {{D3DRS_SRCBLEND, D3DBLEND_ZERO}, {D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR}},
         0x20404030},
        {"ZERO, ONE keeps the target",
         {{D3DRS_SRCBLEND, D3DBLEND_ZERO}, {D3DRS_DESTBLEND, D3DBLEND_ONE}},
         0x40FF8040},
        {"ZERO, ZERO after ONE, ONE clears to nothing",
         {{D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_SRCBLEND, D3DBLEND_ZERO}, {D3DRS_DESTBLEND, D3DBLEND_ZERO}},
         0x00000000},
        {"separate alpha factors ZERO, ZERO after ONE, ONE leave alpha 0 and add the colour",
         {{D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
          {D3DRS_SRCBLEND, D3DBLEND_ONE},
          {D3DRS_DESTBLEND, D3DBLEND_ONE},
          {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
          {D3DRS_DESTBLENDALPHA, D3DBLEND_ONE},
          {D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO},
          {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO}},
         0x00FFFFFF},
        {"separate alpha ZERO, ONE keeps the target's alpha under ONE, ZERO colour",
         {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
          {D3DRS_SRCBLEND, D3DBLEND_ONE},
          {D3DRS_DESTBLEND, D3DBLEND_ZERO},
          {D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO},
          {D3DRS_DESTBLENDALPHA, D3DBLEND_ONE}},
         0x404080BF},
    };
    for (const bool glsl : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(glsl ? "GLSL: " : "ARB: ") + row.name);
            OpenDevice(glsl);
            IDirect3DSurface9* target = BindTextureTarget(0, 16, 16);
            ASSERT_NE(target, nullptr);
            ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40FF8040, 1.0f, 0), D3D_OK);
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            // No state is set between the entries or reordered, since the sequence itself is what
            // a row tests. Blending is already enabled at this point.
            for (const State& state : row.states)
                mDevice->SetRenderState(state.first, state.second);
            ASSERT_TRUE(UseShaders("", "ps_2_0\ndef c0, 0.25, 0.5, 0.75, 0.5\nmov oC0, c0"));
            DrawQuad({}, 16, 16);
            const D3DCOLOR got = ReadTarget(mDevice, target)[8 * 16 + 8];
            EXPECT_TRUE(ArgbNear(got, row.expected, 2)) << ArgbText(got);
            BindBackBuffer();
            ReleaseDevice();
        }
    }
}

TEST_F(ShaderOutputTest, AClearReachesEveryTargetWholeWhateverTheLastDrawWrote)
{
    // Two targets cleared red, a draw that writes oC0 alone (or nothing),
    // then a clear to green: both targets are green everywhere.
    struct Row {
        const char* name;
        // The side of the square second target; the first is always 16.
        UINT secondSize;
        const char* ps; // "" draws nothing
    };
    const Row rows[] = {
        {"after a draw that wrote oC0 alone", 16, "ps_2_0\ndef c0, 0, 0, 1, 1\nmov oC0, c0"},
        {"a second target larger than the first", 32, ""},
        {"a larger second target after a draw that wrote oC0 alone", 32, "ps_2_0\ndef c0, 0, 0, 1, 1\nmov oC0, c0"},
    };
    for (const bool glsl : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(glsl ? "GLSL: " : "ARB: ") + row.name);
            OpenDevice(glsl);
            IDirect3DSurface9* first = BindTextureTarget(0, 16, 16);
            IDirect3DSurface9* second = BindTextureTarget(1, row.secondSize, row.secondSize);
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            // Red first, so a pixel that the later green clear misses cannot already have the
            // right colour.
            ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kRed, 1.0f, 0), D3D_OK);
            // Tests the first character, so a row with an empty string goes straight from one
            // clear to the next.
            if (*row.ps) {
                ASSERT_TRUE(UseShaders("", row.ps));
                DrawQuad({}, 16, 16);
                ASSERT_TRUE(UseShaders("", ""));
            }
            ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kGreen, 1.0f, 0), D3D_OK);
            // Slot 1 is emptied before the read-back and before the device is released, as
            // BindBackBuffer sees to slot 0 alone.
            ASSERT_EQ(mDevice->SetRenderTarget(1, nullptr), D3D_OK);
            const std::vector<D3DCOLOR> pixels[2] = {ReadTarget(mDevice, first), ReadTarget(mDevice, second)};
            for (int i = 0; i < 2; ++i) {
                const UINT size = i == 0 ? 16 : row.secondSize;
                // Stops here if the size is wrong, because the probes below index by it.
                ASSERT_EQ(pixels[i].size(), size_t{size} * size);
                // First, middle and last pixel. In the 32 pixel target the middle is entry 32 * 16
                // + 16 = 528, row 16 and column 16, the first pixel outside a 16 x 16 corner. A
                // clear limited to the first target's size would therefore fail there and at entry
                // 1023.
                for (const size_t at : {size_t{0}, size_t{size} * (size / 2) + size / 2, pixels[i].size() - 1})
                    EXPECT_TRUE(ColourNear(pixels[i][at], d3d9_test::kGreen, 0)) << "target " << i << " at " << at << ": " << ColourText(pixels[i][at]);
            }
            BindBackBuffer();
            ReleaseDevice();
        }
    }
}
