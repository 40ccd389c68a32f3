// The simulation stage's springs and restoration, the coupling records, the
// implicit solver against a dense solve of the same system, and the update
// that applies its result.

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

// A line of particles joined by edge springs, with everything the stage and the solver work on.
struct Chain {
    // The sim block keeps plain pointers into the vectors, so a chain must not be copied, nor its
    // arrays grown before the stage has run. There must be at least one particle, since n - 1 is
    // unsigned. A spacing that differs from the rest length stretches or squeezes the springs from
    // the start, while the skin lies exactly on the particles.
    explicit Chain(uint32_t n, float spacing = 1.0f, float restLength = 1.0f)
        : hot(n), stiffnessDiag(2 * n), dampingDiag(2 * n), couplings(2 * (n - 1)), skinned(n), prevSkinned(n),
          velocities(n), forces(n), changes(n), corrections(n), scratch(n), flags(n)
    {
        for (uint32_t i = 0; i < n; ++i) {
            hot[i] = ClothParticleHotData{};
            hot[i].mPos = Vec4(float(i) * spacing, 0.0f, 0.0f, 0.0f);
            hot[i].mRestorationWeight = 1.0f;
            skinned[i] = prevSkinned[i] = hot[i].mPos;
        }
        // The values go in by position: expansion and compression stiffness, rest length, its
        // inverse and its square, then the two ends. A rest length of 0.5 gives 2 and 0.25; the
        // three must agree.
        for (uint32_t i = 0; i + 1 < n; ++i)
            springs.push_back(ClothSpring{40.0f, 20.0f, restLength, 1.0f / restLength, restLength * restLength, i, i + 1, 0});
        for (Vec4* v : {stiffnessDiag.data(), dampingDiag.data()})
            std::memset(static_cast<void*>(v), 0, sizeof(Vec4) * 2 * n);
        sim = ClothSimParams{};
        sim.mExpansionSpringCoMin = 40.0f, sim.mExpansionSpringCoMax = 80.0f;
        sim.mCompressionSpringCoMin = 20.0f, sim.mCompressionSpringCoMax = 40.0f;
        sim.mDt = 1.0f / 30.0f;
        sim.mDampCo = 0.5f;
        sim.mBendingCompSpringCo = 2.0f;
        sim.mSkinnedVertRestorationStr = 5.0f;
        sim.mSkinnedVertRestorationDamp = 0.1f;
        sim.mParticleCount = n;
        sim.mEdgeSprings = springs.data();
        sim.mEdgeSpringCount = uint32_t(springs.size());
        sim.mParticles = hot.data();
        sim.mStiffnessDiag = stiffnessDiag.data();
        sim.mDampingDiag = dampingDiag.data();
        // One array holds both kinds: a damping record for each spring, then a stiffness record
        // for each. With a single spring, record 0 is damping and record 1 stiffness.
        sim.mDampingCouplings = couplings.data();
        sim.mStiffnessCouplings = couplings.data() + springs.size();
        sim.mSkinnedPosition = skinned.data();
        sim.mPrevSkinnedPosition = prevSkinned.data();
    }
    // The solver's block over the gathered inputs, as the integration stage fills it.
    ClothIntegrateParams Solver()
    {
        // Call this after ClothSimRun, whose forces it copies, and again before each further
        // solve. The velocity changes are left as they are, because a solve starts from the result
        // of the one before. The pointers are taken afresh, so records appended since the stage
        // ran are seen too.
        const uint32_t n = uint32_t(hot.size());
        for (uint32_t i = 0; i < n; ++i) {
            velocities[i] = hot[i].mVel;
            forces[i] = hot[i].mVuror;
            corrections[i] = Vec4(0.0f, 0.0f, 0.0f, 0.0f);  // the solve leaves its preconditioner here
            // Copied as raw bits, since converting flags to floats would change them. The vector
            // takes the 16 bytes that begin at mFlags.
            std::memcpy(static_cast<void*>(&flags[i]), &hot[i].mFlags, sizeof(Vec4));
        }
        ClothIntegrateParams p{};
        p.mParticleCount = n;
        p.mTimeStep = sim.mDt;
        p.mParticleMass = 0.01f;
        // These are -dt²/m and -dt/m with a mass of 0.01, about -0.111 and -3.33. The diagonal
        // blocks are negative, so the products add to the identity: a stiffness of 40 gives 1 +
        // 0.111 · 40 = 5.44.
        p.mStiffnessFactor = -sim.mDt * sim.mDt * 100.0f;
        p.mDampingFactor = -sim.mDt * 100.0f;
        p.mSpringCount = uint32_t(springs.size());
        p.mVelocityChanges = changes.data();
        p.mVelocities = velocities.data();
        p.mForces = forces.data();
        p.mPosCorrections = corrections.data();
        p.mScratch = scratch.data();
        p.mFlags = flags.data();
        p.mCouplings = couplings.data();
        p.mDampingDiag = dampingDiag.data();
        p.mStiffnessDiag = stiffnessDiag.data();
        return p;
    }

    std::vector<ClothParticleHotData> hot;
    std::vector<ClothSpring> springs;
    std::vector<Vec4> stiffnessDiag, dampingDiag;
    std::vector<ClothCouplingRecord> couplings;
    std::vector<Vec4> skinned, prevSkinned;
    std::vector<Vec4> velocities, forces, changes, corrections, scratch, flags;
    ClothSimParams sim;
};

// Reads one entry of a particle's symmetric 3 × 3 block, kept as six numbers in two vectors: xx,
// xy, xz, then yy, yz, zz. Entry (2, 2) of particle 1 is thus the z of vector 3.
float Block(const std::vector<Vec4>& diag, uint32_t i, int r, int c)
{
    const Vec4& r0 = diag[2 * i];
    const Vec4& r1 = diag[2 * i + 1];
    const float m[3][3] = {{r0.x, r0.y, r0.z}, {r0.y, r1.x, r1.y}, {r0.z, r1.y, r1.z}};
    return m[r][c];
}

TEST(ClothSpringTest, EdgeSpringsPullAlongTheEdgeOnlyWhenStretchedAndStoreTheirBlocks)
{
    struct Case {
        const char* name;
        float spacing;
        bool stretched;
    } const cases[] = {{"at rest length", 1.0f, false}, {"compressed", 0.8f, false}, {"stretched", 1.25f, true}};
    for (const Case& c : cases) {
        // One spring with damping off, so the force comes from its length alone.
        Chain chain(2, c.spacing);
        chain.sim.mDampCo = 0.0f;
        ClothSimRun(chain.sim);
        // A spring at its rest length takes the compression value, though its force is zero.
        // Squeezed to 0.8 it gives 20 · -0.2 = -4 and pushes particle 0 away from its partner;
        // stretched to 1.25 it gives 40 · 0.25 = 10 and pulls it closer.
        const float k = c.stretched ? 40.0f : 20.0f;
        const float expected = k * (c.spacing - 1.0f);
        EXPECT_NEAR(chain.hot[0].mVuror.x, expected, 0.01f + 1e-3f * k) << c.name;
        EXPECT_NEAR(chain.hot[1].mVuror.x, -chain.hot[0].mVuror.x, 1e-6f) << c.name;
        // Along the edge the stiffness is k; across it the stretched spring's tension per length.
        const float across = c.stretched ? 40.0f * (1.0f - 1.0f / c.spacing) : 0.0f;
        EXPECT_NEAR(Block(chain.stiffnessDiag, 0, 0, 0), -k, 0.02f) << c.name;
        EXPECT_NEAR(Block(chain.stiffnessDiag, 0, 1, 1), -across, 0.02f) << c.name;
        EXPECT_NEAR(Block(chain.stiffnessDiag, 1, 2, 2), -across, 0.02f) << c.name;
        // For the stretched spring the part across the edge is 40 · (1 - 0.8) = 8. The record
        // keeps that as its weight and the remaining 32 as the square of its direction, which
        // makes 40 along the edge. A squeezed spring has no weight, just 20 from the direction.
        const Vec4 u = chain.couplings[1].Direction();
        EXPECT_NEAR(u.x * u.x + u.w, k, 0.05f) << c.name << ": the record holds the same block";
        // The upper half holds the first end and the lower half the second. The top bit marks a
        // damping record, so it must be masked off before the upper index is used.
        EXPECT_EQ(chain.couplings[1].mIndices, 0u << 16 | 1u) << c.name << ": stiffness kind";
        EXPECT_EQ(chain.couplings[0].mIndices & 0x80000000u, 0x80000000u) << c.name << ": damping kind";
        EXPECT_EQ(chain.springs[0].mCompressionCo, 20.0f);
    }
}

TEST(ClothSpringTest, BendSpringsOnlyPushApartAndFreeParticlesGetNoRestoration)
{
    for (const float spacing : {0.4f, 0.6f}) {  // rest length 1: the pair closer, then farther
        Chain chain(2, spacing);
        // The block still points at the old springs, so its count has to be zeroed too or the
        // stage would go on reading them.
        chain.springs.clear();
        chain.sim.mEdgeSpringCount = 0;
        // The rest length is 0.5, with inverse 2 and square 0.25, and the two spacings lie on
        // either side of it. At 0.4 the push on particle 0 is 2 · (0.4 - 0.5) = -0.2; at 0.6 there
        // must be exactly none.
        ClothSpring bend{0.0f, 0.0f, 0.5f, 2.0f, 0.25f, 0, 1, 0};
        chain.sim.mBendSprings = &bend;
        chain.sim.mBendSpringCount = 1;
        chain.hot[1].mPos = Vec4(spacing, 0.0f, 0.0f, 0.0f);
        ClothSimRun(chain.sim);
        if (spacing < 0.5f)
            EXPECT_NEAR(chain.hot[0].mVuror.x, 2.0f * (spacing - 0.5f), 2e-3f);
        else
            EXPECT_EQ(chain.hot[0].mVuror.x, 0.0f) << "a bend spring longer than its rest exerts nothing";
    }
    // Restoration: a free particle off its skin feels nothing; a bound one is pulled back and damped.
    Chain chain(3);
    chain.springs.clear();
    chain.sim.mEdgeSpringCount = 0;
    chain.hot[1].mFlags = kClothParticleBound;
    chain.hot[1].mRestorationWeight = 0.5f;
    chain.hot[2].mFlags = kClothParticleFixed;
    // Each particle hangs 1 below its skin, and nothing moves, so the damping adds no force. The
    // bound one gets 5 · 0.5 = 2.5 from its weight of a half and the fixed one, with weight 1, the
    // full 5. The weight scales the stiffness but not the damping block, which stays at 0.1.
    for (uint32_t i = 0; i < 3; ++i)
        chain.hot[i].mPos.y = -1.0f;
    ClothSimRun(chain.sim);
    EXPECT_EQ(chain.hot[0].mVuror.y, 0.0f);
    EXPECT_EQ(Block(chain.stiffnessDiag, 0, 1, 1), 0.0f);
    EXPECT_NEAR(chain.hot[1].mVuror.y, 5.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(Block(chain.stiffnessDiag, 1, 0, 0), -2.5f, 1e-6f);
    EXPECT_NEAR(Block(chain.dampingDiag, 1, 2, 2), -0.1f, 1e-6f);
    EXPECT_NEAR(chain.hot[2].mVuror.y, 5.0f, 1e-5f);
}

TEST(ClothSpringTest, CouplingRecordsDropTheLowEightMantissaBitsTowardZero)
{
    const float values[] = {1.0f, std::bit_cast<float>(0x3F8000FFu), -std::bit_cast<float>(0x40490FDBu), 1e-30f, 0.0f};
    for (const float v : values) {
        const ClothCouplingRecord r = ClothCouplingRecord::Pack(Vec4(v, -v, v, 0.0f), v, 0x1234, 0x0567, false);
        // Clearing bits 0 to 7 turns 0x3F8000FF into 0x3F800000, exactly 1. The sign has a bit of
        // its own, so a negative value also shrinks towards zero. The expected values are built
        // from bits, as rounding in float arithmetic could hide an error in the last place.
        const uint32_t truncated = std::bit_cast<uint32_t>(v) & ~0xFFu;
        EXPECT_EQ(std::bit_cast<uint32_t>(r.Direction().x), truncated) << v;
        EXPECT_EQ(std::bit_cast<uint32_t>(r.Direction().y), std::bit_cast<uint32_t>(-v) & ~0xFFu) << v;
        EXPECT_EQ(std::bit_cast<uint32_t>(r.Weight()), truncated) << v;
        EXPECT_LE(std::fabs(r.Direction().x), std::fabs(v));
        EXPECT_EQ(r.mIndices, 0x1234u << 16 | 0x0567u);
    }
}

// Dense reference: the same system assembled from the blocks and records the stage left.
std::vector<double> DenseSolve(Chain& chain, const ClothIntegrateParams& p)
{
    // Three unknowns for each particle, in double precision. This must run after the stage and
    // before the solver, which scales and merges the blocks and records in place.
    const uint32_t n = p.mParticleCount, m = 3 * n;
    std::vector<double> k(m * m, 0.0), d(m * m, 0.0), a(m * m, 0.0), rhs(m, 0.0);
    for (uint32_t i = 0; i < n; ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                k[(3 * i + r) * m + 3 * i + c] = Block(chain.stiffnessDiag, i, r, c);
                d[(3 * i + r) * m + 3 * i + c] = Block(chain.dampingDiag, i, r, c);
            }
    for (uint32_t e = 0; e < 2 * p.mSpringCount; ++e) {
        const ClothCouplingRecord& rec = chain.couplings[e];
        // The first mSpringCount records are damping, the rest stiffness. The masks strip the mark
        // on top of each 16-bit half, leaving the particle index. Each block goes in at both (i,
        // j) and (j, i), which keeps the matrix symmetric.
        std::vector<double>& into = e < p.mSpringCount ? d : k;
        const uint32_t i = rec.mIndices & 0x7FFF, j = (rec.mIndices >> 16) & 0x7FFF;
        const Vec4 u = rec.Direction();
        const float uv[3] = {u.x, u.y, u.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const double b = double(uv[r]) * uv[c] + (r == c ? u.w : 0.0f);
                into[(3 * i + r) * m + 3 * j + c] += b;
                into[(3 * j + r) * m + 3 * i + c] += b;
            }
    }
    // A held particle's change stays where it was (zero here): its row and column drop out.
    const auto held = [&](uint32_t row) { return (chain.hot[row / 3].mFlags & 7u) != 0; };
    // A held row or column becomes that of the identity, so with a zero right-hand side its
    // unknown comes out as zero and feeds nothing into the others.
    for (uint32_t r = 0; r < m; ++r)
        for (uint32_t c = 0; c < m; ++c)
            a[r * m + c] = held(r) || held(c) ? (r == c ? 1.0 : 0.0)
                                              : (r == c ? 1.0 : 0.0) + p.mStiffnessFactor * k[r * m + c] +
                                                    p.mDampingFactor * d[r * m + c];
    for (uint32_t r = 0; r < m; ++r) {
        double kw = 0.0;
        for (uint32_t c = 0; c < m; ++c)
            kw += k[r * m + c] * (p.mTimeStep * (&chain.hot[c / 3].mVel.x)[c % 3]);
        // The right-hand side is dt/m · (f + dt · K v). For the weight alone that is 3.33 ·
        // -0.0981 = -0.327, the speed gained from gravity in a thirtieth of a second.
        rhs[r] = held(r) ? 0.0 : p.mTimeStep / p.mParticleMass * ((&chain.hot[r / 3].mVuror.x)[r % 3] + kw);
    }
    for (uint32_t col = 0; col < m; ++col)  // Gaussian elimination; the system is well conditioned
        for (uint32_t r = col + 1; r < m; ++r) {
            // No rows are swapped, which relies on the diagonal staying well away from zero; the
            // identity in the matrix provides for that here.
            const double f = a[r * m + col] / a[col * m + col];
            for (uint32_t c = col; c < m; ++c)
                a[r * m + c] -= f * a[col * m + c];
            rhs[r] -= f * rhs[col];
        }
    std::vector<double> x(m, 0.0);
    // Counts down from m - 1 to 0 with an unsigned index: the test comes before the decrement, so
    // the body does not see a wrapped value.
    for (uint32_t r = m; r-- > 0;) {
        double s = rhs[r];
        for (uint32_t c = r + 1; c < m; ++c)
            s -= a[r * m + c] * x[c];
        x[r] = s / a[r * m + r];
    }
    return x;
}

// Each spring's records scaled and merged four springs at a time give the
// bits the one-by-one springs after the last four give: a stretched and a
// compressed spring, a spring whose stiffness has no direction left (the
// damping's taken), one whose two parts cancel or are both empty (only the
// weight left), negative zeros, tiny and huge values whose squares overflow.
TEST(ClothSolverTest, SpringsMergedFourAtATimeGetTheBitsOfOneAtATime)
{
    struct Case {
        const char* name;
        Vec4 stiffness;  // u, w
        bool stiffnessNegative;
        Vec4 damping;
        bool dampingNegative;
    } const cases[] = {
        {"stretched", Vec4(0.6f, -0.3f, 0.2f, 1.5f), false, Vec4(0.1f, -0.05f, 0.03f, 0.0f), true},
        {"compressed", Vec4(-0.2f, 0.9f, 0.1f, 0.0f), true, Vec4(-0.02f, 0.09f, 0.01f, 0.0f), true},
        {"no stiffness direction", Vec4(0.0f, -0.0f, 0.0f, 2.0f), false, Vec4(0.3f, 0.4f, -0.5f, 0.0f), true},
        {"cancelling", Vec4(0.3f, 0.4f, 0.0f, 1.0f), true, Vec4(0.3f, 0.4f, 0.0f, 0.5f), false},
        {"both empty", Vec4(-0.0f, 0.0f, -0.0f, -3.0f), false, Vec4(0.0f, 0.0f, 0.0f, 0.25f), false},
        {"tiny", Vec4(1e-20f, -1e-38f, 3e-39f, 1e-30f), false, Vec4(2e-39f, 0.0f, -1e-20f, 0.0f), true},
        {"huge", Vec4(2e19f, -3e19f, 1e19f, 1e30f), false, Vec4(1e-3f, 2e19f, 0.0f, 0.0f), true},
    };
    const float stiffnessFactor = -100.0f / 900.0f, dampingFactor = -100.0f / 30.0f;
    const auto record = [](const Vec4& v, bool negative, bool damping) {
        ClothCouplingRecord r = ClothCouplingRecord::Pack(Vec4(v.x, v.y, v.z, 0.0f), v.w, 3, 7, damping);
        // Index 7 leaves bit 15 of the lower half clear, so the exclusive or sets it. There it
        // marks a record whose direction part counts as negative.
        if (negative)
            r.mIndices ^= 0x8000u;
        return r;
    };
    const Case& filler = cases[0];
    for (const Case& c : cases) {
        ClothCouplingRecord merged[2];
        for (int at = 0; at < 2; ++at) {
            // Of five springs, 0 to 3 make up a group of four and 4 is left over. The same case is
            // put once in each place, with a plain stretched spring in the others, so the two code
            // paths get identical input.
            const uint32_t spot = at == 0 ? 0 : 4;  // in the first four, or the one after them
            std::vector<ClothCouplingRecord> stiffness(5), damping(5);
            for (uint32_t e = 0; e < 5; ++e) {
                const Case& k = e == spot ? c : filler;
                stiffness[e] = record(k.stiffness, k.stiffnessNegative, false);
                damping[e] = record(k.damping, k.dampingNegative, true);
            }
            ClothScaleAndMergeSprings(stiffness.data(), damping.data(), 5, stiffnessFactor, dampingFactor);
            // The merged spring is left in the stiffness record.
            merged[at] = stiffness[spot];
        }
        // Compared as bytes, because == would accept 0 for -0 and would reject a NaN even against
        // the same bits.
        EXPECT_EQ(std::memcmp(&merged[0], &merged[1], sizeof merged[0]), 0) << c.name;
    }
}

// One free particle held by springs to two fixed ones: the filtered system is 3 × 3.
TEST(ClothSolverTest, TheVelocityChangeOfASmallSystemMatchesTheDenseSolve)
{
    struct Case {
        float dampCo;
        Vec4 free;
    } const cases[] = {{0.5f, Vec4(1.0f, 0.3f, -0.2f, 0.0f)}, {0.0f, Vec4(0.9f, -0.4f, 0.3f, 0.0f)},
                       {2.0f, Vec4(1.3f, 0.1f, 0.05f, 0.0f)}};
    for (const Case& c : cases) {
        Chain chain(3, 1.05f);
        chain.sim.mDampCo = c.dampCo;
        // With both ends held, the three components of particle 1 are the real unknowns; the other
        // six must come out as zero.
        chain.hot[0].mFlags = chain.hot[2].mFlags = kClothParticleFixed;
        chain.hot[1].mPos = c.free;
        const Vec4 velocities[3] = {{0.2f, -0.1f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.1f, 0.0f}, {-0.2f, 0.0f, 0.25f, 0.0f}};
        for (uint32_t i = 0; i < 3; ++i) {
            chain.hot[i].mVel = velocities[i];
            chain.hot[i].mVuror = Vec4(0.0f, -0.0981f, 0.0f, 0.0f);
        }
        ClothSimRun(chain.sim);
        ClothIntegrateParams p = chain.Solver();
        const std::vector<double> expected = DenseSolve(chain, p);
        // One solve stops once the residual has fallen by a factor of 100; the
        // next frames start from its result, so the same system solved again
        // reaches the dense answer.
        const std::vector<Vec4> stiffness = chain.stiffnessDiag, damping = chain.dampingDiag;
        const std::vector<ClothCouplingRecord> records = chain.couplings;
        double first = 0.0;
        for (int round = 0; round < 3; ++round) {
            // The solve overwrites its blocks and records, so each round gets them back as the
            // stage left them. The changes are not reset: they are the starting point that lets
            // later rounds close in on the answer.
            chain.stiffnessDiag = stiffness, chain.dampingDiag = damping, chain.couplings = records;
            p = chain.Solver();
            ClothIntegrateSolve(p);
            EXPECT_LE(p.mIterations, 24u);
            // The first round is measured by its error relative to 1 + |expected|, which does not
            // blow up for unknowns near zero.
            if (round == 0)
                for (uint32_t i = 0; i < 9; ++i)
                    first = std::max(first, std::fabs((&chain.changes[i / 3].x)[i % 3] - expected[i]) / (1.0 + std::fabs(expected[i])));
        }
        EXPECT_LT(first, 0.05) << "damping " << c.dampCo << ": one solve comes within a few percent";
        for (uint32_t i = 0; i < 9; ++i)
            EXPECT_NEAR((&chain.changes[i / 3].x)[i % 3], expected[i], 1e-4) << "damping " << c.dampCo << " unknown " << i;
    }
}

TEST(ClothSolverTest, TheSolveStopsAtOnceWithoutWorkAndNeverRunsMoreThanTwentyThreeIterations)
{
    {
        Chain chain(4);
        // The forces are cleared again afterwards, so that no rounding in the stage's spring
        // lengths counts as work.
        ClothSimRun(chain.sim);  // at rest: no force, no velocity
        for (ClothParticleHotData& h : chain.hot)
            h.mVuror = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        ClothIntegrateParams p = chain.Solver();
        ClothIntegrateSolve(p);
        // The count starts at one, so a solve that stops at once reports 1, and one that uses up
        // its 23 iterations reports 24.
        EXPECT_EQ(p.mIterations, 1u);
        for (const Vec4& v : chain.changes)
            EXPECT_EQ(ClothDot3(v, v), 0.0f);
    }
    {
        // A long stiff chain pulled about at random takes the solver to its limit.
        Chain chain(300, 1.0f, 0.5f);
        chain.sim.mExpansionSpringCoMin = chain.sim.mExpansionSpringCoMax = 100000.0f;
        for (ClothSpring& s : chain.springs)
            s.mExpansionCo = 100000.0f;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> pick(-1.0f, 1.0f);
        for (ClothParticleHotData& h : chain.hot) {
            h.mPos = ClothAdd(h.mPos, Vec4(0.0f, pick(random), pick(random), 0.0f));
            h.mVel = Vec4(pick(random), pick(random), pick(random), 0.0f);
        }
        ClothSimRun(chain.sim);
        ClothIntegrateParams p = chain.Solver();
        ClothIntegrateSolve(p);
        EXPECT_EQ(p.mIterations, 24u);
        for (const Vec4& v : chain.changes)
            EXPECT_TRUE(ClothFinite3(v));
    }
}

// The iterations read the records laid out by rows of eight: the same sums as
// reading them packed, to the bit, whatever the rows' lengths, held rows and
// contacts between far particles, in both builds of the solve (eight rows a
// lane each, and two halves of four). The rows' solves shuffle the records
// by partners kept from the case before, worked out again for each case's count.
TEST(ClothSolverTest, RowsLaidOutByEightSolveToTheBitAsThePackedRecords)
{
    struct Case {
        const char* name;
        uint32_t particles;
        uint32_t contacts;
    } const cases[] = {{"half a group", 4, 0},   {"a partial group", 7, 2},      {"a group of eight", 8, 3},
                       {"a partial half", 13, 4}, {"a long chain", 301, 40}};
    // Outlives the cases on purpose. It begins with ~0, which is no usable partner, so the first
    // solve has to work out its own, and each later case finds partners made for a different
    // number of records.
    std::vector<uint32_t> shuffle(1024, ~0u);
    for (const Case& c : cases) {
        Chain chain(c.particles, 1.1f);
        std::mt19937 random(c.particles);
        std::uniform_real_distribution<float> pick(-0.3f, 0.3f);
        for (ClothParticleHotData& h : chain.hot) {
            h.mPos = ClothAdd(h.mPos, Vec4(0.0f, pick(random), pick(random), 0.0f));
            h.mVel = Vec4(pick(random), pick(random), pick(random), 0.0f);
            h.mVuror = Vec4(0.0f, -0.0981f, 0.0f, 0.0f);
        }
        // The held row sits in the middle, at 150 of 301 for instance, with free rows on both
        // sides of it.
        chain.hot[c.particles / 2].mFlags = kClothParticleFixed;
        ClothSimRun(chain.sim);
        // Contacts: records between particles the springs do not join, with both signs.
        std::uniform_int_distribution<uint32_t> particle(0, c.particles - 1);
        for (uint32_t k = 0; k < c.contacts; ++k) {
            // The partner lies 2 to n - 1 places further on, wrapping round, so no contact joins a
            // particle to itself. With 4 particles the offset is 2 or 3.
            const uint32_t a = particle(random), b = (a + 2 + particle(random) % (c.particles - 2)) % c.particles;
            ClothCouplingRecord r = ClothCouplingRecord::Pack(Vec4(pick(random), pick(random), pick(random), 0.0f),
                                                              std::fabs(pick(random)), a, b, false);
            chain.couplings.push_back(r);
        }
        const std::vector<Vec4> stiffness = chain.stiffnessDiag, damping = chain.dampingDiag;
        const std::vector<ClothCouplingRecord> records = chain.couplings;
        struct Run {
            const char* name;
            bool byRows;
            ClothSolveBuild build;
        } const runs[] = {{"packed", false, ClothSolveBuild::kBest},
                          {"rows", true, ClothSolveBuild::kBest},
                          {"rows in halves", true, ClothSolveBuild::kPlain}};
        std::vector<Vec4> answers[3];
        uint32_t iterations[3] = {};
        for (int run = 0; run < 3; ++run) {
            // Each run needs the same start: the solve overwrites the blocks and records, and the
            // changes left by one run would give the next a head start. Solver comes afterwards,
            // since it hands out the pointers.
            chain.stiffnessDiag = stiffness, chain.dampingDiag = damping, chain.couplings = records;
            chain.changes.assign(c.particles, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
            ClothIntegrateParams p = chain.Solver();
            p.mContactCount = c.contacts;
            // Rounded up to whole groups: 7 particles take one group, 13 take two and 301 take 38.
            std::vector<ClothRowGroup> groups((c.particles + kClothRowsPerGroup - 1) / kClothRowsPerGroup);
            // Two slots for each record, because it couples two particles and is read once from
            // the row of each.
            std::vector<ClothCouplingSlot> slots(2 * records.size());
            std::vector<uint32_t> fill(c.particles);
            // The packed run leaves these pointers null, as the value-initialised block has them,
            // and that is how the solve knows to read the records as they are.
            if (runs[run].byRows) {
                p.mRowGroups = groups.data();
                p.mSlots = slots.data();
                p.mSlotCapacity = uint32_t(slots.size());
                p.mRowFill = fill.data();
                p.mShuffle = shuffle.data();  // kept from the case before, for another count
                p.mShuffleCapacity = uint32_t(shuffle.size() - 1);
            }
            ClothIntegrateSolve(p, runs[run].build);
            answers[run] = chain.changes;
            iterations[run] = p.mIterations;
        }
        // More than one iteration shows that the solver had real work; otherwise equal bits would
        // prove little.
        EXPECT_GT(iterations[0], 1u) << c.name;
        for (int run = 1; run < 3; ++run) {
            EXPECT_EQ(iterations[0], iterations[run]) << c.name << ", " << runs[run].name;
            // Lanes are compared as bits, the fourth included, so a different sign of zero or a
            // difference in the last place counts as a failure.
            for (uint32_t i = 0; i < c.particles; ++i)
                for (int lane = 0; lane < 4; ++lane)
                    EXPECT_EQ(std::bit_cast<uint32_t>((&answers[0][i].x)[lane]), std::bit_cast<uint32_t>((&answers[run][i].x)[lane]))
                        << c.name << ", " << runs[run].name << ": particle " << i << " lane " << lane;
            EXPECT_EQ(answers[run][c.particles / 2].y, 0.0f) << c.name << ", " << runs[run].name << ": the held particle keeps its change";
        }
    }
}

TEST(ClothSolverTest, HeldParticlesKeepTheirPreviousChangeAndEmptySpringsGiveNoNumberTrouble)
{
    for (const uint32_t held : {kClothParticleFixed, 0x2u, kClothParticleOrphan}) {
        Chain chain(3, 1.2f);
        chain.hot[1].mFlags = held;
        for (ClothParticleHotData& h : chain.hot)
            h.mVuror = Vec4(0.0f, -0.1f, 0.0f, 0.0f);
        ClothSimRun(chain.sim);
        ClothIntegrateParams p = chain.Solver();
        // Set after Solver, through whose pointer the solve sees it. The value is far from
        // anything this system would produce, so finding it unchanged shows that the held row was
        // skipped.
        chain.changes[1] = Vec4(1.0f, 2.0f, 3.0f, 0.0f);
        ClothIntegrateSolve(p);
        EXPECT_EQ(chain.changes[1].x, 1.0f) << held;
        EXPECT_EQ(chain.changes[1].z, 3.0f) << held;
        EXPECT_NE(chain.changes[0].y, 0.0f) << held << ": the free ones are solved";
    }
    // Springs without stiffness or damping: their merged records have nothing to divide by.
    Chain chain(3, 1.0f);
    chain.sim.mExpansionSpringCoMin = chain.sim.mExpansionSpringCoMax = 0.0f;
    chain.sim.mCompressionSpringCoMin = chain.sim.mCompressionSpringCoMax = 0.0f;
    chain.sim.mDampCo = 0.0f;
    chain.hot[2].mVuror = Vec4(0.0f, -0.1f, 0.0f, 0.0f);
    ClothSimRun(chain.sim);
    ClothIntegrateParams p = chain.Solver();
    ClothIntegrateSolve(p);
    for (const Vec4& v : chain.changes)
        EXPECT_TRUE(ClothFinite3(v));
    // Nothing couples the particles, so the matrix is the identity and the change is dt · f / m:
    // -0.1 / 0.01 / 30 = -0.333.
    EXPECT_NEAR(chain.changes[2].y, -0.1f / 0.01f / 30.0f, 1e-4f);
}

// The update after the solve, on a piece whose arrays are the test's own.
class ClothApplyStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three particles at the origin move along x at speed 1, with a change of 1 in y waiting
        // to be added and a skin at height 5. Each outcome can thus be told from one number: a
        // height of 0.5 means moved, 5 means put on the skin.
        piece = new ClothPiece;
        particles.resize(3);
        hot.resize(3);
        changes.assign(3, Vec4(0.0f, 1.0f, 0.0f, 0.0f));
        for (uint32_t i = 0; i < 3; ++i) {
            particles[i] = ClothParticle{};
            hot[i] = ClothParticleHotData{};
            hot[i].mVel = Vec4(1.0f, 0.0f, 0.0f, 0.0f);
            particles[i].mSkinnedPosition = Vec4(float(i), 5.0f, 0.0f, 0.0f);
        }
        piece->mSkin.mParticles = particles.data();
        piece->mSkin.mParticleHot = hot.data();
        piece->mSkin.mParticleCount = 3;
        piece->mIntegration.mPiece = piece;
        piece->mIntegration.mParticleCount = 3;
        piece->mIntegration.mVelocityChanges = changes.data();
    }
    void TearDown() override
    {
        // The vectors own these arrays, so the piece must let go of them before it is deleted;
        // otherwise its clean-up could release memory that is not its own.
        piece->mSkin.mParticles = nullptr;
        piece->mSkin.mParticleHot = nullptr;
        piece->mIntegration.mVelocityChanges = nullptr;
        delete piece;
    }
    ClothPiece* piece = nullptr;
    std::vector<ClothParticle> particles;
    std::vector<ClothParticleHotData> hot;
    std::vector<Vec4> changes;
};

TEST_F(ClothApplyStepTest, FreeParticlesMoveWithTheirNewVelocityAndHeldOnesArePutOnTheirSkin)
{
    hot[1].mFlags = 0x10;
    hot[2].mFlags = kClothParticleFixed;
    // The free particle first takes the change, giving a velocity of (1, 1, 0), and then moves by
    // half a second of it, to (0.5, 0.5). Moving with the old velocity would leave its height at
    // 0.
    piece->mIntegration.ApplyStep(0.5f);
    EXPECT_FLOAT_EQ(hot[0].mPos.x, 0.5f);
    EXPECT_FLOAT_EQ(hot[0].mPos.y, 0.5f);
    EXPECT_FLOAT_EQ(hot[0].mVel.y, 1.0f);
    for (uint32_t i : {1u, 2u}) {
        EXPECT_EQ(hot[i].mPos.y, 5.0f) << i << ": on its skin";
        EXPECT_EQ(hot[i].mVel.x, 1.0f) << i << ": keeps its velocity";
        EXPECT_EQ(hot[i].mVel.y, 0.0f) << i;
        EXPECT_EQ(particles[i].mPrevVelocity.x, 1.0f) << i;
    }
    // Bit 4 holds a particle for a single step, so the next step moves it freely again, while the
    // fixed flag stays.
    EXPECT_EQ(hot[1].mFlags, 0u) << "bit 4 is cleared";
    EXPECT_EQ(hot[2].mFlags, kClothParticleFixed);
    EXPECT_EQ(piece->mIntegration.mResets, 0u);
}

TEST_F(ClothApplyStepTest, AStepThatLeavesNoFiniteStatePutsThePieceBackOnItsSkinAtRest)
{
    // One bad component in one particle is enough to reset the whole piece, so particles 0 and 2
    // go back to their skin as well, though their own changes are fine.
    changes[1] = Vec4(std::nanf(""), 0.0f, 0.0f, 0.0f);
    piece->mIntegration.ApplyStep(0.5f);
    EXPECT_EQ(piece->mIntegration.mResets, 1u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(hot[i].mPos.x, float(i));
        EXPECT_EQ(hot[i].mPos.y, 5.0f);
        EXPECT_EQ(ClothDot3(hot[i].mVel, hot[i].mVel), 0.0f);
        // The next solve starts from these changes, so a NaN left here would spoil it even with
        // sound positions and velocities.
        EXPECT_EQ(ClothDot3(changes[i], changes[i]), 0.0f) << "no stale change carries the fault on";
    }
}

} // namespace
