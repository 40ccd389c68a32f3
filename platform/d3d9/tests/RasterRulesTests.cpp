// Which pixels a primitive covers, read back pixel for pixel: Direct3D puts
// pixel centres on integer screen coordinates and fills by the top-left rule
// (a pixel whose centre lies on a top or left edge is the triangle's, one on
// a right or bottom edge is not), whether the vertices come transformed,
// pre-transformed or from a vertex shader, on the back buffer and on a
// render target of another size.
#include "platform/d3d9/tests/D3D9TestSupport.h"
#include "platform/shell/RendererSettings.h"

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using d3d9_test::Input;
using d3d9_test::kBlack;
using d3d9_test::kEveryInput;
using d3d9_test::kBlue;
using d3d9_test::kGreen;
using d3d9_test::kRed;
using d3d9_test::NameOf;
using d3d9_test::RhwColour;
using d3d9_test::XyzColour;

// A point in screen pixels of the viewport (X, Y, W, H).
struct ScreenPoint {
    float x, y;
};

// Draws triangles given in screen pixels through one input path: as they
// stand for pre-transformed vertices, else turned into clip space over the
// viewport with identity transforms (or a shader that passes them on).
class TriangleDrawer {
public:
    TriangleDrawer(IDirect3DDevice9* device, Input input) : mDevice(device), mInput(input)
    {
        if (input == Input::VertexShaderGLSL || input == Input::VertexShaderARB)
            mShader = std::make_unique<d3d9_test::PassThroughVertexShader>(device);
    }

    void Triangles(const std::vector<ScreenPoint>& points, D3DCOLOR colour)
    {
        D3DVIEWPORT9 viewport{};
        mDevice->GetViewport(&viewport);
        const UINT count = static_cast<UINT>(points.size() / 3);
        if (mInput == Input::Pretransformed) {
            std::vector<RhwColour> vertices;
            for (const ScreenPoint& p : points)
                vertices.push_back({p.x, p.y, 0.5f, 1, colour});
            mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count, vertices.data(), sizeof(RhwColour)), D3D_OK);
            return;
        }
        std::vector<XyzColour> vertices;
        const float w = static_cast<float>(viewport.Width), h = static_cast<float>(viewport.Height);
        for (const ScreenPoint& p : points)
            vertices.push_back({(p.x - static_cast<float>(viewport.X)) * 2 / w - 1, 1 - (p.y - static_cast<float>(viewport.Y)) * 2 / h, 0.5f, colour});
        if (mShader) {
            mShader->Bind();
        } else {
            mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        }
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count, vertices.data(), sizeof(XyzColour)), D3D_OK);
    }
    void Rectangle(float x0, float y0, float x1, float y1, D3DCOLOR colour)
    {
        Triangles({{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}}, colour);
    }

private:
    IDirect3DDevice9* mDevice;
    Input mInput;
    std::unique_ptr<d3d9_test::PassThroughVertexShader> mShader;
};

// One row: what to draw (additively, so that a pixel filled twice shows as
// the sum and one left out stays black) and the colour every pixel must have.
struct CoverageCase {
    const char* name;
    std::function<void(IDirect3DDevice9*, TriangleDrawer&)> draw;
    std::function<D3DCOLOR(int x, int y)> expected;
};

D3DCOLOR Inside(int x, int y, int x0, int y0, int x1, int y1, D3DCOLOR colour)
{
    return x >= x0 && x < x1 && y >= y0 && y < y1 ? colour : kBlack;
}

// Direct3D's rule for a triangle of integer vertices, as documented: a
// pixel centre strictly inside is covered, one on an edge only when that
// edge is a top edge (exactly horizontal, the triangle below it) or a left
// edge (not horizontal, the triangle to its right).
struct IntPoint {
    long long x, y;
};
bool CoversByTheTopLeftRule(const IntPoint (&v)[3], long long x, long long y)
{
    const long long area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
    if (area == 0)
        return false;
    for (int i = 0; i < 3; ++i) {
        const IntPoint& p = v[i];
        const IntPoint& q = v[(i + 1) % 3];
        const IntPoint& r = v[(i + 2) % 3];
        // Positive on the side of the edge the triangle lies on.
        const long long side = ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) * (area > 0 ? 1 : -1);
        if (side > 0)
            continue;
        if (side < 0)
            return false;
        const long long dy = q.y - p.y;
        const bool top = dy == 0 && r.y > p.y;
        // Left: the third vertex lies right of the edge's line at its own height.
        const bool left = dy != 0 && ((r.x - p.x) * dy - (r.y - p.y) * (q.x - p.x)) * (dy > 0 ? 1 : -1) > 0;
        if (!top && !left)
            return false;
    }
    return true;
}

class RasterRulesTest : public d3d9_test::Direct3DTest {
protected:
    // Each case through each input, on a render-target texture of the given
    // size or (with none) on the 64 x 64 back buffer, compared pixel for pixel.
    void Run(const std::vector<Input>& inputs, const std::vector<CoverageCase>& cases, UINT targetWidth = 640, UINT targetHeight = 480)
    {
        for (const Input input : inputs) {
            QEL::SetGenerateGLSLDefault(input != Input::VertexShaderARB);
            for (const CoverageCase& row : cases) {
                SCOPED_TRACE(std::string(row.name) + ", " + NameOf(input));
                IDirect3DDevice9* d = MakeDevice();
                ASSERT_NE(d, nullptr);
                IDirect3DTexture9* texture = nullptr;
                IDirect3DSurface9* target = nullptr;
                if (targetWidth != 0) {
                    ASSERT_EQ(d->CreateTexture(targetWidth, targetHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                               nullptr),
                              D3D_OK);
                    texture->GetSurfaceLevel(0, &target);
                    ASSERT_EQ(d->SetRenderTarget(0, target), D3D_OK);
                } else {
                    d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target);
                }
                D3DSURFACE_DESC desc{};
                target->GetDesc(&desc);
                d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                d->SetRenderState(D3DRS_LIGHTING, FALSE);
                d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
                d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
                d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
                EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
                {
                    TriangleDrawer drawer(d, input);
                    row.draw(d, drawer);
                }
                const std::vector<D3DCOLOR> pixels = d3d9_test::ReadTarget(d, target);
                Compare(pixels, static_cast<int>(desc.Width), static_cast<int>(desc.Height), row.expected);
                target->Release();
                if (texture) {
                    d->SetRenderTarget(0, nullptr);
                    texture->Release();
                }
                EXPECT_EQ(d->Release(), 0u);
            }
        }
    }

    static void Compare(const std::vector<D3DCOLOR>& pixels, int width, int height, const std::function<D3DCOLOR(int, int)>& expected)
    {
        int wrong = 0;
        std::ostringstream first;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const D3DCOLOR got = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF;
                const D3DCOLOR want = expected(x, y) & 0xFFFFFF;
                if (got == want)
                    continue;
                if (++wrong <= 8)
                    first << " (" << x << ", " << y << ") " << d3d9_test::ColourText(got) << " for " << d3d9_test::ColourText(want) << ";";
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels differ, the first:" << first.str();
    }

};


TEST_F(RasterRulesTest, EdgesOnPixelCentresFollowTheTopLeftRule)
{
    Run(kEveryInput,
        {
            {"the whole target from -0.5 to 639.5 fills the edge rows and columns",
             [](IDirect3DDevice9*, TriangleDrawer& t) { t.Rectangle(-0.5f, -0.5f, 639.5f, 479.5f, kGreen); },
             [](int, int) { return kGreen; }},
            {"the whole target from 0 to 640 fills every pixel once",
             [](IDirect3DDevice9*, TriangleDrawer& t) { t.Rectangle(0, 0, 640, 480, kGreen); }, [](int, int) { return kGreen; }},
            {"a rectangle on pixel centres keeps its top and left rows only",
             [](IDirect3DDevice9*, TriangleDrawer& t) { t.Rectangle(10, 20, 30, 40, kGreen); },
             [](int x, int y) { return Inside(x, y, 10, 20, 30, 40, kGreen); }},
            {"a rectangle on half pixels covers the centres inside it",
             [](IDirect3DDevice9*, TriangleDrawer& t) { t.Rectangle(10.5f, 20.5f, 30.5f, 40.5f, kGreen); },
             [](int x, int y) { return Inside(x, y, 11, 21, 31, 41, kGreen); }},
            {"a quarter pixel short of a centre leaves that pixel out, a quarter past takes it",
             [](IDirect3DDevice9*, TriangleDrawer& t) { t.Rectangle(100.25f, 200.25f, 110.25f, 210.25f, kGreen); },
             [](int x, int y) { return Inside(x, y, 101, 201, 111, 211, kGreen); }},
            // 1/256 is the finest step a rasteriser of 8 subpixel bits resolves.
            {"edges nudged right of the centres leave the left column out and take the right one",
             [](IDirect3DDevice9*, TriangleDrawer& t) { t.Rectangle(10 + 1 / 256.0f, 20, 30 + 1 / 256.0f, 40, kGreen); },
             [](int x, int y) { return Inside(x, y, 11, 20, 31, 40, kGreen); }},
            {"edges nudged left of the centres take the left column and leave the right one out",
             [](IDirect3DDevice9*, TriangleDrawer& t) { t.Rectangle(10 - 1 / 256.0f, 20, 30 - 1 / 256.0f, 40, kGreen); },
             [](int x, int y) { return Inside(x, y, 10, 20, 30, 40, kGreen); }},
            {"edges nudged above the centres take the top row and leave the bottom one out",
             [](IDirect3DDevice9*, TriangleDrawer& t) { t.Rectangle(10, 20 - 1 / 256.0f, 30, 40 - 1 / 256.0f, kGreen); },
             [](int x, int y) { return Inside(x, y, 10, 20, 30, 40, kGreen); }},
            {"edges nudged below the centres leave the top row out and take the bottom one",
             [](IDirect3DDevice9*, TriangleDrawer& t) { t.Rectangle(10, 20 + 1 / 256.0f, 30, 40 + 1 / 256.0f, kGreen); },
             [](int x, int y) { return Inside(x, y, 10, 21, 30, 41, kGreen); }},
        });
}

TEST_F(RasterRulesTest, PrimitivesSharingAnEdgeFillEachPixelOnce)
{
    Run(kEveryInput,
        {
            {"side by side on the centres of column 320",
             [](IDirect3DDevice9*, TriangleDrawer& t) {
                 t.Rectangle(0, 0, 320, 480, kRed);
                 t.Rectangle(320, 0, 640, 480, kGreen);
             },
             [](int x, int) { return x < 320 ? kRed : kGreen; }},
            {"one above the other on the centres of row 240",
             [](IDirect3DDevice9*, TriangleDrawer& t) {
                 t.Rectangle(0, 0, 640, 240, kRed);
                 t.Rectangle(0, 240, 640, 480, kBlue);
             },
             [](int, int y) { return y < 240 ? kRed : kBlue; }},
            {"side by side on the half-pixel boundary after column 319",
             [](IDirect3DDevice9*, TriangleDrawer& t) {
                 t.Rectangle(-0.5f, -0.5f, 319.5f, 479.5f, kRed);
                 t.Rectangle(319.5f, -0.5f, 639.5f, 479.5f, kGreen);
             },
             [](int x, int) { return x < 320 ? kRed : kGreen; }},
            {"one above the other on the half-pixel boundary after row 239",
             [](IDirect3DDevice9*, TriangleDrawer& t) {
                 t.Rectangle(-0.5f, -0.5f, 639.5f, 239.5f, kRed);
                 t.Rectangle(-0.5f, 239.5f, 639.5f, 479.5f, kBlue);
             },
             [](int, int y) { return y < 240 ? kRed : kBlue; }},
            // The diagonal from (640, 0) to (0, 480) crosses a pixel centre
            // every fourth column: it is the lower triangle's left edge.
            {"two triangles of the whole target split on the diagonal",
             [](IDirect3DDevice9*, TriangleDrawer& t) {
                 t.Triangles({{0, 0}, {640, 0}, {0, 480}}, kRed);
                 t.Triangles({{640, 0}, {640, 480}, {0, 480}}, kGreen);
             },
             [](int x, int y) { return 4 * y + 3 * x < 1920 ? kRed : kGreen; }},
        });
}

// Pairs of triangles sharing an edge through pixel centres in every
// direction (down to the right and to the left, steep and shallow, and
// the two diagonals), each pixel compared with the rule worked on the
// integer vertices; drawn additively, a pixel filled twice or left out
// shows.
TEST_F(RasterRulesTest, SlopedEdgesThroughPixelCentresFollowTheTopLeftRuleInEveryDirection)
{
    struct Pair {
        const char* name;
        IntPoint first[3], second[3];
        D3DVIEWPORT9 viewport = {0, 0, 640, 480, 0, 1}; // the pixels past it stay black
    };
    constexpr D3DVIEWPORT9 kInside = {10, 20, 100, 60, 0, 1};
    const Pair pairs[] = {
        {"the diagonal down to the right", {{0, 0}, {640, 0}, {640, 480}}, {{0, 0}, {640, 480}, {0, 480}}},
        {"the diagonal down to the left", {{0, 0}, {640, 0}, {0, 480}}, {{640, 0}, {640, 480}, {0, 480}}},
        {"steep, down to the right", {{0, 0}, {320, 0}, {480, 480}}, {{320, 0}, {640, 0}, {480, 480}}},
        {"steep, down to the left", {{320, 0}, {640, 0}, {160, 480}}, {{0, 480}, {320, 0}, {160, 480}}},
        {"shallow, down to the right", {{0, 240}, {640, 400}, {0, 0}}, {{0, 240}, {0, 480}, {640, 400}}},
        {"shallow, down to the left", {{0, 400}, {640, 240}, {640, 0}}, {{0, 400}, {640, 480}, {640, 240}}},
        {"45 degrees, down to the right", {{100, 100}, {300, 300}, {300, 100}}, {{100, 100}, {100, 300}, {300, 300}}},
        {"45 degrees, down to the left", {{300, 100}, {100, 300}, {100, 100}}, {{300, 100}, {300, 300}, {100, 300}}},
        // Corner to corner of a viewport off the target's corner.
        {"a viewport's diagonal down to the right", {{10, 20}, {110, 20}, {110, 80}}, {{10, 20}, {110, 80}, {10, 80}}, kInside},
        {"a viewport's diagonal down to the left", {{10, 20}, {110, 20}, {10, 80}}, {{110, 20}, {110, 80}, {10, 80}}, kInside},
        {"steep, down to the right, in a viewport", {{10, 20}, {60, 20}, {85, 80}}, {{60, 20}, {110, 20}, {85, 80}}, kInside},
        {"steep, down to the left, in a viewport", {{60, 20}, {110, 20}, {35, 80}}, {{10, 80}, {60, 20}, {35, 80}}, kInside},
    };
    std::vector<CoverageCase> cases;
    for (const Pair& pair : pairs) {
        const auto points = [](const IntPoint (&v)[3]) {
            return std::vector<ScreenPoint>{{float(v[0].x), float(v[0].y)}, {float(v[1].x), float(v[1].y)}, {float(v[2].x), float(v[2].y)}};
        };
        cases.push_back({pair.name,
                         [pair, points](IDirect3DDevice9* d, TriangleDrawer& t) {
                             d->SetViewport(&pair.viewport);
                             t.Triangles(points(pair.first), kRed);
                             t.Triangles(points(pair.second), kGreen);
                         },
                         [pair](int x, int y) {
                             const D3DVIEWPORT9& v = pair.viewport;
                             if (x < int(v.X) || y < int(v.Y) || x >= int(v.X + v.Width) || y >= int(v.Y + v.Height))
                                 return kBlack;
                             return (CoversByTheTopLeftRule(pair.first, x, y) ? kRed & 0xFF0000 : 0) |
                                    (CoversByTheTopLeftRule(pair.second, x, y) ? kGreen & 0x00FF00 : 0) | 0xFF000000;
                         }});
    }
    Run(kEveryInput, cases);
}

TEST_F(RasterRulesTest, AViewportOffTheCornerFillsItsOwnPixels)
{
    Run(kEveryInput, {{"viewport (10, 20) 100 x 50",
                       [](IDirect3DDevice9* d, TriangleDrawer& t) {
                           const D3DVIEWPORT9 viewport{10, 20, 100, 50, 0, 1};
                           d->SetViewport(&viewport);
                           t.Rectangle(10, 20, 60, 70, kRed);
                           t.Rectangle(60, 20, 110, 70, kGreen);
                       },
                       [](int x, int y) { return x < 60 ? Inside(x, y, 10, 20, 60, 70, kRed) : Inside(x, y, 60, 20, 110, 70, kGreen); }}});
}

TEST_F(RasterRulesTest, TargetsOfOtherSizesKeepTheRules)
{
    const std::vector<CoverageCase> odd = {{"100 x 60 split at column 50 and row 30",
                                            [](IDirect3DDevice9*, TriangleDrawer& t) {
                                                t.Rectangle(0, 0, 50, 30, kRed);
                                                t.Rectangle(50, 0, 100, 30, kGreen);
                                                t.Rectangle(-0.5f, 29.5f, 99.5f, 59.5f, kBlue);
                                            },
                                            [](int x, int y) { return y >= 30 ? kBlue : x < 50 ? kRed : kGreen; }}};
    Run(kEveryInput, odd, 100, 60);
    const std::vector<CoverageCase> back = {{"the back buffer split at column 32 and row 16",
                                             [](IDirect3DDevice9*, TriangleDrawer& t) {
                                                 t.Rectangle(0, 0, 32, 16, kRed);
                                                 t.Rectangle(32, 0, 64, 16, kGreen);
                                                 t.Rectangle(-0.5f, 15.5f, 63.5f, 63.5f, kBlue);
                                             },
                                             [](int x, int y) { return y >= 16 ? kBlue : x < 32 ? kRed : kGreen; }}};
    Run(kEveryInput, back, 0, 0);
}

// A user clip plane a quarter pixel below the centre of row 240 keeps that
// row and clips the next: planes cut at the same pixel centres the
// triangles are sampled at.
TEST_F(RasterRulesTest, AClipPlaneBetweenRowCentresClipsTheRowsPastIt)
{
    Run({Input::Transformed, Input::VertexShaderGLSL, Input::VertexShaderARB},
        {{"kept above y = 240.25",
          [](IDirect3DDevice9* d, TriangleDrawer& t) {
              // y_clip >= 1 - 2 * 240.25 / 480 with w = 1, as world space is clip space here.
              const float plane[4] = {0, 1, 0, 1.0f / 960.0f};
              d->SetClipPlane(0, plane);
              d->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
              t.Rectangle(0, 0, 640, 480, kGreen);
          },
          [](int, int y) { return y <= 240 ? kGreen : kBlack; }},
         {"kept below y = 239.75",
          [](IDirect3DDevice9* d, TriangleDrawer& t) {
              const float plane[4] = {0, -1, 0, 1.0f / 960.0f};
              d->SetClipPlane(0, plane);
              d->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
              t.Rectangle(0, 0, 640, 480, kGreen);
          },
          [](int, int y) { return y >= 240 ? kGreen : kBlack; }}});
}

} // namespace
