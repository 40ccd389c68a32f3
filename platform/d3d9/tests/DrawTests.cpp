// Fixed-function drawing read back from the drawable: vertex and index
// buffers, declarations and FVFs, the four draw calls, transforms and the
// viewport, lights and fog, texture stages; and the refusals of draws that
// would read past what they were given.
#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DVertexBuffer_Mac.h"
#include "platform/d3d9/IDirect3DVertexDeclaration_Mac.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/d3d9/tests/D3D9TestSupport.h"

#include <OpenGL/gl.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using d3d9_test::SolidTexture;

namespace {

using Pixel = std::array<uint8_t, 4>;

using d3d9_test::FloatBits;

using d3d9_test::XyzColour;
// The memory layout of D3DFVF_XYZ | D3DFVF_NORMAL: 24 bytes, the position first and the normal at
// byte 12. The draws pass its size as the stride, so members cannot be added or moved without
// changing the FVF.
struct XyzNormal {
    float x, y, z, nx, ny, nz;
};
// The layout of D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1: position, colour at byte 12, texture
// coordinates at byte 16. The FVF fixes this order, so the members have to stay in it.
struct XyzTex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
using d3d9_test::RhwColour;

// Covers the whole target with identity transforms.
constexpr float kBig[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};

// The triangle's long side passes through (1, 1), so the whole clip square lies inside and no seam
// crosses the target. The corners run lower left, up, then right, which is clockwise and so
// survives the default culling, and a depth of 0.5 lies in the middle of the range.
std::vector<XyzColour> BigTriangle(D3DCOLOR colour)
{
    std::vector<XyzColour> v;
    for (const auto& p : kBig)
        v.push_back(XyzColour{p[0], p[1], 0.5f, colour});
    return v;
}

struct Vec3 {
    float x, y, z;
};

// The order of the arguments gives the sign: x cross y is +z, y cross x is -z. The view's axes and
// the winding of the cube's faces both depend on it.
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Needs a vector that is not zero, or the division gives no usable numbers. The callers keep to
// this: the eye is away from the target, and up is not parallel to the line of sight.
Vec3 Normalized(Vec3 a)
{
    const float length = std::sqrt(Dot(a, a));
    return {a.x / length, a.y / length, a.z / length};
}

// A left-handed view: the camera at eye looks along +z at target, y up.
D3DXMATRIX LookAtLH(Vec3 eye, Vec3 target, Vec3 up)
{
    // Builds the axes one from another: z towards the target, x = up cross z, y = z cross x, which
    // is already of length 1. For an eye at (0, 0, -5) looking at the origin this gives z = (0, 0,
    // 1), x = (1, 0, 0) and y = (0, 1, 0).
    const Vec3 z = Normalized({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    const Vec3 x = Normalized(Cross(up, z));
    const Vec3 y = Cross(z, x);
    D3DXMATRIX view{};
    const Vec3 axes[3] = {x, y, z};
    // Direct3D multiplies row vectors from the left, so each axis fills a column and the
    // translation goes in the fourth row. With the eye at (0, 0, -5), m[3][2] is 5: the origin
    // ends up 5 units in front of the camera.
    for (int column = 0; column < 3; ++column) {
        view.m[0][column] = axes[column].x;
        view.m[1][column] = axes[column].y;
        view.m[2][column] = axes[column].z;
        view.m[3][column] = -Dot(axes[column], eye);
    }
    view.m[3][3] = 1;
    return view;
}

// The cube of half size 1 at the origin with outward normals, its faces
// wound clockwise seen from outside: the -z face first, the +z face last.
std::vector<XyzNormal> Cube()
{
    // One normal and one up direction per face. The order counts, because the cube is drawn
    // without a depth test and a later face covers an earlier one.
    const Vec3 faces[6][2] = {{{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}},
                              {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}};
    std::vector<XyzNormal> v;
    for (const auto& face : faces) {
        const Vec3& n = face[0];
        const Vec3& up = face[1];
        const Vec3 right = Cross(n, up); // right of up for a viewer looking along -n
        // Steps from the face's centre, which for a half size of 1 is the normal itself. For the
        // -z face right is (1, 0, 0), so corner(-1, 1) is (-1, 1, -1), the upper left corner as
        // seen from -z.
        const auto corner = [&](float r, float u) {
            return XyzNormal{n.x + r * right.x + u * up.x, n.y + r * right.y + u * up.y, n.z + r * right.z + u * up.z,
                             n.x, n.y, n.z};
        };
        const XyzNormal bottomLeft = corner(-1, -1), topLeft = corner(-1, 1), topRight = corner(1, 1),
                        bottomRight = corner(1, -1);
        // Two triangles that share the diagonal from bottom left to top right, both clockwise from
        // outside. That makes 6 vertices a face and 36 for the cube; swapping two of them would
        // turn a triangle over and have it culled on the wrong side.
        v.insert(v.end(), {bottomLeft, topLeft, topRight, bottomLeft, topRight, bottomRight});
    }
    return v;
}

// Lighting on with no ambient light, a white material and light 0 a
// directional light of colour (1, 0.5, 0) travelling along direction.
void LightWhiteMaterial(IDirect3DDevice9* d, D3DVECTOR direction)
{
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, 0);
    // The rest of the material stays zero, so ambient, specular and emissive light add nothing and
    // a pixel shows the diffuse term alone.
    D3DMATERIAL9 material{};
    material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    d->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    // The three channels differ, so that a swap of two would show: at full strength they come out
    // as 255, 128 and 0.
    light.Diffuse = D3DCOLORVALUE{1, 0.5f, 0, 1};
    // This is the way the light travels, so a face is fully lit when its normal points the
    // opposite way, and dark when it points the same way or sideways.
    light.Direction = direction;
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
}

// Draws the cube lit by one white-material directional light, seen from eye
// through a 45-degree left-handed projection, with the given world matrix and
// culling and no depth test: where faces overlap, the last one drawn shows.
void DrawLitCube(IDirect3DDevice9* d, const D3DMATRIX& world, Vec3 eye, D3DVECTOR lightDirection, DWORD cullMode)
{
    const D3DXMATRIX view = LookAtLH(eye, {0, 0, 0}, {0, 1, 0});
    D3DXMATRIX projection;
    // An angle of 45 degrees, square, with depths from 1 to 100. Seen from 5 units away the cube's
    // near face is at 4 and its far face at 6, well inside.
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 1, 1, 100);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    // Without the depth test, the pixels depend on culling and drawing order alone, which is what
    // the cube cases want to see.
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_CULLMODE, cullMode);
    LightWhiteMaterial(d, lightDirection);
    const std::vector<XyzNormal> v = Cube();
    d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    // 36 vertices make 12 triangles. The array has to live until the call returns, and it does, as
    // a local of this function.
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), sizeof(XyzNormal)), D3D_OK);
}

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1;
    return m;
}

// A quarter turn about y: +z goes to +x, +x to -z.
D3DMATRIX QuarterTurnY()
{
    // Read it by rows, as row vectors are multiplied from the left: (0, 0, 1) picks the third row,
    // (1, 0, 0), and (1, 0, 0) picks the first, (0, 0, -1). It is a rotation without a mirror, so
    // the winding of the faces is kept.
    D3DMATRIX m{};
    m.m[0][2] = -1;
    m.m[1][1] = 1;
    m.m[2][0] = 1;
    m.m[3][3] = 1;
    return m;
}

// Lit by the light above: its full colour on a white material.
constexpr Pixel kLit{255, 128, 0, 255};
// The same bytes as the black clear, so a dark probe cannot tell an unlit face from the
// background.
constexpr Pixel kDark{0, 0, 0, 255};

// Compares red, green and blue and leaves alpha out. The bytes are promoted to int before they are
// subtracted, so a negative difference does not wrap; a difference equal to the tolerance still
// passes.
bool Near(const Pixel& a, const Pixel& b, int tolerance)
{
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    }
    return true;
}

// For failure messages; like Near it leaves out alpha.
std::string Text(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}

// The fixture of the drawing tests: a device whose target is black and whose depth buffer is at
// its farthest, with helpers to fill a vertex buffer and to read a pixel.
class DrawTest : public d3d9_test::DrawingDeviceTest {
protected:
    // Also called by hand between the cases of the pixel table, so it must be able to run again
    // after a TearDown.
    void SetUp() override
    {
        DrawingDeviceTest::SetUp();
        // The base fixture may have failed to make a device. That is its failure to report, and
        // clearing through a null pointer would crash the run.
        if (!mDevice)
            return;
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    }
    // Makes a buffer, fills it and returns it with one reference, which the caller has to release.
    // An FVF of 0 is allowed, and the layout then comes from what is set on the device at the
    // draw.
    IDirect3DVertexBuffer9* MakeVertexBuffer(const void* data, UINT size, DWORD fvf, D3DPOOL pool = D3DPOOL_DEFAULT)
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, fvf, pool, &buffer, nullptr), D3D_OK);
        void* bytes = nullptr;
        // An offset and size of 0 lock the whole buffer.
        EXPECT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
        std::memcpy(bytes, data, size);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return buffer;
    }
    // Columns and rows count from the upper left corner of the 64 x 64 target.
    Pixel At(int x, int y) { return ReadPixel(x, y, 64); }
};

// A pixel to read after the draw and the colour it should have.
struct Probe {
    int x, y;
    Pixel expected;
};

// One drawing with the pixels it should give. The tolerance is per channel: 0 where a colour
// passes through unchanged, more where lighting, fog or blending rounds.
struct DrawCase {
    const char* name;
    // Receives the device as its interface and as its own class, and a list for the objects it
    // makes. They go into the list because the device holds no reference to what is bound; the
    // loop releases them once the pixels have been read.
    std::function<void(IDirect3DDevice9*, IDirect3DDevice_Mac*, std::vector<IUnknown*>*)> draw;
    std::vector<Probe> probes;
    int tolerance;
};

} // namespace

// Runs each case on a device of its own, so states, bindings and transforms from one case cannot
// reach the next. To add a case, set what it needs, draw, put the objects into the list and name
// the pixels.
TEST_F(DrawTest, FixedFunctionDrawsGiveTheExpectedPixels)
{
    const DrawCase cases[] = {
        {"an XYZ|DIFFUSE triangle from a vertex buffer",
         [this](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>* keep) {
             const auto v = BigTriangle(D3DCOLOR_XRGB(255, 0, 0));
             IDirect3DVertexBuffer9* vb = MakeVertexBuffer(v.data(), sizeof(XyzColour) * 3, D3DFVF_XYZ | D3DFVF_DIFFUSE);
             keep->push_back(vb);
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             // The second probe, (1, 62), is close to the lower left corner, so the triangle has
             // to cover the target and not just its middle.
             d->SetStreamSource(0, vb, 0, sizeof(XyzColour));
             EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
         },
         {{32, 32, {255, 0, 0, 255}}, {1, 62, {255, 0, 0, 255}}},
         0},
        {"diffuse bytes in D3DCOLOR order keep red and blue apart",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             // Three different values: with red and blue exchanged the pixel would read (200, 100,
             // 10).
             const auto v = BigTriangle(D3DCOLOR_XRGB(10, 100, 200));
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v.data(), sizeof(XyzColour)), D3D_OK);
         },
         {{32, 32, {10, 100, 200, 255}}},
         1},
        {"an XYZRHW triangle through DrawPrimitiveUP lands on its pixels, counted from the top",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             // Pixel coordinates: the triangle is the half of the target where x + y is below 64.
             // So (60, 2) is inside, with 62, and (60, 60) is outside.
             const RhwColour v[3] = {{0, 0, 0.5f, 1, D3DCOLOR_XRGB(0, 255, 0)},
                                     {64, 0, 0.5f, 1, D3DCOLOR_XRGB(0, 255, 0)},
                                     {0, 64, 0.5f, 1, D3DCOLOR_XRGB(0, 255, 0)}};
             d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwColour)), D3D_OK);
         },
         {{4, 4, {0, 255, 0, 255}}, {60, 2, {0, 255, 0, 255}}, {60, 60, {0, 0, 0, 255}}},
         0},
        {"a strip that starts at vertex 2 of its buffer",
         [this](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>* keep) {
             // The first two vertices are white and lie on the left edge, as the next two do. A
             // strip that began at vertex 0 would use four vertices on one line and draw nothing,
             // so (8, 32) would stay black; vertices 2 to 5 cover the left half.
             const XyzColour v[6] = {{-1, -1, 0.5f, 0xFFFFFFFF}, {-1, 1, 0.5f, 0xFFFFFFFF},
                                     {-1, -1, 0.5f, D3DCOLOR_XRGB(0, 255, 255)}, {-1, 1, 0.5f, D3DCOLOR_XRGB(0, 255, 255)},
                                     {0, -1, 0.5f, D3DCOLOR_XRGB(0, 255, 255)}, {0, 1, 0.5f, D3DCOLOR_XRGB(0, 255, 255)}};
             IDirect3DVertexBuffer9* vb = MakeVertexBuffer(v, sizeof(v), 0);
             keep->push_back(vb);
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             d->SetStreamSource(0, vb, 0, sizeof(XyzColour));
             EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 2), D3D_OK);
         },
         {{8, 32, {0, 255, 255, 255}}, {56, 32, {0, 0, 0, 255}}},
         0},
        {"an indexed quad from an index buffer, with a base vertex",
         [this](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>* keep) {
             // Two junk vertices first: the base vertex skips them.
             const XyzColour v[6] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {-1, -1, 0.5f, D3DCOLOR_XRGB(0, 0, 255)}, {-1, 1, 0.5f, D3DCOLOR_XRGB(0, 0, 255)},
                                     {1, 1, 0.5f, D3DCOLOR_XRGB(0, 0, 255)}, {1, -1, 0.5f, D3DCOLOR_XRGB(0, 0, 255)}};
             IDirect3DVertexBuffer9* vb = MakeVertexBuffer(v, sizeof(v), 0);
             // The indices count from 0 and the base vertex of 2 is added to each, so 0 to 3
             // become vertices 2 to 5.
             const WORD indices[6] = {0, 1, 2, 0, 2, 3};
             IDirect3DIndexBuffer9* ib = nullptr;
             ASSERT_EQ(d->CreateIndexBuffer(sizeof(indices), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr), D3D_OK);
             void* bytes = nullptr;
             ib->Lock(0, 0, &bytes, 0);
             std::memcpy(bytes, indices, sizeof(indices));
             ib->Unlock();
             keep->push_back(vb);
             keep->push_back(ib);
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             d->SetStreamSource(0, vb, 0, sizeof(XyzColour));
             d->SetIndices(ib);
             // In order: base vertex 2, smallest index 0, 4 vertices, first index 0, 2 triangles.
             // The smallest index and the vertex count describe the indices before the base vertex
             // is added.
             EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 2), D3D_OK);
         },
         {{2, 2, {0, 0, 255, 255}}, {61, 61, {0, 0, 255, 255}}},
         0},
        {"an XYZRHW fan through DrawIndexedPrimitiveUP; rhw 0 is taken as 1",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             // The second corner has an rhw of 0, which has no reciprocal. Unless it is taken as
             // 1, that corner has no place on the target and the yellow square would be lost or
             // bent.
             const RhwColour v[4] = {{0, 0, 0, 1, D3DCOLOR_XRGB(255, 255, 0)},
                                     {32, 0, 0, 0, D3DCOLOR_XRGB(255, 255, 0)},
                                     {32, 32, 0, 1, D3DCOLOR_XRGB(255, 255, 0)},
                                     {0, 32, 0, 1, D3DCOLOR_XRGB(255, 255, 0)}};
             const WORD indices[4] = {0, 1, 2, 3};
             d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
             EXPECT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLEFAN, 0, 4, 2, indices, D3DFMT_INDEX16, v, sizeof(RhwColour)), D3D_OK);
         },
         {{16, 16, {255, 255, 0, 255}}, {48, 48, {0, 0, 0, 255}}},
         0},
        {"a declaration feeding positions from stream 0 and colours from stream 1",
         [this](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>* keep) {
             const float positions[3][3] = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
             const D3DCOLOR colours[3] = {D3DCOLOR_XRGB(0, 128, 255), D3DCOLOR_XRGB(0, 128, 255), D3DCOLOR_XRGB(0, 128, 255)};
             IDirect3DVertexBuffer9* p = MakeVertexBuffer(positions, sizeof(positions), 0);
             // The colours sit in system memory and the positions in the default pool, so one draw
             // has to read from two kinds of buffer.
             IDirect3DVertexBuffer9* c = MakeVertexBuffer(colours, sizeof(colours), 0, D3DPOOL_SYSTEMMEM);
             // The first number of an element is its stream and the second its byte offset there.
             // Both offsets are 0 as each stream holds one kind of data, and D3DDECL_END closes
             // the list.
             const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                   {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                                   D3DDECL_END()};
             IDirect3DVertexDeclaration9* declaration = nullptr;
             ASSERT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
             keep->insert(keep->end(), {p, c, declaration});
             d->SetVertexDeclaration(declaration);
             // The strides are those of the separate arrays: three floats are 12 bytes and a
             // colour 4.
             d->SetStreamSource(0, p, 0, 12);
             d->SetStreamSource(1, c, 0, 4);
             EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
         },
         {{32, 32, {0, 128, 255, 255}}},
         1},
        {"a viewport of rows 8 to 24 keeps the drawing there",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             // Top 8 and height 16 give rows 8 to 23. The triangle reaches far beyond the
             // viewport, so rows 6 and 30 stay black only if the drawing is cut off there.
             const D3DVIEWPORT9 viewport{0, 8, 64, 16, 0, 1};
             d->SetViewport(&viewport);
             const auto v = BigTriangle(D3DCOLOR_XRGB(255, 255, 255));
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v.data(), sizeof(XyzColour)), D3D_OK);
         },
         {{32, 6, {0, 0, 0, 255}}, {32, 10, {255, 255, 255, 255}}, {32, 22, {255, 255, 255, 255}}, {32, 30, {0, 0, 0, 255}}},
         0},
        {"MODULATE of a 1 x 1 texture with the diffuse colour",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac* mac, std::vector<IUnknown*>* keep) {
             auto* texture = new SolidTexture(mac, D3DCOLOR_XRGB(200, 100, 50));
             keep->push_back(static_cast<IDirect3DBaseTexture9*>(texture));
             d->SetTexture(0, texture);
             // Each channel is texture times diffuse / 255: red is 200 x 128 / 255 = 100.4, while
             // green and blue are multiplied by 1 and stay 100 and 50.
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
             XyzTex v[3];
             for (int i = 0; i < 3; ++i)
                 v[i] = XyzTex{kBig[i][0], kBig[i][1], 0.5f, D3DCOLOR_XRGB(128, 255, 255), 0.5f, 0.5f};
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(XyzTex)), D3D_OK);
         },
         {{32, 32, {100, 100, 50, 255}}},
         2},
        {"a texture stored bottom row first is sampled flipped while no shader is bound",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac* mac, std::vector<IUnknown*>* keep) {
             // Two rows of texels, red then green, made once as usual and once marked as stored
             // bottom row first. At v = 0.25 the first reads red; the second must read at 1 - 0.25
             // = 0.75, which is green.
             auto* upright = new SolidTexture(mac, D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 0));
             auto* flipped = new SolidTexture(mac, D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 0), true);
             keep->insert(keep->end(), {static_cast<IDirect3DBaseTexture9*>(upright), static_cast<IDirect3DBaseTexture9*>(flipped)});
             // Each half of the target gets one texture, so one pass shows both: columns 0 to 31
             // and 32 to 63.
             const D3DVIEWPORT9 left{0, 0, 32, 64, 0, 1}, right{32, 0, 32, 64, 0, 1};
             XyzTex v[3];
             for (int i = 0; i < 3; ++i)
                 v[i] = XyzTex{kBig[i][0], kBig[i][1], 0.5f, 0xFFFFFFFF, 0.5f, 0.25f};
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
             d->SetViewport(&left);
             d->SetTexture(0, upright);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(XyzTex)), D3D_OK);
             d->SetViewport(&right);
             d->SetTexture(0, flipped);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(XyzTex)), D3D_OK);
         },
         {{16, 32, {255, 0, 0, 255}}, {48, 32, {0, 255, 0, 255}}},
         0},
        {"a two-component texture transform takes its translation from the third row",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac* mac, std::vector<IUnknown*>* keep) {
             auto* texture = new SolidTexture(mac, D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 0));
             keep->push_back(static_cast<IDirect3DBaseTexture9*>(texture));
             D3DMATRIX shift{};
             for (int i = 0; i < 4; ++i)
                 shift.m[i][i] = 1;
             // With two coordinates the input counts as (u, v, 1), so the third row is what gets
             // added. Then v = 0.25 becomes 0.75 and the texture's green half is read; without the
             // shift the pixel would be red.
             shift.m[2][1] = 0.5f; // v + 0.5
             d->SetTransform(D3DTS_TEXTURE0, &shift);
             d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
             d->SetTexture(0, texture);
             XyzTex v[3];
             for (int i = 0; i < 3; ++i)
                 v[i] = XyzTex{kBig[i][0], kBig[i][1], 0.5f, 0xFFFFFFFF, 0.5f, 0.25f};
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(XyzTex)), D3D_OK);
         },
         {{32, 32, {0, 255, 0, 255}}},
         0},
        {"SELECTARG2 of TFACTOR gives the texture factor; a stage without a texture samples white",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             d->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(10, 20, 30));
             // Stage 0 multiplies the diffuse red by a texture that is not there, which counts as
             // white, and so passes on red. Stage 1 drops that for the factor, so (10, 20, 30)
             // shows that the second stage ran.
             d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
             d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
             d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
             d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
             d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
             d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
             const auto v = BigTriangle(D3DCOLOR_XRGB(255, 0, 0));
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v.data(), sizeof(XyzColour)), D3D_OK);
         },
         {{32, 32, {10, 20, 30, 255}}},
         1},
        {"a directional light at 60 degrees lights a white material to half its colour",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             // The direction has length 1. Against the normal (0, 0, -1) it gives 0.5, the cosine
             // of 60 degrees, so the light's 255 and 128 come out as 128 and 64.
             LightWhiteMaterial(d, D3DVECTOR{0, 0.8660254f, 0.5f});
             XyzNormal v[3];
             for (int i = 0; i < 3; ++i)
                 v[i] = XyzNormal{kBig[i][0], kBig[i][1], 0.5f, 0, 0, -1};
             d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(XyzNormal)), D3D_OK);
         },
         {{32, 32, {128, 64, 0, 255}}},
         3},
        {"a cube lit along +z and seen from -z through left-handed transforms shows its lit near face and culls the far ones",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             // The light travels away from the camera and hits the near face squarely. The far
             // face is drawn last and is unlit from here, so without culling, and with no depth
             // test, it would cover the centre in black.
             DrawLitCube(d, Identity(), {0, 0, -5}, D3DVECTOR{0, 0, 1}, D3DCULL_CCW);
         },
         // The near face spans 19 pixels each side of the centre, the far one 13.
         {{32, 32, kLit}, {48, 32, kLit}, {32, 18, kLit}, {4, 4, kDark}},
         3},
        {"the world matrix turns the cube's positions and normals: its last face, turned to +x, faces a camera on +x",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             // The cube's +z face is turned to +x, towards the camera, and the light travels along
             // -x. If the matrix moved the positions but not the normals, that face would be at a
             // right angle to the light and dark.
             DrawLitCube(d, QuarterTurnY(), {5, 0, 0}, D3DVECTOR{-1, 0, 0}, D3DCULL_CCW);
         },
         {{32, 32, kLit}, {48, 32, kLit}, {4, 4, kDark}},
         3},
        {"clockwise culling leaves the inside of the cube: the far face lit towards the camera, the dark side faces",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             // Culling the faces seen from outside leaves the inner sides. The far face's normal,
             // +z, opposes the light, so it is lit; it ends 13 pixels from the centre, so the
             // probes 16 pixels out hit side faces, which are at right angles to the light.
             DrawLitCube(d, Identity(), {0, 0, -5}, D3DVECTOR{0, 0, -1}, D3DCULL_CW);
         },
         {{32, 32, kLit}, {48, 32, kDark}, {16, 32, kDark}},
         3},
        {"linear fog halfway between start and end mixes in half the fog colour",
         [](IDirect3DDevice9* d, IDirect3DDevice_Mac*, std::vector<IUnknown*>*) {
             d->SetRenderState(D3DRS_FOGENABLE, TRUE);
             d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
             d->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
             // Direct3D takes fog distances as floats in a DWORD, so the bits are passed on, not
             // the number converted. At a depth of 0.5 between 0 and 1 half of the red stays and
             // half of the blue is added, 128 of each.
             d->SetRenderState(D3DRS_FOGSTART, FloatBits(0.0f));
             d->SetRenderState(D3DRS_FOGEND, FloatBits(1.0f));
             const auto v = BigTriangle(D3DCOLOR_XRGB(255, 0, 0));
             d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
             EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v.data(), sizeof(XyzColour)), D3D_OK);
         },
         {{32, 32, {128, 0, 128, 255}}},
         3},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        // googletest has already run SetUp once and will run TearDown after the last case, so
        // calling the two in this order keeps them paired and gives each case a new device.
        TearDown();
        SetUp();
        std::vector<IUnknown*> keep;
        c.draw(mDevice, mMac, &keep);
        for (const Probe& p : c.probes) {
            // Read before anything is unbound or released.
            const Pixel got = At(p.x, p.y);
            EXPECT_TRUE(Near(got, p.expected, c.tolerance))
                << "at (" << p.x << ", " << p.y << "): " << Text(got) << ", expected " << Text(p.expected);
        }
        // The objects are taken off the device before their last references go. Textures are not
        // listed here, as a released texture unhooks itself.
        mDevice->SetStreamSource(0, nullptr, 0, 0);
        mDevice->SetStreamSource(1, nullptr, 0, 0);
        mDevice->SetIndices(nullptr);
        mDevice->SetVertexDeclaration(nullptr);
        for (IUnknown* object : keep)
            object->Release();
    }
}

// Offers draws and stream calls that ask for more than is there, and checks that each is refused
// and the target is still black. A correct draw at the end shows that the device still works.
TEST_F(DrawTest, StreamsAndDrawCallsRefuseWhatTheyCannotDraw)
{
    const auto v = BigTriangle(D3DCOLOR_XRGB(255, 0, 0));
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(v.data(), sizeof(XyzColour) * 3, 0);
    EXPECT_EQ(mDevice->SetStreamSource(16, vb, 0, sizeof(XyzColour)), D3DERR_INVALIDCALL); // streams 0 to 15
    IDirect3DVertexBuffer9* got = nullptr;
    UINT offset = 0, stride = 0;
    EXPECT_EQ(mDevice->GetStreamSource(16, &got, &offset, &stride), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetStreamSource(1, vb, 0, sizeof(XyzColour)), D3D_OK);
    EXPECT_EQ(mDevice->GetStreamSource(1, &got, &offset, &stride), D3D_OK);
    EXPECT_EQ(got, vb);
    EXPECT_EQ(stride, sizeof(XyzColour));
    // GetStreamSource returned the buffer with a reference added, so it has to be given back.
    got->Release();
    mDevice->SetStreamSource(1, nullptr, 0, 0);

    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "no stream buffer";
    mDevice->SetStreamSource(0, vb, 0, sizeof(XyzColour));
    // Baseline for the primitive counter. The draw of 0 primitives adds nothing; the one with an
    // unknown type is refused but has by then added its 1.
    const UINT before = mMac->PrimitiveCount();
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3D_OK);
    EXPECT_EQ(mMac->PrimitiveCount(), before);
    EXPECT_EQ(At(32, 32), (Pixel{0, 0, 0, 255})) << "a draw of no primitives draws nothing";
    EXPECT_EQ(mDevice->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(7), 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(mMac->PrimitiveCount(), before + 1) << "the counter grows before the type is looked at";
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL) << "no index buffer";

    // Reading past the buffers the draw was given is refused, and nothing is drawn.
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    // A strip of 2 triangles needs 2 + 2 = 4 vertices and the buffer holds 3. The list just above
    // asks for vertices 1 to 3, which is one too many as well.
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    const WORD indices[3] = {0, 1, 2};
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(mDevice->CreateIndexBuffer(sizeof(indices), 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib, nullptr), D3D_OK);
    void* bytes = nullptr;
    ib->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, indices, sizeof(indices));
    ib->Unlock();
    mDevice->SetIndices(ib);
    // Starting at index 1 the draw would read indices 1 to 3 of a buffer that holds 0 to 2.
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 1, 1), D3DERR_INVALIDCALL) << "indices past the index buffer";
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 2, 0, 1), D3DERR_INVALIDCALL) << "index 2 outside two vertices";
    // The base vertex of 1 turns index 2 into vertex 3, while the stream ends at vertex 2. The
    // indices alone are fine, so the check has to add the base.
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 3, 0, 1), D3DERR_INVALIDCALL) << "vertices past the stream";
    const RhwColour rhw[3] = {{0, 0, 0, 1, 0xFFFFFFFF}, {64, 0, 0, 1, 0xFFFFFFFF}, {0, 64, 0, 1, 0xFFFFFFFF}};
    // Index 7 lies outside the three vertices handed over.
    const WORD wild[3] = {0, 1, 7};
    mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, wild, D3DFMT_INDEX16, rhw, sizeof(RhwColour)), D3DERR_INVALIDCALL);
    // The same good indices declared as 32-bit: on a little-endian machine the first two, 0 and 1,
    // join to 0x00010000 = 65536, far outside three vertices.
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX32, rhw, sizeof(RhwColour)),
              D3DERR_INVALIDCALL);
    // The refused triangles would have covered this pixel in white, so black means that nothing
    // was drawn.
    EXPECT_EQ(At(4, 4), (Pixel{0, 0, 0, 255}));

    // The UP calls leave stream 0 and the indices unbound.
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, rhw, sizeof(RhwColour)), D3D_OK);
    EXPECT_EQ(At(4, 4), (Pixel{255, 255, 255, 255}));
    // The index buffer was bound a few lines up, so the null read back shows that the draw from
    // user memory took it off the device.
    IDirect3DIndexBuffer9* boundIndices = ib;
    EXPECT_EQ(mDevice->GetIndices(&boundIndices), D3D_OK);
    EXPECT_EQ(boundIndices, nullptr);
    EXPECT_EQ(mDevice->GetStreamSource(0, &got, &offset, &stride), D3D_OK);
    EXPECT_EQ(got, nullptr);
    ib->Release();
    vb->Release();
}

// Crosses index values with both index widths, three memory pools and two usages, because where a
// buffer's bytes are kept may differ while the check must not. The second part writes to a buffer
// that has already been drawn from.
TEST_F(DrawTest, IndexedDrawsRefuseIndicesOutsideTheVerticesGivenWhateverThePool)
{
    // Indices are held as 32-bit numbers for both widths and narrowed when a 16-bit buffer is
    // filled.
    struct Case {
        const char* name;
        D3DFORMAT format;
        std::vector<uint32_t> indices;
        // The draw may use indices from minVertex up to minVertex + numVertices - 1. With 1 and 2
        // these are 1 and 2, so index 0 is refused although such a vertex exists.
        UINT minVertex, numVertices;
        HRESULT expected;
    };
    // The big values also guard against sums that wrap in 32 bits: 0x10000000 times the 16-byte
    // vertex is 2^32, which would wrap to byte 0, and 0xFFFFFFFF + 1 would wrap to 0. Either could
    // make a wild index look harmless.
    const Case cases[] = {
        {"16-bit, all inside", D3DFMT_INDEX16, {0, 1, 2}, 0, 3, D3D_OK},
        {"16-bit, the largest index", D3DFMT_INDEX16, {0, 1, 65535}, 0, 3, D3DERR_INVALIDCALL},
        {"16-bit, one past the vertices", D3DFMT_INDEX16, {0, 1, 3}, 0, 3, D3DERR_INVALIDCALL},
        {"16-bit, below the first vertex", D3DFMT_INDEX16, {0, 1, 2}, 1, 2, D3DERR_INVALIDCALL},
        {"32-bit, all inside", D3DFMT_INDEX32, {2, 1, 0}, 0, 3, D3D_OK},
        {"32-bit, far past the vertices", D3DFMT_INDEX32, {0, 1, 0x10000000}, 0, 3, D3DERR_INVALIDCALL},
        {"32-bit, the largest index", D3DFMT_INDEX32, {0xFFFFFFFF, 1, 2}, 0, 3, D3DERR_INVALIDCALL},
    };
    const auto v = BigTriangle(D3DCOLOR_XRGB(255, 0, 0));
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(v.data(), sizeof(XyzColour) * 3, D3DFVF_XYZ | D3DFVF_DIFFUSE);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    mDevice->SetStreamSource(0, vb, 0, sizeof(XyzColour));
    for (const D3DPOOL pool : {D3DPOOL_DEFAULT, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
        for (const DWORD usage : {DWORD{0}, DWORD{D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC}}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", pool " + std::to_string(pool) + ", usage " + std::to_string(usage));
                const UINT size = c.format == D3DFMT_INDEX32 ? 4 : 2;
                IDirect3DIndexBuffer9* ib = nullptr;
                // Direct3D has no managed buffers with dynamic usage, so that pair is run in the
                // default pool instead.
                const D3DPOOL bufferPool = pool == D3DPOOL_MANAGED && usage != 0 ? D3DPOOL_DEFAULT : pool;
                ASSERT_EQ(mDevice->CreateIndexBuffer(3 * size, usage, c.format, bufferPool, &ib, nullptr), D3D_OK);
                void* bytes = nullptr;
                // The discard flag belongs to dynamic buffers, so it is passed only with the usage
                // that has it.
                ASSERT_EQ(ib->Lock(0, 0, &bytes, usage ? DWORD{D3DLOCK_DISCARD} : DWORD{0}), D3D_OK);
                for (UINT i = 0; i < 3; ++i) {
                    const uint16_t narrow = static_cast<uint16_t>(c.indices[i]);
                    // Copies 2 or 4 bytes to the index's place. The narrowed value is used for the
                    // 16-bit rows alone, and the values in those rows fit.
                    std::memcpy(static_cast<BYTE*>(bytes) + i * size, size == 4 ? static_cast<const void*>(&c.indices[i]) : &narrow, size);
                }
                ASSERT_EQ(ib->Unlock(), D3D_OK);
                mDevice->SetIndices(ib);
                EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, c.minVertex, c.numVertices, 0, 1), c.expected);
                mDevice->SetIndices(nullptr);
                ib->Release();
            }
        }
    }

    // A later write into a buffer already drawn is checked again.
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(mDevice->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr), D3D_OK);
    // Two triangles, indices 0 to 2 and 3 to 5, so that one of them can be spoiled while the other
    // stays good.
    const WORD good[6] = {0, 1, 2, 2, 1, 0};
    void* bytes = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &bytes, 0), D3D_OK);
    std::memcpy(bytes, good, sizeof(good));
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    mDevice->SetIndices(ib);
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3D_OK);
    EXPECT_EQ(At(32, 32), (Pixel{255, 0, 0, 255})) << "a default-pool index buffer draws";
    const WORD wild = 40000;
    // Bytes 8 and 9 are index 4, the middle one of the second triangle. The append flag promises
    // that data in use is left alone, but the value still has to be checked again.
    ASSERT_EQ(ib->Lock(8, 2, &bytes, D3DLOCK_NOOVERWRITE), D3D_OK);
    std::memcpy(bytes, &wild, sizeof(wild));
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    // The same draw succeeded before the write, so a result remembered from then would let the
    // wild index through. Drawing just the first triangle passes again: the check covers the
    // indices a draw uses, not the whole buffer.
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK) << "the first triangle is still whole";
    void* read = nullptr;
    // The buffer is write-only and in the default pool, yet a read lock must show the bytes last
    // written.
    ASSERT_EQ(ib->Lock(8, 2, &read, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const WORD*>(read), wild) << "a read-back sees the write";
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    mDevice->SetIndices(nullptr);
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    ib->Release();
    vb->Release();
}

// Direct3D draws whatever the index buffer holds: indices written outside
// the range a lock gave (through that lock's pointer, or through an earlier
// lock's) are drawn as well as the locked ones.
TEST_F(DrawTest, AnIndexBufferDrawsEveryIndexWrittenNotOnlyTheLockedRange)
{
    // A quad over the whole target: two triangles, indices 0-2 and 3-5.
    const XyzColour v[4] = {{-1, -1, 0.5f, D3DCOLOR_XRGB(0, 255, 0)}, {-1, 1, 0.5f, D3DCOLOR_XRGB(0, 255, 0)},
                            {1, 1, 0.5f, D3DCOLOR_XRGB(0, 255, 0)}, {1, -1, 0.5f, D3DCOLOR_XRGB(0, 255, 0)}};
    // Vertices 0, 1, 2 are lower left, upper left and upper right, the upper left half; 0, 2, 3
    // are the lower right half.
    const WORD quad[6] = {0, 1, 2, 0, 2, 3};
    // Every index is vertex 0, so both triangles shrink to a point and draw nothing. An index that
    // does not get from the later write into the draw leaves black behind.
    const WORD none[6] = {0, 0, 0, 0, 0, 0};
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(v, sizeof(v), D3DFVF_XYZ | D3DFVF_DIFFUSE);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    mDevice->SetStreamSource(0, vb, 0, sizeof(XyzColour));
    // One way of writing the quad's indices outside the range that was locked.
    struct Row {
        const char* name;
        std::function<void(IDirect3DIndexBuffer9*)> write;
    };
    const Row rows[] = {
        {"both triangles written through a lock of the first",
         [&](IDirect3DIndexBuffer9* ib) {
             void* bytes = nullptr;
             // Locks 6 bytes, the three 16-bit indices of the first triangle, and then writes all
             // 12.
             ASSERT_EQ(ib->Lock(0, 6, &bytes, 0), D3D_OK);
             std::memcpy(bytes, quad, sizeof(quad));
             ASSERT_EQ(ib->Unlock(), D3D_OK);
         }},
        {"the first triangle written through a lock of the second",
         [&](IDirect3DIndexBuffer9* ib) {
             void* bytes = nullptr;
             ASSERT_EQ(ib->Lock(6, 6, &bytes, 0), D3D_OK);
             // The pointer stands at byte 6, where the second triangle begins; stepping 6 bytes
             // back reaches the start of the buffer.
             std::memcpy(static_cast<BYTE*>(bytes) - 6, quad, sizeof(quad));
             ASSERT_EQ(ib->Unlock(), D3D_OK);
         }},
        {"the first triangle written through an earlier lock's pointer before a lock of the second",
         [&](IDirect3DIndexBuffer9* ib) {
             void* first = nullptr;
             void* second = nullptr;
             ASSERT_EQ(ib->Lock(0, 6, &first, 0), D3D_OK);
             ASSERT_EQ(ib->Unlock(), D3D_OK);
             ASSERT_EQ(ib->Lock(6, 6, &second, 0), D3D_OK);
             // Writes through a pointer whose lock has ended, while a second lock is open on the
             // other half. For this to draw, the buffer's bytes must stay at one address from lock
             // to lock.
             std::memcpy(first, quad, sizeof(quad));
             ASSERT_EQ(ib->Unlock(), D3D_OK);
         }},
    };
    for (const D3DPOOL pool : {D3DPOOL_DEFAULT, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", pool " + std::to_string(pool));
            IDirect3DIndexBuffer9* ib = nullptr;
            ASSERT_EQ(mDevice->CreateIndexBuffer(sizeof(quad), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, pool, &ib, nullptr), D3D_OK);
            void* bytes = nullptr;
            // The harmless indices go in through a proper lock of the whole buffer, so that what
            // appears later must come from the row's own writes.
            ASSERT_EQ(ib->Lock(0, 0, &bytes, 0), D3D_OK);
            std::memcpy(bytes, none, sizeof(none));
            ASSERT_EQ(ib->Unlock(), D3D_OK);
            row.write(ib);
            // The device serves every row and pool, so the green of the round before has to be
            // wiped or it would pass for this one's.
            mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
            mDevice->SetIndices(ib);
            EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
            // The quad's diagonal runs from lower left to upper right. A pixel whose x + y is
            // below 64 belongs to the first triangle, such as (8, 8), and (56, 56) belongs to the
            // second.
            EXPECT_EQ(At(8, 8), (Pixel{0, 255, 0, 255})) << "the upper left triangle";
            EXPECT_EQ(At(56, 56), (Pixel{0, 255, 0, 255})) << "the lower right triangle";
            mDevice->SetIndices(nullptr);
            ib->Release();
        }
    }
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// A managed vertex buffer draws every vertex written, as Direct3D keeps
// writes outside a lock's range: the quad's upper left triangle (vertices
// 0-2) is written through a lock of the lower right's (3-5) alone, or
// through an earlier lock's pointer. A default-pool buffer's GL copy takes
// only the locked range (its driver need not keep the rest); a system-memory
// buffer draws from its bytes.
TEST_F(DrawTest, AManagedVertexBufferDrawsEveryVertexWrittenNotOnlyTheLockedRange)
{
    const D3DCOLOR green = D3DCOLOR_XRGB(0, 255, 0);
    // The two halves spelled out as six vertices, since without indices the two shared corners
    // have to be repeated.
    const XyzColour quad[6] = {{-1, -1, 0.5f, green}, {-1, 1, 0.5f, green}, {1, 1, 0.5f, green},
                               {-1, -1, 0.5f, green}, {1, 1, 0.5f, green},  {1, -1, 0.5f, green}};
    // Six zero vertices lie on one point, so the buffer draws nothing until the row has written to
    // it.
    const XyzColour nothing[6] = {};
    // 48 bytes, three vertices of 16: both the size of one triangle and the offset of the second.
    constexpr UINT kHalf = sizeof(quad) / 2;
    struct Row {
        const char* name;
        std::function<void(IDirect3DVertexBuffer9*)> write;
    };
    const Row rows[] = {
        {"the first triangle written through a lock of the second",
         [&](IDirect3DVertexBuffer9* vb) {
             void* bytes = nullptr;
             ASSERT_EQ(vb->Lock(kHalf, kHalf, &bytes, 0), D3D_OK);
             // Steps back from the second triangle to the start and writes all six vertices, half
             // of them outside the locked range.
             std::memcpy(static_cast<BYTE*>(bytes) - kHalf, quad, sizeof(quad));
             ASSERT_EQ(vb->Unlock(), D3D_OK);
         }},
        {"the first triangle written through an earlier lock's pointer before a lock of the second",
         [&](IDirect3DVertexBuffer9* vb) {
             void* first = nullptr;
             void* second = nullptr;
             ASSERT_EQ(vb->Lock(0, kHalf, &first, 0), D3D_OK);
             ASSERT_EQ(vb->Unlock(), D3D_OK);
             ASSERT_EQ(vb->Lock(kHalf, kHalf, &second, 0), D3D_OK);
             // The first lock is already closed here and the open one covers the second half
             // alone, so the first triangle arrives through an old pointer.
             std::memcpy(first, quad, sizeof(quad));
             ASSERT_EQ(vb->Unlock(), D3D_OK);
         }},
    };
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    for (const D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", pool " + std::to_string(pool));
            IDirect3DVertexBuffer9* vb = MakeVertexBuffer(nothing, sizeof(nothing), D3DFVF_XYZ | D3DFVF_DIFFUSE, pool);
            mDevice->SetStreamSource(0, vb, 0, sizeof(XyzColour));
            // Drawn once with the buffer empty, so that a GL copy is in use before the writes.
            EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
            // Comes after a draw, so the write has to get into a copy that already exists and not
            // just into one made afterwards.
            row.write(vb);
            mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
            EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
            EXPECT_EQ(At(8, 8), (Pixel{0, 255, 0, 255})) << "the upper left triangle";
            EXPECT_EQ(At(56, 56), (Pixel{0, 255, 0, 255})) << "the lower right triangle";
            mDevice->SetStreamSource(0, nullptr, 0, 0);
            vb->Release();
        }
    }
}

// Opens two locks at once on one buffer and follows the bytes at each unlock, in a buffer backed
// by GL and in one kept in system memory. GLName is 0 for the second, which skips the checks that
// ask GL.
TEST_F(DrawTest, BuffersLockNestedRangesAndRefuseRangesPastTheirEnd)
{
    for (const D3DPOOL pool : {D3DPOOL_DEFAULT, D3DPOOL_SYSTEMMEM}) {
        SCOPED_TRACE(pool == D3DPOOL_DEFAULT ? "GL buffer" : "system memory");
        const std::int64_t names = MacStandIn::LiveGLObjectCount();
        IDirect3DVertexBuffer9* vb = nullptr;
        ASSERT_EQ(mDevice->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, D3DFVF_XYZ, pool, &vb, nullptr), D3D_OK);
        // A default-pool buffer makes one GL object as it is created, and a system-memory one
        // makes none.
        EXPECT_EQ(MacStandIn::LiveGLObjectCount(), names + (pool == D3DPOOL_DEFAULT ? 1 : 0));
        D3DVERTEXBUFFER_DESC desc{};
        EXPECT_EQ(vb->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Size, 64u);
        EXPECT_EQ(desc.FVF, static_cast<DWORD>(D3DFVF_XYZ));
        EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);
        EXPECT_EQ(desc.Format, D3DFMT_VERTEXDATA);

        void* whole = nullptr;
        void* part = nullptr;
        void* bad = nullptr;
        // An unlock with no lock open is an error.
        EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
        // 60 + 8 = 68 passes the buffer's 64 bytes. The refusal must not count as a lock, or the
        // number of unlocks further down would no longer be right.
        EXPECT_EQ(vb->Lock(60, 8, &bad, 0), D3DERR_INVALIDCALL);
        EXPECT_EQ(vb->Lock(0, 0, &whole, D3DLOCK_DISCARD), D3D_OK);
        EXPECT_EQ(vb->Lock(16, 16, &part, D3DLOCK_NOOVERWRITE), D3D_OK);
        // Both locks point into the same memory, so what is written through the outer one also
        // fills the inner one's range.
        EXPECT_EQ(static_cast<BYTE*>(part), static_cast<BYTE*>(whole) + 16);
        const unsigned name = static_cast<IDirect3DVertexBuffer_Mac*>(vb)->Store().GLName();
        const auto mapped = [name] {
            GLint isMapped = 0;
            glBindBuffer(GL_ARRAY_BUFFER, name);
            glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_MAPPED, &isMapped);
            return isMapped != 0;
        };
        // What the GL buffer holds from byte `from` up to `to`, each byte its own offset.
        const auto sent = [name](int from, int to) {
            // The array holds the full 64 bytes, so from and to may be any range of this buffer;
            // byte i of the buffer lands at i - from.
            BYTE held[64] = {};
            glBindBuffer(GL_ARRAY_BUFFER, name);
            glGetBufferSubData(GL_ARRAY_BUFFER, from, to - from, held);
            for (int i = from; i < to; ++i)
                if (held[i - from] != static_cast<BYTE>(i))
                    return false;
            return true;
        };
        if (name != 0) {
            EXPECT_FALSE(mapped()) << "a lock writes into the system copy: a mapping would make the GL's dispatch thread finish its queue";
        }
        // Every byte gets its own offset as its value, so a range that reaches GL at the wrong
        // place is noticed as well as one that does not arrive.
        for (int i = 0; i < 64; ++i)
            static_cast<BYTE*>(whole)[i] = static_cast<BYTE>(i);
        // Unlocks close the newest lock first, so this one ends the inner lock of bytes 16 to 31
        // while the outer lock stays open.
        EXPECT_EQ(vb->Unlock(), D3D_OK);
        if (name != 0) {
            EXPECT_TRUE(sent(16, 32)) << "the inner lock's range reaches the GL buffer at its unlock";
        }
        EXPECT_EQ(vb->Unlock(), D3D_OK);
        if (name != 0) {
            EXPECT_FALSE(mapped());
            EXPECT_TRUE(sent(0, 64)) << "the whole lock's range reaches the GL buffer at the last unlock";
        }
        void* read = nullptr;
        // Bytes 32 to 35 were written through the outer lock; the first and last of them are
        // compared, so both ends of the range are right.
        ASSERT_EQ(vb->Lock(32, 4, &read, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<BYTE*>(read)[0], 32) << "what was written reads back";
        EXPECT_EQ(static_cast<BYTE*>(read)[3], 35);
        EXPECT_EQ(vb->Unlock(), D3D_OK);
        vb->Release();
        // The last Release gives back the GL buffer, so the count returns to where this round
        // began.
        EXPECT_EQ(MacStandIn::LiveGLObjectCount(), names);
    }
}


// The draw batches' pattern: draws from a dynamic buffer, then a discard
// that writes other vertices over the same bytes and draws again, then an
// append past them. Each draw keeps the vertices it was given, and the
// buffer stays one GL buffer, unmapped between locks.
TEST_F(DrawTest, ADiscardedBufferTakesNewVerticesWhileEarlierDrawsKeepTheirs)
{
    // Both usages must act alike: a buffer the caller may read back and one it promises to write
    // only.
    for (const DWORD usage : {DWORD{D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY}, DWORD{D3DUSAGE_DYNAMIC}}) {
        SCOPED_TRACE(usage & D3DUSAGE_WRITEONLY ? "write-only" : "readable");
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        // Two triangles covering the columns from x0 to x1 (clip space) of the whole height.
        const auto columns = [](float x0, float x1, D3DCOLOR colour) {
            return std::vector<XyzColour>{{x0, -1, 0.5f, colour}, {x0, 1, 0.5f, colour}, {x1, 1, 0.5f, colour},
                                          {x0, -1, 0.5f, colour}, {x1, 1, 0.5f, colour}, {x1, -1, 0.5f, colour}};
        };
        // 96 bytes, one set of six 16-byte vertices. The buffer holds two sets, so the append fits
        // exactly behind the first.
        constexpr UINT kSix = 6 * sizeof(XyzColour);
        IDirect3DVertexBuffer9* vb = nullptr;
        ASSERT_EQ(mDevice->CreateVertexBuffer(2 * kSix, usage, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
        // Kept to show later that a discard does not swap the GL buffer for another.
        const unsigned name = static_cast<IDirect3DVertexBuffer_Mac*>(vb)->Store().GLName();
        // Writes one set of six vertices at the offset, so the vector must hold six. A failed
        // ASSERT in here leaves the lambda and not the test.
        const auto fill = [&](UINT offset, DWORD flags, const std::vector<XyzColour>& v) {
            void* bytes = nullptr;
            ASSERT_EQ(vb->Lock(offset, kSix, &bytes, flags), D3D_OK);
            std::memcpy(bytes, v.data(), kSix);
            ASSERT_EQ(vb->Unlock(), D3D_OK);
        };
        mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        mDevice->SetStreamSource(0, vb, 0, sizeof(XyzColour));
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // Three writes and three draws: red in columns 0 to 15, green over the same bytes in
        // columns 16 to 31, then blue behind them in columns 32 to 63. The second discard comes
        // straight after the first draw, the moment at which that draw's vertices could be lost.
        fill(0, D3DLOCK_DISCARD, columns(-1, -0.5f, D3DCOLOR_XRGB(255, 0, 0)));
        EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        fill(0, D3DLOCK_DISCARD, columns(-0.5f, 0, D3DCOLOR_XRGB(0, 255, 0)));
        EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
        // The append flag promises not to touch the vertices already drawn from. They take up the
        // first 96 bytes, so this draw starts at vertex 6.
        fill(kSix, D3DLOCK_NOOVERWRITE, columns(0, 1, D3DCOLOR_XRGB(0, 0, 255)));
        EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2), D3D_OK);
        EXPECT_EQ(static_cast<IDirect3DVertexBuffer_Mac*>(vb)->Store().GLName(), name);
        if (name != 0) {
            GLint mapped = 1;
            glBindBuffer(GL_ARRAY_BUFFER, name);
            glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_MAPPED, &mapped);
            EXPECT_EQ(mapped, 0);
        }
        // Read after all three draws: a draw that picked up the later vertices would have left its
        // own columns black.
        EXPECT_EQ(At(4, 32), (Pixel{255, 0, 0, 255})) << "the draw before the discard keeps its vertices";
        EXPECT_EQ(At(20, 32), (Pixel{0, 255, 0, 255})) << "the draw after it takes the new ones";
        EXPECT_EQ(At(48, 32), (Pixel{0, 0, 255, 255})) << "an append after the discard draws";
        mDevice->SetStreamSource(0, nullptr, 0, 0);
        vb->Release();
    }
}
// User-pointer draws copy into buffers the device keeps and grows: a draw
// larger than any before, and a smaller one after it, each draw their own
// vertices, and the indexed draw's indices do not outlast it.
TEST_F(DrawTest, UserPointerDrawsOfGrowingAndShrinkingSizesDrawTheirOwnVertices)
{
    // Culling, lighting and depth test are off, so a pixel shows the colour of the last triangle
    // that covered it.
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // n copies of the triangle over the columns x0 to x1 (clip space).
    const auto triangles = [](float x0, float x1, D3DCOLOR colour, int n) {
        // The long side passes through (x1, 1), so the triangle fills its columns from top to
        // bottom and reaches beyond x1 lower down: for -1 to -0.5 the third corner is at 0. The
        // next draw paints over that, so columns must be drawn from left to right.
        std::vector<XyzColour> v;
        for (int i = 0; i < n; ++i)
            v.insert(v.end(), {{x0, -1, 0.5f, colour}, {x0, 3, 0.5f, colour}, {2 * x1 - x0, -1, 0.5f, colour}});
        return v;
    };
    // One draw: its columns, its colour, how often the triangle is repeated, and whether it goes
    // through indices. The repeats change no pixel; they only make the data longer.
    struct Row {
        float x0, x1;
        D3DCOLOR colour;
        int copies;
        bool indexed;
    };
    // Small, large, small and indexed, small: the later draws come after the buffer has grown, and
    // must take their own vertices and not what the large draw left there.
    const Row rows[] = {
        {-1, -0.5f, D3DCOLOR_XRGB(255, 0, 0), 1, false},
        {-0.5f, 0, D3DCOLOR_XRGB(0, 255, 0), 400, false}, // 19,200 bytes: past the first buffer
        {0, 0.5f, D3DCOLOR_XRGB(0, 0, 255), 1, true},
        {0.5f, 1, D3DCOLOR_XRGB(255, 255, 0), 1, false},
    };
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    for (const Row& row : rows) {
        const std::vector<XyzColour> v = triangles(row.x0, row.x1, row.colour, row.copies);
        if (row.indexed) {
            const WORD indices[3] = {0, 1, 2};
            EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, v.data(), sizeof(XyzColour)),
                      D3D_OK);
            // Starts as null, so what this rules out is a leftover index buffer being handed back
            // after the draw.
            IDirect3DIndexBuffer9* indicesLeft = nullptr;
            EXPECT_EQ(mDevice->GetIndices(&indicesLeft), D3D_OK);
            EXPECT_EQ(indicesLeft, nullptr);
        } else {
            EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(row.copies), v.data(), sizeof(XyzColour)), D3D_OK);
        }
        // After either kind of draw stream 0 has to read as unbound, so the device's own buffer is
        // not shown to the caller.
        IDirect3DVertexBuffer9* left = nullptr;
        UINT offset = 1, stride = 1;
        EXPECT_EQ(mDevice->GetStreamSource(0, &left, &offset, &stride), D3D_OK);
        EXPECT_EQ(left, nullptr);
    }
    // The four pixels are read after the last draw, one from each group of 16 columns, so an early
    // draw spoiled by a later copy would be seen.
    EXPECT_EQ(At(4, 40), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(At(20, 40), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(At(36, 40), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(At(52, 40), (Pixel{255, 255, 0, 255}));
}

// The user-pointer draws' copies follow one another through the device's
// buffer and start again at its beginning when the rest is too short (or
// in a larger buffer): the draws before a new round keep their vertices, and
// an indexed draw whose vertices start past minVertex reads them there.
TEST_F(DrawTest, UserPointerDrawsPastTheirBuffersEndKeepTheirVertices)
{
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // n copies of the triangle over column `column` of five (clip space),
    // after `before` vertices the draw does not use.
    const auto triangles = [](int column, D3DCOLOR colour, int n, int before) {
        // Five columns of 0.4 in clip space are 12.8 pixels each. As above, a triangle spills over
        // to its right and the next column's draw covers that.
        const float x0 = -1 + 0.4f * float(column), x1 = x0 + 0.4f;
        // The unused vertices are white and all lie on one point. An indexed draw that read them
        // by mistake would miss its column, or show white in it.
        std::vector<XyzColour> v(size_t(before), XyzColour{0, 0, 0.5f, D3DCOLOR_XRGB(255, 255, 255)});
        for (int i = 0; i < n; ++i)
            v.insert(v.end(), {{x0, -1, 0.5f, colour}, {x0, 3, 0.5f, colour}, {2 * x1 - x0, -1, 0.5f, colour}});
        return v;
    };
    // One draw: colour, number of triangles, and the first vertex an indexed draw uses, which is
    // also the number of unused vertices put in front.
    struct Row {
        D3DCOLOR colour;
        int copies;
        int minVertex; // -1: not indexed
    };
    // 16-byte vertices: the second draw passes the first buffer (64 KB) and
    // grows it; the fourth passes the grown one's end and starts again.
    const Row rows[] = {
        {D3DCOLOR_XRGB(255, 0, 0), 1, -1},
        {D3DCOLOR_XRGB(0, 255, 0), 1500, -1},
        {D3DCOLOR_XRGB(0, 0, 255), 1, 2},
        {D3DCOLOR_XRGB(255, 255, 0), 1300, -1},
        {D3DCOLOR_XRGB(255, 0, 255), 1, 7},
    };
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    int column = 0;
    // The sizes behind the order: 1500 triangles are 4500 vertices or 72,000 bytes, more than
    // 65,536; 1300 are 62,400 bytes. The small indexed draws follow the large ones, so they land
    // behind their data or at the start of a new round.
    for (const Row& row : rows) {
        SCOPED_TRACE(column);
        // The row's -1 for a draw without indices becomes 0 unused vertices. The column number
        // moves on here, after the trace above has recorded it.
        const std::vector<XyzColour> v = triangles(column++, row.colour, row.copies, std::max(row.minVertex, 0));
        if (row.minVertex >= 0) {
            // The three indices start with the last vertex: for a minVertex of 2 they are 4, 2, 3.
            // Turning them round like this keeps the winding, and shows that the indices are
            // followed and not just the order in memory.
            const WORD indices[3] = {WORD(row.minVertex + 2), WORD(row.minVertex), WORD(row.minVertex + 1)};
            // The vertex pointer is to vertex 0 of the array, not to minVertex, so the device has
            // to place the used vertices where the unchanged indices will find them.
            EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, UINT(row.minVertex), 3, 1, indices, D3DFMT_INDEX16, v.data(),
                                                      sizeof(XyzColour)),
                      D3D_OK);
        } else {
            EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(row.copies), v.data(), sizeof(XyzColour)), D3D_OK);
        }
    }
    for (int i = 0; i < 5; ++i) {
        const D3DCOLOR c = rows[i].colour;
        // The probes at x = 6, 19, 32, 45 and 58 are close to the middles of the 12.8-pixel
        // columns. The expected bytes are unpacked from the D3DCOLOR, where red is bits 16 to 23,
        // green 8 to 15 and blue 0 to 7.
        EXPECT_EQ(At(6 + 13 * i, 40), (Pixel{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 255})) << "column " << i;
    }
}

// Checks the byte offsets worked out from an FVF and from a declaration, and that SetLayout
// reports a change only if there is one. No drawing is needed for that.
TEST_F(DrawTest, VertexLayoutsComeFromTheFVFOrTheDeclaration)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(mDevice->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    auto* mac = static_cast<IDirect3DVertexBuffer_Mac*>(vb);
    EXPECT_TRUE(mac->SetLayout(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, nullptr, 0));
    const QELVertexLayout& l = mac->Layout();
    // The FVF's parts follow one another: position 12 bytes, normal 12, colour 4, so the offsets
    // are 0, 12, 24 and 28. An offset of -1 means that the vertex has no such part.
    EXPECT_EQ(l.position, 0);
    EXPECT_EQ(l.normal, 12);
    EXPECT_EQ(l.diffuse, 24);
    EXPECT_EQ(l.texCoord[0], 28);
    EXPECT_EQ(l.texCoordSize[0], 2);
    EXPECT_EQ(l.specular, -1);
    EXPECT_EQ(l.positionT, -1);
    EXPECT_EQ(l.texCoord[1], -1);
    // 0x152 is the FVF set above written as a number: 0x002 position, 0x010 normal, 0x040 diffuse,
    // 0x100 one texture set. Nothing changes, so SetLayout returns false.
    EXPECT_FALSE(mac->SetLayout(0x152, nullptr, 0));

    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    EXPECT_EQ(mDevice->CreateVertexDeclaration(elements, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    auto* decl = static_cast<IDirect3DVertexDeclaration_Mac*>(declaration);
    UINT count = 0;
    // With no array given, the call reports how many elements there are, and the end marker counts
    // as one: 2 + 1 = 3. An array for the copy must therefore have room for the marker too.
    EXPECT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 3u);
    D3DVERTEXELEMENT9 copy[3]{};
    EXPECT_EQ(declaration->GetDeclaration(copy, nullptr), D3D_OK);
    EXPECT_EQ(std::memcmp(copy, elements, sizeof(copy)), 0);
    EXPECT_EQ(declaration->GetDeclaration(nullptr, nullptr), D3DERR_INVALIDCALL);
    // Three floats and two floats: 12 + 8 = 20 bytes.
    EXPECT_EQ(decl->VertexSize(), 20u);
    EXPECT_FALSE(decl->IsPretransformed());
    EXPECT_TRUE(mac->SetLayout(0, decl, 0));
    EXPECT_EQ(mac->Layout().texCoord[0], 12);
    // The FVF layout had a normal at byte 12. The declaration has none, so the old offset must not
    // be left behind next to the new ones.
    EXPECT_EQ(mac->Layout().normal, -1);
    EXPECT_FALSE(mac->SetLayout(0, decl, 0));

    // A declaration replaces the FVF; releasing it unhooks it from the device.
    mDevice->SetFVF(D3DFVF_XYZ);
    mDevice->SetVertexDeclaration(declaration);
    // Starts at 1, so the 0 read back must have been written by the call.
    DWORD fvf = 1;
    mDevice->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0u);
    declaration->Release();
    IDirect3DVertexDeclaration9* current = declaration;
    // The pointer starts as the released declaration's address, which must not be used any more; a
    // null shows that the device has forgotten it.
    EXPECT_EQ(mDevice->GetVertexDeclaration(&current), D3D_OK);
    EXPECT_EQ(current, nullptr);
    vb->Release();
}

// A declaration made after another was released may take its memory; the
// buffers drawn with the old one (the device's own buffer of user-pointer
// draws, a buffer no stream holds any more) still take the new one's
// elements. Pre-transformed red quads (position then colour) alternate
// with transformed green ones (colour first), each declaration released
// after its draw.
TEST_F(DrawTest, ADeclarationMadeAfterAnotherWasReleasedDrawsByItsOwnElements)
{
    // A pre-transformed vertex of 20 bytes, its colour at byte 16.
    struct Rhw {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    // A vertex of 16 bytes with its colour at byte 0, where the other kind has its x. Reading one
    // kind by the other's offsets gives nonsense positions, so a stale layout cannot pass unseen.
    struct ColourFirst {
        D3DCOLOR colour;
        float x, y, z;
    };
    // Both quads list upper left, upper right, lower left, lower right for a strip, the red one in
    // pixels and the green one in clip space.
    const Rhw red[4] = {{0, 0, 0.5f, 1, d3d9_test::kRed}, {64, 0, 0.5f, 1, d3d9_test::kRed}, {0, 64, 0.5f, 1, d3d9_test::kRed}, {64, 64, 0.5f, 1, d3d9_test::kRed}};
    const ColourFirst green[4] = {{d3d9_test::kGreen, -1, 1, 0.5f}, {d3d9_test::kGreen, 1, 1, 0.5f}, {d3d9_test::kGreen, -1, -1, 0.5f}, {d3d9_test::kGreen, 1, -1, 0.5f}};
    const D3DVERTEXELEMENT9 rhwElements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                             {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    const D3DVERTEXELEMENT9 colourFirstElements[] = {{0, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                                     {0, 4, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Sized for the larger kind, 4 x 20 = 80 bytes; the green quad needs 64 and fits as well.
    ASSERT_EQ(mDevice->CreateVertexBuffer(sizeof red, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    for (const bool fromBuffer : {false, true}) {
        SCOPED_TRACE(fromBuffer ? "a vertex buffer" : "user memory");
        // Even rounds draw red and odd ones green, so each new declaration differs from the one
        // just released. Eight rounds give its memory several chances of being used again.
        for (int round = 0; round < 8; ++round) {
            const bool pretransformed = round % 2 == 0;
            IDirect3DVertexDeclaration9* declaration = nullptr;
            ASSERT_EQ(mDevice->CreateVertexDeclaration(pretransformed ? rhwElements : colourFirstElements, &declaration), D3D_OK);
            mDevice->SetVertexDeclaration(declaration);
            mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, d3d9_test::kBlack, 1.0f, 0);
            const void* vertices = pretransformed ? static_cast<const void*>(red) : static_cast<const void*>(green);
            const UINT stride = pretransformed ? sizeof(Rhw) : sizeof(ColourFirst);
            if (fromBuffer) {
                void* bytes = nullptr;
                // Locks just the bytes of this round's four vertices, because the two kinds differ
                // in size.
                ASSERT_EQ(buffer->Lock(0, 4 * stride, &bytes, 0), D3D_OK);
                std::memcpy(bytes, vertices, 4 * stride);
                buffer->Unlock();
                mDevice->SetStreamSource(0, buffer, 0, stride);
                EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
                mDevice->SetStreamSource(0, nullptr, 0, 0);
            } else {
                EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, stride), D3D_OK);
            }
            const Pixel got = At(32, 32);
            EXPECT_EQ(got, (pretransformed ? Pixel{255, 0, 0, 255} : Pixel{0, 255, 0, 255})) << "round " << round;
            // Taken off the device before its only reference goes, so the next round starts
            // without a declaration.
            mDevice->SetVertexDeclaration(nullptr);
            declaration->Release();
        }
    }
    buffer->Release();
}

// Binds a vertex buffer, an index buffer and a texture, releases them while they are bound, and
// asks the device for them. Since a binding holds no reference, the objects themselves have to
// clear it as they go.
TEST_F(DrawTest, ReleasedObjectsUnhookThemselvesFromTheDevice)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(mDevice->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->CreateIndexBuffer(64, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &ib, nullptr), D3D_OK);
    auto* texture = new SolidTexture(mMac, 0xFFFFFFFF);
    mDevice->SetStreamSource(1, vb, 0, 16);
    mDevice->SetIndices(ib);
    mDevice->SetTexture(3, texture);
    IDirect3DBaseTexture9* onStage = nullptr;
    EXPECT_EQ(mDevice->GetTexture(3, &onStage), D3D_OK);
    EXPECT_EQ(onStage, static_cast<IDirect3DBaseTexture9*>(texture));
    // GetTexture added a reference; without this the texture's own Release below would not reach
    // 0.
    onStage->Release();
    EXPECT_EQ(vb->Release(), 0u) << "the device holds no reference";
    EXPECT_EQ(ib->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
    // Starts as the released buffer's address, as the index pointer below does, so that a getter
    // which wrote nothing would be caught.
    IDirect3DVertexBuffer9* stream = vb;
    UINT offset = 0, stride = 0;
    EXPECT_EQ(mDevice->GetStreamSource(1, &stream, &offset, &stride), D3D_OK);
    EXPECT_EQ(stream, nullptr);
    IDirect3DIndexBuffer9* indices = ib;
    EXPECT_EQ(mDevice->GetIndices(&indices), D3D_OK);
    EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(mDevice->GetTexture(3, &onStage), D3D_OK);
    EXPECT_EQ(onStage, nullptr);
}

// Enables more lights than the eight GL slots this device uses and checks who gets which. A
// Direct3D light's number does not say which slot it takes; that depends on what is free when it
// is enabled.
TEST_F(DrawTest, LightsTakeTheEightGLSlotsInTheOrderTheyAreEnabled)
{
    for (DWORD light = 0; light < 8; ++light)
        EXPECT_EQ(mDevice->LightEnable(light, TRUE), D3D_OK);
    EXPECT_EQ(mDevice->LightEnable(8, TRUE), D3DERR_INVALIDCALL) << "the ninth light";
    // Neither TRUE nor FALSE, so both answers below must have been written by the call.
    BOOL enabled = 7;
    EXPECT_EQ(mDevice->GetLightEnable(7, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 1);
    // The refused ninth light may still be asked about and reads as off. Light 192 is refused in
    // every call, and light 100, which is in range but was not set, has no properties to return.
    EXPECT_EQ(mDevice->GetLightEnable(8, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(mDevice->GetLightEnable(192, &enabled), D3DERR_INVALIDCALL);
    D3DLIGHT9 light{};
    EXPECT_EQ(mDevice->GetLight(0, &light), D3D_OK) << "enabling gives a light never set the default";
    EXPECT_EQ(light.Type, static_cast<DWORD>(D3DLIGHT_DIRECTIONAL));
    EXPECT_EQ(light.Direction.z, 1.0f);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(mDevice->GetLight(100, &light), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetLight(192, &light), D3DERR_INVALIDCALL);

    // Light 5 leaves slot 5, light 8 takes it; light 5 then finds no free slot.
    EXPECT_EQ(mDevice->LightEnable(5, FALSE), D3D_OK);
    // Disabling frees GL's slot at once. Light 8, refused earlier, now gets it, and GL_LIGHT5 is
    // on again with another light behind it.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT5));
    EXPECT_EQ(mDevice->LightEnable(8, TRUE), D3D_OK);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT5));
    EXPECT_EQ(mDevice->LightEnable(5, TRUE), D3DERR_INVALIDCALL);
    // Light 2 goes and comes back to its own slot.
    EXPECT_EQ(mDevice->LightEnable(2, FALSE), D3D_OK);
    // Slot 2 is now the one free slot, so the light comes back to it.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    EXPECT_EQ(mDevice->LightEnable(2, TRUE), D3D_OK);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
}

// Sets a viewport that is off centre and not square, and compares it with GL's, which counts rows
// from the bottom; then checks that a transform is stored as given and reaches GL unchanged.
TEST_F(DrawTest, ViewportsCountRowsFromTheTopAndTransformsReadBack)
{
    const D3DVIEWPORT9 viewport{4, 10, 20, 30, 0.25f, 0.75f};
    EXPECT_EQ(mDevice->SetViewport(&viewport), D3D_OK);
    // GL's viewport is the one asked for with the guard band on every side.
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    // The width of the guard band is not assumed: it is worked out from the left edge, and the
    // other three numbers must then agree with it. The bottom row would be 64 - 30 - 10 = 24
    // without a band.
    const GLint band = 4 - box[0];
    EXPECT_GE(band, 0);
    EXPECT_EQ(box[1], 64 - 30 - 10 - band);
    EXPECT_EQ(box[2], 20 + 2 * band);
    EXPECT_EQ(box[3], 30 + 2 * band);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_FLOAT_EQ(range[0], 0.25f);
    EXPECT_FLOAT_EQ(range[1], 0.75f);
    EXPECT_EQ(mDevice->SetViewport(nullptr), D3DERR_INVALIDCALL);

    D3DMATRIX view{};
    for (int i = 0; i < 4; ++i)
        view.m[i][i] = 2;
    // Direct3D keeps the translation in the fourth row, so this is a shift of 5 along x. As a flat
    // array it is element 3 x 4 + 0 = 12, just where GL looks for it, so the matrix needs no
    // transposing.
    view.m[3][0] = 5;
    EXPECT_EQ(mDevice->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    D3DMATRIX back{};
    EXPECT_EQ(mDevice->GetTransform(D3DTS_VIEW, &back), D3D_OK);
    EXPECT_EQ(std::memcmp(&back, &view, sizeof(view)), 0);
    GLfloat modelView[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_EQ(modelView[12], 5.0f) << "the view is loaded as it is stored, rows as GL's columns";
}

// First the limits on stages, samplers and state types, then one draw with stage 0 on and stage 1
// off. After it both the device's record of GL's state and GL itself are asked, and the two must
// agree.
TEST_F(DrawTest, TextureStagesCascadeAndCheckTheirArguments)
{
    IDirect3DBaseTexture9* none = nullptr;
    auto* texture = new SolidTexture(mMac, 0xFFFFFFFF);
    EXPECT_EQ(mDevice->SetTexture(300, texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->GetTexture(16, &none), D3DERR_INVALIDCALL);
    // Vertex texture samplers have numbers far above the ordinary stages, and these are accepted
    // although 300 is not.
    EXPECT_EQ(mDevice->SetTexture(D3DVERTEXTEXTURESAMPLER0, texture), D3D_OK);
    EXPECT_EQ(mDevice->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr), D3D_OK);
    DWORD value = 0;
    EXPECT_EQ(mDevice->GetTextureStageState(9, D3DTSS_COLOROP, &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetTextureStageState(9, D3DTSS_COLOROP, D3DTOP_MODULATE), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(40), 1), D3D_OK) << "types above 32 are ignored";

    // Stage 1 disabled: its unit draws nothing though it holds a texture.
    mDevice->SetTexture(0, texture);
    mDevice->SetTexture(1, texture);
    // The texture stays bound on purpose: the disabled operation, not a missing texture, must
    // switch the unit off.
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Generated eye-space coordinates ignore the set number.
    mDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 3);
    // The vertices carry no texture coordinates at all, so unit 0 depends on the generated ones.
    const auto v = BigTriangle(0xFFFFFFFF);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v.data(), sizeof(XyzColour)), D3D_OK);
    QEL::GLStateCache& cache = mMac->StateCache();
    EXPECT_EQ(cache.Unit(0).enabled[1], 1);
    EXPECT_EQ(cache.Unit(1).enabled[1], 0);
    EXPECT_EQ(cache.Unit(0).texGen[0], 1);
    EXPECT_EQ(cache.Unit(0).texGenMode[0], static_cast<unsigned>(GL_EYE_LINEAR));
    // Switches units behind the back of the device's cache, so that GL can be asked about each in
    // turn.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    // Puts GL back on the unit the cache believes to be active. Otherwise the cache would skip a
    // later switch as redundant, and texture calls would go to the wrong unit.
    glActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(cache.ActiveUnit()));
    texture->Release();
}

// Palettes come into being when they are first set or when a higher one is. One that was not set
// reads as white, with 0xFF in all bytes checked here.
TEST_F(DrawTest, PalettesReadAsWhiteUntilSetAndRefuseNullEntries)
{
    UINT current = 99;
    EXPECT_EQ(mDevice->GetCurrentTexturePalette(&current), D3D_OK);
    EXPECT_EQ(current, 0u);
    PALETTEENTRY entries[256];
    EXPECT_EQ(mDevice->GetPaletteEntries(0, entries), D3D_OK);
    EXPECT_EQ(entries[17].peGreen, 0xFF);
    EXPECT_EQ(entries[255].peFlags, 0xFF);
    EXPECT_EQ(mDevice->SetPaletteEntries(3, nullptr), D3DERR_INVALIDCALL);
    // The red byte is the entry's own number, so a shifted or partial copy would show in entry 9
    // below.
    for (int i = 0; i < 256; ++i)
        entries[i] = PALETTEENTRY{static_cast<BYTE>(i), 1, 2, 3};
    EXPECT_EQ(mDevice->SetPaletteEntries(3, entries), D3D_OK);
    PALETTEENTRY back[256];
    // Palette 2 was not set, but setting palette 3 made the ones before it, and those must hold
    // the white default.
    EXPECT_EQ(mDevice->GetPaletteEntries(2, back), D3D_OK);
    EXPECT_EQ(back[9].peRed, 0xFF) << "a palette added on the way is filled";
    EXPECT_EQ(mDevice->GetPaletteEntries(3, back), D3D_OK);
    EXPECT_EQ(back[9].peRed, 9);
    // There is no palette of that number, and the refused call must not change the current one.
    EXPECT_EQ(mDevice->SetCurrentTexturePalette(0xFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetCurrentTexturePalette(3), D3D_OK);
    EXPECT_EQ(mDevice->GetCurrentTexturePalette(&current), D3D_OK);
    EXPECT_EQ(current, 3u);
}

// Three matters around render targets: the device takes one colour target, it keeps a stack of at
// most four saved ones, and its framebuffer object is made and destroyed with it.
TEST_F(DrawTest, OneColourTargetAndAStackOfFourSavedOnes)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // The two slots have opposite rules: target 1 may be set to nothing but not to a surface, and
    // target 0 to a surface but not to nothing.
    EXPECT_EQ(mDevice->SetRenderTarget(1, nullptr), D3D_OK);
    EXPECT_EQ(mDevice->SetRenderTarget(1, back), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->SetRenderTarget(0, back), D3D_OK);
    IDirect3DSurface9* target = back;
    EXPECT_EQ(mDevice->GetRenderTarget(1, &target), D3D_OK);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(mDevice->GetRenderTarget(0, &target), D3D_OK);
    EXPECT_EQ(target, back);
    target->Release();

    // The stack is empty at first, so a pop fails. After four pushes and a refused fifth, exactly
    // four pops must succeed; a fifth push that had been half taken would upset that count.
    EXPECT_EQ(mMac->PopRenderTarget(), D3DERR_INVALIDCALL);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mMac->PushRenderTarget(back), D3D_OK);
    EXPECT_EQ(mMac->PushRenderTarget(back), D3DERR_INVALIDCALL) << "a fifth without a pop";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mMac->PopRenderTarget(), D3D_OK);
    EXPECT_EQ(mMac->PopRenderTarget(), D3DERR_INVALIDCALL);

    // The framebuffer object is made with the device (the back buffer is
    // attached to it), bound only when it is not, and goes with the device.
    const std::int64_t names = MacStandIn::LiveGLObjectCount();
    // The first call makes sure that the object is bound, the second then has nothing to do. The
    // counter is read between them because the first may need a GL call.
    mMac->BindFramebuffer();
    const std::uint64_t calls = MacStandIn::GLCallCount();
    mMac->BindFramebuffer();
    EXPECT_EQ(MacStandIn::GLCallCount(), calls);
    EXPECT_EQ(MacStandIn::LiveGLObjectCount(), names);
    // Binding name 0 gives GL back its own framebuffer.
    mMac->UnbindFramebuffer();
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    back->Release();
    EXPECT_EQ(mDevice->Release(), 0u);
    // The device is gone, so the fixture must no longer point at it.
    mDevice = nullptr;
    EXPECT_EQ(MacStandIn::LiveGLObjectCount(), names - 4)
        << "the white texture, the framebuffer object and the renderbuffers of the back buffer and the depth surface are gone";
}

// SetPriority and SetLOD return the value that was there before, which is how the test follows
// them. A default-pool buffer ignores a priority and goes on reading 0; the managed texture keeps
// it.
TEST_F(DrawTest, OnlyManagedResourcesKeepAPriorityAndALevelOfDetail)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(mDevice->CreateVertexBuffer(16, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    EXPECT_EQ(vb->SetPriority(5), 0u);
    EXPECT_EQ(vb->GetPriority(), 0u);
    vb->Release();
    auto* managed = new SolidTexture(mMac, 0);
    EXPECT_EQ(managed->SetPriority(5), 0u);
    EXPECT_EQ(managed->SetPriority(6), 5u);
    EXPECT_EQ(managed->SetLOD(7), 0u);
    EXPECT_EQ(managed->GetLOD(), 0u) << "one level: the LOD stays at the last level, 0";
    EXPECT_EQ(managed->GetLevelCount(), 1u);
    managed->Release();
}

// A material colour taken from the vertex colours is each vertex's own: a
// quad lit by a white light (specular at power 0 is the light's whole
// specular colour) whose specular material comes from colour 2, red at the
// upper corners and blue at the lower, shows red above and blue below.
TEST_F(DrawTest, ASpecularMaterialFromTheVertexColourIsEachVertexsOwn)
{
    // The order that the FVF asks for: position, normal, then the specular colour at byte 24.
    // There is no diffuse colour between them.
    struct XyzNormalSpecular {
        float x, y, z, nx, ny, nz;
        D3DCOLOR specular;
    };
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0), blue = D3DCOLOR_XRGB(0, 0, 255);
    // A strip in the order upper left, upper right, lower left, lower right. All normals face the
    // light, so a difference between two pixels can come only from the vertex colours.
    const XyzNormalSpecular v[4] = {{-1, 1, 0.5f, 0, 0, -1, red}, {1, 1, 0.5f, 0, 0, -1, red}, {-1, -1, 0.5f, 0, 0, -1, blue}, {1, -1, 0.5f, 0, 0, -1, blue}};
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(v, sizeof(v), 0);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    // The light's diffuse and ambient colours stay zero, as does the whole material below, so the
    // specular term is the only one that can add light.
    light.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    light.Direction = D3DVECTOR{0, 0, 1};
    D3DMATERIAL9 material{};
    mDevice->SetMaterial(&material);
    mDevice->SetLight(0, &light);
    mDevice->LightEnable(0, TRUE);
    mDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Colour 2 is the vertex's specular colour. GL has to take it vertex by vertex; a material set
    // once for the draw would give the whole quad one colour.
    mDevice->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    // Without this Direct3D leaves the highlight out, and the quad would be black.
    mDevice->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_SPECULAR);
    mDevice->SetStreamSource(0, vb, 0, sizeof(XyzNormalSpecular));
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // Interpolated over the quad's height: a pixel from either edge is 1.5 / 64 of the way to the other colour.
    const Pixel upper = At(32, 1), middle = At(32, 32), lower = At(32, 62);
    EXPECT_TRUE(upper[0] >= 245 && upper[2] <= 10) << int(upper[0]) << " " << int(upper[2]) << ": the upper edge";
    EXPECT_TRUE(middle[0] >= 120 && middle[0] <= 135 && middle[2] >= 120 && middle[2] <= 135) << int(middle[0]) << " " << int(middle[2]);
    EXPECT_TRUE(lower[2] >= 245 && lower[0] <= 10) << int(lower[0]) << " " << int(lower[2]) << ": the lower edge";
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}
