// Particle buckets built by hand: the capacity rules, the particle arrays
// (all or none, under an allocator that fails), the flipbook table and its
// mirror modes, the eraser and field lists with the flags they derive, the
// ribbon history, what a bucket gives back when destroyed, and the spatial
// hash's queries.
#include "fx/particles/Bucket.h"
#include "fx/particles/Effect.h"
#include "fx/particles/Emitter.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/Field.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace {

using FxBucket = Morvek::fx::Bucket;
using Morvek::fx::Emitter;
using Morvek::fx::Eraser;
using Morvek::fx::FieldBase;
using VintraMath::V4;

// The emitter comes from new and is not deleted by the tests: AddEmitter, or one of the bucket's
// two emitter members, takes it over, and the bucket destroys it along with itself. The variances
// default to 0, so a case that leaves them out gets plain counts.
Morvek::fx::PointEmitter* MakePoint(float rate, int total, int totalVar = 0, float rateVar = 0.0f)
{
    auto* e = new Morvek::fx::PointEmitter;
    e->rate = rate;
    e->rateVar = rateVar;
    e->totalToEmit = total;
    e->totalVar = totalVar;
    return e;
}

// Handed over to the bucket in the same way, through AddEraser.
Eraser* MakeAgeEraser(float maxAge, float maxAgeVar = 0.0f)
{
    auto* e = new Eraser(Eraser::kAge);
    e->maxAge = maxAge;
    e->maxAgeVar = maxAgeVar;
    return e;
}

// Two bounds meet in the capacity: what an emitter sends out in total, and how many particles can
// be alive at once, which is rate times life. The smaller one wins, and a bound that is missing
// drops out.
TEST(ParticleBucketTest, TheCapacityFollowsTheEmittersErasersAndRibbons)
{
    struct Emits {
        float rate;
        int total;
    };
    struct Case {
        const char* what;
        std::vector<Emits> emitters;
        std::vector<float> ageLives;   // one Age eraser each
        uint8_t ribbonLength;
        // -1 stands for no bound: an endless emitter and nothing that ages its particles.
        int32_t expected;
    };
    // With a total of 10 and 3/s over a life of 2 the answer is min(10, 6) = 6; lives of 5 and 1
    // give 3 × 1 = 3. A ribbon of 200 points would need 6 × 200 = 1200, which is too many, so the
    // count drops to 5, or 1000 points, while 6 × 100 = 600 passes uncut. One endless emitter
    // makes the sum -1, not 4 - 1 = 3.
    const Case cases[] = {
        {"endless, nothing ages", {{3.0f, -1}}, {}, 0, -1},
        {"endless, life 2 at 3/s", {{3.0f, -1}}, {2.0f}, 0, 6},
        {"total 10, life 2 at 3/s", {{3.0f, 10}}, {2.0f}, 0, 6},
        {"total 10, no eraser", {{3.0f, 10}}, {}, 0, 10},
        {"the shortest life counts", {{3.0f, 10}}, {5.0f, 1.0f}, 0, 3},
        {"ribbon 200 × 6 points", {{3.0f, 10}}, {2.0f}, 200, 5},
        {"ribbon 100 × 6 fits", {{3.0f, 10}}, {2.0f}, 100, 6},
        {"two emitters add up", {{3.0f, 4}, {1.0f, 5}}, {}, 0, 9},
        {"an endless one among others", {{3.0f, 4}, {1.0f, -1}}, {}, 0, -1},
        {"no emitters", {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        FxBucket bucket;
        for (const Emits& e : c.emitters)
            bucket.AddEmitter(MakePoint(e.rate, e.total));
        for (const float life : c.ageLives)
            bucket.AddEraser(MakeAgeEraser(life));
        bucket.ribbonLength = c.ribbonLength;
        EXPECT_EQ(bucket.ComputeMaxParticles(), c.expected) << c.what;
        // For a single emitter the per-emitter count must equal the bucket's, the ribbon cut to 5
        // included. The size check also keeps EmitterAt(0) from being asked of a bucket without
        // emitters.
        if (c.emitters.size() == 1) {
            EXPECT_EQ(bucket.ComputeMaxParticlesForEmitter(*bucket.EmitterAt(0)), c.expected) << c.what;
        }
    }

    // Variances count at their full size; the life includes its variance.
    FxBucket bucket;
    // Total 100 + 20 = 120, rate 2 + 1 = 3 and, from the eraser, life 2 + 1 = 3, so here the life
    // decides and not the total.
    bucket.AddEmitter(MakePoint(2.0f, 100, 20, 1.0f));
    bucket.AddEraser(MakeAgeEraser(2.0f, 1.0f));
    EXPECT_EQ(bucket.ComputeMaxParticles(), 9);   // min(120, 3 s × 3/s)

    struct Clamp {
        int32_t maxParticles;
        bool model;
        int32_t capacity;
    };
    // Model buckets stop at 100 where others go up to 2048, and 9 is raised to 10. A negative
    // maximum gives 0, so the unbounded -1 yields no slots at all here rather than the largest
    // array.
    for (const Clamp c : {Clamp{9, false, 10}, Clamp{500, true, 100}, Clamp{5000, false, 2048}, Clamp{5000, true, 100},
                          Clamp{-1, false, 0}, Clamp{-5, true, 0}})
        EXPECT_EQ(FxBucket::CapacityForMaxParticles(c.maxParticles, c.model), c.capacity) << c.maxParticles << " " << c.model;
}

TEST(ParticleBucketTest, TheFlipbookTableCoversTheTiles)
{
    Morvek::fx::FlipbookComputer book;
    book.init(4, 2, 0);
    EXPECT_EQ(book.frameCount, 8u);
    EXPECT_EQ(book.frameCountRecip, 0.125f);
    ASSERT_EQ(book.spriteCount, 8);
    // Tiles are numbered row by row: 5 = 1 × 4 + 1. The corners run bottom left, bottom right, top
    // right, top left, with v growing downwards, so row 1 of 2 spans v from 0.5 to 1 and column 1
    // of 4 spans u from 0.25 to 0.5.
    const Morvek::fx::UVSprite& tile5 = book.sprites[5];   // column 1, row 1
    const float expected5[4][2] = {{0.25f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.5f}};
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(tile5.uv[corner][k], expected5[corner][k]) << corner;

    struct Case {
        int32_t x, y, z;
        uint32_t frames;
        int32_t sprites;
    };
    // A positive third argument sets the frame count itself and leaves one sprite: 4, 2, 16 gives
    // 16 frames, not 8. Otherwise the first two are multiplied, with zero and negative ones taken
    // as 1, so -3 by 5 gives 5. The same book is set up again for each case, so init must replace
    // the earlier table.
    for (const Case c : {Case{4, 2, 16, 16, 1}, Case{0, 0, 0, 1, 1}, Case{-3, 5, 0, 5, 5}, Case{3, 3, 0, 9, 9}}) {
        book.init(c.x, c.y, c.z);
        EXPECT_EQ(book.frameCount, c.frames) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(book.spriteCount, c.sprites) << c.x << " " << c.y << " " << c.z;
        // Compared exactly: 1/5 and 1/9 have no exact float, so the stored value must be the same
        // rounded quotient.
        EXPECT_EQ(book.frameCountRecip, 1.0f / float(c.frames));
    }
    book.init(4, 2, 16);   // one sprite over the whole texture
    EXPECT_EQ(book.sprites[0].uv[1][0], 1.0f);
    EXPECT_EQ(book.sprites[0].uv[0][1], 1.0f);
    EXPECT_EQ(book.sprites[0].uv[3][0], 0.0f);

    FxBucket bucket;
    // The stored tile count is held at 255, but the table is built from the full 300, hence 300 ×
    // 2 = 600 sprites. Sprite 299 is the last column of the first row, so its right edge falls on
    // u = 1.
    bucket.SetFlipbookTiles(300, 2, 0, 0);
    EXPECT_EQ(bucket.tilesX, 255);
    EXPECT_EQ(bucket.tilesY, 2);
    EXPECT_EQ(bucket.flipbook.spriteCount, 600);
    EXPECT_EQ(bucket.flipbook.sprites[299].uv[1][0], 1.0f);
}

TEST(ParticleBucketTest, StaticMirrorModesExchangeTheSpriteCorners)
{
    struct Case {
        int32_t mode;
        float corners[4][2];
    };
    // One tile covers the whole texture, with the corners in the order of the flipbook table.
    // Modes 1 and 7 swap top and bottom, 2 and 5 swap left and right, 3 does both, and 0, 4, 6, 8
    // and the unknown 42 leave the sprite as it is.
    const Case cases[] = {
        {0, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}}, {1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {2, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {3, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}}, {4, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}}, {5, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {6, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}}, {7, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {8, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {42, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        FxBucket bucket;
        bucket.SetFlipbookTiles(1, 1, 0, c.mode);
        ASSERT_EQ(bucket.flipbook.spriteCount, 1);
        for (int corner = 0; corner < 4; ++corner)
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(bucket.flipbook.sprites[0].uv[corner][k], c.corners[corner][k]) << "mode " << c.mode << " corner " << corner;
    }
}

TEST(ParticleBucketTest, ErasersAndFieldsDecideWhatTheBucketReportsAndWhereFieldsRun)
{
    FxBucket twoAges;
    Eraser* first = MakeAgeEraser(1.0f);
    Eraser* second = MakeAgeEraser(2.0f);
    twoAges.AddEraser(first);
    twoAges.AddEraser(new Eraser(Eraser::kSphere));
    twoAges.AddEraser(second);
    // The last Age eraser added replaces the earlier one as ageEraser, while both stay in the
    // list, the first still at index 0.
    EXPECT_EQ(twoAges.ageEraser, second);
    EXPECT_EQ(twoAges.erasers.Count(), 3);
    EXPECT_EQ(twoAges.EraserAt(0), first);
    EXPECT_FALSE(twoAges.LacksAgeEraser());
    FxBucket sphereOnly;
    sphereOnly.AddEraser(new Eraser(Eraser::kSphere));
    EXPECT_TRUE(sphereOnly.LacksAgeEraser());
    EXPECT_EQ(sphereOnly.erasers.capacity, 1);   // one element: held in the list itself

    struct F {
        int32_t type;
        int32_t vectorType;
    };
    struct Case {
        std::vector<F> fields;
        uint32_t flags;   // bits 11–13
    };
    constexpr uint32_t kZero = FxBucket::kZeroVelocity, kTask = FxBucket::kFieldsInTask, kNoMain = FxBucket::kNoMainThreadField;
    // A Velocity field asks for the clearing bit. The task bit needs every field to be fit for the
    // task: a sum field rules it out, and a mesh field rules it out for the radial field beside it
    // too. A collision plane leaves the task bit alone but still has work on the main thread, so
    // it costs only kNoMainThreadField.
    const Case cases[] = {
        {{}, 0},
        {{{FieldBase::kUniformVectorField, FieldBase::kAcceleration}}, kTask | kNoMain},
        {{{FieldBase::kDragField, FieldBase::kVelocity}}, kZero | kTask | kNoMain},
        {{{FieldBase::kUniformVectorField, FieldBase::kAcceleration}, {FieldBase::kCollisionPlaneField, FieldBase::kAcceleration}},
         kTask},
        {{{FieldBase::kSumField, FieldBase::kAcceleration}}, 0},
        {{{FieldBase::kCollisionMeshField, FieldBase::kAcceleration}, {FieldBase::kRadialField, FieldBase::kVelocity}}, kZero},
        {{{FieldBase::kWorldDistortionField, FieldBase::kVazid}}, 0},
    };
    for (const Case& c : cases) {
        FxBucket bucket;
        // Starting with the bits set shows that Init clears them as well as setting them;
        // kWorldSpace must come through untouched.
        bucket.flags = kZero | kTask | kNoMain | FxBucket::kWorldSpace;   // Init derives the three bits again
        for (const F& f : c.fields) {
            // The flags are derived from the type number and the vector-field type, so plain
            // FieldBase objects can stand for the kinds in the table.
            auto* field = new FieldBase(f.type);
            field->vectorFieldType = f.vectorType;
            bucket.AddField(field);
        }
        bucket.Init(4);
        EXPECT_EQ(bucket.flags & (kZero | kTask | kNoMain), c.flags) << c.fields.size();
        EXPECT_NE(bucket.flags & FxBucket::kWorldSpace, 0u);
    }
}

TEST(ParticleBucketTest, WithFieldsInTheSimulationStepTheUpdateRefreshesOnlyTheCollisionPlanes)
{
    // Declared ahead of the buckets so that it outlives their fields, which keep a bare pointer to
    // it. A world matrix with 5 in its translation row has been refreshed from this parent; one
    // with 0 has not.
    VintraMath::Mat44 parent;
    parent.m[3][1] = 5.0f;
    FxBucket bucket;
    auto* plane = new Morvek::fx::CollisionPlaneField;
    auto* uniform = new Morvek::fx::UniformVectorField;
    plane->vectorFieldType = uniform->vectorFieldType = FieldBase::kAcceleration;
    plane->xform.parent = uniform->xform.parent = &parent;
    bucket.AddField(plane);
    bucket.AddField(uniform);
    bucket.Init(4);
    // The plane is the reason kNoMainThreadField is absent. The checks after the update hold only
    // in this state, hence the ASSERT.
    ASSERT_EQ(bucket.flags & (FxBucket::kFieldsInTask | FxBucket::kNoMainThreadField), uint32_t(FxBucket::kFieldsInTask));
    bucket.Update(0.1f, 0.1f);
    EXPECT_EQ(plane->xform.world.m[3][1], 5.0f);
    EXPECT_EQ(uniform->xform.world.m[3][1], 0.0f);

    // Fields on the main thread: all refreshed, velocities cleared first for a Velocity field.
    FxBucket main;
    // A mesh field keeps both fields out of the task, so Update itself refreshes and applies them.
    auto* mesh = new Morvek::fx::CollisionMeshField;
    auto* velocity = new Morvek::fx::UniformVectorField;   // direction 0
    mesh->xform.parent = velocity->xform.parent = &parent;
    main.AddField(mesh);
    main.AddField(velocity);
    main.Init(4);
    ASSERT_TRUE(main.AllocateArrays());
    // There is no emitter, so the live count is set by hand, and the slots it covers must be
    // written before Update reads them.
    main.liveCount = 2;
    main.pos[0] = main.pos[1] = V4(0.0f, 0.0f, 0.0f, 0.0f);   // the arrays come uninitialised
    main.vel[0] = main.vel[1] = V4(1.0f, 1.0f, 1.0f, 1.0f);
    main.Update(0.1f, 0.1f);
    EXPECT_EQ(mesh->xform.world.m[3][1], 5.0f);
    EXPECT_EQ(velocity->xform.world.m[3][1], 5.0f);
    // The velocities start at 1 and the field's direction is zero, so the 0 comes from the
    // clearing and not from the field.
    EXPECT_EQ(main.vel[1][0], 0.0f);
    EXPECT_EQ(main.fieldWorkCount, 4);   // two fields over two particles
}

// The block holds capacity × length points, which is why Init has to come first: 6 × 4 = 24.
TEST(ParticleBucketTest, RibbonHistoryIsMadeOnceAfterTheCapacity)
{
    FxBucket bucket;
    bucket.Init(6);
    // A length of 0 makes no block and leaves the bucket free to get one later.
    EXPECT_EQ(bucket.CreateRibbonData(0), nullptr);
    EXPECT_EQ(bucket.ribbonLength, 0);
    V4* history = bucket.CreateRibbonData(4);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(bucket.ribbonLength, 4);
    EXPECT_EQ(jov::NewArrayCount(history), 24u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(history[i][3], 0.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(history) % 16, 0u);
    // A second call returns the block that is already there and ignores the new length, since the
    // size was fixed by the first.
    EXPECT_EQ(bucket.CreateRibbonData(9), history);
    EXPECT_EQ(bucket.ribbonLength, 4);
    // The points of one particle lie together: particle 2 starts at 2 × 4 = 8.
    EXPECT_EQ(bucket.RibbonPoints(2), history + 8);
}

TEST(ParticleBucketTest, TheSpatialHashWithoutATableFindsNothing)
{
    FxBucket source;
    Morvek::fx::BucketHash hash;
    // Init makes no table yet, so the first search runs without one; ResizeTable then provides it,
    // still empty. The ids start at 7 to show that a search without results writes nothing.
    ASSERT_NE(hash.Init(10000, &source), nullptr);
    int32_t ids[4] = {7, 7, 7, 7};
    EXPECT_EQ(hash.FindInRadius(100.0f, V4(0.0f, 0.0f, 0.0f, 1.0f), ids, 4, nullptr), 0);
    hash.ResizeTable(16);
    EXPECT_EQ(hash.FindInRadius(100.0f, V4(0.0f, 0.0f, 0.0f, 1.0f), ids, 4, nullptr), 0);   // no cells inserted
    EXPECT_EQ(ids[0], 7);

    // A cell is (coordinate - min) / extent × cells, cut to an integer: x = 4 gives 9 / 10 × 4 =
    // 3.6, cell 3; y = 1 gives 2.4, cell 2; z = -2 gives 1.2, cell 1.
    hash.extentA = hash.extentB = 10.0f;
    hash.minA = hash.minB = -5.0f;
    hash.cellsA = hash.cellsB = 4.0f;
    struct Case {
        uint32_t plane;
        int32_t a, b;
    };
    // Plane 0 pairs x with z, 1 pairs x with y, 2 pairs y with z. An unknown plane leaves both
    // outputs as they were, which the -9 shows.
    for (const Case c : {Case{0, 3, 1}, Case{1, 3, 2}, Case{2, 2, 1}, Case{3, -9, -9}}) {
        hash.plane = c.plane;
        int32_t a = -9, b = -9;
        hash.GetCell(V4(4.0f, 1.0f, -2.0f, 1.0f), a, b);
        EXPECT_EQ(a, c.a) << c.plane;
        EXPECT_EQ(b, c.b) << c.plane;
    }
}

// ---------------------------------------------------------------------------
// Particle arrays under a counting allocator that can be told to fail.

struct CountingArrays {
    static int& failOn() { static int n = 0; return n; }   // the call that fails, 0: none
    static int& calls() { static int n = 0; return n; }
    static std::set<void*>& live() { static std::set<void*> blocks; return blocks; }
    static void* Allocate(size_t alignment, size_t bytes)
    {
        // The count goes up before the comparison, so calls are numbered from 1 and a failOn of 0
        // matches none of them. A failed call is counted but adds nothing to live().
        if (++calls() == failOn() || bytes == 0)
            return nullptr;
        void* p = jov_alloc(alignment, bytes, 12, "test particles", __FILE__, __LINE__);
        live().insert(p);
        return p;
    }
    static void Free(void* p)
    {
        // A block freed twice, or a pointer that did not come from Allocate, null included, fails
        // the test here.
        EXPECT_EQ(live().erase(p), 1u);
        jov_free(p);
    }
};

class ParticleArraysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks are static on the bucket class and outlast the test, so the old pair is kept
        // before it is overwritten and put back in TearDown.
        savedAlloc = FxBucket::ArrayAllocator();
        savedFree = FxBucket::ArrayFree();
        FxBucket::ArrayAllocator() = CountingArrays::Allocate;
        FxBucket::ArrayFree() = CountingArrays::Free;
        CountingArrays::failOn() = 0;
        CountingArrays::calls() = 0;
        CountingArrays::live().clear();
    }
    void TearDown() override
    {
        // The locals of the test body are gone by now, so a block still listed here has not been
        // given back by its bucket.
        EXPECT_TRUE(CountingArrays::live().empty());
        FxBucket::ArrayAllocator() = savedAlloc;
        FxBucket::ArrayFree() = savedFree;
    }
    FxBucket::ArrayAllocFn savedAlloc = nullptr;
    FxBucket::ArrayFreeFn savedFree = nullptr;
};

TEST_F(ParticleArraysTest, TheFourArraysAreAllocatedTogetherOrNotAtAll)
{
    // Pass 0 succeeds; passes 1 to 4 fail one of the four arrays in turn.
    for (int failOn = 0; failOn <= 4; ++failOn) {
        CountingArrays::failOn() = failOn;
        // Set back in each pass, because failOn counts from this bucket's first array.
        CountingArrays::calls() = 0;
        // The bucket owns the emitter. The pointer is kept to read carry below and is good for as
        // long as the bucket lives.
        auto* emitter = MakePoint(100.0f, -1);
        FxBucket bucket;
        bucket.AddEmitter(emitter);
        bucket.Init(16);
        const bool ok = bucket.AllocateArrays();
        EXPECT_EQ(ok, failOn == 0) << failOn;
        // Four requests are made even when the first one fails; the arrays that were granted are
        // then freed.
        EXPECT_EQ(CountingArrays::calls(), 4) << failOn;
        if (ok) {
            EXPECT_EQ(CountingArrays::live().size(), 4u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bucket.pos) % 16, 0u);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bucket.vel) % 16, 0u);
        } else {
            EXPECT_TRUE(CountingArrays::live().empty()) << failOn;
            EXPECT_EQ(bucket.capacity, 0) << failOn;
            EXPECT_EQ(bucket.rand, nullptr);
            EXPECT_EQ(bucket.birth, nullptr);
            EXPECT_EQ(bucket.pos, nullptr);
            EXPECT_EQ(bucket.vel, nullptr);
        }
        // A bucket without arrays has no room: its emitters write nothing.
        bucket.Trigger();
        bucket.Update(1.0f, 1.0f);
        EXPECT_EQ(bucket.liveCount, ok ? 16 : 0) << failOn;
        // Without room the whole 100/s × 1 s stays in carry, above 99. With room the bucket fills
        // up to 16 and a remainder is still owed.
        EXPECT_GT(emitter->carry, ok ? 0.0f : 99.0f) << failOn;
        // Allocating again frees the old arrays first.
        if (ok) {
            ASSERT_TRUE(bucket.AllocateArrays());
            EXPECT_EQ(CountingArrays::live().size(), 4u);
        }
    }
}

TEST_F(ParticleArraysTest, TheEffectSucceedsOnlyWhenEveryBucketGotItsArrays)
{
    Morvek::fx::Effect effect;
    for (int i = 0; i < 3; ++i) {
        auto* bucket = new FxBucket;
        bucket->Init(8);
        effect.AddBucket(bucket);
    }
    CountingArrays::failOn() = 7;   // the second bucket's third array
    // A failure does not end the loop: calls 1 to 4 serve the first bucket, 5 to 8 the second and
    // 9 to 12 the third, which still gets its arrays. That leaves 2 × 4 = 8 blocks.
    EXPECT_FALSE(effect.AllocateParticles());
    EXPECT_EQ(effect.BucketAt(0)->capacity, 8);
    EXPECT_EQ(effect.BucketAt(1)->capacity, 0);
    EXPECT_EQ(effect.BucketAt(2)->capacity, 8);
    EXPECT_EQ(CountingArrays::live().size(), 8u);
    effect.FreeParticles();
    EXPECT_TRUE(CountingArrays::live().empty());
}

// Every block the core allocator gives out while a full bucket is built,
// filled and destroyed comes back.
struct LiveBlocks {
    // This is a balance and not a list: a block made before the observer is set but freed while it
    // watches would pull the count down by one.
    static std::atomic<int>& count() { static std::atomic<int> n{0}; return n; }
    static void Made(void*, size_t, jov::GameHeapID, const char*) { ++count(); }
    static void Freed(void*) { --count(); }
};

TEST_F(ParticleArraysTest, ADestroyedBucketGivesBackEverythingItOwns)
{
    static const jov::AllocObserver observer{LiveBlocks::Made, LiveBlocks::Freed};
    LiveBlocks::count() = 0;
    jov::SetAllocObserver(&observer);
    {
        // The source belongs to the test, not to the heat emitter that refers to it. It outlives
        // the bucket, which is deleted by hand, and is destroyed at the end of the block while the
        // observer is still counting.
        auto source = std::make_unique<FxBucket>();
        source->Init(4);
        auto* bucket = new FxBucket;
        for (int i = 0; i < 3; ++i)
            bucket->AddEmitter(MakePoint(50.0f, -1));
        auto* heat = new Morvek::fx::HeatEmitter;
        heat->SetSource(source.get(), nullptr);
        bucket->AddEmitter(heat);
        bucket->AddEraser(MakeAgeEraser(1.0f));
        bucket->AddEraser(new Eraser(Eraser::kXZPlane));
        bucket->AddField(new FieldBase(FieldBase::kDragField));
        // These two are assigned directly instead of being added to the emitter list, and the
        // bucket must destroy them as well.
        bucket->lifetimeEmitter = MakePoint(1.0f, -1);
        bucket->eraserEmitter = MakePoint(1.0f, -1);
        bucket->Init(32);
        bucket->CreateRibbonData(8);
        bucket->SetFlipbookTiles(4, 4, 0, 3);
        ASSERT_TRUE(bucket->AllocateArrays());
        bucket->Trigger();
        // The three point emitters alone ask for 3 × 50 = 150 particles in this second, far more
        // than the 32 slots.
        bucket->Update(1.0f, 1.0f);   // into a full bucket
        bucket->Update(1.0f, 2.0f);
        EXPECT_EQ(bucket->liveCount, 32);
        delete bucket;
    }
    // Taken off before the count is read, so that later allocations cannot shift it.
    jov::SetAllocObserver(nullptr);
    EXPECT_EQ(LiveBlocks::count().load(), 0);
}

} // namespace
