// Points and lines at the edge of the viewport, read back pixel for pixel.
// Direct3D documents that with clipping on a point is not drawn when its
// square, size taken into account, lies wholly outside the viewport in x
// and y; a point whose centre lies outside can still be partly visible, and
// only that part is drawn. Nothing lands outside the viewport. Lines are cut
// at the viewport and keep the part inside.
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"
#include "tests/support/ShaderAssembler.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using d3d9_test::FloatBits;
using d3d9_test::kBlack;
using d3d9_test::kWhite;
using d3d9_test::RhwColour;
using d3d9_test::XyzColour;

// How the vertices reach the rasteriser, and how the point gets its size.
enum class Path { Pretransformed, Transformed, Scaled, ShaderGLSL, ShaderARB };
const char* NameOf(Path path)
{
    switch (path) {
    case Path::Pretransformed: return "pre-transformed";
    case Path::Transformed: return "transformed";
    case Path::Scaled: return "transformed, POINTSCALEENABLE";
    case Path::ShaderGLSL: return "vertex shader (GLSL)";
    case Path::ShaderARB: return "vertex shader (ARB)";
    }
    return "?";
}
bool IsShader(Path path) { return path == Path::ShaderGLSL || path == Path::ShaderARB; }

// Where the vertices come from: user memory or a vertex buffer of a pool.
enum class Source { User, Default, Managed, SystemMemory };
const char* NameOf(Source source)
{
    switch (source) {
    case Source::User: return "DrawPrimitiveUP";
    case Source::Default: return "D3DPOOL_DEFAULT";
    case Source::Managed: return "D3DPOOL_MANAGED";
    case Source::SystemMemory: return "D3DPOOL_SYSTEMMEM";
    }
    return "?";
}
constexpr Source kEverySource[] = {Source::User, Source::Default, Source::Managed, Source::SystemMemory};

struct ScreenPoint {
    float x, y;
};

// Draws primitives given in screen pixels through one path from one source:
// as they stand for pre-transformed vertices, else turned into clip space
// over the viewport, the transforms left at their identity defaults.
class EdgeDrawer {
public:
    EdgeDrawer(IDirect3DDevice9* device, Path path) : mDevice(device), mPath(path)
    {
        if (!IsShader(path))
            return;
        // The point's size comes from c0.x, set as a program sets it.
        const std::vector<uint32_t> tokens =
            qo_test::AssembleShader("vs_2_0\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1\nmov oPts, c0.x");
        EXPECT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(tokens.data()), &mShader), D3D_OK);
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                              D3DDECL_END()};
        EXPECT_EQ(device->CreateVertexDeclaration(elements, &mDeclaration), D3D_OK);
    }
    ~EdgeDrawer()
    {
        mDevice->SetVertexShader(nullptr);
        mDevice->SetVertexDeclaration(nullptr);
        mDevice->SetStreamSource(0, nullptr, 0, 0);
        if (mShader)
            mShader->Release();
        if (mDeclaration)
            mDeclaration->Release();
    }
    EdgeDrawer(const EdgeDrawer&) = delete;
    EdgeDrawer& operator=(const EdgeDrawer&) = delete;

    // A point of the given size in pixels, centred on p.
    void Point(ScreenPoint p, float size, float z, Source source)
    {
        D3DVIEWPORT9 viewport{};
        mDevice->GetViewport(&viewport);
        mDevice->SetRenderState(D3DRS_POINTSCALEENABLE, mPath == Path::Scaled);
        if (mPath == Path::Scaled) {
            // Vh * S * sqrt(1 / A): the size over the viewport's height.
            mDevice->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(1));
            mDevice->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0));
            mDevice->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(0));
            mDevice->SetRenderState(D3DRS_POINTSIZE, FloatBits(size / static_cast<float>(viewport.Height)));
        } else {
            mDevice->SetRenderState(D3DRS_POINTSIZE, FloatBits(size));
        }
        if (IsShader(mPath)) {
            const float constant[4] = {size, 0, 0, 0};
            mDevice->SetVertexShaderConstantF(0, constant, 1);
        }
        Draw(D3DPT_POINTLIST, {p}, z, source);
    }
    void Line(ScreenPoint a, ScreenPoint b, Source source) { Draw(D3DPT_LINELIST, {a, b}, 0.5f, source); }

private:
    void Draw(D3DPRIMITIVETYPE type, const std::vector<ScreenPoint>& points, float z, Source source)
    {
        D3DVIEWPORT9 viewport{};
        mDevice->GetViewport(&viewport);
        const UINT count = type == D3DPT_POINTLIST ? UINT(points.size()) : UINT(points.size() / 2);
        std::vector<RhwColour> screen;
        std::vector<XyzColour> clip;
        const float w = static_cast<float>(viewport.Width), h = static_cast<float>(viewport.Height);
        for (const ScreenPoint& p : points) {
            screen.push_back({p.x, p.y, z, 1, kWhite});
            clip.push_back({(p.x - static_cast<float>(viewport.X)) * 2 / w - 1, 1 - (p.y - static_cast<float>(viewport.Y)) * 2 / h, z, kWhite});
        }
        const bool pretransformed = mPath == Path::Pretransformed;
        const void* data = pretransformed ? static_cast<const void*>(screen.data()) : static_cast<const void*>(clip.data());
        const UINT stride = pretransformed ? sizeof(RhwColour) : sizeof(XyzColour);
        const DWORD fvf = pretransformed ? D3DFVF_XYZRHW | D3DFVF_DIFFUSE : D3DFVF_XYZ | D3DFVF_DIFFUSE;
        if (IsShader(mPath)) {
            mDevice->SetVertexDeclaration(mDeclaration);
            mDevice->SetVertexShader(mShader);
        } else {
            mDevice->SetFVF(fvf);
        }
        if (source == Source::User) {
            EXPECT_EQ(mDevice->DrawPrimitiveUP(type, count, data, stride), D3D_OK);
            return;
        }
        const D3DPOOL pool = source == Source::Default ? D3DPOOL_DEFAULT : source == Source::Managed ? D3DPOOL_MANAGED : D3DPOOL_SYSTEMMEM;
        const UINT bytes = stride * UINT(points.size());
        IDirect3DVertexBuffer9* buffer = nullptr;
        ASSERT_EQ(mDevice->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, IsShader(mPath) ? 0 : fvf, pool, &buffer, nullptr), D3D_OK);
        void* locked = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &locked, 0), D3D_OK);
        std::memcpy(locked, data, bytes);
        buffer->Unlock();
        mDevice->SetStreamSource(0, buffer, 0, stride);
        EXPECT_EQ(mDevice->DrawPrimitive(type, 0, count), D3D_OK);
        mDevice->SetStreamSource(0, nullptr, 0, 0);
        buffer->Release();
    }

    IDirect3DDevice9* mDevice;
    Path mPath;
    IDirect3DVertexShader9* mShader = nullptr;
    IDirect3DVertexDeclaration9* mDeclaration = nullptr;
};

struct Rect {
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
Rect RectOf(const D3DVIEWPORT9& v) { return {int(v.X), int(v.Y), int(v.X + v.Width), int(v.Y + v.Height)}; }

// What a pixel must be: white, black, or either (-1).
using Expectation = std::function<int(int x, int y)>;

class ViewportEdgeTest : public d3d9_test::Direct3DTest {
protected:
    // A fresh 64 x 64 device for the path, drawing white on black without
    // depth, lighting or culling.
    IDirect3DDevice9* OpenFor(Path path)
    {
        QEL::SetGenerateGLSLDefault(path != Path::ShaderARB);
        IDirect3DDevice9* d = MakeDevice();
        if (!d)
            return nullptr;
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        return d;
    }

    // Render target 0 (64 x 64) against what each pixel must be.
    static void Compare(IDirect3DDevice9* d, const Expectation& expected)
    {
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(d->GetRenderTarget(0, &target), D3D_OK);
        const std::vector<D3DCOLOR> pixels = d3d9_test::ReadTarget(d, target);
        target->Release();
        int wrong = 0;
        std::ostringstream first;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int want = expected(x, y);
                if (want < 0)
                    continue;
                const D3DCOLOR got = pixels[size_t(y) * 64 + size_t(x)] & 0xFFFFFF;
                if (got == (want ? kWhite & 0xFFFFFF : 0))
                    continue;
                if (++wrong <= 6)
                    first << " (" << x << ", " << y << ") " << d3d9_test::ColourText(got) << ";";
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels differ, the first:" << first.str();
    }
};

constexpr D3DVIEWPORT9 kWholeTarget{0, 0, 64, 64, 0, 1};
constexpr D3DVIEWPORT9 kSmaller{16, 16, 32, 32, 0, 1};

enum class Edge { Left, Right, Top, Bottom };
const char* NameOf(Edge edge)
{
    switch (edge) {
    case Edge::Left: return "left";
    case Edge::Right: return "right";
    case Edge::Top: return "top";
    case Edge::Bottom: return "bottom";
    }
    return "?";
}

// The centre of a point `outside` pixels past an edge of the viewport (less
// than 0: inside it), halfway along the edge. Half-pixel centres keep every
// pixel centre off the point's sides.
ScreenPoint CentrePast(const D3DVIEWPORT9& v, Edge edge, float outside)
{
    const float left = float(v.X), top = float(v.Y), right = float(v.X + v.Width), bottom = float(v.Y + v.Height);
    const float midX = left + float(v.Width / 2) + 0.5f, midY = top + float(v.Height / 2) + 0.5f;
    switch (edge) {
    case Edge::Left: return {left - outside, midY};
    case Edge::Right: return {right + outside, midY};
    case Edge::Top: return {midX, top - outside};
    case Edge::Bottom: return {midX, bottom + outside};
    }
    return {midX, midY};
}

// Direct3D's square for a point of size S at (cx, cy): pixel centres in
// [cx - S/2, cx + S/2) by [cy - S/2, cy + S/2), within the viewport.
bool InPointSquare(ScreenPoint c, float size, int x, int y)
{
    return float(x) >= c.x - size / 2 && float(x) < c.x + size / 2 && float(y) >= c.y - size / 2 && float(y) < c.y + size / 2;
}

const Path kEveryPath[] = {Path::Pretransformed, Path::Transformed, Path::Scaled, Path::ShaderGLSL, Path::ShaderARB};

// A 16-pixel point 2.5 pixels inside, 2.5 outside and 8.5 outside each edge
// of a viewport of the whole target and one smaller than it, as a point and
// as a sprite, with clipping on and off, from user memory and every pool.
// With clipping on the part inside the viewport is drawn (none at 8.5,
// where the square lies wholly outside); with clipping off Direct3D leaves
// the drawing of a point past the viewport to the application, and only
// the viewport's bounds are checked.
TEST_F(ViewportEdgeTest, APointPastTheViewportsEdgeDrawsThePartInsideIt)
{
    constexpr float kSize = 16;
    const float offsets[] = {-2.5f, 2.5f, 8.5f};
    for (const Path path : kEveryPath) {
        IDirect3DDevice9* d = OpenFor(path);
        ASSERT_NE(d, nullptr);
        {
            EdgeDrawer drawer(d, path);
            for (const D3DVIEWPORT9& viewport : {kWholeTarget, kSmaller}) {
                for (const Edge edge : {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom}) {
                    for (const float outside : offsets) {
                        for (const bool sprite : {false, true}) {
                            for (const bool clipping : {true, false}) {
                                for (const Source source : kEverySource) {
                                    std::ostringstream name;
                                    name << NameOf(path) << ", viewport " << viewport.Width << " x " << viewport.Height << ", centre "
                                         << outside << " past the " << NameOf(edge) << " edge" << (sprite ? ", sprite" : "")
                                         << (clipping ? "" : ", clipping off") << ", " << NameOf(source);
                                    SCOPED_TRACE(name.str());
                                    d->SetViewport(&kWholeTarget);
                                    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
                                    d->SetViewport(&viewport);
                                    d->SetRenderState(D3DRS_POINTSPRITEENABLE, sprite);
                                    d->SetRenderState(D3DRS_CLIPPING, clipping);
                                    const ScreenPoint centre = CentrePast(viewport, edge, outside);
                                    drawer.Point(centre, kSize, 0.5f, source);
                                    const Rect inside = RectOf(viewport);
                                    const bool open = !clipping && outside > 0;
                                    Compare(d, [&](int x, int y) {
                                        if (!inside.Contains(x, y))
                                            return 0;
                                        if (open)
                                            return -1;
                                        return InPointSquare(centre, kSize, x, y) ? 1 : 0;
                                    });
                                }
                            }
                        }
                    }
                }
            }
        }
        d->SetRenderState(D3DRS_CLIPPING, TRUE);
        EXPECT_EQ(d->Release(), 0u);
    }
}

// Under the scissor test a point near the scissor rectangle's edges keeps
// to the rectangle, as a point and as a sprite, in a viewport of the whole
// target.
TEST_F(ViewportEdgeTest, APointAtTheScissorRectanglesEdgeStaysInsideIt)
{
    constexpr float kSize = 16;
    const RECT scissor{16, 16, 48, 48};
    const D3DVIEWPORT9 scissorBox{16, 16, 32, 32, 0, 1}; // where the centres are placed
    for (const Path path : kEveryPath) {
        IDirect3DDevice9* d = OpenFor(path);
        ASSERT_NE(d, nullptr);
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* textureTarget = nullptr;
        ASSERT_EQ(d->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
        texture->GetSurfaceLevel(0, &textureTarget);
        IDirect3DSurface9* back = nullptr;
        d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        for (IDirect3DSurface9* target : {back, textureTarget}) {
            d->SetRenderTarget(0, target);
            d->SetViewport(&kWholeTarget);
            EdgeDrawer drawer(d, path);
            for (const Edge edge : {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom}) {
                for (const float outside : {-2.5f, 2.5f}) {
                    for (const bool sprite : {false, true}) {
                        std::ostringstream name;
                        name << NameOf(path) << (target == back ? ", back buffer" : ", render-target texture") << ", centre " << outside
                             << " past the " << NameOf(edge) << " edge" << (sprite ? ", sprite" : "");
                        SCOPED_TRACE(name.str());
                        d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
                        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
                        d->SetScissorRect(&scissor);
                        d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
                        d->SetRenderState(D3DRS_POINTSPRITEENABLE, sprite);
                        const ScreenPoint centre = CentrePast(scissorBox, edge, outside);
                        drawer.Point(centre, kSize, 0.5f, Source::User);
                        const Rect inside = RectOf(scissorBox);
                        Compare(d, [&](int x, int y) { return inside.Contains(x, y) && InPointSquare(centre, kSize, x, y) ? 1 : 0; });
                    }
                }
            }
        }
        d->SetRenderTarget(0, back);
        back->Release();
        textureTarget->Release();
        texture->Release();
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        EXPECT_EQ(d->Release(), 0u);
    }
}

// A point as large as the device draws, its centre far enough past the
// viewport's left or right edge that only a strip of it reaches in.
TEST_F(ViewportEdgeTest, ALargePointWhoseCentreLiesFarPastTheEdgeDrawsTheStripInside)
{
    for (const Path path : kEveryPath) {
        IDirect3DDevice9* d = OpenFor(path);
        ASSERT_NE(d, nullptr);
        D3DCAPS9 caps{};
        d->GetDeviceCaps(&caps);
        const float size = std::floor(caps.MaxPointSize / 2) * 2; // even, so that the half-pixel centre keeps off its sides
        if (size < 140) {
            EXPECT_EQ(d->Release(), 0u);
            GTEST_SKIP() << "points of " << caps.MaxPointSize << " pixels at most";
        }
        d->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(caps.MaxPointSize));
        {
            EdgeDrawer drawer(d, path);
            for (const D3DVIEWPORT9& viewport : {kWholeTarget, kSmaller}) {
                for (const Edge edge : {Edge::Left, Edge::Right}) {
                    for (const bool sprite : {false, true}) {
                        for (const Source source : {Source::User, Source::Default}) {
                            std::ostringstream name;
                            name << NameOf(path) << ", size " << size << ", viewport " << viewport.Width << " x " << viewport.Height
                                 << ", " << NameOf(edge) << " edge" << (sprite ? ", sprite" : "") << ", " << NameOf(source);
                            SCOPED_TRACE(name.str());
                            d->SetViewport(&kWholeTarget);
                            ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
                            d->SetViewport(&viewport);
                            d->SetRenderState(D3DRS_POINTSPRITEENABLE, sprite);
                            // Six pixel columns reach into the viewport.
                            const ScreenPoint centre = CentrePast(viewport, edge, size / 2 - 5.5f);
                            drawer.Point(centre, size, 0.5f, source);
                            const Rect inside = RectOf(viewport);
                            Compare(d, [&](int x, int y) { return inside.Contains(x, y) && InPointSquare(centre, size, x, y) ? 1 : 0; });
                        }
                    }
                }
            }
        }
        EXPECT_EQ(d->Release(), 0u);
    }
}

// A transformed point whose depth lies outside 0 to 1 is outside the view
// volume and not drawn, however much of its square lies in the viewport.
TEST_F(ViewportEdgeTest, ATransformedPointPastTheDepthRangeIsNotDrawn)
{
    for (const Path path : {Path::Transformed, Path::Scaled, Path::ShaderGLSL, Path::ShaderARB}) {
        IDirect3DDevice9* d = OpenFor(path);
        ASSERT_NE(d, nullptr);
        {
            EdgeDrawer drawer(d, path);
            for (const float z : {-0.25f, 0.5f, 1.25f}) {
                SCOPED_TRACE(std::string(NameOf(path)) + ", z " + std::to_string(z));
                ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
                const ScreenPoint centre{32.5f, 32.5f};
                drawer.Point(centre, 16, z, Source::User);
                const bool drawn = z >= 0 && z <= 1;
                Compare(d, [&](int x, int y) { return drawn && InPointSquare(centre, 16, x, y) ? 1 : 0; });
            }
        }
        EXPECT_EQ(d->Release(), 0u);
    }
}

// Lines from 10.5 pixels outside each edge of the viewport to 10.5 inside
// it, a quarter pixel off a row or column of pixel centres: the pixels of
// that row or column inside the viewport are drawn up to the line's end
// (the last one left open), nothing else.
TEST_F(ViewportEdgeTest, ALineCrossingTheViewportsEdgeDrawsThePartInsideIt)
{
    for (const Path path : {Path::Pretransformed, Path::Transformed, Path::ShaderGLSL, Path::ShaderARB}) {
        IDirect3DDevice9* d = OpenFor(path);
        ASSERT_NE(d, nullptr);
        {
            EdgeDrawer drawer(d, path);
            for (const D3DVIEWPORT9& viewport : {kWholeTarget, kSmaller}) {
                for (const Edge edge : {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom}) {
                    for (const Source source : kEverySource) {
                        std::ostringstream name;
                        name << NameOf(path) << ", viewport " << viewport.Width << " x " << viewport.Height << ", across the " << NameOf(edge)
                             << " edge, " << NameOf(source);
                        SCOPED_TRACE(name.str());
                        d->SetViewport(&kWholeTarget);
                        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
                        d->SetViewport(&viewport);
                        const Rect r = RectOf(viewport);
                        const bool horizontal = edge == Edge::Left || edge == Edge::Right;
                        // The row or column the line runs along, and its inner end.
                        const int lane = horizontal ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2;
                        const float laneAt = float(lane) + 0.25f;
                        ScreenPoint from{}, to{};
                        int innerEnd = 0; // the pixel the line ends on, left open
                        switch (edge) {
                        case Edge::Left: from = {float(r.left) - 10.5f, laneAt}, to = {float(r.left) + 10.5f, laneAt}, innerEnd = r.left + 10; break;
                        case Edge::Right: from = {float(r.right) + 10.5f, laneAt}, to = {float(r.right) - 10.5f, laneAt}, innerEnd = r.right - 11; break;
                        case Edge::Top: from = {laneAt, float(r.top) - 10.5f}, to = {laneAt, float(r.top) + 10.5f}, innerEnd = r.top + 10; break;
                        case Edge::Bottom: from = {laneAt, float(r.bottom) + 10.5f}, to = {laneAt, float(r.bottom) - 10.5f}, innerEnd = r.bottom - 11; break;
                        }
                        drawer.Line(from, to, source);
                        Compare(d, [&](int x, int y) {
                            if (!r.Contains(x, y))
                                return 0;
                            const int along = horizontal ? x : y, across = horizontal ? y : x;
                            if (across != lane)
                                return 0;
                            if (along == innerEnd)
                                return -1;
                            const bool outward = edge == Edge::Left || edge == Edge::Top;
                            return (outward ? along < innerEnd : along > innerEnd) ? 1 : 0;
                        });
                    }
                }
            }
        }
        EXPECT_EQ(d->Release(), 0u);
    }
}

} // namespace
