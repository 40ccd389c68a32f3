// The integration stage of a cloth piece: the storage of the force
// derivatives the other stages fill, the gathering of the solve's inputs,
// one backward-Euler step solved by Jacobi-preconditioned conjugate
// gradients with a constraint filter, and the update that turns the
// velocity change into new velocities and positions.
#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothTaskAppend.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace Morvek {

namespace {

constexpr jov::AllocCategory kClothIntegrateCategory = 3;
constexpr uint32_t kClothConstrainedBits = 0x7;      // residual, search direction and products zero
constexpr uint32_t kClothHeldBits = 0x17;            // put on the skin instead of integrated
constexpr uint32_t kClothSolvedOnceBit = 0x10;       // cleared by every step
constexpr uint32_t kClothNegativeFlag = 0x8000;
constexpr uint32_t kClothMaxSolverCount = 24;        // the counter's exit value: 23 iterations

VintraMath::Vec4* ClothIntegrateArray(uint32_t count)
{
    const size_t bytes = sizeof(VintraMath::Vec4) * (count ? count : 1);
    void* block = jov_alloc(128, bytes, kClothIntegrateCategory, "", "", 0);
    std::memset(block, 0, bytes);
    return static_cast<VintraMath::Vec4*>(block);
}

template <class T>
void ClothIntegrateFree(T*& block)
{
    if (block)
        jov_free(block);
    block = nullptr;
}

uint32_t ClothFlagWord(const VintraMath::Vec4& entry)
{
    uint32_t word;
    std::memcpy(&word, &entry, sizeof word);
    return word;
}

// Reciprocal estimate refined by one Newton-Raphson step.
float ClothRcp1(float x) { return ClothRcp(x); }

// Lane by lane into eight running sums, combined pairwise; the tail added in order.
float ClothSolverDot(const VintraMath::Vec4* a, const VintraMath::Vec4* b, uint32_t n)
{
    ClothVec sums[8];
    for (ClothVec& s : sums)
        s = ClothZero();
    const uint32_t blocked = n / 8 * 8;
    for (uint32_t i = 0; i < blocked; ++i)
        sums[i % 8] = ClothAdd(sums[i % 8], ClothMulLanes(a[i], b[i]));
    ClothVec total = ClothAdd(ClothAdd(ClothAdd(sums[0], sums[1]), ClothAdd(sums[2], sums[3])),
                              ClothAdd(ClothAdd(sums[4], sums[5]), ClothAdd(sums[6], sums[7])));
    for (uint32_t i = blocked; i < n; ++i)
        total = ClothAdd(total, ClothMulLanes(a[i], b[i]));
    return (total.x + total.y) + total.z;
}

ClothVec ClothDiagTimes(const VintraMath::Vec4* diag, uint32_t i, const ClothVec& v)
{
    const ClothVec& r0 = diag[2 * i];
    const ClothVec& r1 = diag[2 * i + 1];
    return ClothVec(r0.x * v.x + r0.y * v.y + r0.z * v.z, r0.y * v.x + r1.x * v.y + r1.y * v.z,
                    r0.z * v.x + r1.y * v.y + r1.z * v.z, 0.0f);
}

bool ClothConstrained(const ClothIntegrateParams& p, uint32_t i)
{
    return (ClothFlagWord(p.mFlags[i]) & kClothConstrainedBits) != 0;
}

void ClothFilter(const ClothIntegrateParams& p, VintraMath::Vec4* v)
{
    for (uint32_t i = 0; i < p.mParticleCount; ++i)
        if (ClothConstrained(p, i))
            v[i] = ClothZero();
}

// out := M·in over the records from the stiffness ones on and the stiffness
// diagonal, constrained rows zero; sigma signs the direction part of every record.
void ClothMultiply(const ClothIntegrateParams& p, VintraMath::Vec4* out, const VintraMath::Vec4* in, float sigma)
{
    const uint32_t n = p.mParticleCount;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = ClothZero();
    const ClothCouplingRecord* records = p.mCouplings + p.mSpringCount;
    const uint32_t count = p.mSpringCount + p.mContactCount;
    for (uint32_t r = 0; r < count; ++r) {
        const ClothCouplingRecord& record = records[r];
        const ClothVec u = record.Direction();
        const float w = u.w;
        const uint32_t i = record.mIndices & 0x7FFF, j = (record.mIndices >> 16) & 0x7FFF;
        if (i >= n || j >= n)
            continue;
        const ClothVec vi = in[i], vj = in[j];
        const float si = sigma * ClothDot3(u, vj), sj = sigma * ClothDot3(u, vi);
        const ClothVec toI(u.x * si + w * vj.x, u.y * si + w * vj.y, u.z * si + w * vj.z, 0.0f);
        const ClothVec toJ(u.x * sj + w * vi.x, u.y * sj + w * vi.y, u.z * sj + w * vi.z, 0.0f);
        out[i] = ClothAdd(out[i], toI);
        out[j] = ClothAdd(out[j], toJ);
    }
    for (uint32_t i = 0; i < n; ++i)
        out[i] = ClothAdd(out[i], ClothDiagTimes(p.mStiffnessDiag, i, in[i]));
    ClothFilter(p, out);
}

// The same product over records unpacked once.
void ClothMultiplyUnpacked(const ClothIntegrateParams& p, const ClothUnpackedCoupling* records, uint32_t count,
                           VintraMath::Vec4* out, const VintraMath::Vec4* in, float sigma)
{
    const uint32_t n = p.mParticleCount;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = ClothZero();
    for (uint32_t r = 0; r < count; ++r) {
        const ClothUnpackedCoupling& c = records[r];
        const uint32_t i = c.mRow, j = c.mColumn;
        const ClothVec vi = in[i], vj = in[j];
        const float si = sigma * (c.mU[0] * vj.x + c.mU[1] * vj.y + c.mU[2] * vj.z);
        const float sj = sigma * (c.mU[0] * vi.x + c.mU[1] * vi.y + c.mU[2] * vi.z);
        ClothVec& oi = out[i];
        ClothVec& oj = out[j];
        oi.x += c.mU[0] * si + c.mW * vj.x, oi.y += c.mU[1] * si + c.mW * vj.y, oi.z += c.mU[2] * si + c.mW * vj.z;
        oj.x += c.mU[0] * sj + c.mW * vi.x, oj.y += c.mU[1] * sj + c.mW * vi.y, oj.z += c.mU[2] * sj + c.mW * vi.z;
    }
    for (uint32_t i = 0; i < n; ++i)
        out[i] = ClothAdd(out[i], ClothDiagTimes(p.mStiffnessDiag, i, in[i]));
    ClothFilter(p, out);
}

float ClothSqrtOfFactor(float c)
{
    const float m = std::fabs(c);
    if (m == 0.0f)
        return 0.0f;
    return m * ClothRsqrt(m);
}

void ClothScaleRecord(ClothCouplingRecord& record, float root, float c)
{
    const ClothVec u = record.Direction();
    record.Store(ClothVec(u.x * root, u.y * root, u.z * root, 0.0f), u.w * c);
    if (c < 0.0f)
        record.mIndices ^= kClothNegativeFlag;
}

float ClothRecordSign(const ClothCouplingRecord& record) { return (record.mIndices & kClothNegativeFlag) ? -1.0f : 1.0f; }

// The stiffness record takes the damping record of its spring: one direction
// whose square carries both parts, the weights summed.
void ClothMergeRecords(ClothCouplingRecord& stiffness, const ClothCouplingRecord& damping)
{
    ClothVec uK = stiffness.Direction();
    const ClothVec uD = damping.Direction();
    const float nK = ClothRecordSign(stiffness) * ClothDot3(uK, uK);
    const float nD = ClothRecordSign(damping) * ClothDot3(uD, uD);
    const float w = uK.w + uD.w;
    const float sum = nK + nD;
    if (sum == 0.0f) {
        uK = ClothZero();  // nothing left of either direction: only w·I
    } else if (nK == 0.0f) {
        uK = uD;           // all of it is the damping part
        stiffness.mIndices = (stiffness.mIndices & ~kClothNegativeFlag) | (damping.mIndices & kClothNegativeFlag);
    } else {
        const float t = nK * ClothRcpEstimate(sum);
        const float scale = ClothRsqrtEstimate(std::fabs(t));
        uK = ClothScale(uK, std::isfinite(scale) ? scale : 0.0f);
        if (std::signbit(t))
            stiffness.mIndices ^= kClothNegativeFlag;
    }
    stiffness.Store(uK, w);
}

} // namespace

void ClothIntegrateSolve(ClothIntegrateParams& p)
{
    const uint32_t n = p.mParticleCount;
    const uint32_t a = p.mSpringCount, b = p.mContactCount;
    VintraMath::Vec4* const v = p.mVelocities;
    VintraMath::Vec4* const f = p.mForces;
    VintraMath::Vec4* const x = p.mVelocityChanges;
    VintraMath::Vec4* const y = p.mPosCorrections;
    VintraMath::Vec4* const s = p.mScratch;
    ClothCouplingRecord* const damping = p.mCouplings;
    ClothCouplingRecord* const stiffness = p.mCouplings + a;
    ClothCouplingRecord* const contacts = p.mCouplings + 2 * a;
    const float h = p.mTimeStep, cK = p.mStiffnessFactor, cD = p.mDampingFactor;

    // Right-hand side b = (h / m)·(f + K·(h·v + y)).
    for (uint32_t i = 0; i < n; ++i)
        v[i] = (ClothFlagWord(p.mFlags[i]) & 0x4) ? ClothZero() : ClothAdd(ClothScale(v[i], h), y[i]);
    ClothMultiply(p, s, v, 1.0f);
    const float g = (1.0f / p.mParticleMass) * h;
    for (uint32_t i = 0; i < n; ++i)
        s[i] = (ClothFlagWord(p.mFlags[i]) & 0x4) ? ClothZero() : ClothScale(ClothAdd(s[i], f[i]), g);

    // The system's diagonal over the stiffness diagonal: cK·K + cD·D + I.
    for (uint32_t i = 0; i < n; ++i)
        for (int row = 0; row < 2; ++row) {
            ClothVec& k = p.mStiffnessDiag[2 * i + row];
            const ClothVec& d = p.mDampingDiag[2 * i + row];
            k = ClothAdd(ClothScale(k, cK), ClothScale(d, cD));
        }
    for (uint32_t i = 0; i < n; ++i) {
        p.mStiffnessDiag[2 * i].x += 1.0f;
        p.mStiffnessDiag[2 * i + 1].x += 1.0f;
        p.mStiffnessDiag[2 * i + 1].z += 1.0f;
    }

    // The off-diagonal records scaled by their factors, each spring's pair merged.
    const float rootK = ClothSqrtOfFactor(cK), rootD = ClothSqrtOfFactor(cD);
    for (uint32_t e = 0; e < a; ++e) {
        ClothScaleRecord(damping[e], rootD, cD);
        ClothScaleRecord(stiffness[e], rootK, cK);
    }
    for (uint32_t e = 0; e < a; ++e)
        ClothMergeRecords(stiffness[e], damping[e]);
    for (uint32_t c = 0; c < b; ++c)
        ClothScaleRecord(contacts[c], rootK, cK);
    const uint32_t records = a + b;
    for (uint32_t i = 0; i < records; ++i) {
        const uint32_t j = i + 920370032u % (records - i);
        std::swap(stiffness[i], stiffness[j]);
    }

    // The iterations read the records many times: unpacked once when there is room.
    const ClothUnpackedCoupling* unpacked = nullptr;
    uint32_t usable = 0;
    if (p.mUnpacked && p.mUnpackedCapacity >= records) {
        for (uint32_t r = 0; r < records; ++r) {
            const ClothVec u = stiffness[r].Direction();
            const uint32_t i = stiffness[r].mIndices & 0x7FFF, j = (stiffness[r].mIndices >> 16) & 0x7FFF;
            if (i >= n || j >= n)
                continue;
            p.mUnpacked[usable++] = ClothUnpackedCoupling{{u.x, u.y, u.z}, u.w, i, j};
        }
        unpacked = p.mUnpacked;
    }
    const auto multiply = [&](VintraMath::Vec4* out, const VintraMath::Vec4* in) {
        if (unpacked)
            ClothMultiplyUnpacked(p, unpacked, usable, out, in, -1.0f);
        else
            ClothMultiply(p, out, in, -1.0f);
    };

    // Jacobi preconditioner into the position corrections.
    for (uint32_t i = 0; i < n; ++i) {
        const float xx = ClothRcpEstimate(p.mStiffnessDiag[2 * i].x);
        y[i] = ClothVec(xx, ClothRcpEstimate(p.mStiffnessDiag[2 * i + 1].x), ClothRcpEstimate(p.mStiffnessDiag[2 * i + 1].z), xx);
    }

    // Conjugate gradients from the previous step's solution.
    multiply(v, x);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = ClothSub(s[i], v[i]);
    ClothFilter(p, v);
    for (uint32_t i = 0; i < n; ++i)
        f[i] = ClothMulLanes(y[i], v[i]);
    ClothFilter(p, f);
    float delta = ClothSolverDot(v, f, n);
    const float tau = 0.0001f * delta;
    uint32_t k = 1;
    while (tau < delta) {
        multiply(s, f);
        const float curvature = ClothSolverDot(f, s, n);
        // A direction without positive curvature would only carry the solve away.
        if (!(curvature > 0.0f) || !std::isfinite(curvature))
            break;
        const float alpha = delta * ClothRcp1(curvature);
        for (uint32_t i = 0; i < n; ++i) {
            x[i] = ClothAdd(x[i], ClothScale(f[i], alpha));
            v[i] = ClothSub(v[i], ClothScale(s[i], alpha));
            s[i] = ClothMulLanes(y[i], v[i]);
        }
        const float next = ClothSolverDot(v, s, n);
        const float beta = next * ClothRcp1(delta);
        for (uint32_t i = 0; i < n; ++i)
            f[i] = ClothAdd(s[i], ClothScale(f[i], beta));
        ClothFilter(p, f);
        delta = next;
        if (++k == kClothMaxSolverCount)
            break;
    }
    p.mIterations = k;
}

void ClothIntegrator::Setup()
{
    mParticleCount = mPiece ? mPiece->mSkin.mParticleCount : 0;
    VintraMath::Vec4** arrays[6] = {&mVelocities, &mForces, &mVelocityChanges, &mPosCorrections, &mScratch, &mFlags};
    for (VintraMath::Vec4** array : arrays)
        if (!*array)
            *array = ClothIntegrateArray(mParticleCount);
    if (!mParams)
        mParams = new (jov_alloc(128, sizeof(ClothIntegrateParams), kClothIntegrateCategory, "", "", 0))
            ClothIntegrateParams();
    const uint32_t records = 2 * mSpringCount + mContactCapacity;
    if (!mUnpacked && records > 0)
        mUnpacked = static_cast<ClothUnpackedCoupling*>(
            jov_alloc(128, sizeof(ClothUnpackedCoupling) * records, kClothIntegrateCategory, "", "", 0));
    BeginStep();
}

void ClothIntegrator::Release()
{
    ClothIntegrateFree(mParams);
    ClothIntegrateFree(mStiffnessDiag);
    ClothIntegrateFree(mDampingDiag);
    ClothIntegrateFree(mCouplings);
    ClothIntegrateFree(mUnpacked);
    VintraMath::Vec4** arrays[6] = {&mVelocities, &mForces, &mVelocityChanges, &mPosCorrections, &mScratch, &mFlags};
    for (VintraMath::Vec4** array : arrays)
        ClothIntegrateFree(*array);
    mContactEnd = nullptr;
    mSpringCount = mContactCapacity = mContactCount = mParticleCount = 0;
}

void ClothIntegrator::BeginStep()
{
    mContactCount = 0;
    mContactEnd = mCouplings ? mCouplings + 2 * mSpringCount : nullptr;
}

void ClothIntegrator::PrepareStep(float dt)
{
    if (!mParams || !mPiece)
        return;
    const ClothSkinPart& skin = mPiece->mSkin;
    ClothIntegrateParams& p = *mParams;
    for (int lane = 0; lane < 4; ++lane) {
        p.mFilterMask[lane] = kClothConstrainedBits;
        p.mSignToggle[lane] = lane == 3 ? kClothNegativeFlag : 0;
        p.mSignTest[lane] = kClothNegativeFlag;
        p.mSignSet[lane] = lane == 3 ? kClothNegativeFlag : 0;
    }
    p.mParticleCount = mParticleCount;
    p.mStiffnessFactor = skin.mStepStiffnessFactor;
    p.mDampingFactor = skin.mStepDampingFactor;
    p.mTimeStep = dt;
    p.mParticleMass = skin.mParticleMass;
    p.mSpringCount = mSpringCount;
    p.mContactCount = mContactCount;
    p.mVelocityChanges = mVelocityChanges;
    p.mVelocities = mVelocities;
    p.mForces = mForces;
    p.mPosCorrections = mPosCorrections;
    p.mScratch = mScratch;
    p.mFlags = mFlags;
    p.mCouplings = mCouplings;
    p.mDampingDiag = mDampingDiag;
    p.mStiffnessDiag = mStiffnessDiag;
    p.mUnpacked = mUnpacked;
    p.mUnpackedCapacity = mUnpacked ? 2 * mSpringCount + mContactCapacity : 0;
}

void ClothIntegrator::GatherInputs()
{
    const ClothSkinPart& skin = mPiece->mSkin;
    if (mParams)
        mParams->mContactCount = mContactCount;
    for (uint32_t i = 0; i < mParticleCount; ++i) {
        const ClothParticleHotData& hot = skin.mParticleHot[i];
        mVelocities[i] = hot.mVel;
        mForces[i] = hot.mVuror;
        std::memcpy(static_cast<void*>(&mFlags[i]), &hot.mFlags, sizeof(VintraMath::Vec4));
        mPosCorrections[i] = skin.mParticles[i].mPositionCorrection;
    }
}

void ClothIntegrator::Integrate()
{
    if (!mParams)
        return;
    ClothIntegrateParams copy = *mParams;
    ClothIntegrateSolve(copy);
    mParams->mIterations = copy.mIterations;
}

void ClothIntegrator::ApplyStep(float dt)
{
    ClothSkinPart& skin = mPiece->mSkin;
    bool finite = true;
    for (uint32_t i = 0; i < mParticleCount; ++i) {
        ClothParticle& p = skin.mParticles[i];
        ClothParticleHotData& hot = skin.mParticleHot[i];
        p.mPrevPosition = hot.mPos;
        p.mPrevVelocity = hot.mVel;
        if ((hot.mFlags & kClothHeldBits) == 0) {
            hot.mVel = ClothAdd(hot.mVel, mVelocityChanges[i]);
            hot.mPos = ClothAdd(ClothAdd(ClothScale(hot.mVel, dt), p.mPositionCorrection), hot.mPos);
        } else {
            hot.mPos = p.mSkinnedPosition;
        }
        finite = finite && ClothFinite3(hot.mPos) && ClothFinite3(hot.mVel);
    }
    for (uint32_t i = 0; i < mParticleCount; ++i)
        skin.mParticleHot[i].mFlags &= ~kClothSolvedOnceBit;
    if (finite)
        return;
    // A step that stopped being finite: the piece goes back onto its skin, at rest.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr, "cloth \"%s\": the step left the cloth without finite positions; it was put back on its skin\n",
                     skin.mSubMeshName);
    ++mResets;
    for (uint32_t i = 0; i < mParticleCount; ++i) {
        ClothParticle& p = skin.mParticles[i];
        ClothParticleHotData& hot = skin.mParticleHot[i];
        hot.mPos = p.mPrevPosition = p.mSkinnedPosition;
        hot.mVel = p.mPrevVelocity = ClothZero();
        mVelocityChanges[i] = ClothZero();
    }
}

void ClothIntegrator::AppendIntegrateTasks(jov::TaskBuilder& builder)
{
    ClothAppendPrepProgram<ClothIntegratePrepSched>(builder, mPiece, mParticleCount, nullptr, 0);
    ClothAppendMainProgram<ClothIntegrateSched>(builder, mPiece, mParams, sizeof(ClothIntegrateParams),
                                                &mPiece->mStageCounters[5]);
}

void ClothIntegrator::AppendPostTask(jov::TaskBuilder& builder)
{
    ClothAppendMainProgram<ClothIntegratePostSched>(builder, mPiece, mParams, sizeof(ClothIntegrateParams), nullptr);
}

} // namespace Morvek
