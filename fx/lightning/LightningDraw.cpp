// The drawing of the frame's bolts: each vertex list projected to pixels on
// the processor and widened into a ribbon of constant pixel width (a little
// wider near the eye), with soft caps at both ends, written as the lower
// half, then the upper half, of one triangle strip; the bolts of one spark
// definition follow each other in one strip joined by degenerate triangles.
#include "fx/effects/EffectSystems.h"
#include "fx/effects/FxDraw.h"
#include "fx/lightning/LightningSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek::fx::Lightning {

using VintraMath::V4;

namespace {

constexpr uint32_t kStripPrimitive = 5;
constexpr uint32_t kLightningFormat = 0x200C;   // position, colour, 4-float texture coordinate
constexpr uint32_t kLightningDrawFlags = 512;
constexpr float kDirectionEpsilon = 1.1920929e-7f;
// φ = (a·δ + b) / (c·δ + d): 2 at the near plane, 1 at 10 units, 1/8 far away.
constexpr float kDepthA = 0.0625f, kDepthB = 8.75f, kDepthC = 0.5f, kDepthD = 4.375f;

struct StripVertex {
    float position[3];
    uint32_t colour;
    float uv[4];   // u, v, core ratio, fraction
};
static_assert(sizeof(StripVertex) == 32);

struct Pixel {
    float x, y, z;
    uint32_t colour;
};
struct Attr {
    float half, coreRatio, fraction;
};

// The longest strip one bolt writes.
constexpr int kMaxStrip = 4 * SparkGlobals::kMaxPointsPerSpark + 12;
StripVertex gStrip[kMaxStrip];
Pixel gQ[SparkGlobals::kMaxPointsPerSpark];
float gS[SparkGlobals::kMaxPointsPerSpark][2];
Attr gA[SparkGlobals::kMaxPointsPerSpark];
const Camera* gDrawCamera = nullptr;

float DrawLerp(const range<float>& r, float t) { return r.minimum + (r.maximum - r.minimum) * t; }
float DrawClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

void Normalise2(float& x, float& y)
{
    const float q = x * x + y * y;
    if (q > kDirectionEpsilon) {
        const float r = 1.0f / std::sqrt(q);
        x *= r;
        y *= r;
    } else {
        x = y = 0.0f;
    }
}

// Writes the bolt's strip into out; the number of vertices written (4 N + 12, or 0 below 4 points).
int WriteSparkStrip(const Spark& spark, const Camera& camera, StripVertex* out)
{
    const int n = spark.vertexCount;
    if (n < 4 || !spark.vertices || n > SparkGlobals::kMaxPointsPerSpark)
        return 0;
    const SparkDef& def = *spark.definition;
    const SparkEffectDef* effectDef = spark.effect ? spark.effect->definition : nullptr;
    const float age = spark.effect ? spark.effect->age : 0.0f;
    const float rt = spark.random[2], ri = spark.random[3];
    float outer = DrawLerp(def.mOuterGlowThickness, rt) * (effectDef ? effectDef->mOuterGlowThicknessScale : 1.0f);
    float inner = DrawLerp(def.mInnerCoreThickness, rt) * (effectDef ? effectDef->mInnerCoreThicknessScale : 1.0f);
    if (def.mOuterGlowOverdrive != 0.0f)
        outer += std::max(0.0f, 1.0f - age / def.mOuterGlowOverdriveTime) * def.mOuterGlowOverdrive * outer;
    if (def.mInnerCoreOverdrive != 0.0f)
        inner += (outer - inner) * std::max(0.0f, 1.0f - age / def.mInnerCoreOverdriveTime) * def.mInnerCoreOverdrive;
    const float outerIntensity =
        DrawLerp(def.mOuterGlowIntensity, ri) * (effectDef ? effectDef->mOuterGlowIntensityScale : 1.0f);
    const float innerIntensity =
        DrawLerp(def.mInnerCoreIntensity, ri) * (effectDef ? effectDef->mInnerCoreIntensityScale : 1.0f);
    const float m = 1.0f / std::max(outer, 1.0f);

    const VintraMath::Vec4& plane = camera.nearPlane;
    const VintraMath::Vec4& forward = camera.forward;
    for (int i = 0; i < n; ++i) {
        const Spark::Vertex& v = spark.vertices[i];
        float p[3] = {v.position[0], v.position[1], v.position[2]};
        const float delta = plane.x * p[0] + plane.y * p[1] + plane.z * p[2] + plane.w;
        if (delta < 0.0f) {
            p[0] -= delta * forward.x;
            p[1] -= delta * forward.y;
            p[2] -= delta * forward.z;
        }
        float h[4];
        for (int c = 0; c < 4; ++c)
            h[c] = p[0] * camera.screen.m[0][c] + p[1] * camera.screen.m[1][c] + p[2] * camera.screen.m[2][c] +
                   camera.screen.m[3][c];
        const float rw = h[3] != 0.0f ? 1.0f / h[3] : 0.0f;
        const float t = v.extra[0], s = v.extra[1];
        const float wo = std::max(DrawClamp(t, 0.0f, 1.0f) * outer, 0.0f);
        const float wi = std::max(DrawClamp(t, m, 1.0f) * inner, 1.0f) * std::min(wo, 1.0f);
        const float alpha = DrawClamp(std::min(wo, 1.0f) * s * outerIntensity, 0.0f, 1.0f);
        const float red = DrawClamp(std::min(wi, 1.0f) * s * innerIntensity, 0.0f, 1.0f);
        gQ[i] = Pixel{h[0] * rw, h[1] * rw, h[2] * rw, uint32_t(alpha * 255.0f) << 24 | uint32_t(red * 255.0f) << 16};
        // Far behind the near plane the depth scale has no meaning: such points take the plane's.
        const float d = delta <= -kDepthB / kDepthC ? 0.0f : delta;
        const float phi = (kDepthA * d + kDepthB) / (kDepthC * d + kDepthD);
        gA[i] = Attr{std::max(wo, 1.0f) * phi, std::max(wi, 1.0f) / std::max(wo, 1.0f), v.extra[3]};
    }
    // Directions and offsets across the ribbon, in pixels.
    float prevN[2] = {}, firstDir[2] = {}, lastDir[2] = {};
    for (int i = 0; i < n - 1; ++i) {
        float dx = gQ[i + 1].x - gQ[i].x, dy = gQ[i + 1].y - gQ[i].y;
        Normalise2(dx, dy);
        const float nx = -dy, ny = dx;
        if (i == 0) {
            firstDir[0] = dx, firstDir[1] = dy;
            gS[0][0] = gA[0].half * nx, gS[0][1] = gA[0].half * ny;
        } else {
            float sx = prevN[0] + nx, sy = prevN[1] + ny;
            Normalise2(sx, sy);
            gS[i][0] = gA[i].half * sx, gS[i][1] = gA[i].half * sy;
        }
        prevN[0] = nx, prevN[1] = ny;
        lastDir[0] = dx, lastDir[1] = dy;
    }
    gS[n - 1][0] = gA[n - 1].half * prevN[0], gS[n - 1][1] = gA[n - 1].half * prevN[1];
    const float es[2] = {gA[0].half * firstDir[0], gA[0].half * firstDir[1]};
    const float ee[2] = {gA[n - 1].half * lastDir[0], gA[n - 1].half * lastDir[1]};

    StripVertex* w = out;
    // The point i moved by sides × S_i and caps × the cap extension, with (u, v).
    const auto put = [&](int i, float side, const float* cap, float capSign, float u, float vv) {
        StripVertex& o = *w++;
        o.position[0] = gQ[i].x + side * gS[i][0] + (cap ? capSign * cap[0] : 0.0f);
        o.position[1] = gQ[i].y + side * gS[i][1] + (cap ? capSign * cap[1] : 0.0f);
        o.position[2] = gQ[i].z;
        o.colour = gQ[i].colour;
        o.uv[0] = u, o.uv[1] = vv, o.uv[2] = gA[i].coreRatio, o.uv[3] = gA[i].fraction;
    };
    const int last = n - 1;
    put(0, -1, es, -1, -1, -1);
    put(0, -1, es, -1, -1, -1);
    put(0, 0, es, -1, -1, 0);
    for (int i = 0; i < n; ++i) {
        put(i, -1, nullptr, 0, 0, -1);
        put(i, 0, nullptr, 0, 0, 0);
    }
    put(last, -1, ee, 1, 1, -1);
    put(last, 0, ee, 1, 1, 0);
    put(last, 0, ee, 1, 1, 0);
    put(0, 0, es, -1, -1, 0);
    put(0, 0, es, -1, -1, 0);
    put(0, 1, es, -1, -1, 1);
    for (int i = 0; i < n; ++i) {
        put(i, 0, nullptr, 0, 0, 0);
        put(i, 1, nullptr, 0, 0, 1);
    }
    put(last, 0, ee, 1, 1, 0);
    put(last, 1, ee, 1, 1, 1);
    put(last, 1, ee, 1, 1, 1);
    return int(w - out);
}

void DrawSparkBatch(const SparkBatch& batch, const Camera& camera)
{
    if (!batch.definition || !batch.definition->materialItem || batch.vertices < 3)
        return;
    FxDraw& draw = GetFxDraw();
    FxBatch b;
    b.name = "vfx-lightning";
    b.primitive = kStripPrimitive;
    b.format = kLightningFormat;
    b.vertices = uint32_t(batch.vertices);
    b.primitives = uint32_t(batch.vertices - 2);
    b.material = batch.definition->materialItem;
    b.flags = kLightningDrawFlags;
    const uint32_t handle = draw.begin ? draw.begin(b) : 0;
    if (!handle)
        return;
    const std::span<Spark* const> sparks = FrameSparks();
    for (int32_t k = 0; k < batch.sparks; ++k) {
        const int written = WriteSparkStrip(*sparks[size_t(batch.first + k)], camera, gStrip);
        for (int i = 0; i < written; ++i)
            draw.vertexBytes(&gStrip[i], sizeof(StripVertex), gStrip[i].position);
        if (SparkGlobals* g = GetSparkGlobals())
            g->ResetScratch();
    }
    draw.end(handle);
}

} // namespace

void SubmitAll(const Camera& camera, int, int, float)
{
    SparkGlobals* g = GetSparkGlobals();
    if (!g)
        return;
    gDrawCamera = &camera;
    LevelOfDetailEye() = V4(camera.eye.x, camera.eye.y, camera.eye.z, 0.0f);
    if (g->liveEffectCount > 0 && camera.width > 0.0f && camera.height > 0.0f) {
        // Pixels to clip space; the draw batches apply the view-projection
        // after the batch matrix, which the camera's inverse undoes.
        VintraMath::Mat44 toClip = VintraMath::Mat44::Identity();
        toClip.m[0][0] = 2.0f / camera.width;
        toClip.m[1][1] = 2.0f / camera.height;
        toClip.m[3][0] = -1.0f;
        toClip.m[3][1] = -1.0f;
        VintraMath::Mat44 matrix;
        VintraMath::Mat44Mul(matrix, toClip, camera.inverseViewProjection);
        FxDraw& draw = GetFxDraw();
        if (draw.setMatrix)
            draw.setMatrix(matrix);
        for (const SparkBatch& batch : FrameBatches())
            DrawSparkBatch(batch, camera);
        if (draw.setMatrixIdentity)
            draw.setMatrixIdentity();
    }
    gDrawCamera = nullptr;
    ++g->submitCounter;
}

} // namespace Morvek::fx::Lightning
