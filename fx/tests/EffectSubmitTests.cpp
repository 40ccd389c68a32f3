// The effects' draw side read back from the immediate-mode batches: sprite
// corners, texture corners, colours and layouts of the sprite passes, the
// particle cap and the shared buffer's refusals, model passes, and the
// ribbons' tapering quads. The camera stands at the origin with the
// identity view, so its axes are the world's.
#include "fx/effects/EffectSystems.h"
#include "fx/particles/Bucket.h"
#include "fx/particles/Effect.h"
#include "fx/particles/EffectImport.h"
#include "fx/particles/EffectSubmit.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/RenderPass.h"
#include "fx/particles/StringCache.h"

#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/tests/ImmediateDrawSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Morvek::fx;
using VintraMath::V4;

// First in this program, so that it sees the process as it started: the
// particle code's global containers empty, the script keys' delegate
// without a target and every submit slot closed.
TEST(ParticleStartUpTest, TheParticleUnitsGlobalsStartEmptyAndClosed)
{
    EXPECT_TRUE(VisualFXImport::MaterialCache().empty());
    EXPECT_TRUE(GetVisualEffectMgr()->prepared.empty());
    EXPECT_EQ(StringCache::Count(), 0);
    EXPECT_EQ(ScriptDelegate(), nullptr);
    for (int s = 0; s < kSubmitSlots; ++s) {
        EXPECT_FALSE(GetSubmitSlot(s).params.busy) << s;
        EXPECT_FALSE(GetSubmitSlot(s).result.done) << s;
    }
    // The search returns the lowest free index. Later tests use this to see whether slot 0 has
    // been given back.
    EXPECT_EQ(FindFreeSubmitSlot(), 0);
    EXPECT_FALSE(SubmitTaskSwitch());
}

// Mirrors the bytes of the plain sprite layout: 12 for the position, 4 for the packed colour and 8
// for the texture corner. Written bytes are copied straight into it, so order and types must match
// what the kernel writes.
struct SpriteVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 24);

class EffectSubmitTest : public immediate_test::ImmediateDrawTest {
protected:
    void SetUp() override
    {
        ImmediateDrawTest::SetUp();
        // The cap is worked out from the size of the dynamic buffer and then kept. Resetting it
        // before and after each test stops a test with a buffer of another size from passing its
        // cap on.
        ResetSubmitParticleCap();
        Build(16);
    }
    void TearDown() override
    {
        ResetSubmitParticleCap();
        ImmediateDrawTest::TearDown();
    }
    // Can be called again by a test that needs more room. It assigns the flags instead of adding
    // to them, so any extra flag must be set after this call. Time 2 with the default birth of 1
    // makes particles one second old.
    void Build(int32_t capacity)
    {
        bucket.Init(capacity);
        ASSERT_TRUE(bucket.AllocateArrays());
        bucket.flags = BucketSharedData::kWorldSpace;
        bucket.SetFlipbookTiles(1, 1, 0, 0);
        // A single white key gives white at every time, so colours come out unchanged unless a
        // test replaces the key.
        bucket.color.curve.reserve(1);
        bucket.color.curve.set(0, 0.0f, V4(1, 1, 1, 1));
        pass.alignment = kAlignCamera;
        pass.material = plain;
        pass.bucket = &bucket;
        effect.time = 2.0f;
    }
    // Appends without checking the capacity given to Build. The fixture's default leaves room for
    // 16.
    void Add(const V4& p, float birth = 1.0f, float r = 0.0f, const V4& vel = V4(0, 0, 0, 0))
    {
        const int32_t i = bucket.liveCount++;
        bucket.pos[i] = p;
        bucket.birth[i] = birth;
        bucket.rand[i] = r;
        bucket.vel[i] = vel;
    }
    // Submits with an identity effect matrix standing at the origin, so particle positions are
    // world positions and, for this camera, view positions too.
    void Submit(int32_t passIndex = 0) { SubmitBucketPass(effect, pass, bucket, passIndex, VintraMath::Mat44(), V4(0, 0, 0, 1)); }
    // Reads everything from the start of the active buffer up to the write position, so earlier
    // passes are included. Tests that run several cases call ResetFrame first to see only their
    // own bytes.
    std::vector<uint8_t> Written()
    {
        const Morvek::DrawStateView s = Morvek::GetDrawState();
        return ReadDynamicBuffer(s.activeBuffer, 0, s.writeOffset);
    }
    // Only meaningful for the 24-byte layout. The wider layouts have to be read by byte offset, as
    // the layout test does.
    std::vector<SpriteVertex> Sprites()
    {
        const std::vector<uint8_t> bytes = Written();
        std::vector<SpriteVertex> v(bytes.size() / sizeof(SpriteVertex));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(SpriteVertex));
        return v;
    }
    // The base lanes are offset, first value, last value and the time at which the last value is
    // reached. Equal first and last values give a constant, and zero variance makes the result
    // independent of the particle's random value.
    static void SetEnvelope(TwoKeysWithVariance& e, float offset, float init, float final)
    {
        e.base = V4(offset, init, final, 1.0f);
        e.variance = V4(0, 0, 0, 0);
        e.clamp = V4(0, 0, 0, 0);
    }

    // The pass keeps a pointer to the bucket. Members are destroyed in reverse order, so the pass
    // goes before the bucket it points to.
    EffectSharedData effect;
    Bucket bucket;
    RenderPass pass;
};

// Corner k of a particle's quad: vertices 0, 1, 2, 3 are corners 0, 1, 2, 3.
void ExpectCorner(const SpriteVertex& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-3f) << what;
    EXPECT_NEAR(v.y, y, 1e-3f) << what;
    EXPECT_NEAR(v.z, z, 1e-3f) << what;
}

TEST_F(EffectSubmitTest, ThreeCameraFacingParticlesMakeOneBatchOfThreeQuads)
{
    const V4 centres[3] = {V4(0, 0, 5, 1), V4(1, 2, 6, 1), V4(-3, 1, 4, 1)};
    for (const V4& c : centres)
        Add(c);
    // 4 × 2 tiles give eight sprites, and the envelope's offset alone selects number 5 whatever
    // the age.
    bucket.SetFlipbookTiles(4, 2, 0, 0);
    SetEnvelope(bucket.flipbookFrame, 5.0f, 0.0f, 0.0f);   // frame 5 at every age
    bucket.flags |= BucketSharedData::kScaleEnabled;
    SetEnvelope(bucket.scaleX, 0.0f, 0.5f, 0.5f);
    SetEnvelope(bucket.scaleY, 0.0f, 0.25f, 0.25f);
    bucket.color.curve.set(0, 0.0f, V4(1.0f, 0.5f, 0.25f, 0.5f));
    // This value scales all four colour lanes, alpha included. Red 1 × 0.5 gives 127.5, rounded to
    // 0x80; green and alpha become 0.25, or 0x40; blue becomes 0.125, or 0x20.
    effect.lodValue = 0.5f;
    effect.sortBias = 1.0f;
    Submit(2);

    const Morvek::DrawStateView state = Morvek::GetDrawState();
    EXPECT_EQ(state.writeOffset, 3u * 6u * 24u);
    // With the task switch off, the submission is finished before the call returns. The batch is
    // closed, but it stays pending until a flush draws it.
    EXPECT_EQ(state.openBatches, 0u);
    const Morvek::DrawBatch& batch = Morvek::GetDrawBatch(0);
    EXPECT_EQ(batch.formatFlags, kSpriteFormat);
    EXPECT_EQ(batch.stride, 24u);
    EXPECT_EQ(batch.primitiveCount, 6u);   // two triangles a quad
    EXPECT_TRUE(batch.pending);
    // The sort bias of 1 plus 0.01 for each step of the pass index, here 2. Passes of one effect
    // thus keep their order among themselves.
    EXPECT_FLOAT_EQ(batch.bias, 1.02f);
    // The batch refers to the bucket's own values instead of a copy, so the bucket must stay alive
    // until the batch has been drawn.
    EXPECT_EQ(batch.boundOverride, reinterpret_cast<const float*>(&bucket.drawValues[0]));
    EXPECT_EQ(FindFreeSubmitSlot(), 0) << "the collect freed the slot";

    // R = (0.5, 0, 0), U = (0, 0.25, 0); colour (1, 0.5, 0.25, 0.5) × 0.5.
    const uint32_t packed = 0x40804020u;
    const UVSprite& sprite = bucket.flipbook.sprites[5];
    const std::vector<SpriteVertex> v = Sprites();
    ASSERT_EQ(v.size(), 18u);
    // Gathered from the vertices as they were written, so that the batch's bounds are compared
    // with the real output and not with a second calculation.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int p = 0; p < 3; ++p) {
        const float cx = centres[p][0], cy = centres[p][1], cz = centres[p][2];
        const float corner[4][2] = {{cx - 0.5f, cy - 0.25f}, {cx + 0.5f, cy - 0.25f}, {cx + 0.5f, cy + 0.25f}, {cx - 0.5f, cy + 0.25f}};
        // The triangles are (0, 1, 2) and (3, 0, 2). The first four vertices are therefore the
        // four corners in order, and other tests read the corners straight from v[0] to v[3].
        static constexpr int kOrder[6] = {0, 1, 2, 3, 0, 2};
        for (int k = 0; k < 6; ++k) {
            const SpriteVertex& vertex = v[size_t(p * 6 + k)];
            const int c = kOrder[k];
            ExpectCorner(vertex, corner[c][0], corner[c][1], cz, "corner");
            EXPECT_EQ(vertex.colour, packed);
            EXPECT_FLOAT_EQ(vertex.u, sprite.uv[c][0]);
            EXPECT_FLOAT_EQ(vertex.v, sprite.uv[c][1]);
            lo[0] = std::min(lo[0], vertex.x), lo[1] = std::min(lo[1], vertex.y), lo[2] = std::min(lo[2], vertex.z);
            hi[0] = std::max(hi[0], vertex.x), hi[1] = std::max(hi[1], vertex.y), hi[2] = std::max(hi[2], vertex.z);
        }
    }
    // The kernel's box went into the batch: every corner, the w lanes too.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(batch.boundMin[k], lo[k], 1e-4f) << k;
        EXPECT_NEAR(batch.boundMax[k], hi[k], 1e-4f) << k;
    }
    EXPECT_FLOAT_EQ(batch.boundMin[3], 1.0f);
    EXPECT_FLOAT_EQ(batch.boundMax[3], 1.0f);
}

TEST_F(EffectSubmitTest, TheVertexLayoutFollowsTheSpriteNormalAndVolumeFlipbookChoices)
{
    struct Case {
        bool spriteNormal, sliced;
        uint32_t format, stride;
    };
    // Slicing adds one float at the end, 24 to 28 and 72 to 76 bytes. The sprite normal adds
    // normal, tangent, binormal and centre, four vectors of 12 bytes, which takes 24 to 72.
    const Case cases[] = {{false, false, 0x0E, 24}, {false, true, 0x100E, 28}, {true, false, 0xE0F, 72}, {true, true, 0x1E0F, 76}};
    Add(V4(1, 2, 5, 1));
    for (const Case& c : cases) {
        ResetFrame();
        pass.needsSpriteNormal = c.spriteNormal;
        pass.volumeFlipbook = c.sliced;
        Submit();
        const Morvek::DrawBatch& batch = Morvek::GetDrawBatch(0);
        EXPECT_EQ(batch.formatFlags, c.format);
        EXPECT_EQ(batch.stride, c.stride);
        const std::vector<uint8_t> bytes = Written();
        ASSERT_EQ(bytes.size(), 6u * c.stride) << c.format;
        // Reads one float of the first vertex. It is copied out because the bytes carry no float
        // alignment or type of their own.
        auto at = [&](uint32_t offset) {
            float f;
            std::memcpy(&f, bytes.data() + offset, 4);
            return f;
        };
        // The vectors start at 12, 24 and 36, and the centre at 60. Bytes 48 to 59 are left for
        // the colour and the texture corner. The centre is the particle's own position, (1, 2),
        // not that of the corner.
        if (c.spriteNormal) {
            EXPECT_FLOAT_EQ(at(12 + 8), 1.0f) << "normal: the camera's z";
            EXPECT_FLOAT_EQ(at(24), 1.0f) << "tangent: R";
            EXPECT_FLOAT_EQ(at(36 + 4), 1.0f) << "binormal: U";
            EXPECT_FLOAT_EQ(at(60), 1.0f) << "centre";
            EXPECT_FLOAT_EQ(at(64), 2.0f) << "centre";
        }
        if (c.sliced) {   // one frame: slice 0.5 × the reciprocal frame count
            EXPECT_FLOAT_EQ(at(c.stride - 4), 0.5f);
        }
    }
}

TEST_F(EffectSubmitTest, AnEmptyBucketAnInvisiblePassOrNoMaterialOpensNoBatch)
{
    struct Case {
        const char* what;
        int32_t particles, alignment;
        bool material;
    };
    for (const Case& c : {Case{"empty", 0, kAlignCamera, true}, Case{"invisible", 2, kAlignInvisible, true},
                          Case{"no material", 2, kAlignCamera, false}}) {
        ResetFrame();
        // ResetFrame clears the draw state but not the bucket, so the particles of the previous
        // case have to be dropped here.
        bucket.liveCount = 0;
        for (int i = 0; i < c.particles; ++i)
            Add(V4(0, 0, 5, 1));
        pass.alignment = c.alignment;
        pass.material = c.material ? plain : nullptr;
        Submit();
        const Morvek::DrawStateView s = Morvek::GetDrawState();
        EXPECT_EQ(s.writeOffset, 0u) << c.what;
        // Open and pending batches are added up, so a batch that was opened and then closed empty
        // would be noticed as well.
        EXPECT_EQ(s.openBatches + s.pendingBatches, 0u) << c.what;
    }
}

// One particle at (0, 0, 5) with r and the settings of each row; its
// vertices' corners and texture corners.
TEST_F(EffectSubmitTest, FlipbookFramesAndTextureFlipsPickTheTextureCorners)
{
    struct Case {
        const char* what;
        float frame;
        uint8_t flip;
        float r;
        int sprite;
        int corners[4];   // which sprite corner each quad corner takes
    };
    // With eight sprites, frame 11 wraps to 3. Exchanging corners 0 with 3 and 1 with 2 turns the
    // picture upside down, exchanging 0 with 1 and 2 with 3 mirrors it sideways, and {2, 3, 0, 1}
    // does both.
    const Case cases[] = {
        {"frame 3", 3, 0, 0, 3, {0, 1, 2, 3}},
        {"beyond the count wraps", 11, 0, 0, 3, {0, 1, 2, 3}},
        {"negative uses sprite 0", -3, 0, 0, 0, {0, 1, 2, 3}},
        {"random vertical, r 0", 0, 4, 0.0f, 0, {0, 1, 2, 3}},
        {"random vertical, r 0.5", 0, 4, 0.5f, 0, {3, 2, 1, 0}},
        {"random horizontal, r 0.5", 0, 6, 0.5f, 0, {1, 0, 3, 2}},
        {"random both, r 0", 0, 8, 0.0f, 0, {3, 2, 1, 0}},
        {"random both, r 0.75", 0, 8, 0.75f, 0, {2, 3, 0, 1}},
        {"random both, r -0.75", 0, 8, -0.75f, 0, {0, 1, 2, 3}},
    };
    bucket.SetFlipbookTiles(4, 2, 0, 0);
    Add(V4(0, 0, 5, 1));
    for (const Case& c : cases) {
        ResetFrame();
        SetEnvelope(bucket.flipbookFrame, c.frame, 0.0f, 0.0f);
        bucket.textureFlip = c.flip;
        // The one particle is reused for every row, so its random value is written directly into
        // the bucket.
        bucket.rand[0] = c.r;
        Submit();
        const std::vector<SpriteVertex> v = Sprites();
        ASSERT_EQ(v.size(), 6u) << c.what;
        const UVSprite& s = bucket.flipbook.sprites[c.sprite];
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(v[size_t(k)].u, s.uv[c.corners[k]][0]) << c.what << " corner " << k;
            EXPECT_FLOAT_EQ(v[size_t(k)].v, s.uv[c.corners[k]][1]) << c.what << " corner " << k;
        }
    }
}

// The half-axes a particle's quad was written with: R from corner 0 to 1, U from 0 to 3.
struct Axes {
    V4 r, u;
};
// The corners are the centre plus or minus R and U. From corner 0, C - R - U, to corner 1, C + R -
// U, the difference is 2R, so the centre drops out and half of it is R. Corner 3 gives U in the
// same way. At least four vertices are needed.
Axes AxesOf(const std::vector<SpriteVertex>& v)
{
    return {V4((v[1].x - v[0].x) * 0.5f, (v[1].y - v[0].y) * 0.5f, (v[1].z - v[0].z) * 0.5f, 0),
            V4((v[3].x - v[0].x) * 0.5f, (v[3].y - v[0].y) * 0.5f, (v[3].z - v[0].z) * 0.5f, 0)};
}

void ExpectV3(const V4& got, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(got[0], x, 2e-3f) << what;
    EXPECT_NEAR(got[1], y, 2e-3f) << what;
    EXPECT_NEAR(got[2], z, 2e-3f) << what;
}

TEST_F(EffectSubmitTest, BucketWideRotationAndSizeApplyOnlyToTheCameraNormalAndFastAxisAlignments)
{
    // Size 0.5 wide, 0.25 high; a quarter turn, R → −U, U → R.
    struct Case {
        const char* what;
        int32_t alignment;
        bool applies;
    };
    const Case cases[] = {{"velocity", kAlignVelocity, false}, {"axis", kAlignAxis, false},
                          {"center", kAlignCenter, false},     {"velocityNormal", kAlignVelocityNormal, false},
                          {"camera", kAlignCamera, true},      {"normal", kAlignNormal, true},
                          {"axisFast", kAlignAxisFast, true}};
    pass.spriteNormal = V4(0, 0, -1, 0);   // the sprite faces the camera
    pass.spriteAxis = V4(0, 1, 0, 0);
    // The centre lies straight below the particle, so the direction between them is vertical and
    // never runs along the view axis.
    pass.spriteCenter = V4(0, -1, 5, 1);
    Add(V4(0, 0, 5, 1), 1.0f, 0.0f, V4(0, 0, -1, 0));
    for (const bool rotate : {false, true}) {
        for (const Case& c : cases) {
            ResetFrame();
            pass.alignment = c.alignment;
            // velocityNormal lies across the velocity: here toward the camera.
            bucket.vel[0] = c.alignment == kAlignVelocity ? V4(0, 1, 0, 0) : V4(0, 0, -1, 0);
            // The flags are assigned afresh in each case, so the rotation of one round cannot
            // linger in another.
            bucket.flags = BucketSharedData::kWorldSpace | BucketSharedData::kScaleEnabled |
                           (rotate ? BucketSharedData::kRotEnabled : 0u);
            SetEnvelope(bucket.scaleX, 0.0f, 0.5f, 0.5f);
            SetEnvelope(bucket.scaleY, 0.0f, 0.25f, 0.25f);
            SetEnvelope(bucket.rot, 1.5707963f, 0.0f, 0.0f);   // a rate of 0: the offset alone
            Submit();
            const std::vector<SpriteVertex> v = Sprites();
            ASSERT_EQ(v.size(), 6u) << c.what;
            const Axes a = AxesOf(v);
            // These are half-lengths, so an unscaled sprite measures 1. A turn does not change a
            // length; the direction is checked separately for the camera alignment.
            const float width = std::sqrt(VintraMath::V4Dot3(a.r, a.r)), height = std::sqrt(VintraMath::V4Dot3(a.u, a.u));
            const std::string what = std::string(c.what) + (rotate ? " turned" : "");
            if (c.applies) {
                EXPECT_NEAR(width, 0.5f, 2e-3f) << what;
                EXPECT_NEAR(height, 0.25f, 2e-3f) << what;
            } else {
                EXPECT_NEAR(width, 1.0f, 2e-3f) << what;
                EXPECT_NEAR(height, 1.0f, 2e-3f) << what;
            }
            // The size is applied after the turn. R first becomes -U, of length 1, and then takes
            // the width of 0.5, giving (0, -0.5, 0). Scaling first would have left it 0.25 long.
            if (c.alignment == kAlignCamera)
                rotate ? ExpectV3(a.r, 0, -0.5f, 0, what) : ExpectV3(a.r, 0.5f, 0, 0, what);
        }
    }
}

TEST_F(EffectSubmitTest, ASizeOfExactlyZeroKeepsThatAxisUnscaled)
{
    Add(V4(0, 0, 5, 1));
    bucket.flags |= BucketSharedData::kScaleEnabled;
    // This envelope is 0 at every age. Such a size is taken as not set and leaves R at length 1,
    // while the other axis is still halved.
    SetEnvelope(bucket.scaleX, 0.0f, 0.0f, 0.0f);
    SetEnvelope(bucket.scaleY, 0.0f, 0.5f, 0.5f);
    Submit();
    const Axes a = AxesOf(Sprites());
    ExpectV3(a.r, 1, 0, 0, "R unscaled");
    ExpectV3(a.u, 0, 0.5f, 0, "U halved");
}

// A per-particle rotation whose final time its variance takes to 0: the
// time counts as the shortest, so the corners stay finite (0 × ∞ before).
TEST_F(EffectSubmitTest, ARotationWhoseFinalTimeFallsToZeroKeepsTheCornersFinite)
{
    Add(V4(0, 0, 5, 1), 2.0f, 1.0f);   // age 0
    bucket.flags |= BucketSharedData::kRotEnabled | BucketSharedData::kRotPerParticle;
    // Offset 0.5, rate 1 going to 2, final time 1. The random value of 1 applies the variance in
    // full, and that is what brings the final time down to 0.
    bucket.rot.base = V4(0.5f, 1.0f, 2.0f, 1.0f);
    bucket.rot.variance = V4(0.0f, 0.0f, 0.0f, -1.0f);   // final time 1 − 1 = 0 for r = 1
    Submit();
    const std::vector<SpriteVertex> v = Sprites();
    ASSERT_EQ(v.size(), 6u);
    for (const SpriteVertex& vertex : v)
        EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.z));
    // The bounds come from the same corners, so a NaN there would reach the batch's box as well.
    EXPECT_TRUE(std::isfinite(Morvek::GetDrawBatch(0).boundMin[0]));
    EXPECT_NEAR(AxesOf(v).r[0], std::cos(0.5f), 2e-3f) << "the offset alone at age 0";
}

TEST_F(EffectSubmitTest, AxesOfTheVelocityAndNormalAlignments)
{
    struct Case {
        const char* what;
        int32_t alignment;
        V4 velocity, normal;
        float r[3], u[3];
    };
    // For a particle at rest U falls back to +y, and Z × Y gives R = -x. A velocity of 3 still
    // gives a U of length 1, because only its direction counts. In the normal cases U equals n ×
    // R: for n = -z that is -z × x = -y.
    const Case cases[] = {
        // R = cross(Z, U).
        {"velocity at rest: up is +y", kAlignVelocity, V4(0, 0, 0, 0), V4(0, 0, 0, 0), {-1, 0, 0}, {0, 1, 0}},
        {"velocity along x", kAlignVelocity, V4(3, 0, 0, 0), V4(0, 0, 0, 0), {0, 1, 0}, {1, 0, 0}},
        // |n·Zr| ≥ 0.5: R from cross(Yr, n), flipped when n·Zr < 0.
        {"normal along +z", kAlignNormal, V4(0, 0, 0, 0), V4(0, 0, 1, 0), {1, 0, 0}, {0, 1, 0}},
        {"normal along -z", kAlignNormal, V4(0, 0, 0, 0), V4(0, 0, -1, 0), {1, 0, 0}, {0, -1, 0}},
        // Across z: R from cross(n, Zr), signed by n·Yr.
        {"normal along +y", kAlignNormal, V4(0, 0, 0, 0), V4(0, 1, 0, 0), {1, 0, 0}, {0, 0, -1}},
    };
    // One particle serves all cases; only the pass settings and the particle's velocity change
    // between them.
    Add(V4(0, 0, 5, 1));
    for (const Case& c : cases) {
        ResetFrame();
        pass.alignment = c.alignment;
        pass.spriteNormal = c.normal;
        bucket.vel[0] = c.velocity;
        Submit();
        const Axes a = AxesOf(Sprites());
        ExpectV3(a.r, c.r[0], c.r[1], c.r[2], std::string(c.what) + ": R");
        ExpectV3(a.u, c.u[0], c.u[1], c.u[2], std::string(c.what) + ": U");
    }
}

TEST_F(EffectSubmitTest, ColoursAreReadAtTheEffectTimeOrPerParticleAtTheAgeOrItsShareOfTheLife)
{
    // Value grey rising from 0 at 0 to 1 at 2; variance 1 everywhere.
    bucket.color.curve.reserve(2);
    bucket.color.curve.set(0, 0.0f, V4(0, 0, 0, 1));
    bucket.color.curve.set(1, 2.0f, V4(1, 1, 1, 1));
    bucket.color.variance.reserve(1);
    // The variance is multiplied by the particle's random value: 0.2 × 0.5 adds 0.1 to each grey.
    // Its alpha is 0, so the particle stays opaque.
    bucket.color.variance.set(0, 0.0f, V4(0.2f, 0.2f, 0.2f, 0));
    Eraser eraser(Eraser::kAge);
    // For a random value of 0.5 the life is 3 + 0.5 × 1 = 3.5. An age of 1 then reads the curve at
    // 1 / 3.5, about 0.286, where the grey is about 0.143.
    eraser.maxAge = 3.0f;
    eraser.maxAgeVar = 1.0f;
    struct Case {
        const char* what;
        bool perParticle, ageEraser;
        float grey;
    };
    // Effect time 2, birth 1: age 1, r 0.5. Bucket-wide: value at 2, no variance.
    // Per particle: at u = 1 → 0.5 + 0.1; with the eraser, life 3.5, u = 1 / 3.5.
    const Case cases[] = {{"bucket-wide", false, false, 1.0f},
                          {"per particle, no age eraser", true, false, 0.6f},
                          {"per particle, share of the life", true, true, 0.5f / 3.5f + 0.1f}};
    Add(V4(0, 0, 5, 1), 1.0f, 0.5f);
    for (const Case& c : cases) {
        ResetFrame();
        bucket.flags = BucketSharedData::kWorldSpace | (c.perParticle ? BucketSharedData::kColorPerParticle : 0u);
        bucket.ageEraser = c.ageEraser ? &eraser : nullptr;
        Submit();
        const std::vector<SpriteVertex> v = Sprites();
        ASSERT_EQ(v.size(), 6u);
        // Rounded to the nearest step in the same way as the kernel packs it: 0.6 gives 153 and
        // 0.243 gives 62.
        const uint32_t grey = uint32_t(c.grey * 255.0f + 0.5f);
        EXPECT_EQ(v[0].colour, 0xFF000000u | grey << 16 | grey << 8 | grey) << c.what;
    }
    // The eraser is local to this test while the bucket belongs to the fixture and outlives it, so
    // the pointer must be cleared.
    bucket.ageEraser = nullptr;
}

TEST_F(EffectSubmitTest, TheCapIsTheBufferOverThreeHundredEightyFourAndLimitsTheDrawOrder)
{
    // The old buffer is shut down before one of another size is set up. The cap is read first with
    // the default size and then, after a reset, with the small one.
    Morvek::ShutdownDynamicDraw();
    ASSERT_TRUE(Morvek::InitDynamicDraw(Morvek::kDefaultDynamicDrawSize));
    EXPECT_EQ(SubmitParticleCap(), 5461);
    ResetSubmitParticleCap();
    ResetFrame();   // 64 KiB: 170 particles
    // 65,536 / 384 is 170.67, rounded down so that the last particle still fits whole.
    EXPECT_EQ(SubmitParticleCap(), 170);

    Build(256);
    // Set after Build, which overwrites the flags.
    bucket.flags |= uint32_t(2) << BucketSharedData::kSortShift;   // front to back
    for (int i = 0; i < 200; ++i)
        Add(V4(0, 0, float(200 - i), 1));   // the nearest last
    Submit();
    const std::vector<SpriteVertex> v = Sprites();
    // The order is settled before the cut. Index 0 is the farthest at z = 200 and index 199 the
    // nearest at 1, so z = 1 to 170 is drawn. Cutting first would have kept z = 200 to 31 instead.
    ASSERT_EQ(v.size(), 170u * 6u);
    EXPECT_NEAR(v[0].z, 1.0f, 1e-4f) << "the nearest first";
    EXPECT_NEAR(v.back().z, 170.0f, 1e-4f) << "the 30 farthest are left out";
}

TEST_F(EffectSubmitTest, OnceTheSharedBufferIsNearlyFullLaterPassesAreRefused)
{
    Build(128);
    for (int i = 0; i < 100; ++i)
        Add(V4(0, 0, 5, 1));
    // The wide layout fills the buffer with fewer particles. A second pass of the same size would
    // end at 86,400 bytes, beyond the 65,536 available.
    pass.needsSpriteNormal = true;   // 100 × 6 × 72 = 43,200 bytes of 65,536
    Submit(0);
    EXPECT_EQ(Morvek::GetDrawState().writeOffset, 43200u);
    Submit(1);
    // A refused pass leaves the write position where it was, so the first pass's vertices stay
    // intact and can still be drawn.
    EXPECT_EQ(Morvek::GetDrawState().writeOffset, 43200u) << "the second pass does not fit";
    Morvek::DrawFlush();
    EXPECT_EQ(Morvek::GetDrawState().primitivesUsed, 1u) << "the first pass is drawn";
    EXPECT_EQ(FindFreeSubmitSlot(), 0) << "a refused pass leaves its slot free";
}

TEST_F(EffectSubmitTest, FourBusySlotsSkipThePassAfterABoundedWait)
{
    Add(V4(0, 0, 5, 1));
    for (int s = 0; s < kSubmitSlots; ++s)
        GetSubmitSlot(s).params.busy = true;   // held by submissions that never finish
    // The call has to return although no slot will ever become free. It gives up on the pass and
    // writes nothing.
    Submit();
    EXPECT_EQ(Morvek::GetDrawState().writeOffset, 0u);
    for (int s = 0; s < kSubmitSlots; ++s)
        GetSubmitSlot(s).params.busy = false;
    // The skipped pass left the bucket and the pass usable: the same submission now writes its one
    // quad, 144 bytes.
    Submit();
    EXPECT_EQ(Morvek::GetDrawState().writeOffset, 6u * 24u);
}

// With the task switch on, a sprite submission stays open until collected:
// five particles or fewer run at once, more go through the task form; both
// write what the kernel writes in place.
TEST_F(EffectSubmitTest, WithTheTaskSwitchOnSubmissionsWaitForTheCollect)
{
    // The two counts lie on either side of the limit of five, so both ways of running the kernel
    // are covered.
    for (const int count : {3, 6}) {
        bucket.liveCount = 0;
        for (int i = 0; i < count; ++i)
            Add(V4(float(i), 0, 5, 1));
        ResetFrame();
        Submit();
        // Written with the switch off, this is the reference for the byte comparison at the end of
        // the round.
        const std::vector<uint8_t> inPlace = Written();
        ResetFrame();
        // The switch is shared by the whole process, so it is turned off again as soon as the one
        // submission has been made.
        SubmitTaskSwitch() = true;
        Submit();
        SubmitTaskSwitch() = false;
        EXPECT_EQ(Morvek::GetDrawState().openBatches, 1u) << count;
        // Slot 0 is still held although its result is already done. Only the collect closes the
        // batch and gives the slot back.
        EXPECT_EQ(FindFreeSubmitSlot(), 1) << count;
        EXPECT_TRUE(GetSubmitSlot(0).result.done) << count;
        CollectSubmitResults();
        EXPECT_EQ(Morvek::GetDrawState().openBatches, 0u) << count;
        EXPECT_EQ(FindFreeSubmitSlot(), 0) << count;
        // The last particle stands at x = count - 1 and its sprite reaches 1 further, so six
        // particles end at 6. It is read after the collect, once the batch has been closed.
        EXPECT_NEAR(Morvek::GetDrawBatch(0).boundMax[0], float(count - 1) + 1.0f, 1e-4f) << count;
        EXPECT_EQ(Written(), inPlace) << count;
    }
}

TEST_F(EffectSubmitTest, AModelPassMovesTheInstanceOfEachDrawnSlotAndHidesTheRest)
{
    Morvek::ResetModelInstanceHeaders();
    Morvek::ModelMesh mesh;
    mesh.submeshNameCrc = 1;
    Morvek::Model model{};
    model.meshCount = 1;
    model.meshes = &mesh;
    // The item is registered with the address of a model on this test's stack, so it has to be
    // removed before the test returns.
    AssetCatalogItem* item = AssetCatalog::GetOrAddItem(NameCrc("fx/Shard.gto"), ASSET_TYPE_GTO_MODEL, 0, &model, sizeof model);
    // Sixteen instances match the bucket's capacity, one for each particle slot.
    pass.CreateModelInstances(item, 16);
    ASSERT_EQ(pass.modelInstances.size(), 16u);
    ASSERT_EQ(pass.alignment, kAlignCamera);
    // The item count is tested first, so the first item header is only read when there is one.
    auto shown = [](Morvek::ModelInstance* instance) {
        const Morvek::ModelInstanceHeader* h = instance->header;
        return h->itemCount > 0 && !(h->itemHeaders[0]->itemFlags & Morvek::kItemHidden);
    };
    // The mark is the pass's own record of what it has shown. It is kept apart from the hidden
    // flag, and the second half of the test makes the two disagree.
    auto marked = [](Morvek::ModelInstance* instance) { return (instance->header->flags & RenderPass::kShownMark) != 0; };

    for (int i = 0; i < 5; ++i)
        Add(V4(float(i), 0, 5, 1));
    Submit();
    for (int j = 0; j < 16; ++j) {
        Morvek::ModelInstance* instance = pass.modelInstances[size_t(j)];
        EXPECT_EQ(shown(instance), j < 5) << j;
        EXPECT_EQ(marked(instance), j < 5) << j;
    }
    // The translation is in the last row, so its x and z are the particle's 3 and 5.
    const VintraMath::Mat44& world = pass.modelInstances[3]->header->world;
    EXPECT_NEAR(world.m[3][0], 3.0f, 1e-4f) << "slot 3 stands at particle 3";
    EXPECT_NEAR(world.m[3][2], 5.0f, 1e-4f);
    EXPECT_NEAR(world.m[0][0], 1.0f, 2e-3f) << "its right axis the camera's";
    EXPECT_EQ(Morvek::GetDrawState().writeOffset, 0u) << "no sprite batch";
    EXPECT_EQ(FindFreeSubmitSlot(), 0);

    // A marked instance is not shown again: hidden behind the pass's back, it stays so.
    Morvek::ModelInstance::Hide(pass.modelInstances[0]);
    // Slots 0 and 1 are still drawn, while 2 to 4 have lost their particles and must be hidden and
    // unmarked. Slot 0 kept its mark, so the pass has no reason to show it again.
    bucket.liveCount = 2;
    Submit();
    EXPECT_FALSE(shown(pass.modelInstances[0]));
    for (int j = 2; j < 5; ++j) {
        EXPECT_FALSE(shown(pass.modelInstances[size_t(j)])) << j;
        EXPECT_FALSE(marked(pass.modelInstances[size_t(j)])) << j;
    }
    pass.material = nullptr;
    // The pass is destroyed here so that its instances go while the model still exists. A new one
    // is built in the same place, because the fixture will destroy the member again at the end.
    pass.~RenderPass();
    new (&pass) RenderPass;
    // The visibility queues are worked through after the instances are gone and before the model's
    // item leaves the catalogue.
    Morvek::GameVisibilitySystem::ProcessQueues();
    AssetCatalog::RemoveItem(NameCrc("fx/Shard.gto"), ASSET_TYPE_GTO_MODEL);
    Morvek::ResetModelInstanceHeaders();
    Morvek::InitRenderItemPool();
}

// Ribbons: a fresh bucket whose history is written by hand.
class ParticleRibbonDrawTest : public EffectSubmitTest {
protected:
    // Each particle's points, newest first; the segment total to match.
    void History(int32_t length, const std::vector<std::vector<V4>>& points)
    {
        // Each particle needs at least one point: the head is always read, and the unsigned count
        // minus one would wrap for an empty list.
        Fresh(int32_t(points.size()), length);
        uint32_t segments = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            V4* h = ribbons->RibbonPoints(int32_t(i));
            for (size_t k = 0; k < points[i].size(); ++k)
                h[k] = points[i][k];
            // The head's w lane holds the number of points. Four points are stored as w = 4 and
            // make three segments.
            h[0] = V4(points[i][0][0], points[i][0][1], points[i][0][2], float(points[i].size()));
            segments += uint32_t(points[i].size()) - 1;
        }
        // The batch is sized from this total, so it must agree with the counts in the heads.
        ribbons->ribbonSegmentCount = segments;
    }
    void Fresh(int32_t particles, int32_t length)
    {
        // A new bucket each time, so no ribbon data of an earlier length is left over. The length
        // is passed as eight bits, which makes 255 the longest history.
        ribbons = std::make_unique<Bucket>();
        ribbons->Init(particles);
        ASSERT_TRUE(ribbons->AllocateArrays());
        ASSERT_NE(ribbons->CreateRibbonData(uint8_t(length)), nullptr);
        ribbons->liveCount = particles;
        ribbons->color.curve.reserve(1);
        ribbons->color.curve.set(0, 0.0f, V4(1, 1, 1, 1));
        for (int32_t i = 0; i < particles; ++i)
            ribbons->birth[i] = 0.0f;
    }
    void Draw(float taper, float width, const V4& colour = V4(1, 1, 1, 1))
    {
        // The world's axes stand in for the camera's. Width is the half-width at full size, and
        // taper decides how much of it is lost toward the oldest point.
        DrawParticleRibbons(nullptr, *ribbons, plain, V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, 1, 0), colour, taper, width, 0.0f);
    }
    std::unique_ptr<Bucket> ribbons;
};

TEST_F(ParticleRibbonDrawTest, TheRibbonTapersAndFadesTowardItsOldestPoint)
{
    const std::vector<V4> line = {V4(0, 0, 5, 0), V4(1, 0, 5, 0), V4(2, 0, 5, 0), V4(3, 0, 5, 0)};
    struct Case {
        const char* what;
        float taper;
        float halfWidths[4];
    };
    // Point k of four keeps a share of 1 - (k + 1) / 4, so 0.75, 0.5, 0.25 and 0. The width
    // follows the square of the share: 0.75² is 0.5625, times 2. With taper 0 the width stays
    // whole.
    const Case cases[] = {{"taper 1", 1.0f, {2 * 0.5625f, 2 * 0.25f, 2 * 0.0625f, 0.0f}}, {"taper 0", 0.0f, {2, 2, 2, 2}}};
    // The alpha follows the plain share and not its square: 0.75 × 255 rounds to 191. It fades in
    // the same way with and without taper.
    const uint32_t alphas[4] = {191, 128, 64, 0};
    for (const Case& c : cases) {
        ResetFrame();
        History(4, {line});
        Draw(c.taper, 2.0f, V4(0.5f, 0.5f, 0.5f, 1.0f));
        const Morvek::DrawBatch& batch = Morvek::GetDrawBatch(0);
        EXPECT_EQ(batch.primitiveCount, 6u) << c.what;
        EXPECT_FLOAT_EQ(batch.bias, -1.0f);
        const std::vector<SpriteVertex> v = Sprites();
        ASSERT_EQ(v.size(), 18u) << c.what;
        for (int q = 0; q < 3; ++q) {
            // Quad q joins point q to q + 1: corners (A, B, B', A') written 0, 1, 2, 3, 0, 2.
            const SpriteVertex* quad = &v[size_t(q) * 6];
            // The far width of one quad is the near width of the next, so neighbouring quads meet
            // without a gap.
            const float w0 = c.halfWidths[q], w1 = c.halfWidths[q + 1];
            ExpectCorner(quad[0], float(q), w0, 5, c.what);   // side = view axis × +x = +y, A = H + s·w
            ExpectCorner(quad[1], float(q), -w0, 5, c.what);
            ExpectCorner(quad[2], float(q + 1), -w1, 5, c.what);
            ExpectCorner(quad[3], float(q + 1), w1, 5, c.what);
            // Only the alpha changes along the ribbon; the three colour lanes are the same at
            // every point.
            EXPECT_EQ(quad[0].colour, alphas[q] << 24 | 0x404040u) << c.what << " quad " << q;
            EXPECT_EQ(quad[2].colour, alphas[q + 1] << 24 | 0x404040u) << c.what << " quad " << q;
            EXPECT_EQ(quad[1].u, 1.0f);
            EXPECT_EQ(quad[2].v, 1.0f);
        }
    }
}

TEST_F(ParticleRibbonDrawTest, NothingForLengthOneAndADegenerateQuadEndOn)
{
    // One point makes no segment, so although there are two live particles the total is 0 and no
    // batch is opened.
    History(1, {{V4(0, 0, 5, 0)}, {V4(1, 0, 5, 0)}});
    Draw(1.0f, 1.0f);
    EXPECT_EQ(Morvek::GetDrawState().writeOffset, 0u);
    EXPECT_EQ(Morvek::GetDrawState().pendingBatches, 0u);

    ResetFrame();
    // The segment runs along the view axis, so the cross product that gives the side is zero. A
    // taper of 0 and a width of 1 make sure nothing else narrows the quad. It is still written,
    // which keeps the vertex count equal to what was reserved.
    History(2, {{V4(0, 0, 5, 0), V4(0, 0, 6, 0)}});   // along the view axis
    Draw(0.0f, 1.0f);
    const std::vector<SpriteVertex> v = Sprites();
    ASSERT_EQ(v.size(), 6u);
    ExpectCorner(v[0], 0, 0, 5, "A collapses");
    ExpectCorner(v[1], 0, 0, 5, "B collapses");
    ExpectCorner(v[2], 0, 0, 6, "B' collapses");
}

// More than 65,535 segments: the batch is sized from the whole total and
// exactly that many quads are written; a buffer too small skips the pass.
TEST_F(ParticleRibbonDrawTest, ASegmentTotalAboveSixteenBitsIsSizedWholeOrSkipped)
{
    // 300 × 254 is 76,200 segments; cut to 16 bits that would be 10,664. At 144 bytes a quad the
    // whole needs about 11 million bytes, which fits into 16 MiB.
    const int32_t particles = 300, length = 255;
    // Fills every history to its full length, with each ribbon at its own height y.
    auto fill = [&](int32_t count) {
        Fresh(count, length);
        for (int32_t i = 0; i < count; ++i) {
            V4* h = ribbons->RibbonPoints(i);
            for (int32_t k = 0; k < length; ++k)
                h[k] = V4(float(k), float(i), 5, 0);
            // The head is written again after the loop, because its w lane must hold the point
            // count.
            h[0] = V4(0, float(i), 5, float(length));
        }
        // Multiplied as 32-bit values, so the total arrives whole.
        ribbons->ribbonSegmentCount = uint32_t(count) * uint32_t(length - 1);
    };
    fill(2048);   // 520,192 segments: far beyond the 64 KiB buffer
    Draw(1.0f, 0.1f);
    // The pass is dropped entirely; the draw does not write as many quads as would fit.
    EXPECT_EQ(Morvek::GetDrawState().writeOffset, 0u);
    EXPECT_EQ(Morvek::GetDrawState().pendingBatches, 0u);

    Morvek::ShutdownDynamicDraw();
    ASSERT_TRUE(Morvek::InitDynamicDraw(16u << 20));
    fill(particles);
    Draw(1.0f, 0.1f);
    const uint32_t segments = uint32_t(particles) * uint32_t(length - 1);
    ASSERT_GT(segments, 65535u);
    // The write position must come from the full total, at six vertices of 24 bytes for each
    // segment.
    EXPECT_EQ(Morvek::GetDrawState().writeOffset, segments * 6u * 24u);
    const Morvek::DrawBatch& batch = Morvek::GetDrawBatch(0);
    EXPECT_EQ(batch.primitiveCount, segments * 2u);
    EXPECT_EQ(batch.writePointer, batch.writeEnd) << "every reserved vertex written, none beyond";
}

} // namespace
