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

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <immintrin.h>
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

__attribute__((always_inline)) inline uint32_t ClothFlagWord(const VintraMath::Vec4& entry)
{
    uint32_t word;
    std::memcpy(&word, &entry, sizeof word);
    return word;
}

// Reciprocal estimate refined by one Newton-Raphson step.
__attribute__((always_inline)) inline float ClothRcp1(float x) { return ClothRcp(x); }

// Lane by lane into eight running sums, combined pairwise; the tail added in order.
__attribute__((always_inline)) inline float ClothSolverDot(const VintraMath::Vec4* a, const VintraMath::Vec4* b, uint32_t n)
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

__attribute__((always_inline)) inline ClothVec ClothDiagTimes(const VintraMath::Vec4* diag, uint32_t i, const ClothVec& v)
{
    const ClothVec& r0 = diag[2 * i];
    const ClothVec& r1 = diag[2 * i + 1];
    return ClothVec(r0.x * v.x + r0.y * v.y + r0.z * v.z, r0.y * v.x + r1.x * v.y + r1.y * v.z,
                    r0.z * v.x + r1.y * v.y + r1.z * v.z, 0.0f);
}

__attribute__((always_inline)) inline bool ClothConstrained(const ClothIntegrateParams& p, uint32_t i)
{
    return (ClothFlagWord(p.mFlags[i]) & kClothConstrainedBits) != 0;
}

__attribute__((always_inline)) inline void ClothFilter(const ClothIntegrateParams& p, VintraMath::Vec4* v)
{
    for (uint32_t i = 0; i < p.mParticleCount; ++i)
        if (ClothConstrained(p, i))
            v[i] = ClothZero();
}

// out := M·in over the records from the stiffness ones on and the stiffness
// diagonal, constrained rows zero; sigma signs the direction part of every record.
__attribute__((always_inline)) inline void ClothMultiply(const ClothIntegrateParams& p, VintraMath::Vec4* out, const VintraMath::Vec4* in, float sigma)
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

// The records of the iterations laid out by rows of eight (see ClothCouplingSlot),
// with the system's diagonal and the constraint filter beside each group. Each
// row's entries keep the records' order, so its sums are the ones the packed
// product makes. False when the slots do not fit.
__attribute__((always_inline)) inline bool ClothLayOutRows(const ClothIntegrateParams& p, const ClothCouplingRecord* records, uint32_t count)
{
    constexpr uint32_t kRows = kClothRowsPerGroup;
    const uint32_t n = p.mParticleCount, groups = (n + kRows - 1) / kRows;
    uint32_t* const fill = p.mRowFill;
    for (uint32_t i = 0; i < n; ++i)
        fill[i] = 0;
    for (uint32_t r = 0; r < count; ++r) {
        const uint32_t i = records[r].mIndices & 0x7FFF, j = (records[r].mIndices >> 16) & 0x7FFF;
        if (i < n && j < n)
            ++fill[i], ++fill[j];
    }
    uint32_t slots = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        ClothRowGroup& group = p.mRowGroups[g];
        uint32_t longest = 0;
        for (uint32_t l = 0; l < kRows; ++l) {
            const uint32_t i = kRows * g + l;
            const bool live = i < n;
            longest = live ? std::max(longest, fill[i]) : longest;
            const ClothVec r0 = live ? p.mStiffnessDiag[2 * i] : ClothZero();
            const ClothVec r1 = live ? p.mStiffnessDiag[2 * i + 1] : ClothZero();
            const float diag[6] = {r0.x, r0.y, r0.z, r1.x, r1.y, r1.z};
            for (int k = 0; k < 6; ++k)
                group.mDiag[k][l] = diag[k];
            group.mKeep[l] = live && !ClothConstrained(p, i) ? ~0u : 0u;
        }
        group.mFirstSlot = slots;
        group.mSlotCount = longest;
        slots += longest;
    }
    if (slots > p.mSlotCapacity)
        return false;
    std::memset(static_cast<void*>(p.mSlots), 0, sizeof(ClothCouplingSlot) * slots);
    for (uint32_t i = 0; i < n; ++i)
        fill[i] = 0;
    const auto place = [&](uint32_t row, uint32_t column, const ClothVec& u) {
        ClothCouplingSlot& slot = p.mSlots[p.mRowGroups[row / kRows].mFirstSlot + fill[row]++];
        const uint32_t l = row % kRows;
        slot.mU[0][l] = u.x, slot.mU[1][l] = u.y, slot.mU[2][l] = u.z, slot.mW[l] = u.w;
        slot.mColumnOffset[l] = column * uint32_t(sizeof(VintraMath::Vec4));
    };
    for (uint32_t r = 0; r < count; ++r) {
        const uint32_t i = records[r].mIndices & 0x7FFF, j = (records[r].mIndices >> 16) & 0x7FFF;
        if (i >= n || j >= n)
            continue;
        const ClothVec u = records[r].Direction();
        place(i, j, u);
        place(j, i, u);
    }
    return true;
}

// The particle vectors of one slot's four columns, as x, y and z lanes.
__attribute__((always_inline)) inline void ClothGatherLanes(const VintraMath::Vec4* in, const uint32_t* columns, __m128& x, __m128& y, __m128& z)
{
    __m128 a = _mm_load_ps(&in[columns[0]].x), b = _mm_load_ps(&in[columns[1]].x);
    __m128 c = _mm_load_ps(&in[columns[2]].x), d = _mm_load_ps(&in[columns[3]].x);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    x = a, y = b, z = c;
}

// The same from the columns' byte offsets.
__attribute__((always_inline)) inline void ClothGatherOffsets(const VintraMath::Vec4* in, const uint32_t* offsets, __m128& x,
                                                              __m128& y, __m128& z)
{
    const char* const base = reinterpret_cast<const char*>(in);
    __m128 a = _mm_load_ps(reinterpret_cast<const float*>(base + offsets[0]));
    __m128 b = _mm_load_ps(reinterpret_cast<const float*>(base + offsets[1]));
    __m128 c = _mm_load_ps(reinterpret_cast<const float*>(base + offsets[2]));
    __m128 d = _mm_load_ps(reinterpret_cast<const float*>(base + offsets[3]));
    _MM_TRANSPOSE4_PS(a, b, c, d);
    x = a, y = b, z = c;
}

// The solver's dot's eight running sums, combined pairwise, the tail of rows
// from blocked on added in order, then the lanes (ClothSolverDot's order).
__attribute__((always_inline)) inline float ClothSumRunning(const __m128 (&sums)[8], const VintraMath::Vec4* a,
                                                            const VintraMath::Vec4* b, uint32_t blocked, uint32_t n)
{
    __m128 total = _mm_add_ps(_mm_add_ps(_mm_add_ps(sums[0], sums[1]), _mm_add_ps(sums[2], sums[3])),
                              _mm_add_ps(_mm_add_ps(sums[4], sums[5]), _mm_add_ps(sums[6], sums[7])));
    for (uint32_t i = blocked; i < n; ++i)
        total = _mm_add_ps(total, _mm_mul_ps(_mm_load_ps(&a[i].x), _mm_load_ps(&b[i].x)));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, total);
    return (lanes[0] + lanes[1]) + lanes[2];
}

// out := M·in over the laid-out rows, four at a time (each group of eight
// as two halves): the same sums per row as ClothMultiply's, lane by lane.
// With Dot, also returns in·out summed as ClothSolverDot sums it (row i into
// running sum i % 8, the tail after), so the solve need not read both
// vectors again.
template <bool Dot>
__attribute__((always_inline)) inline float ClothMultiplyRows(const ClothIntegrateParams& p, VintraMath::Vec4* out, const VintraMath::Vec4* in, float sigma)
{
    constexpr uint32_t kRows = kClothRowsPerGroup;
    const uint32_t n = p.mParticleCount, groups = (n + kRows - 1) / kRows, blocked = n / 8 * 8;
    const __m128 s4 = _mm_set1_ps(sigma);
    __m128 sums[8];
    for (__m128& sum : sums)
        sum = _mm_setzero_ps();
    for (uint32_t g = 0; g < groups; ++g) {
        const ClothRowGroup& group = p.mRowGroups[g];
        for (uint32_t h = 0; h < kRows; h += 4) {
            const uint32_t first = kRows * g + h;
            if (first >= n)
                break;
            __m128 ax = _mm_setzero_ps(), ay = _mm_setzero_ps(), az = _mm_setzero_ps();
            const ClothCouplingSlot* slot = p.mSlots + group.mFirstSlot;
            for (uint32_t k = 0; k < group.mSlotCount; ++k, ++slot) {
                __m128 vx, vy, vz;
                ClothGatherOffsets(in, slot->mColumnOffset + h, vx, vy, vz);
                const __m128 ux = _mm_load_ps(slot->mU[0] + h), uy = _mm_load_ps(slot->mU[1] + h), uz = _mm_load_ps(slot->mU[2] + h);
                const __m128 w = _mm_load_ps(slot->mW + h);
                const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ux, vx), _mm_mul_ps(uy, vy)), _mm_mul_ps(uz, vz));
                const __m128 s = _mm_mul_ps(s4, dot);
                ax = _mm_add_ps(ax, _mm_add_ps(_mm_mul_ps(ux, s), _mm_mul_ps(w, vx)));
                ay = _mm_add_ps(ay, _mm_add_ps(_mm_mul_ps(uy, s), _mm_mul_ps(w, vy)));
                az = _mm_add_ps(az, _mm_add_ps(_mm_mul_ps(uz, s), _mm_mul_ps(w, vz)));
            }
            const uint32_t own[4] = {first, std::min(first + 1, n - 1), std::min(first + 2, n - 1), std::min(first + 3, n - 1)};
            __m128 vx, vy, vz;
            ClothGatherLanes(in, own, vx, vy, vz);
            const auto d = [&](int k) { return _mm_load_ps(group.mDiag[k] + h); };
            const __m128 dx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d(0), vx), _mm_mul_ps(d(1), vy)), _mm_mul_ps(d(2), vz));
            const __m128 dy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d(1), vx), _mm_mul_ps(d(3), vy)), _mm_mul_ps(d(4), vz));
            const __m128 dz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d(2), vx), _mm_mul_ps(d(4), vy)), _mm_mul_ps(d(5), vz));
            const __m128 keep = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(group.mKeep + h)));
            __m128 ox = _mm_and_ps(_mm_add_ps(ax, dx), keep), oy = _mm_and_ps(_mm_add_ps(ay, dy), keep);
            __m128 oz = _mm_and_ps(_mm_add_ps(az, dz), keep), ow = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(ox, oy, oz, ow);
            const __m128 rows[4] = {ox, oy, oz, ow};
            for (uint32_t l = 0; l < 4 && first + l < n; ++l)
                _mm_store_ps(&out[first + l].x, rows[l]);
            // A group lies wholly before the tail or wholly in it: both are whole eights.
            if (Dot && first < blocked)
                for (uint32_t l = 0; l < 4; ++l)
                    sums[h + l] = _mm_add_ps(sums[h + l], _mm_mul_ps(_mm_load_ps(&in[first + l].x), rows[l]));
        }
    }
    return Dot ? ClothSumRunning(sums, in, out, blocked, n) : 0.0f;
}

// Two 128-bit rows of the in-lane 4 x 4 transposes below.
#define QO_CLOTH_TRANSPOSE8(a, b, c, d)                                                  \
    do {                                                                                 \
        const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b);       \
        const __m256 t2 = _mm256_unpacklo_ps(c, d), t3 = _mm256_unpackhi_ps(c, d);       \
        a = _mm256_shuffle_ps(t0, t2, 0x44), b = _mm256_shuffle_ps(t0, t2, 0xEE);        \
        c = _mm256_shuffle_ps(t1, t3, 0x44), d = _mm256_shuffle_ps(t1, t3, 0xEE);        \
    } while (0)

// Particles l and l + 4 of eight as the two 128-bit halves of one vector.
__attribute__((target("avx"), always_inline)) inline __m256 ClothPairRows(const float* low, const float* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(low)), _mm_load_ps(high), 1);
}

// One of the eight rows' x, y or z: the slots' sum plus the diagonal blocks
// (columns a, b, c of the group's six) times the rows' own vectors, zero
// for a constrained row.
__attribute__((target("avx"), always_inline)) inline __m256 ClothRowsDiagonal(const ClothRowGroup& group, int a, int b, int c,
                                                                             __m256 vx, __m256 vy, __m256 vz, __m256 sum)
{
    const __m256 diagonal = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(group.mDiag[a]), vx),
                                                        _mm256_mul_ps(_mm256_load_ps(group.mDiag[b]), vy)),
                                          _mm256_mul_ps(_mm256_load_ps(group.mDiag[c]), vz));
    return _mm256_and_ps(_mm256_add_ps(sum, diagonal), _mm256_load_ps(reinterpret_cast<const float*>(group.mKeep)));
}

// ClothMultiplyRows with eight rows a lane each: every lane does what its
// row's lane does there, in the same order, so the bits are the same. Only
// called where the processor has the 256-bit lanes.
template <bool Dot>
__attribute__((target("avx"))) float ClothMultiplyRowsWide(const ClothIntegrateParams& p, VintraMath::Vec4* out,
                                                          const VintraMath::Vec4* in, float sigma)
{
    constexpr uint32_t kRows = kClothRowsPerGroup;
    const uint32_t n = p.mParticleCount, groups = (n + kRows - 1) / kRows, blocked = n / 8 * 8;
    const char* const base = reinterpret_cast<const char*>(in);
    const __m256 s8 = _mm256_set1_ps(sigma);
    __m256 sums[4];  // running sums l and l + 4
    for (__m256& sum : sums)
        sum = _mm256_setzero_ps();
    for (uint32_t g = 0; g < groups; ++g) {
        const ClothRowGroup& group = p.mRowGroups[g];
        __m256 ax = _mm256_setzero_ps(), ay = _mm256_setzero_ps(), az = _mm256_setzero_ps();
        const ClothCouplingSlot* slot = p.mSlots + group.mFirstSlot;
        for (uint32_t k = 0; k < group.mSlotCount; ++k, ++slot) {
            const uint32_t* const c = slot->mColumnOffset;
            const auto at = [&](uint32_t l) { return reinterpret_cast<const float*>(base + c[l]); };
            __m256 vx = ClothPairRows(at(0), at(4)), vy = ClothPairRows(at(1), at(5)), vz = ClothPairRows(at(2), at(6)),
                   vw = ClothPairRows(at(3), at(7));
            QO_CLOTH_TRANSPOSE8(vx, vy, vz, vw);
            const __m256 ux = _mm256_load_ps(slot->mU[0]), uy = _mm256_load_ps(slot->mU[1]), uz = _mm256_load_ps(slot->mU[2]);
            const __m256 w = _mm256_load_ps(slot->mW);
            const __m256 dot = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ux, vx), _mm256_mul_ps(uy, vy)), _mm256_mul_ps(uz, vz));
            const __m256 s = _mm256_mul_ps(s8, dot);
            ax = _mm256_add_ps(ax, _mm256_add_ps(_mm256_mul_ps(ux, s), _mm256_mul_ps(w, vx)));
            ay = _mm256_add_ps(ay, _mm256_add_ps(_mm256_mul_ps(uy, s), _mm256_mul_ps(w, vy)));
            az = _mm256_add_ps(az, _mm256_add_ps(_mm256_mul_ps(uz, s), _mm256_mul_ps(w, vz)));
        }
        const uint32_t first = kRows * g;
        const auto own = [&](uint32_t l) { return &in[std::min(first + l, n - 1)].x; };
        __m256 vx = ClothPairRows(own(0), own(4)), vy = ClothPairRows(own(1), own(5)), vz = ClothPairRows(own(2), own(6)),
               vw = ClothPairRows(own(3), own(7));
        QO_CLOTH_TRANSPOSE8(vx, vy, vz, vw);
        __m256 ox = ClothRowsDiagonal(group, 0, 1, 2, vx, vy, vz, ax), oy = ClothRowsDiagonal(group, 1, 3, 4, vx, vy, vz, ay);
        __m256 oz = ClothRowsDiagonal(group, 2, 4, 5, vx, vy, vz, az), ow = _mm256_setzero_ps();
        QO_CLOTH_TRANSPOSE8(ox, oy, oz, ow);  // rows l and l + 4 in the l-th
        if (first + kRows <= n) {
            _mm_store_ps(&out[first].x, _mm256_castps256_ps128(ox));
            _mm_store_ps(&out[first + 1].x, _mm256_castps256_ps128(oy));
            _mm_store_ps(&out[first + 2].x, _mm256_castps256_ps128(oz));
            _mm_store_ps(&out[first + 3].x, _mm256_castps256_ps128(ow));
            _mm_store_ps(&out[first + 4].x, _mm256_extractf128_ps(ox, 1));
            _mm_store_ps(&out[first + 5].x, _mm256_extractf128_ps(oy, 1));
            _mm_store_ps(&out[first + 6].x, _mm256_extractf128_ps(oz, 1));
            _mm_store_ps(&out[first + 7].x, _mm256_extractf128_ps(ow, 1));
        } else {
            const __m128 rows[8] = {_mm256_castps256_ps128(ox),   _mm256_castps256_ps128(oy),
                                    _mm256_castps256_ps128(oz),   _mm256_castps256_ps128(ow),
                                    _mm256_extractf128_ps(ox, 1), _mm256_extractf128_ps(oy, 1),
                                    _mm256_extractf128_ps(oz, 1), _mm256_extractf128_ps(ow, 1)};
            for (uint32_t l = 0; first + l < n; ++l)
                _mm_store_ps(&out[first + l].x, rows[l]);
        }
        // A group lies wholly before the tail or wholly in it: both are whole eights.
        if (Dot && first < blocked) {
            sums[0] = _mm256_add_ps(sums[0], _mm256_mul_ps(ClothPairRows(&in[first].x, &in[first + 4].x), ox));
            sums[1] = _mm256_add_ps(sums[1], _mm256_mul_ps(ClothPairRows(&in[first + 1].x, &in[first + 5].x), oy));
            sums[2] = _mm256_add_ps(sums[2], _mm256_mul_ps(ClothPairRows(&in[first + 2].x, &in[first + 6].x), oz));
            sums[3] = _mm256_add_ps(sums[3], _mm256_mul_ps(ClothPairRows(&in[first + 3].x, &in[first + 7].x), ow));
        }
    }
    if (!Dot)
        return 0.0f;
    const __m128 running[8] = {_mm256_castps256_ps128(sums[0]),   _mm256_castps256_ps128(sums[1]),
                               _mm256_castps256_ps128(sums[2]),   _mm256_castps256_ps128(sums[3]),
                               _mm256_extractf128_ps(sums[0], 1), _mm256_extractf128_ps(sums[1], 1),
                               _mm256_extractf128_ps(sums[2], 1), _mm256_extractf128_ps(sums[3], 1)};
    return ClothSumRunning(running, in, out, blocked, n);
}

#undef QO_CLOTH_TRANSPOSE8

// ClothNextDirection over the laid-out rows: each group's mask of live,
// unconstrained rows in place of the particles' flags.
__attribute__((always_inline)) inline void ClothNextDirectionRows(const ClothIntegrateParams& p, VintraMath::Vec4* f, const VintraMath::Vec4* s, float beta)
{
    constexpr uint32_t kRows = kClothRowsPerGroup;
    const uint32_t n = p.mParticleCount, whole = n / kRows;
    const __m128 b = _mm_set1_ps(beta);
    const auto next = [&](uint32_t i, __m128 keep) {
        _mm_store_ps(&f[i].x, _mm_and_ps(_mm_add_ps(_mm_load_ps(&s[i].x), _mm_mul_ps(_mm_load_ps(&f[i].x), b)), keep));
    };
    for (uint32_t g = 0; g < whole; ++g)
        for (uint32_t h = 0; h < kRows; h += 4) {
            const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(p.mRowGroups[g].mKeep + h));
            const uint32_t i = kRows * g + h;
            next(i, _mm_castsi128_ps(_mm_shuffle_epi32(keep, 0x00)));
            next(i + 1, _mm_castsi128_ps(_mm_shuffle_epi32(keep, 0x55)));
            next(i + 2, _mm_castsi128_ps(_mm_shuffle_epi32(keep, 0xAA)));
            next(i + 3, _mm_castsi128_ps(_mm_shuffle_epi32(keep, 0xFF)));
        }
    for (uint32_t i = kRows * whole; i < n; ++i)
        next(i, _mm_castsi128_ps(_mm_set1_epi32(int(p.mRowGroups[whole].mKeep[i % kRows]))));
}

// One step along the direction: x += α·f, v -= α·s, s := y·v lane by lane;
// returns v·s summed as ClothSolverDot sums it.
__attribute__((always_inline)) inline float ClothStepAndDot(VintraMath::Vec4* x, VintraMath::Vec4* v, VintraMath::Vec4* s, const VintraMath::Vec4* f,
                      const VintraMath::Vec4* y, uint32_t n, float alpha)
{
    const __m128 a = _mm_set1_ps(alpha);
    const auto step = [&](uint32_t i) {
        _mm_store_ps(&x[i].x, _mm_add_ps(_mm_load_ps(&x[i].x), _mm_mul_ps(_mm_load_ps(&f[i].x), a)));
        const __m128 vi = _mm_sub_ps(_mm_load_ps(&v[i].x), _mm_mul_ps(_mm_load_ps(&s[i].x), a));
        const __m128 si = _mm_mul_ps(_mm_load_ps(&y[i].x), vi);
        _mm_store_ps(&v[i].x, vi);
        _mm_store_ps(&s[i].x, si);
        return _mm_mul_ps(vi, si);
    };
    __m128 sums[8];
    for (__m128& sum : sums)
        sum = _mm_setzero_ps();
    const uint32_t blocked = n / 8 * 8;
    for (uint32_t i = 0; i < blocked; i += 8)
        for (uint32_t k = 0; k < 8; ++k)
            sums[k] = _mm_add_ps(sums[k], step(i + k));
    __m128 total = _mm_add_ps(_mm_add_ps(_mm_add_ps(sums[0], sums[1]), _mm_add_ps(sums[2], sums[3])),
                              _mm_add_ps(_mm_add_ps(sums[4], sums[5]), _mm_add_ps(sums[6], sums[7])));
    for (uint32_t i = blocked; i < n; ++i)
        total = _mm_add_ps(total, step(i));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, total);
    return (lanes[0] + lanes[1]) + lanes[2];
}

// f := s + β·f, constrained particles zero.
__attribute__((always_inline)) inline void ClothNextDirection(const ClothIntegrateParams& p, VintraMath::Vec4* f, const VintraMath::Vec4* s, float beta)
{
    const __m128 b = _mm_set1_ps(beta);
    for (uint32_t i = 0; i < p.mParticleCount; ++i) {
        const __m128 keep = _mm_castsi128_ps(_mm_set1_epi32((ClothFlagWord(p.mFlags[i]) & kClothConstrainedBits) ? 0 : -1));
        _mm_store_ps(&f[i].x, _mm_and_ps(_mm_add_ps(_mm_load_ps(&s[i].x), _mm_mul_ps(_mm_load_ps(&f[i].x), b)), keep));
    }
}

__attribute__((always_inline)) inline float ClothSqrtOfFactor(float c)
{
    const float m = std::fabs(c);
    if (m == 0.0f)
        return 0.0f;
    return m * ClothRsqrt(m);
}

__attribute__((always_inline)) inline void ClothScaleRecord(ClothCouplingRecord& record, float root, float c)
{
    const ClothVec u = record.Direction();
    record.Store(ClothVec(u.x * root, u.y * root, u.z * root, 0.0f), u.w * c);
    if (c < 0.0f)
        record.mIndices ^= kClothNegativeFlag;
}

// The stiffness record of a spring takes its damping record: one direction
// whose square carries both parts, the weights summed, after each record is
// scaled as ClothScaleRecord scales it. What each of those stores would keep
// of a value (its upper 24 bits) is carried in registers instead of stored
// and read back, so the stiffness record gets the same bits; the damping
// record is left as the spring wrote it.
__attribute__((always_inline)) inline void ClothScaleAndMerge(ClothCouplingRecord& stiffness, const ClothCouplingRecord& damping,
                                                              float rootK, float cK, float rootD, float cD)
{
    const auto kept = [](float v) { return std::bit_cast<float>(std::bit_cast<uint32_t>(v) & 0xFFFFFF00u); };
    const ClothVec k = stiffness.Direction(), d = damping.Direction();
    ClothVec uK(kept(k.x * rootK), kept(k.y * rootK), kept(k.z * rootK), 0.0f);
    const ClothVec uD(kept(d.x * rootD), kept(d.y * rootD), kept(d.z * rootD), 0.0f);
    uint32_t flagsK = stiffness.mIndices ^ (cK < 0.0f ? kClothNegativeFlag : 0u);
    const uint32_t flagsD = damping.mIndices ^ (cD < 0.0f ? kClothNegativeFlag : 0u);
    const float nK = ((flagsK & kClothNegativeFlag) ? -1.0f : 1.0f) * ClothDot3(uK, uK);
    const float nD = ((flagsD & kClothNegativeFlag) ? -1.0f : 1.0f) * ClothDot3(uD, uD);
    const float w = kept(k.w * cK) + kept(d.w * cD);
    const float sum = nK + nD;
    if (sum == 0.0f) {
        uK = ClothZero();  // nothing left of either direction: only w·I
    } else if (nK == 0.0f) {
        uK = uD;           // all of it is the damping part
        flagsK = (flagsK & ~kClothNegativeFlag) | (flagsD & kClothNegativeFlag);
    } else {
        const float t = nK * ClothRcpEstimate(sum);
        const float scale = ClothRsqrtEstimate(std::fabs(t));
        uK = ClothScale(uK, std::isfinite(scale) ? scale : 0.0f);
        if (std::signbit(t))
            flagsK ^= kClothNegativeFlag;
    }
    stiffness.mIndices = flagsK;
    stiffness.Store(uK, w);
}

// ClothScaleAndMerge for four springs' records at once, one spring a lane:
// the records' words taken apart and put back with the same shifts and
// masks, each lane's arithmetic as one spring's, the branches as selects.
__attribute__((always_inline)) inline void ClothScaleAndMergeFour(ClothCouplingRecord* stiffness, const ClothCouplingRecord* damping,
                                                                  float rootK, float cK, float rootD, float cD)
{
    const __m128i kept = _mm_set1_epi32(int(0xFFFFFF00u)), negative = _mm_set1_epi32(int(kClothNegativeFlag));
    const auto load = [](const ClothCouplingRecord* r, __m128i (&w)[4]) {
        __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(r)), b = _mm_loadu_ps(reinterpret_cast<const float*>(r + 1));
        __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(r + 2)), d = _mm_loadu_ps(reinterpret_cast<const float*>(r + 3));
        _MM_TRANSPOSE4_PS(a, b, c, d);
        w[0] = _mm_castps_si128(a), w[1] = _mm_castps_si128(b), w[2] = _mm_castps_si128(c), w[3] = _mm_castps_si128(d);
    };
    // Direction(): x, y, z and w from the three words of packed 24-bit values.
    const auto direction = [&](const __m128i (&w)[4], __m128 (&u)[4]) {
        u[0] = _mm_castsi128_ps(_mm_slli_epi32(w[0], 8));
        u[1] = _mm_castsi128_ps(_mm_and_si128(_mm_or_si128(_mm_srli_epi32(w[0], 16), _mm_slli_epi32(w[1], 16)), kept));
        u[2] = _mm_castsi128_ps(_mm_and_si128(_mm_or_si128(_mm_srli_epi32(w[1], 8), _mm_slli_epi32(w[2], 24)), kept));
        u[3] = _mm_castsi128_ps(_mm_and_si128(w[2], kept));
    };
    const auto keep = [&](__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(kept)); };
    __m128i kw[4], dw[4];
    load(stiffness, kw);
    load(damping, dw);
    __m128 k[4], d[4];
    direction(kw, k);
    direction(dw, d);
    const __m128 rk = _mm_set1_ps(rootK), rd = _mm_set1_ps(rootD);
    __m128 uK[3], uD[3];
    for (int c = 0; c < 3; ++c)
        uK[c] = keep(_mm_mul_ps(k[c], rk)), uD[c] = keep(_mm_mul_ps(d[c], rd));
    const __m128 w = _mm_add_ps(keep(_mm_mul_ps(k[3], _mm_set1_ps(cK))), keep(_mm_mul_ps(d[3], _mm_set1_ps(cD))));
    const __m128i flagsK = _mm_xor_si128(kw[3], cK < 0.0f ? negative : _mm_setzero_si128());
    const __m128i flagsD = _mm_xor_si128(dw[3], cD < 0.0f ? negative : _mm_setzero_si128());
    const auto sign = [&](__m128i flags) {
        const __m128 minus = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(flags, negative), negative));
        return _mm_or_ps(_mm_and_ps(minus, _mm_set1_ps(-1.0f)), _mm_andnot_ps(minus, _mm_set1_ps(1.0f)));
    };
    const auto dot3 = [](const __m128 (&u)[3]) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(u[0], u[0]), _mm_mul_ps(u[1], u[1])), _mm_mul_ps(u[2], u[2]));
    };
    const __m128 nK = _mm_mul_ps(sign(flagsK), dot3(uK)), nD = _mm_mul_ps(sign(flagsD), dot3(uD));
    const __m128 sum = _mm_add_ps(nK, nD);
    const __m128 zero = _mm_cmpeq_ps(sum, _mm_setzero_ps());
    const __m128 onlyDamping = _mm_andnot_ps(zero, _mm_cmpeq_ps(nK, _mm_setzero_ps()));
    const __m128 t = _mm_mul_ps(nK, _mm_rcp_ps(sum));
    const __m128 scale = _mm_rsqrt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), t));
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    const __m128 finite = _mm_castsi128_ps(
        _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(scale), exponent), exponent), _mm_set1_epi32(-1)));
    const __m128 factor = _mm_and_ps(finite, scale);
    __m128i out[4];
    for (int c = 0; c < 3; ++c) {
        const __m128 scaled = _mm_mul_ps(uK[c], factor);
        const __m128 v = _mm_or_ps(_mm_and_ps(onlyDamping, uD[c]), _mm_andnot_ps(onlyDamping, scaled));
        out[c] = _mm_castps_si128(_mm_andnot_ps(zero, v));
    }
    // The flags: kept for no direction, the damping's sign for its direction, else toggled by t's sign.
    const __m128i toggled = _mm_xor_si128(flagsK, _mm_and_si128(_mm_srai_epi32(_mm_castps_si128(t), 31), negative));
    const __m128i fromDamping = _mm_or_si128(_mm_andnot_si128(negative, flagsK), _mm_and_si128(flagsD, negative));
    const __m128i z = _mm_castps_si128(zero), o = _mm_castps_si128(onlyDamping);
    const __m128i flags = _mm_or_si128(_mm_and_si128(z, flagsK),
                                       _mm_andnot_si128(z, _mm_or_si128(_mm_and_si128(o, fromDamping), _mm_andnot_si128(o, toggled))));
    // Store(): the upper 24 bits of each value, one after another.
    const __m128i b0 = _mm_srli_epi32(out[0], 8), b1 = _mm_srli_epi32(out[1], 8), b2 = _mm_srli_epi32(out[2], 8);
    const __m128i b3 = _mm_srli_epi32(_mm_castps_si128(w), 8);
    __m128 r0 = _mm_castsi128_ps(_mm_or_si128(b0, _mm_slli_epi32(b1, 24)));
    __m128 r1 = _mm_castsi128_ps(_mm_or_si128(_mm_srli_epi32(b1, 8), _mm_slli_epi32(b2, 16)));
    __m128 r2 = _mm_castsi128_ps(_mm_or_si128(_mm_srli_epi32(b2, 16), _mm_slli_epi32(b3, 8)));
    __m128 r3 = _mm_castsi128_ps(flags);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(reinterpret_cast<float*>(stiffness), r0);
    _mm_storeu_ps(reinterpret_cast<float*>(stiffness + 1), r1);
    _mm_storeu_ps(reinterpret_cast<float*>(stiffness + 2), r2);
    _mm_storeu_ps(reinterpret_cast<float*>(stiffness + 3), r3);
}

// The records are shuffled by swapping record i with this one, for i from 0 up.
__attribute__((always_inline)) inline uint32_t ClothShufflePartner(uint32_t i, uint32_t count)
{
    return i + 920370032u % (count - i);
}

// The partners for a count of records, worked out again only when the count
// changes (a division each); null without room for them.
__attribute__((always_inline)) inline const uint32_t* ClothShufflePartners(const ClothIntegrateParams& p, uint32_t count)
{
    if (!p.mShuffle || count > p.mShuffleCapacity)
        return nullptr;
    uint32_t* const partners = p.mShuffle + 1;
    if (p.mShuffle[0] != count) {
        for (uint32_t i = 0; i < count; ++i)
            partners[i] = ClothShufflePartner(i, count);
        p.mShuffle[0] = count;
    }
    return partners;
}

__attribute__((always_inline)) inline void ClothMergeSprings(ClothCouplingRecord* stiffness, const ClothCouplingRecord* damping,
                                                             uint32_t count, float rootK, float cK, float rootD, float cD)
{
    const uint32_t fours = count / 4 * 4;
    for (uint32_t e = 0; e < fours; e += 4)
        ClothScaleAndMergeFour(stiffness + e, damping + e, rootK, cK, rootD, cD);
    for (uint32_t e = fours; e < count; ++e)
        ClothScaleAndMerge(stiffness[e], damping[e], rootK, cK, rootD, cD);
}

} // namespace

namespace {

// The solve, inlined into the two builds of it below; Wide where the rows'
// product may take eight rows at once.
template <bool Wide>
__attribute__((always_inline)) inline void ClothSolve(ClothIntegrateParams& p)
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
    ClothMergeSprings(stiffness, damping, a, rootK, cK, rootD, cD);
    for (uint32_t c = 0; c < b; ++c)
        ClothScaleRecord(contacts[c], rootK, cK);
    const uint32_t records = a + b;
    const uint32_t* const partners = ClothShufflePartners(p, records);
    for (uint32_t i = 0; i < records; ++i) {
        const uint32_t j = partners ? partners[i] : ClothShufflePartner(i, records);
        std::swap(stiffness[i], stiffness[j]);
    }

    // The iterations read the records many times: laid out by rows once when there is room.
    const bool byRows = p.mRowGroups && p.mSlots && p.mRowFill && n > 0 && ClothLayOutRows(p, stiffness, records);
    const auto multiply = [&](VintraMath::Vec4* out, const VintraMath::Vec4* in) __attribute__((always_inline)) {
        if (byRows && Wide)
            ClothMultiplyRowsWide<false>(p, out, in, -1.0f);
        else if (byRows)
            ClothMultiplyRows<false>(p, out, in, -1.0f);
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
        float curvature;
        if (byRows && Wide) {
            curvature = ClothMultiplyRowsWide<true>(p, s, f, -1.0f);
        } else if (byRows) {
            curvature = ClothMultiplyRows<true>(p, s, f, -1.0f);
        } else {
            ClothMultiply(p, s, f, -1.0f);
            curvature = ClothSolverDot(f, s, n);
        }
        // A direction without positive curvature would only carry the solve away.
        if (!(curvature > 0.0f) || !std::isfinite(curvature))
            break;
        const float alpha = delta * ClothRcp1(curvature);
        const float next = ClothStepAndDot(x, v, s, f, y, n, alpha);
        const float beta = next * ClothRcp1(delta);
        if (byRows)
            ClothNextDirectionRows(p, f, s, beta);
        else
            ClothNextDirection(p, f, s, beta);
        delta = next;
        if (++k == kClothMaxSolverCount)
            break;
    }
    p.mIterations = k;
}

// The same solve in the three-operand encoding of the same instructions (no
// fused multiply-adds, so the same bits), which keeps more of the row
// product's work in flight, its product eight rows at once.
__attribute__((target("avx"))) void ClothSolveVex(ClothIntegrateParams& p) { ClothSolve<true>(p); }

} // namespace

void ClothScaleAndMergeSprings(ClothCouplingRecord* stiffness, const ClothCouplingRecord* damping, uint32_t count,
                               float stiffnessFactor, float dampingFactor)
{
    ClothMergeSprings(stiffness, damping, count, ClothSqrtOfFactor(stiffnessFactor), stiffnessFactor,
                      ClothSqrtOfFactor(dampingFactor), dampingFactor);
}

void ClothIntegrateSolve(ClothIntegrateParams& p, ClothSolveBuild build)
{
    static const bool vex = __builtin_cpu_supports("avx");
    if (vex && build == ClothSolveBuild::kBest)
        ClothSolveVex(p);
    else
        ClothSolve<false>(p);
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
    // Every record of an iteration is two entries, a slot eight of them; a
    // group's slots are its longest row's entries. Slots for half as many as
    // the entries: four times what rows of even lengths take, the same bytes
    // as four rows to a slot had; past it the solve reads the records packed.
    const uint32_t entries = 2 * (mSpringCount + mContactCapacity);
    if (!mRowGroups && mParticleCount > 0 && entries > 0) {
        const uint32_t groups = (mParticleCount + kClothRowsPerGroup - 1) / kClothRowsPerGroup;
        mRowGroups = static_cast<ClothRowGroup*>(
            jov_alloc(128, sizeof(ClothRowGroup) * groups, kClothIntegrateCategory, "", "", 0));
        const uint32_t slots = std::max(entries / 2, 1u);
        mSlots = static_cast<ClothCouplingSlot*>(
            jov_alloc(128, sizeof(ClothCouplingSlot) * slots, kClothIntegrateCategory, "", "", 0));
        mRowFill = static_cast<uint32_t*>(
            jov_alloc(128, sizeof(uint32_t) * mParticleCount, kClothIntegrateCategory, "", "", 0));
        mSlotCapacity = slots;
    }
    if (!mShuffle) {
        mShuffleCapacity = mSpringCount + mContactCapacity;
        mShuffle = static_cast<uint32_t*>(
            jov_alloc(128, sizeof(uint32_t) * (mShuffleCapacity + 1), kClothIntegrateCategory, "", "", 0));
        mShuffle[0] = ~0u;  // worked out for no count yet
    }
    BeginStep();
}

void ClothIntegrator::Release()
{
    ClothIntegrateFree(mParams);
    ClothIntegrateFree(mStiffnessDiag);
    ClothIntegrateFree(mDampingDiag);
    ClothIntegrateFree(mCouplings);
    ClothIntegrateFree(mRowGroups);
    ClothIntegrateFree(mSlots);
    ClothIntegrateFree(mRowFill);
    ClothIntegrateFree(mShuffle);
    mSlotCapacity = mShuffleCapacity = 0;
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
    p.mRowGroups = mRowGroups;
    p.mSlots = mSlots;
    p.mSlotCapacity = mSlots ? mSlotCapacity : 0;
    p.mRowFill = mRowFill;
    p.mShuffle = mShuffle;
    p.mShuffleCapacity = mShuffle ? mShuffleCapacity : 0;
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
