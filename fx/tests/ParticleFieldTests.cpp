// Vector fields on one particle each (value and application by vector-field
// type), the zero step, the gradient noise tables, the collision response
// and the collision-plane field's paced ray casts against a scripted cast,
// and the erasers with the compaction of the live particles.
#include "fx/particles/Bucket.h"
#include "fx/particles/Effect.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/Field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Morvek::fx::FieldBase;
using Morvek::fx::RadialField;
using Morvek::fx::VortexField;
using Morvek::fx::WindField;
using Morvek::fx::UniformVectorField;
using Morvek::fx::PointAttractorField;
using Morvek::fx::DragField;
using Morvek::fx::CollisionPlaneField;
using Morvek::fx::CollisionMeshField;
using Morvek::fx::CollisionResponse;
using Morvek::fx::NoiseField;
using Morvek::fx::RandomNumberField;
using Morvek::fx::SumField;
using Morvek::fx::Eraser;
using Morvek::fx::SphereEraser;
using Morvek::fx::CollisionFieldRayCast;
using Morvek::fx::CollisionFieldFrameId;
using Morvek::fx::CollisionRayCastFn;
using Morvek::fx::FrameIdFn;
using VintraMath::Mat44;
using VintraMath::V4;

// Lane w is not compared. With a tolerance of 0 the three lanes must be equal.
void ExpectNearV3(const V4& got, const V4& want, float tolerance, const std::string& what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tolerance) << what << " lane " << k;
}

float FieldTestLength3(const V4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The field's velocity after one application to one particle.
V4 ApplyOnce(FieldBase& field, int32_t vectorFieldType, const V4& p, const V4& v, float dt)
{
    // The type stays on the field after the call, so a later apply on the same object uses it too.
    field.vectorFieldType = vectorFieldType;
    V4 vel = v;
    // apply changes the velocities in place and returns how many particles it handled. The step
    // fills three lanes and leaves 0 in w.
    EXPECT_EQ(FieldBase::apply(&field, &vel, &p, 1, V4(dt, dt, dt, 0.0f)), 1);
    return vel;
}

V4 ValueOf(FieldBase& field, const V4& p, const V4& v = V4(0.0f, 0.0f, 0.0f, 0.0f), float dt = 0.5f)
{
    // Gives the field's vector as it is, before a vector-field type decides how it is added to a
    // velocity.
    return FieldBase::value(&field, p, v, V4(dt, dt, dt, 0.0f));
}

TEST(ParticleFieldTest, EachFormulaGivesItsValueAndIsAppliedByItsVectorFieldType)
{
    struct Case {
        const char* what;
        // A factory rather than a field, so that a case builds its object when its turn comes and
        // the loop can destroy it.
        std::function<FieldBase*()> make;
        V4 p;
        V4 want;
    };
    auto radial = [](float amplitude, bool constant) {
        return [=] {
            auto* f = new RadialField;
            f->amplitude = VintraMath::V4Splat(amplitude);
            f->constant = constant;
            return static_cast<FieldBase*>(f);
        };
    };
    auto vortex = [] { return static_cast<FieldBase*>(new VortexField); };
    auto wind = [](float speed, int32_t source) {
        return [=] {
            auto* f = new WindField;
            f->speed = speed;
            f->sourceType = source;
            return static_cast<FieldBase*>(f);
        };
    };
    auto uniform = [](const V4& d, const Mat44& base) {
        return [=] {
            auto* f = new UniformVectorField;
            f->direction = d;
            f->xform.base = base;
            // The formula works with the world matrix, so a new base has to be carried over to it
            // first.
            f->xform.UpdateWorld();
            return static_cast<FieldBase*>(f);
        };
    };
    // Turns x into y and doubles lengths, moved away from the origin.
    const Mat44 turned(V4(0.0f, 2.0f, 0.0f, 0.0f), V4(-2.0f, 0.0f, 0.0f, 0.0f), V4(0.0f, 0.0f, 2.0f, 0.0f),
                       V4(5.0f, 6.0f, 7.0f, 1.0f));
    // Speed 3 along (1, 2, 3), whose length is √14.
    const float s14 = 3.0f / std::sqrt(14.0f);
    // The uniform direction has w = 0, so the matrix turns and scales it, from x to 2y, but its
    // translation is not added. A radial field that isn't constant keeps its full amplitude up to
    // r = 1 and then falls off: 2 / 2² = 0.5 at r = 2. A position or a wind speed within a small
    // epsilon of zero gives a zero vector instead of a division by almost nothing.
    const std::vector<Case> cases = {
        {"uniform", uniform(V4(1, 2, 3, 0), Mat44::Identity()), V4(9, 9, 9, 1), V4(1, 2, 3, 0)},
        {"uniform, turned and scaled", uniform(V4(1, 0, 0, 0), turned), V4(1, 1, 1, 1), V4(0, 2, 0, 0)},
        {"radial inside 1", radial(2.0f, false), V4(0.5f, 0, 0, 1), V4(2, 0, 0, 0)},
        {"radial at 1", radial(2.0f, false), V4(0, 1, 0, 1), V4(0, 2, 0, 0)},
        {"radial at 2 falls off as 1/r²", radial(2.0f, false), V4(0, 0, 2, 1), V4(0, 0, 0.5f, 0)},
        {"radial constant at 2", radial(2.0f, true), V4(0, 0, 2, 1), V4(0, 0, 2, 0)},
        {"radial within the epsilon", radial(2.0f, false), V4(1e-7f, 0, 0, 1), V4(0, 0, 0, 0)},
        {"radial negative pulls", radial(-1.0f, false), V4(0, 0.5f, 0, 1), V4(0, -1, 0, 0)},
        {"vortex at the centre", vortex, V4(0, 0, 0, 1), V4(0, -1, 0, 0)},
        {"vortex at (1, 0, 0)", vortex, V4(1, 0, 0, 1), V4(0, 0.2f, 0, 0)},
        {"vortex at (2, 0, 0)", vortex, V4(2, 0, 0, 1), V4(0, 0.025f, 0, 0)},
        {"vortex at (0, 0.5, 0)", vortex, V4(0, 0.5f, 0, 1), V4(0, -0.85f, 0, 0)},
        {"wind sphere", wind(3.0f, WindField::kSphere), V4(1, 2, 3, 1), V4(s14, 2 * s14, 3 * s14, 0)},
        {"wind swirl", wind(2.0f, WindField::kSwirl), V4(4, 1, 0, 1), V4(0, 0, -2, 0)},
        {"wind cylinder", wind(2.0f, WindField::kCylinder), V4(4, 0, 3, 1), V4(0, 0, 2, 0)},
        {"wind of an unknown source", wind(2.0f, 7), V4(1, 2, 3, 1), V4(0, 0, 0, 0)},
        {"wind too slow", wind(1e-6f, WindField::kSphere), V4(1, 2, 3, 1), V4(0, 0, 0, 0)},
        {"point attractor", [] {
             auto* f = new PointAttractorField;
             // The cap of 1 / dt keeps the particle from overshooting: a speed of 2 over 0.5 s
             // covers the distance of 1 and no more.
             f->amount = VintraMath::V4Splat(10.0f);
             return static_cast<FieldBase*>(f);
         }, V4(1, 0, 0, 1), V4(-2, 0, 0, 0)},   // min(1 / 0.5, 10) × (0 − 1)
        {"point attractor, small amount", [] {
             auto* f = new PointAttractorField;
             f->point = V4(0, 3, 0, 0);
             // 0.5 is below 1 / dt = 2, so the cap does not act: 0.5 × (3 - 1) = 1.
             f->amount = VintraMath::V4Splat(0.5f);
             return static_cast<FieldBase*>(f);
         }, V4(0, 1, 0, 1), V4(0, 1, 0, 0)},
        {"empty field", [] { return new FieldBase(FieldBase::kEmptyField); }, V4(1, 2, 3, 1), V4(0, 0, 0, 0)},
    };
    const V4 v(0.5f, -1.0f, 2.0f, 0.0f);
    // The same step that ValueOf uses by default. The attractor's value depends on it, so another
    // step here would no longer match the value taken first.
    const float dt = 0.5f;
    for (const Case& c : cases) {
        std::unique_ptr<FieldBase> field(c.make());
        const V4 value = ValueOf(*field, c.p);
        // The value is first checked against the table, then serves as the reference for apply,
        // which must add value × dt for Acceleration and the value unscaled for Velocity.
        ExpectNearV3(value, c.want, 2e-4f, c.what);
        ExpectNearV3(ApplyOnce(*field, FieldBase::kAcceleration, c.p, v, dt),
                     VintraMath::V4MulAdd(value, VintraMath::V4Splat(dt), v), 1e-5f, std::string(c.what) + " accel");
        ExpectNearV3(ApplyOnce(*field, FieldBase::kVelocity, c.p, v, dt), VintraMath::V4Add(value, v), 1e-5f,
                     std::string(c.what) + " velocity");
        const V4 still = ApplyOnce(*field, FieldBase::kVazid, c.p, v, dt);
        // Compared byte for byte, w included, so even a -0 in place of 0 would count as a change.
        EXPECT_EQ(std::memcmp(&still, &v, sizeof v), 0) << c.what << " Vazid";
    }
}

TEST(ParticleFieldTest, TheVortexIsContinuousAcrossTheUnitSphere)
{
    VortexField f;
    // These are unit directions, for example 0.48² + 0.6² + 0.64² = 1, so scaling them sets the
    // radius directly.
    for (const V4& dir : {V4(0.6f, 0.8f, 0.0f, 0.0f), V4(0.0f, -0.6f, 0.8f, 0.0f), V4(0.48f, 0.6f, 0.64f, 0.0f)}) {
        // One point lies 1e-4 inside the unit sphere and the other 1e-4 outside. The tolerance
        // leaves room for the slope over that gap but not for a larger jump between the inner and
        // the outer formula.
        const V4 inside = ValueOf(f, VintraMath::V4MulAdd(dir, VintraMath::V4Splat(1.0f - 1e-4f), V4(0, 0, 0, 1)));
        const V4 outside = ValueOf(f, VintraMath::V4MulAdd(dir, VintraMath::V4Splat(1.0f + 1e-4f), V4(0, 0, 0, 1)));
        ExpectNearV3(inside, outside, 2e-3f, "across r = 1");
    }
}

TEST(ParticleFieldTest, DragScalesTheVelocityByOneMinusKAndStopsAParticleAtFullDrag)
{
    struct Case {
        float drag, dt, factor;
    };
    // k = 30 × drag × dt, and the velocity keeps 1 - k of itself. The last case would have k = 15
    // and, without the cap, a velocity turned round and 14 times as long.
    const Case cases[] = {
        {0.0f, 0.1f, 1.0f},          // only the tiny alternating offset
        {1.0f, 0.01f, 0.7f},         // k = 30 × 1 × 0.01
        {1.0f / 3.0f, 0.1f, 0.0f},   // k = 1
        {5.0f, 0.1f, 0.0f},          // k capped at 1
    };
    const V4 v(3.0f, -4.0f, 1.0f, 0.0f);
    for (const Case& c : cases) {
        DragField drag;
        drag.drag = c.drag;
        // Acceleration multiplies the value by dt again, so the value itself has to be -k × v / dt
        // for the factor to come out.
        const V4 after = ApplyOnce(drag, FieldBase::kAcceleration, V4(0, 0, 0, 1), v, c.dt);
        ExpectNearV3(after, VintraMath::V4Mul(v, VintraMath::V4Splat(c.factor)), 1e-5f, "drag " + std::to_string(c.drag));
    }
    // The offset alternates, the first evaluation after a negative one adding the positive.
    DragField drag;
    // With zero velocity there is nothing to slow down, so the value is the offset alone and can
    // be compared exactly.
    const float s0 = VintraMath::BitsFloat(0x057A0000u);
    const float first = ValueOf(drag, V4(0, 0, 0, 1))[0];
    const float second = ValueOf(drag, V4(0, 0, 0, 1))[0];
    // The first value may have either sign; what is fixed is its size, and that the next one is
    // its exact opposite.
    EXPECT_EQ(std::fabs(first), s0);
    EXPECT_EQ(second, -first);
}

TEST(ParticleFieldTest, AZeroStepLeavesVelocitiesFinite)
{
    DragField drag;
    drag.drag = 2.0f;
    PointAttractorField attractor;
    attractor.amount = VintraMath::V4Splat(10.0f);
    CollisionPlaneField plane;
    const V4 v(1.0f, -2.0f, 0.5f, 0.0f);
    // At dt = 0 a quotient such as 1 / dt is infinite and 0 / 0 is NaN, so a field that divides by
    // the step has to deal with zero itself. The particle starts on the default plane and moves
    // into it, which with a longer step would be a collision.
    for (FieldBase* f : {static_cast<FieldBase*>(&drag), static_cast<FieldBase*>(&attractor), static_cast<FieldBase*>(&plane)}) {
        for (int32_t type : {FieldBase::kAcceleration, FieldBase::kVelocity}) {
            const V4 after = ApplyOnce(*f, type, V4(1.0f, 0.0f, 0.0f, 1.0f), v, 0.0f);
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(std::isfinite(after[k])) << "field type " << f->type << " lane " << k;
            // Acceleration adds value × 0, so the velocity must come out equal, which also needs a
            // finite value. Velocity adds the value unscaled and may change the result.
            if (type == FieldBase::kAcceleration)
                ExpectNearV3(after, v, 0.0f, "unchanged");
        }
    }
    EXPECT_EQ(FieldTestLength3(CollisionResponse(V4(0, 1, 0, 0), v, 0.0f, VintraMath::V4Splat(0.5f), VintraMath::V4Splat(0.2f))), 0.0f);
}

TEST(ParticleFieldTest, NoiseTablesHoldTheAuthoredHeadAndNoiseDirectionsAreUnitAndVaried)
{
    const uint8_t* perm = NoiseField::Permutation();
    const uint8_t head[8] = {225, 155, 210, 108, 175, 199, 221, 144};
    EXPECT_EQ(std::memcmp(perm, head, 8), 0);
    // 256 entries with 256 different byte values: no value is repeated or left out, so the table
    // is a true permutation.
    EXPECT_EQ(std::set<uint8_t>(perm, perm + 256).size(), 256u);
    const V4* grad = NoiseField::Gradients();
    ExpectNearV3(grad[0], V4(0.788314f, -0.627167f, -0.773665f, 0.0f), 0.0f, "gradient 0");
    ExpectNearV3(grad[1], V4(0.835654f, 0.069542f, 0.954034f, 0.0f), 0.0f, "gradient 1");
    ExpectNearV3(grad[2], V4(0.862828f, -0.309454f, 0.879260f, 0.0f), 0.0f, "gradient 2");
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(FieldTestLength3(grad[i]), 1.27017f, 1e-4f) << i;

    NoiseField noise;
    noise.amplitude = VintraMath::V4Splat(2.0f);
    std::set<int> octants;
    for (int i = 0; i < 64; ++i) {
        // Walks through a 4 × 4 × 4 block of unit cells at the same inner point. The fractions
        // matter: on a lattice point the noise is zero and there is no direction to normalise.
        const V4 p(0.3f + float(i % 4), 0.7f + float((i / 4) % 4), 0.45f + float(i / 16), 1.0f);
        const V4 value = ValueOf(noise, p);
        EXPECT_NEAR(FieldTestLength3(value), 2.0f, 1e-3f) << i;
        // One bit for the sign of each component makes a number from 0 to 7. The shifts bind
        // tighter than the | between them.
        octants.insert((value[0] > 0) | (value[1] > 0) << 1 | (value[2] > 0) << 2);
    }
    EXPECT_GE(octants.size(), 6u);   // neighbouring cells point their own ways
    EXPECT_EQ(NoiseField::Noise(3.0f, -2.0f, 7.0f), 0.0f);   // zero at lattice points
}

TEST(ParticleFieldTest, RandomNumberDirectionsAreUnitDifferAndContinueTheSeed)
{
    const VintraMath::RandomMT4 saved = Morvek::fx::RandomV4();   // the field's seed comes from it
    RandomNumberField f;
    // Putting the state back leaves the shared generator as if no field had been made, so the
    // tests that follow draw the same numbers.
    Morvek::fx::RandomV4() = saved;
    f.seed = 12345u;
    const V4 p(1, 2, 3, 1);
    V4 vel[2] = {V4(0, 0, 0, 0), V4(0, 0, 0, 0)};
    // Both particles have the same position, so a difference between their directions comes from
    // the seed.
    const V4 pos[2] = {p, p};
    // Velocity added to zero leaves the field's vector itself in vel.
    f.vectorFieldType = FieldBase::kVelocity;
    FieldBase::apply(&f, vel, pos, 2, V4(0.1f, 0.1f, 0.1f, 0));
    EXPECT_NEAR(FieldTestLength3(vel[0]), 1.0f, 1e-4f);
    EXPECT_NEAR(FieldTestLength3(vel[1]), 1.0f, 1e-4f);
    EXPECT_GT(FieldTestLength3(VintraMath::V4Sub(vel[0], vel[1])), 1e-3f);
    uint32_t seed = 12345u;
    // Two particles take three draws each, which makes six steps. The unsigned 32-bit arithmetic
    // wraps round, and that is part of the sequence.
    for (int i = 0; i < 6; ++i)
        seed = seed * 1664525u + 1013904223u;
    EXPECT_EQ(f.seed, seed);
    // The first direction from the seed's next three values, normalised.
    uint32_t s = 12345u;
    float r[3];
    for (float& x : r) {
        s = s * 1664525u + 1013904223u;
        // The top 23 bits become the mantissa of a float from 2 up to 4; subtracting 3 moves it to
        // the range from -1 up to, but not including, 1.
        x = VintraMath::BitsFloat((s >> 9) | 0x40000000u) - 3.0f;
    }
    const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    ExpectNearV3(vel[0], V4(r[0] / len, r[1] / len, r[2] / len, 0), 1e-4f, "first direction");
}

TEST(ParticleFieldTest, ASumAddsItsSubFieldsEachWithItsOwnTransformAndNests)
{
    RadialField radial;
    radial.xform.base.m[3][0] = 4.0f;   // centred at (4, 0, 0)
    radial.xform.UpdateWorld();
    radial.vectorFieldType = FieldBase::kVazid;   // the sub-field's own type is not used
    UniformVectorField uniform;
    uniform.direction = V4(0, 0, 3, 0);
    SumField sum;
    // The sub-fields live on the stack and uniform is listed in both sums, so the lists hold bare
    // pointers that the sums must not delete.
    sum.subFields.Add(&radial);
    sum.subFields.Add(&uniform);
    const V4 p(4.5f, 0, 0, 1);
    // The point is 0.5 from the radial centre and inside r = 1, which gives (1, 0, 0); the uniform
    // field adds (0, 0, 3). Had the radial field been evaluated at x = 4.5 without its own
    // transform, its part would have fallen to about 0.05.
    ExpectNearV3(ValueOf(sum, p), V4(1, 0, 3, 0), 1e-4f, "sum");
    SumField outer;
    outer.subFields.Add(&sum);
    outer.subFields.Add(&uniform);
    // The inner sum brings (1, 0, 3) and the uniform field comes in once more, so z is 6.
    ExpectNearV3(ValueOf(outer, p), V4(1, 0, 6, 0), 1e-4f, "nested");
    SumField empty;
    ExpectNearV3(ValueOf(empty, p), V4(0, 0, 0, 0), 0.0f, "empty");
    outer.subFields.Add(&outer);   // a list that holds itself still ends
    // This checks that the evaluation ends and stays finite, not how often the list is gone
    // through.
    EXPECT_TRUE(std::isfinite(ValueOf(outer, p)[2]));
}

TEST(ParticleFieldTest, TheParentIsTakenOnceAndMovesTheField)
{
    UniformVectorField f;
    f.direction = V4(1, 0, 0, 0);
    // The rows send x to -z and z to x, a quarter turn about y, and move by 3 along x. The
    // direction takes the turn but not the move.
    Mat44 parent(V4(0, 0, -1, 0), V4(0, 1, 0, 0), V4(1, 0, 0, 0), V4(3, 0, 0, 1));
    f.SetParentXform(&parent);
    ExpectNearV3(ValueOf(f, V4(0, 0, 0, 1)), V4(0, 0, -1, 0), 1e-5f, "turned by the parent");
    parent.m[3][0] = 50.0f;
    f.SetParentXform(&parent);   // the same pointer: nothing recomputed
    // The 3 is kept although the parent now stands at 50: a parent changed in place is not noticed
    // by setting the same pointer again.
    EXPECT_EQ(f.xform.world.m[3][0], 3.0f);
    f.SetParentXform(nullptr);
    // Without a parent the world matrix falls back to the field's own base, which sits at 0.
    EXPECT_EQ(f.xform.world.m[3][0], 0.0f);
}

// ---------------------------------------------------------------------------
// Collision fields

TEST(ParticleCollisionTest, TheResponseBouncesByDampingAndKeepsOneMinusFrictionAlongTheSurface)
{
    struct Case {
        float damping, friction;
        V4 want;
    };
    // The wanted value is rebound / dt - v. With damping 0.5 and friction 0.2 the rebound of (1,
    // -2, 0) is (0.8, 1, 0): 1 - 0.2 of the speed along the surface, and half the speed into it,
    // turned round. Divided by 0.5 that is (1.6, 2, 0), and less v it is (0.6, 4, 0). With damping
    // 0 and friction 1 nothing rebounds and -v is left.
    const Case cases[] = {{0.5f, 0.2f, V4(0.6f, 4.0f, 0.0f, 0.0f)}, {0.0f, 1.0f, V4(-1.0f, 2.0f, 0.0f, 0.0f)}};
    for (const Case& c : cases) {
        CollisionPlaneField f;
        f.damping = VintraMath::V4Splat(c.damping);
        f.friction = VintraMath::V4Splat(c.friction);
        // From height 0.5 a step of 2 × 0.5 = 1 crosses the plane, so the field must give what the
        // bare response gives for the same normal.
        ExpectNearV3(f.value(V4(0, 0.5f, 0, 1), V4(1, -2, 0, 0), 0.5f), c.want, 1e-4f, "plane");
        ExpectNearV3(CollisionResponse(V4(0, 1, 0, 0), V4(1, -2, 0, 0), 0.5f, f.damping, f.friction), c.want, 1e-4f,
                     "response");
    }
}

TEST(ParticleCollisionTest, OnlyAParticleReachingThePlaneFromItsFrontWithinTheStepCollides)
{
    struct Case {
        const char* what;
        V4 p, v;
        // Read off the value: a length above zero means that the field responded.
        bool collides;
    };
    // The height must be zero or more at the start and below zero at the end. At 2 down for 0.5 s
    // a particle drops by 1: from 1 it lands exactly on the plane and is no hit yet, from 0 or 0.9
    // it is one, from 1.5 it falls short. The particle that landed is caught by its next step,
    // which starts on the plane. Those already below are left alone whichever way they move.
    const Case cases[] = {
        {"ends exactly on the plane", V4(0, 1, 0, 1), V4(0, -2, 0, 0), false},
        {"starts on the plane moving in", V4(0, 0, 0, 1), V4(0, -2, 0, 0), true},
        {"crosses within the step", V4(0, 0.9f, 0, 1), V4(0, -2, 0, 0), true},
        {"falls short", V4(0, 1.5f, 0, 1), V4(0, -2, 0, 0), false},
        {"moving away", V4(0, 0.5f, 0, 1), V4(0, 2, 0, 0), false},
        {"parallel", V4(0, 0.5f, 0, 1), V4(3, 0, 0, 0), false},
        {"below, moving down", V4(0, -1, 0, 1), V4(0, -2, 0, 0), false},
        {"below, moving up through", V4(0, -0.5f, 0, 1), V4(0, 2, 0, 0), false},
    };
    CollisionPlaneField f;
    for (const Case& c : cases)
        EXPECT_EQ(FieldTestLength3(f.value(c.p, c.v, 0.5f)) > 0.0f, c.collides) << c.what;
}

// A ray cast that answers from a script: a hit at a point with a normal, or a
// miss; and a frame id stepped by hand.
struct ScriptedCasts {
    bool hit = true;
    V4 point{0, 0, 0, 1};
    V4 normal{0, 1, 0, 0};
    int calls = 0;
    MorvekPhysics::CastInput last;
    uint32_t frame = 0;
};
// Global, because the hooks are plain function pointers and carry no state of their own. SetUp
// starts every test with a new script.
ScriptedCasts gCasts;

bool ScriptedRayCast(const MorvekPhysics::CastInput& input, CollisionSystem::CollisionResult& out)
{
    // Counted and recorded before the hit is decided, so a miss shows up as a cast too.
    ++gCasts.calls;
    gCasts.last = input;
    // A miss leaves out as it was, so the caller has to go by the return value.
    if (!gCasts.hit)
        return false;
    out.position = VintraMath::Vec4(gCasts.point[0], gCasts.point[1], gCasts.point[2], 1.0f);
    out.normal = VintraMath::Vec4(gCasts.normal[0], gCasts.normal[1], gCasts.normal[2], 0.0f);
    return true;
}

uint32_t ScriptedFrame() { return gCasts.frame; }

class CollisionPlaneCastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCasts = ScriptedCasts();
        // The hooks outlast the test, so both are kept here before they are replaced and go back
        // in TearDown.
        savedCast = CollisionFieldRayCast();
        savedFrame = CollisionFieldFrameId();
        CollisionFieldRayCast() = ScriptedRayCast;
        CollisionFieldFrameId() = ScriptedFrame;
        field.xform.base.m[3][1] = 10.0f;
        // The cast starts from the world matrix, so the new height has to reach it before the
        // first update.
        field.xform.UpdateWorld();
    }
    void TearDown() override
    {
        CollisionFieldRayCast() = savedCast;
        CollisionFieldFrameId() = savedFrame;
    }
    // Steps frames one by one until the next cast; the interval it left.
    uint32_t NextCast()
    {
        const int before = gCasts.calls;
        // 200 frames are well over the longest interval of 60. If no cast comes, the loop still
        // ends and the check after it fails.
        for (int i = 0; i < 200 && gCasts.calls == before; ++i) {
            ++gCasts.frame;
            FieldBase::update(&field);
        }
        EXPECT_EQ(gCasts.calls, before + 1);
        // The next cast is counted from the frame of this one, using the interval after its
        // adjustment.
        EXPECT_EQ(field.nextUpdateFrame, gCasts.frame + field.updateInterval);
        return field.updateInterval;
    }
    CollisionPlaneField field;
    CollisionRayCastFn savedCast = nullptr;
    FrameIdFn savedFrame = nullptr;
};

TEST_F(CollisionPlaneCastTest, TheFirstUpdateCastsDownAtOnceAndKeepsThePlaneHit)
{
    // A new field is due whatever the frame number is, so its first cast does not wait for an
    // interval to pass.
    gCasts.frame = 12345;
    gCasts.point = V4(0, 2, 0, 1);
    gCasts.normal = V4(0, 0.6f, 0.8f, 0);
    FieldBase::update(&field);
    ASSERT_EQ(gCasts.calls, 1);
    EXPECT_EQ(gCasts.last.from.y, 10.0f);
    // The cast reaches 50 units below the field: 10 - 50 = -40.
    EXPECT_EQ(gCasts.last.to.y, -40.0f);
    EXPECT_EQ(gCasts.last.typeWord, 0x11BFu);
    EXPECT_EQ(gCasts.last.collisionWord, 0x11BFu);
    EXPECT_EQ(gCasts.last.flags & MorvekPhysics::CastFlags::kCastWordOnly, 0u);
    EXPECT_EQ(gCasts.last.sweptEntity, nullptr);
    ExpectNearV3(field.plane, V4(0, 0.6f, 0.8f, 0), 0.0f, "normal");
    // The plane is kept as n · x + d = 0, with d taken from the hit point: -(0.6 × 2) = -1.2.
    EXPECT_FLOAT_EQ(field.plane[3], -1.2f);
    FieldBase::update(&field);   // not due yet
    EXPECT_EQ(gCasts.calls, 1);
}

TEST_F(CollisionPlaneCastTest, AStillFieldDoublesItsIntervalToSixtyAndADescendingOneHalvesItToTwo)
{
    // The interval starts at 2 and the first cast already doubles it, so the list below begins
    // with 4.
    EXPECT_EQ(field.updateInterval, 2u);
    FieldBase::update(&field);
    std::vector<uint32_t> still = {field.updateInterval};
    for (int i = 0; i < 5; ++i)
        still.push_back(NextCast());
    // 32 would double to 64, which the upper limit brings down to 60.
    EXPECT_EQ(still, (std::vector<uint32_t>{4, 8, 16, 32, 60, 60}));
    std::vector<uint32_t> descending;
    for (int i = 0; i < 6; ++i) {
        // Lowered before the next cast is due, so that cast finds the field below its last height.
        // The cast is not brought forward: NextCast still waits out the interval set the time
        // before, and the halved one shows after it.
        field.xform.base.m[3][1] -= 1.0f;
        field.xform.UpdateWorld();
        descending.push_back(NextCast());
    }
    // The halves are cut to integers: 15 gives 7, 7 gives 3, and 3 would give 1, which the lower
    // limit raises to 2.
    EXPECT_EQ(descending, (std::vector<uint32_t>{30, 15, 7, 3, 2, 2}));
}

TEST_F(CollisionPlaneCastTest, AMissGivesAFarPlaneAndTwentyFrames)
{
    gCasts.hit = false;
    FieldBase::update(&field);
    // A miss sets 20 outright instead of doubling or halving the 2 it started with.
    EXPECT_EQ(field.updateInterval, 20u);
    ExpectNearV3(field.plane, V4(0, 1, 0, 0), 0.0f, "normal");
    // With the normal up and d at 99999 the plane lies that far below the origin, so particles at
    // ordinary heights cannot cross it in a step and the field gives them nothing until a later
    // cast hits.
    EXPECT_EQ(field.plane[3], 99999.0f);
    EXPECT_EQ(field.nextUpdateFrame, 20u);
}

TEST_F(CollisionPlaneCastTest, AMeshFieldCastsAlongTheStepAndBouncesOffWhatItHits)
{
    // The scripted cast answers this field as well; the fixture's own field is not used here.
    CollisionMeshField mesh;
    mesh.damping = VintraMath::V4Splat(0.5f);
    mesh.friction = VintraMath::V4Splat(0.2f);
    const V4 p(0, 0.5f, 0, 1), v(1, -2, 0, 0);
    ExpectNearV3(mesh.value(p, v, 0.5f), V4(0.6f, 4.0f, 0.0f, 0.0f), 1e-4f, "bounce");
    // The cast ends where the step would: p + v × 0.5 = (0.5, -0.5, 0). The bounce then has the
    // same numbers as for the plane field.
    EXPECT_EQ(gCasts.last.to.x, 0.5f);
    EXPECT_EQ(gCasts.last.to.y, -0.5f);
    gCasts.normal = V4(0, -1, 0, 0);   // a surface the particle moves away from
    // v · n is 2, so the particle already moves along the normal; the hit is reported but gets no
    // response.
    EXPECT_EQ(FieldTestLength3(mesh.value(p, v, 0.5f)), 0.0f);
    gCasts.hit = false;
    EXPECT_EQ(FieldTestLength3(mesh.value(p, v, 0.5f)), 0.0f);
    // One cast for each evaluation, whether it hit, missed or was turned down for its normal.
    EXPECT_EQ(gCasts.calls, 3);
}

// ---------------------------------------------------------------------------
// Erasers

struct Particles {
    // Parallel arrays: index i is the same particle in each of them, and ribbon holds ribbonPoints
    // entries in a row for it.
    std::vector<float> birth, rand;
    std::vector<V4, std::allocator<V4>> pos, vel, ribbon;
    int32_t ribbonPoints = 0;
    int32_t Erase(Eraser& e, float time)
    {
        // The vectors are not shrunk afterwards, so the number returned is the live range. A
        // second Erase on the same object would pass the full size again and count the removed
        // particles as live. Without ribbon points null is passed.
        return Eraser::apply(&e, time, int32_t(birth.size()), birth.data(), rand.data(), pos.data(), vel.data(),
                             ribbon.empty() ? nullptr : ribbon.data(), ribbonPoints);
    }
    // Ribbon points are not added here; a test that wants them pushes ribbonPoints entries for
    // each particle itself.
    void Add(float b, float r, const V4& p, const V4& v)
    {
        birth.push_back(b);
        rand.push_back(r);
        pos.push_back(p);
        vel.push_back(v);
    }
};

TEST(ParticleEraserTest, EachTypeRemovesWhatItShould)
{
    struct Case {
        const char* what;
        std::function<Eraser*()> make;
        float time, birth, random;
        V4 p, v;
        bool removed;
    };
    // The limit is maxAge + random × maxAgeVar. A random value of 0 gives 2, and the age 5 - 2 = 3
    // is over it. A random value of -1 gives 1, and the age 5 - 4 = 1 is kept, because the age has
    // to exceed the limit.
    auto age = [] {
        auto* e = new Eraser(Eraser::kAge);
        e->maxAge = 2.0f;
        e->maxAgeVar = 1.0f;
        return e;
    };
    auto plane = [](float height) {
        return [=] {
            auto* e = new Eraser(Eraser::kXZPlane);
            e->xform.base.m[3][1] = height;
            e->xform.UpdateWorld();
            return e;
        };
    };
    auto sphere = [] { return static_cast<Eraser*>(new SphereEraser); };
    // A comparison with NaN is false, so a particle whose age cannot be worked out stays.
    const float nan = std::nanf("");
    // The plane goes by position and erases strictly below itself: 0 stays although the particle
    // moves down at 5, -0 stays as well, and -1e-9 goes. The sphere takes the velocity into
    // account: a particle at rest at its centre stays while a moving one inside goes. The heat
    // type and an unknown one remove nothing, however old or low the particle is.
    const std::vector<Case> cases = {
        {"age 3 over a limit of 2", age, 5.0f, 2.0f, 0.0f, V4(0, 0, 0, 1), V4(0, 0, 0, 0), true},
        {"age 1 within a limit of 1", age, 5.0f, 4.0f, -1.0f, V4(0, 0, 0, 1), V4(0, 0, 0, 0), false},
        {"age NaN", age, nan, 0.0f, 0.0f, V4(0, 0, 0, 1), V4(0, 0, 0, 0), false},
        {"plane at height 0", plane(0.0f), 0, 0, 0, V4(3, 0, 0, 1), V4(0, -5, 0, 0), false},
        {"plane at -0", plane(0.0f), 0, 0, 0, V4(3, -0.0f, 0, 1), V4(0, 0, 0, 0), false},
        {"plane just below", plane(0.0f), 0, 0, 0, V4(3, -1e-9f, 0, 1), V4(0, 0, 0, 0), true},
        {"plane moved up to 5", plane(5.0f), 0, 0, 0, V4(0, 4, 0, 1), V4(0, 0, 0, 0), true},
        {"sphere crossed", sphere, 0, 0, 0, V4(2, 0, 0, 1), V4(120, 0, 0, 0), true},
        {"sphere short", sphere, 0, 0, 0, V4(3, 0, 0, 1), V4(-120, 0, 0, 0), false},
        {"sphere at rest at the centre", sphere, 0, 0, 0, V4(0, 0, 0, 1), V4(0, 0, 0, 0), false},
        {"sphere inside, moving", sphere, 0, 0, 0, V4(0.2f, 0, 0, 1), V4(3, 0, 0, 0), true},
        {"heat", [] { return new Eraser(Eraser::kHeat); }, 1e6f, 0, 0, V4(0, -9, 0, 1), V4(1, 0, 0, 0), false},
        {"unknown type", [] { return new Eraser(9); }, 1e6f, 0, 0, V4(0, -9, 0, 1), V4(1, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Eraser> e(c.make());
        Particles ps;
        ps.Add(c.birth, c.random, c.p, c.v);
        EXPECT_EQ(ps.Erase(*e, c.time), c.removed ? 0 : 1) << c.what;
    }
}

TEST(ParticleEraserTest, ErasingRefillsFromTheEndAndParksTheRemovedPastTheLiveRange)
{
    Particles ps;
    ps.ribbonPoints = 2;
    for (int i = 0; i < 5; ++i) {
        // Particles 0 and 1 lie below the plane. Birth, x, velocity and ribbon carry the index, so
        // a slot shows which particle it holds and whether its arrays moved together.
        ps.Add(float(i), 0.1f * float(i), V4(float(i), i < 2 ? -1.0f : 1.0f, 0, 1), V4(0, 0, float(10 + i), 0));
        ps.ribbon.push_back(V4(float(100 * i), 0, 0, 0));
        ps.ribbon.push_back(V4(float(100 * i + 1), 0, 0, 0));
    }
    Eraser below(Eraser::kXZPlane);
    // Particle 0 goes and changes places with 4, giving 4 1 2 3 | 0; then 1 changes places with 3,
    // giving 4 3 2 | 1 0. A slot refilled from the end has to be tested itself before the loop
    // moves on, or a particle due for removal could slip through.
    ASSERT_EQ(ps.Erase(below, 0.0f), 3);
    const float kept[3] = {4.0f, 3.0f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ps.pos[size_t(i)][0], kept[i]);
        EXPECT_EQ(ps.vel[size_t(i)][2], 10.0f + kept[i]);
        EXPECT_EQ(ps.birth[size_t(i)], kept[i]);
        EXPECT_FLOAT_EQ(ps.rand[size_t(i)], 0.1f * kept[i]);
        // The ribbon points travel with their particle, two at a time: slot 0 ends up with 400 and
        // 401.
        EXPECT_EQ(ps.ribbon[size_t(2 * i)][0], 100.0f * kept[i]);
        EXPECT_EQ(ps.ribbon[size_t(2 * i + 1)][0], 100.0f * kept[i] + 1.0f);
    }
    // The removed ones wait in the slots past the live range, the last removed lowest.
    EXPECT_EQ(ps.pos[3][0], 1.0f);
    // The velocity is parked together with the position, so a slot past the live range still
    // describes one whole removed particle in these two arrays.
    EXPECT_EQ(ps.vel[3][2], 11.0f);
    EXPECT_EQ(ps.pos[4][0], 0.0f);
    EXPECT_EQ(ps.vel[4][2], 10.0f);
}

} // namespace
