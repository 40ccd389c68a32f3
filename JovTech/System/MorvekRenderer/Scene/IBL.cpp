/*
 * Loads sets of light probes, each a triangle mesh whose vertices carry nine colour coefficients,
 * and blends them for a given position. LoadProbes finds the data on disk or in the asset catalog
 * and hands it to LoadProbesFromData, which checks it, copies it into arrays the object owns and
 * precomputes triangle factors and block bounds. EvaluateProbes uses these to find the triangles
 * over or under a point in the xz plane and weights them by height. Each load first drops the
 * earlier probes, so a refused one leaves none.
 */
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"

#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

using VintraMath::Vec4;

namespace {

// Bounds start inverted, minimum at plus and maximum at minus this value, so the first Widen sets
// both. Coordinates must stay within it.
constexpr float kBoundsStart = 1e7f;
// Triangles are skipped in runs of this length, 48 indices to a block. The loader builds the
// bounds and EvaluateProbes reads them by the same division.
constexpr int kTrianglesPerBlock = 16;

// Basis constants.
constexpr float kBand0 = 0.282095f;
constexpr float kBand1 = 0.488603f;
constexpr float kBand2 = 1.092548f;
constexpr float kZonalScale = 0.946176f;
constexpr float kZonalOffset = 0.315392f;
constexpr float kXYDifference = 0.546274f;

constexpr float kDefaultCoefficients[9][3] = {
    {0.976069f, 1.304882f, 1.856046f},    {-0.434307f, -0.349946f, -0.257807f}, {-0.042327f, -0.055719f, -0.079529f},
    {0.008705f, 0.016390f, 0.030051f},    {0.005033f, 0.005033f, 0.005033f},    {0.030941f, 0.030941f, 0.030941f},
    {-0.042151f, -0.059503f, -0.090350f}, {-0.300142f, -0.199196f, 0.017595f},  {-0.491473f, -0.313896f, 0.066461f},
};

// Assembles big-endian bytes one at a time, so neither the host's byte order nor the alignment of
// p matters.
uint32_t LoadU32BE(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

float LoadF32BE(const uint8_t* p)
{
    const uint32_t bits = LoadU32BE(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Gives null for a count of 0. No constructors run on the memory, so each element must be written
// before it is read. ReleaseProbes frees the probe arrays with jov_free.
template <class T>
T* AllocArray(size_t count, const char* what)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(jov_alloc(16, count * sizeof(T), jov::kCategoryCurrentHeapA, what, __FILE__, __LINE__));
}

Vec4 Scaled(const Vec4& v, float s) { return Vec4(v.x * s, v.y * s, v.z * s, v.w * s); }

void AddScaled(Vec4& to, const Vec4& v, float s)
{
    to.x += v.x * s;
    to.y += v.y * s;
    to.z += v.z * s;
    to.w += v.w * s;
}

void Widen(Vec4& lo, Vec4& hi, const Vec4& p)
{
    lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), lo.z = std::min(lo.z, p.z);
    hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y), hi.z = std::max(hi.z, p.z);
}

// Height is ignored and a point on the border is inside. A NaN coordinate does not exclude the
// point here; the weight test in EvaluateProbes stops it.
bool OutsideXZ(const Vec4& lo, const Vec4& hi, const Vec4& p)
{
    return lo.x > p.x || p.x > hi.x || lo.z > p.z || p.z > hi.z;
}

// Every render item takes the new probes at its next lighting update.
void ForgetRenderItemProbePositions()
{
    // Slots past the high-water mark are not visited, and those that give no item are skipped.
    const uint32_t highWater = std::min(GetRenderItemPoolStats().highWater, kRenderItemPoolSize);
    for (uint32_t i = 0; i < highWater; ++i)
        if (RenderItem* item = GetRenderItem(i))
            item->iblPosition = Vec4(-kBoundsStart, -kBoundsStart, -kBoundsStart, -kBoundsStart);
}

} // namespace

void IBLCoefficients::Clear()
{
    for (Vec4& v : c)
        v = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
}

void IBLCoefficients::CopyFrom(const IBLCoefficients& other) { std::copy(other.c, other.c + 9, c); }

IBL::IBL()
{
    for (int i = 0; i < 9; ++i)
        mDefaultCoefficients.c[i] =
            Vec4(kDefaultCoefficients[i][0], kDefaultCoefficients[i][1], kDefaultCoefficients[i][2], 0.0f);
    ResetProbes();
}

IBL::~IBL()
{
    ReleaseSetup();
    ReleaseProbes();
}

// Forgets the probe arrays without freeing them, so it may run only when there are none or after
// ReleaseProbes has freed them. Zeroing leaves unused slots with null pointers and zero counts.
// The capture list is emptied as well, so loading probes also discards the captures.
void IBL::ResetProbes()
{
    mProbesLoaded = false;
    mProbeSetCount = 0;
    std::memset(static_cast<void*>(mProbeSets), 0, sizeof mProbeSets);
    ClearCaptureList();
}

void IBL::ReleaseProbes()
{
    // Set indices in a file may have gaps; the slots between them are still zeroed from
    // ResetProbes.
    for (uint32_t i = 0; i < mProbeSetCount; ++i) {
        IBLProbeSet& set = mProbeSets[i];
        jov_free(set.positions);
        jov_free(set.coefficients);
        jov_free(set.triangleFactors);
        jov_free(set.blockBounds);
        jov_free(set.indices);
    }
    ResetProbes();
}

// Gives the new entry's index, or -1 when the list is full or the model or header is null. The
// entry takes no lock on the asset here.
int IBL::AddCaptureObject(const Model* model, const ModelInstanceHeader* header, void* data, AssetCatalogItem* asset)
{
    if (mCaptureCount >= kMaxCaptureObjects || model == nullptr || header == nullptr)
        return -1;
    IBLCaptureEntry& entry = mCaptures[mCaptureCount];
    entry.world = header->world;
    entry.model = model;
    entry.data = data;
    entry.asset = asset;
    return mCaptureCount++;
}

void IBL::LoadProbes(const char* fileName)
{
    ReleaseProbes();
    mLastError.clear();
    mProbePath = fileName ? fileName : "";
    bool read = false;
    // Loose files are read when there is no catalog or when it is in sandbox mode; otherwise the
    // catalog is the sole source.
    if (fileName != nullptr && (AssetCatalog::State() == nullptr || AssetCatalog::GetSandboxMode())) {
        JovInFile file;
        if (file.Open(fileName)) {
            // Clamped before the cast, because a negative count would turn into a huge size.
            const size_t size = size_t(std::max(file.BytesLeft(), 0));
            auto* buffer = AllocArray<uint8_t>(size, "IBL probe file");
            if (file.Read(buffer, size) == size)
                LoadProbesFromData(buffer, size, fileName);
            else
                mLastError = "cannot be read";
            file.Close();
            jov_free(buffer);
            // Set even when the read fell short or the data was refused: a file that opens ends
            // the search, and its error is kept instead of trying the catalog.
            read = true;
        }
    }
    if (!read && fileName != nullptr && AssetCatalog::State() != nullptr) {
        AssetCatalogItem* item = nullptr;
        void* data = nullptr;
        uint32_t size = 0;
        if (AssetCatalog::LockAssetData(AssetCatalog::AssetNameCrc(fileName, false), ASSET_TYPE_IBL, &item, &data, &size)) {
            // The loader copies what it needs, so the asset can be unlocked and unloaded right
            // after, whether or not the data was accepted.
            LoadProbesFromData(static_cast<const uint8_t*>(data), size, fileName);
            AssetCatalog::UnlockAsset(item);
            AssetCatalog::UnloadAsset(item, false);
            read = true;
        }
    }
    if (!read && mLastError.empty())
        mLastError = "not found";
    // Runs after a failed load too, because the old probes are gone by then. Calling
    // LoadProbesFromData directly skips this step.
    ForgetRenderItemProbePositions();
}

// After the four-byte tag, each set holds its index, its probe count, the probes, an index count
// and 16-bit indices, all big-endian. A probe is read as 3 floats of position and 27 of
// coefficients, 120 bytes.
bool IBL::LoadProbesFromData(const uint8_t* data, size_t size, const char* name)
{
    ReleaseProbes();
    mLastError.clear();
    // Drops all sets read so far, not just the bad one, so no partly loaded file remains.
    const auto refuse = [&](const char* why) {
        ReleaseProbes();
        mLastError = why;
        std::fprintf(stderr, "ERROR: IBL probes: '%s' refused: %s\n", name ? name : "", why);
        return false;
    };
    if (data == nullptr || size < 4 || std::memcmp(data, "IBL1", 4) != 0)
        return refuse("not a probe file (no \"IBL1\")");

    bool seen[kMaxProbeSets] = {};
    size_t pos = 4;
    // Sets follow until the data ends, so data holding the tag alone loads successfully with no
    // sets.
    while (pos < size) {
        if (!RangeFits(pos, 8, size))
            return refuse("a probe set runs past the end of the data");
        const uint32_t s = LoadU32BE(data + pos);
        const uint32_t n = LoadU32BE(data + pos + 4);
        pos += 8;
        // Must come before s is used to index seen and mProbeSets.
        if (s >= kMaxProbeSets)
            return refuse("a set index is 512 or more");
        if (seen[s])
            return refuse("a set index is repeated");
        seen[s] = true;
        // Multiplying in 64 bits keeps a large n from wrapping round and passing. The extra 4
        // bytes cover the index count behind the probes, which is then read without a check of its
        // own.
        if (!RangeFits(pos, uint64_t(n) * kFileProbeBytes + 4, size))
            return refuse("a probe set runs past the end of the data");
        // Counted before anything is allocated, so that a refusal frees this set too.
        mProbeSetCount = std::max(mProbeSetCount, s + 1);
        IBLProbeSet& set = mProbeSets[s];
        set.probeCount = n;
        set.positions = AllocArray<Vec4>(n, "IBL probe positions");
        set.coefficients = AllocArray<IBLCoefficients>(n, "IBL probe coefficients");
        set.boundsMin = Vec4(kBoundsStart, kBoundsStart, kBoundsStart, kBoundsStart);
        set.boundsMax = Vec4(-kBoundsStart, -kBoundsStart, -kBoundsStart, -kBoundsStart);
        for (uint32_t i = 0; i < n; ++i, pos += kFileProbeBytes) {
            const uint8_t* p = data + pos;
            set.positions[i] = Vec4(LoadF32BE(p), LoadF32BE(p + 4), LoadF32BE(p + 8), 0.0f);
            for (int k = 0; k < 9; ++k)
                set.coefficients[i].c[k] =
                    Vec4(LoadF32BE(p + 12 + 12 * k), LoadF32BE(p + 16 + 12 * k), LoadF32BE(p + 20 + 12 * k), 0.0f);
            Widen(set.boundsMin, set.boundsMax, set.positions[i]);
        }

        const uint32_t t = LoadU32BE(data + pos);
        pos += 4;
        if (t % 3 != 0)
            return refuse("an index count is not a multiple of 3");
        if (!RangeFits(pos, uint64_t(t) * 2, size))
            return refuse("a probe set's indices run past the end of the data");
        set.indexCount = t;
        set.indices = AllocArray<uint16_t>(t, "IBL probe indices");
        for (uint32_t i = 0; i < t; ++i, pos += 2) {
            set.indices[i] = uint16_t(data[pos] << 8 | data[pos + 1]);
            // Keeps the position and coefficient lookups, here and in EvaluateProbes, inside their
            // arrays. A set without probes can therefore have no indices.
            if (set.indices[i] >= n)
                return refuse("a probe index is past the set's probe count");
        }
        const uint32_t triangles = t / 3;
        set.triangleFactors = AllocArray<float>(triangles, "IBL triangle factors");
        for (uint32_t k = 0; k < triangles; ++k) {
            const Vec4& p0 = set.positions[set.indices[3 * k]];
            const Vec4& p1 = set.positions[set.indices[3 * k + 1]];
            const Vec4& p2 = set.positions[set.indices[3 * k + 2]];
            // One over twice the triangle's signed area in xz. The sign cancels in the weights, so
            // either winding works. A zero area gives an infinite factor, and the weights then
            // fail the range test in EvaluateProbes.
            set.triangleFactors[k] = 1.0f / ((p1.x - p0.x) * (p2.z - p0.z) - (p2.x - p0.x) * (p1.z - p0.z));
        }
        // Rounds up, so 17 triangles make 2 blocks and the last one may be partly filled.
        const uint32_t blocks = (triangles + kTrianglesPerBlock - 1) / kTrianglesPerBlock;
        set.blockBounds = AllocArray<Vec4>(size_t(blocks) * 2, "IBL block bounds");
        for (uint32_t b = 0; b < blocks; ++b) {
            set.blockBounds[2 * b] = Vec4(kBoundsStart, kBoundsStart, kBoundsStart, kBoundsStart);
            set.blockBounds[2 * b + 1] = Vec4(-kBoundsStart, -kBoundsStart, -kBoundsStart, -kBoundsStart);
        }
        for (uint32_t i = 0; i < t; ++i) {
            const uint32_t b = i / (3 * kTrianglesPerBlock);
            Widen(set.blockBounds[2 * b], set.blockBounds[2 * b + 1], set.positions[set.indices[i]]);
        }
    }
    mProbesLoaded = true;
    return true;
}

// On entry c holds the old coefficients, and blend is the share of them to keep: 0 replaces them,
// 1 leaves them as they were. Where no triangle covers p, c is not written, so the caller must
// have filled it beforehand.
void IBL::EvaluateProbes(const Vec4& p, IBLCoefficients& c, float blend) const
{
    IBLCoefficients sum;
    sum.Clear();
    float total = 0.0f;
    for (uint32_t s = 0; s < mProbeSetCount; ++s) {
        const IBLProbeSet& set = mProbeSets[s];
        if (OutsideXZ(set.boundsMin, set.boundsMax, p))
            continue;
        const uint32_t triangles = set.indexCount / 3;
        for (uint32_t k = 0; k < triangles; ++k) {
            if (k % kTrianglesPerBlock == 0) {
                const Vec4* block = set.blockBounds + 2 * (k / kTrianglesPerBlock);
                if (OutsideXZ(block[0], block[1], p)) {
                    // Together with the loop's own increment this lands on the next block: k = 16
                    // becomes 31, then 32.
                    k += kTrianglesPerBlock - 1;
                    continue;
                }
            }
            const uint16_t* tri = set.indices + 3 * k;
            const Vec4& p0 = set.positions[tri[0]];
            const Vec4& p1 = set.positions[tri[1]];
            const Vec4& p2 = set.positions[tri[2]];
            const float f = set.triangleFactors[k];
            const float x0 = p0.x - p.x, z0 = p0.z - p.z;
            const float x1 = p1.x - p.x, z1 = p1.z - p.z;
            const float x2 = p2.x - p.x, z2 = p2.z - p.z;
            // Barycentric weights in xz, each the area opposite a vertex over the whole area. With
            // p at p0, w0 is 1 and the other two are 0.
            const float w0 = (x1 * z2 - x2 * z1) * f;
            const float w1 = (z0 * x2 - z2 * x0) * f;
            const float w2 = (z1 * x0 - x1 * z0) * f;
            // Inclusive on both ends, so a point on a shared edge counts for both triangles; a NaN fails.
            if (!(w0 >= 0.0f && w0 <= 1.0f && w1 >= 0.0f && w1 <= 1.0f && w2 >= 0.0f && w2 <= 1.0f))
                continue;
            // Height of the triangle above p, negative when it lies below. The nearest surface
            // dominates: a triangle at p's own height weighs 10, one 0.9 away weighs 1, and the
            // 0.1 keeps the division finite.
            const float h = w0 * p0.y + w1 * p1.y + w2 * p2.y - p.y;
            const float g = 1.0f / (std::fabs(h) + 0.1f);
            const IBLCoefficients& c0 = set.coefficients[tri[0]];
            const IBLCoefficients& c1 = set.coefficients[tri[1]];
            const IBLCoefficients& c2 = set.coefficients[tri[2]];
            for (int i = 0; i < 9; ++i) {
                Vec4 v = Scaled(c0.c[i], w0);
                AddScaled(v, c1.c[i], w1);
                AddScaled(v, c2.c[i], w2);
                AddScaled(sum.c[i], v, g);
            }
            total += g;
        }
    }
    // Written as a negation so that a NaN total also returns without touching c.
    if (!(total > 0.0f))
        return;
    for (int i = 0; i < 9; ++i) {
        const Vec4 result = Scaled(sum.c[i], 1.0f / total);
        Vec4& out = c.c[i];
        out = Vec4(result.x + (out.x - result.x) * blend, result.y + (out.y - result.y) * blend,
                   result.z + (out.z - result.z) * blend, result.w + (out.w - result.w) * blend);
    }
}

// Adds a light to c as real spherical harmonics of bands 0 to 2, with d expected to be of unit
// length. The order of the terms fixes what each of the nine slots means. For d = (0, 0, 1), slots
// 0, 2 and 7 get 0.282095, 0.488603 and 0.630784 times the colour, and the rest get nothing.
void IBL::AddDirectionalLight(IBLCoefficients& c, const Vec4& d, const Vec4& colour)
{
    const float basis[9] = {kBand0,
                            kBand1 * d.y,
                            kBand1 * d.z,
                            kBand1 * d.x,
                            kBand2 * d.x * d.y,
                            kBand2 * d.y * d.z,
                            kBand2 * d.z * d.x,
                            kZonalScale * d.z * d.z - kZonalOffset,
                            kXYDifference * (d.x * d.x - d.y * d.y)};
    for (int i = 0; i < 9; ++i)
        AddScaled(c.c[i], colour, basis[i]);
}

namespace {

IBL* gIBL = nullptr;

IBL& SharedIBL()
{
    // Built on first use, so an IBL exists even when SetIBL was never called.
    static IBL shared;
    return shared;
}

} // namespace

IBL* GetIBL() { return gIBL ? gIBL : &SharedIBL(); }

// Ownership is not taken: the object must outlive its use through GetIBL. Passing null brings back
// the shared one.
void SetIBL(IBL* ibl) { gIBL = ibl; }

} // namespace Morvek
