// Self-collision of a cloth piece: a sweep-and-prune over cubes of the
// repulsion distance around the participating particles, kept sorted from
// frame to frame by insertion; the pairs whose cubes overlap on all three
// axes sit in a hash and an active list, and each is pushed apart with a
// linear repulsion, its stiffness and a coupling record for the solver.
#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothTaskAppend.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Morvek {

namespace {

constexpr jov::AllocCategory kClothSelfCategory = 3;
constexpr uint32_t kClothBucketHeadIndex = 10000000;

// Zero-filled array, aligned to 128 bytes. The zeros matter: pair states start without an axis bit
// and nodes with null links. A count of 0 still allocates one element.
template <class T>
T* ClothSelfArray(size_t count)
{
    const size_t bytes = sizeof(T) * (count ? count : 1);
    void* block = jov_alloc(128, bytes, kClothSelfCategory, "", "", 0);
    std::memset(block, 0, bytes);
    return static_cast<T*>(block);
}

template <class T>
void ClothSelfFree(T*& block)
{
    if (block)
        jov_free(block);
    block = nullptr;
}

// Place of an unordered pair in a triangular table that includes the diagonal: row hi starts at
// hi·(hi + 1)/2. Pairs (1, 3) and (3, 1) both give 6 + 1 = 7. Worked in 64 bits, so large indices
// do not wrap.
uint64_t ClothPairIndex(uint32_t i, uint32_t j)
{
    const uint64_t hi = std::max(i, j), lo = std::min(i, j);
    return hi * (hi + 1) / 2 + lo;
}

// Two pairs share a byte, even places in the low four bits and odd ones in the high four. Place 7
// is the high half of byte 3, and the low half must keep its value.
void ClothSetPairState(uint8_t* table, uint32_t i, uint32_t j, uint32_t state)
{
    const uint64_t k = ClothPairIndex(i, j);
    uint8_t& byte = table[k / 2];
    byte = (k & 1) ? uint8_t((byte & 0x0F) | (state << 4)) : uint8_t((byte & 0xF0) | (state & 0x0F));
}

// Bit 8 shuts a pair out for good. The sweep still sets and clears bits 1, 2 and 4 beside it, but
// the state then stays between 8 and 15 and cannot reach 7, the value that creates a node.
void ClothExcludePair(uint8_t* table, uint32_t i, uint32_t j)
{
    ClothSetPairState(table, i, j, ClothPairState(table, i, j) | 0x8);
}

// The larger index must be passed as hi when adding and when removing, or the pair is sought in
// the wrong bucket. The unsigned product wraps at 32 bits. With 8 buckets, hi 3 and lo 1 hash 4099
// and land in bucket 3.
uint32_t ClothPairBucket(const ClothSelfCollideParams& p, uint32_t hi, uint32_t lo)
{
    return ((lo * 4096u + hi) * 2654435761u) % p.mBucketCount;
}

// Links the next pool node at the front of two doubly linked lists, its bucket's and the active
// one. Both start with a head that is no pair, so a node always has a predecessor. When the pool
// is used up the pair gets no node, and gets another chance only after its state has left 7 and
// returned.
void ClothSelfAddPair(ClothSelfCollideParams& p, uint32_t hi, uint32_t lo)
{
    if (p.mFreeNodeCount == 0)
        return;
    ClothPairNode* node = p.mNextFreeNode++;
    --p.mFreeNodeCount;
    node->mHi = hi, node->mLo = lo;
    ClothPairNode* head = &p.mBuckets[ClothPairBucket(p, hi, lo)];
    node->mPrevInBucket = head;
    node->mNextInBucket = head->mNextInBucket;
    if (head->mNextInBucket)
        head->mNextInBucket->mPrevInBucket = node;
    head->mNextInBucket = node;
    ClothPairNode* anchor = p.mAnchor;
    node->mPrevActive = anchor;
    node->mNextActive = anchor->mNextActive;
    if (anchor->mNextActive)
        anchor->mNextActive->mPrevActive = node;
    anchor->mNextActive = node;
}

void ClothSelfRemovePair(ClothSelfCollideParams& p, uint32_t hi, uint32_t lo)
{
    ClothPairNode* node = p.mBuckets[ClothPairBucket(p, hi, lo)].mNextInBucket;
    while (node && !(node->mHi == hi && node->mLo == lo))
        node = node->mNextInBucket;
    // Expected for a pair that arrived while the pool was used up.
    if (!node)
        return;
    node->mPrevInBucket->mNextInBucket = node->mNextInBucket;
    if (node->mNextInBucket)
        node->mNextInBucket->mPrevInBucket = node->mPrevInBucket;
    node->mPrevActive->mNextActive = node->mNextActive;
    if (node->mNextActive)
        node->mNextActive->mPrevActive = node->mPrevActive;
    // Used nodes stay packed from the start of the pool up to mNextFreeNode, so the last one moves
    // into the gap. With five in use, removing node 2 copies node 4 there and redirects its
    // neighbours' links. The unlinking above has to come first, or the copy could bring along
    // links to the removed node.
    ClothPairNode* last = --p.mNextFreeNode;
    ++p.mFreeNodeCount;
    if (node != last) {
        *node = *last;
        node->mPrevInBucket->mNextInBucket = node;
        if (node->mNextInBucket)
            node->mNextInBucket->mPrevInBucket = node;
        node->mPrevActive->mNextActive = node;
        if (node->mNextActive)
            node->mNextActive->mPrevActive = node;
    }
    *last = ClothPairNode{};
}

// One event of the sort: the moving entry (a lower end when `begin`) passed
// an entry of the other kind. k is the pair's place in the state table.
struct ClothSweepEvent {
    uint64_t k;
    uint32_t hi, lo;
    uint32_t bit;
    uint32_t begin;
};

// b is the moving entry and a the one it passes; swapping them would turn a begin into an end.
ClothSweepEvent ClothMakeSweepEvent(const ClothSweepEndpoint& a, const ClothSweepEndpoint& b, uint32_t bit)
{
    const uint32_t hi = std::max(a.mIndex, b.mIndex), lo = std::min(a.mIndex, b.mIndex);
    return {uint64_t(hi) * (hi + 1) / 2 + lo, hi, lo, bit, b.mKind == 1 ? 1u : 0u};
}

// The event rule: a lower end passing an upper end sets the axis bit, an
// upper end passing a lower end clears it; the pair is added on reaching 7
// and removed on leaving it.
void ClothApplySweepEvent(ClothSelfCollideParams& p, const ClothSweepEvent& e)
{
    uint8_t& byte = p.mPairStates[e.k / 2];
    const uint32_t shift = (e.k & 1) ? 4u : 0u;
    // State 3 (x and y overlap) becomes 7 on a begin with bit 4 and gets a node; an end with bit 1
    // then leaves 6 and drops it. An excluded pair goes from 11 to 15 and nothing follows.
    const uint32_t was = (uint32_t(byte) >> shift) & 0x0F;
    const uint32_t now = e.begin ? (was | e.bit) : (was & ~e.bit);
    byte = uint8_t((byte & ~(0x0Fu << shift)) | (now << shift));
    if (e.begin && was != 7 && now == 7)
        ClothSelfAddPair(p, e.hi, e.lo);
    else if (!e.begin && was == 7 && now != 7)
        ClothSelfRemovePair(p, e.hi, e.lo);
}

// Refreshes the keys from the new positions and re-sorts the three lists in place. Pair states
// change only when entries pass each other, so the lists must keep their order between frames;
// sorting them in any other way would lose events.
void ClothSelfSweep(ClothSelfCollideParams& p)
{
    const uint32_t n = p.mParticleCount;
    if (n == 0)
        return;
    // A cube has side r, so two of them overlap on an axis when their centres are at most r apart.
    // With r 0.1, particles at 0 and 0.08 cover -0.05 to 0.05 and 0.03 to 0.13.
    const float r = p.mRadius.x, half = 0.5f * r;
    ClothVec lo = p.mParticles[0].mPos, hi = lo;
    for (uint32_t i = 1; i < n; ++i) {
        const ClothVec& x = p.mParticles[i].mPos;
        lo = ClothVec(std::min(lo.x, x.x), std::min(lo.y, x.y), std::min(lo.z, x.z), 0.0f);
        hi = ClothVec(std::max(hi.x, x.x), std::max(hi.y, x.y), std::max(hi.z, x.z), 0.0f);
    }
    lo = ClothSub(lo, ClothVec(half, half, half, 0.0f));
    hi = ClothAdd(hi, ClothVec(half, half, half, 0.0f));
    const ClothVec centre = ClothScale(ClothAdd(lo, hi), 0.5f);
    float scale[3];
    for (int a = 0; a < 3; ++a) {
        // Maps the box to integer keys around its centre, with the ends near plus and minus 1e9,
        // well inside int32_t. A span of 2 gives a scale of about 1e9. A span of 0 gives scale 0,
        // and all keys on that axis tie.
        const float span = (&hi.x)[a] - (&lo.x)[a];
        scale[a] = span > 0.0f ? 2000000000.0f * ClothRcp(span) : 0.0f;
    }
    const uint32_t entries = 2 * p.mParticipantCount;
    for (int a = 0; a < 3; ++a) {
        ClothSweepEndpoint* list = p.mLists[a];
        for (uint32_t e = 0; e < entries; ++e) {
            const float x = (&p.mParticles[list[e].mIndex].mPos.x)[a] - (&centre.x)[a];
            const float k = (list[e].mKind == 1 ? x - half : x + half) * scale[a];
            list[e].mKey = int32_t(k);
        }
    }
    // The insertion step: the moving entry passes every predecessor whose key
    // is not below its own (ties move too), meeting each of the other kind in
    // turn; the passed entries then shift up by one in a single move. A flat
    // sheet holds long runs of equal keys, which every frame passes again.
    // The events go through a ring in the order the sort meets them and are
    // applied kLag behind it: the state bytes, scattered over the table, are
    // fetched while the sort runs on. The sort never reads a pair state, so
    // the lag changes nothing.
    constexpr uint32_t kLag = 16;
    ClothSweepEvent ring[kLag];
    uint32_t written = 0, applied = 0;
    const auto push = [&](const ClothSweepEvent& e) {
        __builtin_prefetch(&p.mPairStates[e.k / 2], 1);
        // The 17th event first applies slot 0 and then takes it over. The order must hold: a
        // particle that jumps right across another yields a begin and then an end for the same
        // pair, and the end has to win.
        if (written - applied == kLag)
            ClothApplySweepEvent(p, ring[applied++ % kLag]);
        ring[written++ % kLag] = e;
    };
    for (uint32_t i = 1; i < entries; ++i)
        for (int a = 0; a < 3; ++a) {
            ClothSweepEndpoint* list = p.mLists[a];
            // Copied out, because the memmove below overwrites list[i].
            const ClothSweepEndpoint b = list[i];
            uint32_t j = i;
            // Four passed entries of the moving entry's own kind meet nothing: skipped at once.
            while (j >= 4) {
                const ClothSweepEndpoint* q = &list[j - 4];
                const bool passed = (q[0].mKey >= b.mKey) & (q[1].mKey >= b.mKey) & (q[2].mKey >= b.mKey) &
                                    (q[3].mKey >= b.mKey);
                const bool same = ((q[0].mKind ^ b.mKind) | (q[1].mKind ^ b.mKind) | (q[2].mKind ^ b.mKind) |
                                   (q[3].mKind ^ b.mKind)) == 0;
                if (!(passed & same))
                    break;
                j -= 4;
            }
            for (; j > 0 && list[j - 1].mKey >= b.mKey; --j)
                if (list[j - 1].mKind != b.mKind)
                    push(ClothMakeSweepEvent(list[j - 1], b, 1u << a));
            if (j != i) {
                std::memmove(static_cast<void*>(&list[j + 1]), &list[j], (i - j) * sizeof(ClothSweepEndpoint));
                list[j] = b;
            }
        }
    // Applies the last events, 16 at most, so that the active list is complete before
    // ClothSelfCollideMain walks it.
    while (applied != written)
        ClothApplySweepEvent(p, ring[applied++ % kLag]);
}

} // namespace

uint32_t ClothPairState(const uint8_t* table, uint32_t i, uint32_t j)
{
    const uint64_t k = ClothPairIndex(i, j);
    return (k & 1) ? uint32_t(table[k / 2] >> 4) : uint32_t(table[k / 2] & 0x0F);
}

// Allocates what lives across frames. mParams also marks a finished setup: while it is set,
// another call returns at once.
void ClothSelfCollider::Setup()
{
    if (!mPiece || mParams)
        return;
    const ClothSkinPart& skin = mPiece->mSkin;
    const uint32_t n = skin.mParticleCount;
    mEndpointCapacity = int32_t(2 * n);
    for (ClothSweepEndpoint*& list : mEndpoints)
        list = ClothSelfArray<ClothSweepEndpoint>(2 * size_t(n));
    uint32_t m = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t flags = skin.mParticleHot[i].mFlags;
        if (!(flags & kClothParticleSelfCollide) || (flags & kClothParticleOrphan))
            continue;
        for (ClothSweepEndpoint* list : mEndpoints) {
            // Kind 1 is a cube's lower end, 0 its upper. Closing each cube before the next opens
            // describes cubes that do not overlap, which matches the zeroed pair states; the first
            // sweep reaches the real overlaps from there through its events.
            list[2 * m] = {1, i, 0, 0};
            list[2 * m + 1] = {0, i, 0, 0};
        }
        ++m;
    }
    mParticipantCount = int32_t(m);

    // Half a byte per pair, diagonal included: 5 particles have 15 pairs and take 15 / 2 + 1 = 8
    // bytes. The last pair, (4, 4), has place 14 and sits in byte 7.
    const uint64_t t = uint64_t(n) * (n + 1) / 2;
    mPairStatesSize = int32_t(t / 2 + 1);
    mPairStates = ClothSelfArray<uint8_t>(size_t(mPairStatesSize));
    // Particles joined by a spring are left out, since the repulsion would push against the
    // spring.
    for (uint32_t e = 0; e < skin.mStretchSpringCount; ++e)
        ClothExcludePair(mPairStates, skin.mStretchSprings[e].mFirst, skin.mStretchSprings[e].mSecond);
    for (uint32_t e = 0; e < skin.mBendSpringCount; ++e)
        ClothExcludePair(mPairStates, skin.mBendSprings[e].mFirst, skin.mBendSprings[e].mSecond);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t fi = skin.mParticleHot[i].mFlags;
        // With tied keys a particle's own two ends can pass each other, so it needs shutting out
        // from itself.
        ClothExcludePair(mPairStates, i, i);
        const bool collides = (fi & kClothParticleSelfCollide) != 0;
        // A free colliding particle needs no row: its excluded partners are handled when the loop
        // reaches them.
        if (collides && !(fi & kClothParticleFixed))
            continue;
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t fj = skin.mParticleHot[j].mFlags;
            if (((fi & fj) & kClothParticleFixed) || !collides)
                ClothExcludePair(mPairStates, i, j);
        }
    }
    // Neighbours in the rest shape never repel: with an exclusion distance of 0.1, two particles
    // 0.08 apart at rest are shut out, while two exactly 0.1 apart are not. The cost grows with
    // the square of the particle count.
    const float exclusion = skin.mSelfCollisionRepulseExclDist;
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t l = k + 1; l < n; ++l) {
            const ClothVec d = ClothSub(skin.mParticles[k].mRestPosition, skin.mParticles[l].mRestPosition);
            if (exclusion > std::sqrt(ClothDot3(d, d)))
                ClothExcludePair(mPairStates, k, l);
        }

    mBucketCount = 2 * n;
    mBuckets = ClothSelfArray<ClothPairNode>(2 * size_t(n));
    for (uint32_t b = 0; b < mBucketCount; ++b)
        mBuckets[b].mHi = mBuckets[b].mLo = kClothBucketHeadIndex;
    // Room for 5 pairs per particle, or 500 for 100 particles. mFreeNodeCount and mNextFreeNode
    // together describe the unused tail and must change together.
    mNodeCapacity = mFreeNodeCount = int32_t(5 * n);
    mNodePool = ClothSelfArray<ClothPairNode>(5 * size_t(n));
    mNextFreeNode = mNodePool;
    mActivePairs = ClothPairNode{};

    // ClothSelfFree returns this block without a destructor call, so the struct must not come to
    // own anything.
    mParams = new (jov_alloc(128, sizeof(ClothSelfCollideParams), kClothSelfCategory, "", "", 0)) ClothSelfCollideParams();
    mReferencePositions = ClothSelfArray<VintraMath::Vec4>(n);
    for (uint32_t i = 0; i < n; ++i)
        mReferencePositions[i] = skin.mParticles[i].mRestPosition;
}

// No task may still be running, as it shares these arrays by pointer. With mParams null again, the
// other methods return early and Setup can rebuild.
void ClothSelfCollider::Release()
{
    ClothSelfFree(mReferencePositions);
    ClothSelfFree(mParams);
    for (ClothSweepEndpoint*& list : mEndpoints)
        ClothSelfFree(list);
    ClothSelfFree(mPairStates);
    ClothSelfFree(mBuckets);
    ClothSelfFree(mNodePool);
    mNextFreeNode = nullptr;
    mEndpointCapacity = mParticipantCount = mPairStatesSize = mNodeCapacity = mFreeNodeCount = 0;
    mBucketCount = 0;
    mActivePairs = ClothPairNode{};
}

// Loads the task's parameters from the state kept between frames. Arrays are shared by pointer,
// while the counts, the pool cursor and the anchor are copies that the task changes and TakeBack
// stores again.
void ClothSelfCollider::PrepareStep(float)
{
    if (!mPiece || !mParams || !mPiece->mSkin.mUsesSelfCollision)
        return;
    ClothSkinPart& skin = mPiece->mSkin;
    ClothIntegrator& integration = mPiece->mIntegration;
    ClothSelfCollideParams& p = *mParams;
    p.mParticleCount = skin.mParticleCount;
    p.mParticles = skin.mParticleHot;
    for (int a = 0; a < 3; ++a)
        p.mLists[a] = mEndpoints[a];
    p.mParticipantCount = uint32_t(mParticipantCount);
    p.mPairStates = mPairStates;
    p.mBuckets = mBuckets;
    p.mNodePool = mNodePool;
    p.mBucketCount = mBucketCount;
    p.mFreeNodeCount = uint32_t(mFreeNodeCount);
    p.mNextFreeNode = mNextFreeNode;
    // Contact records follow the first 2 × mSpringCount entries, so with 100 springs they start at
    // entry 200. Without the array the capacity is 0 and no pair is pushed at all.
    // ClothSelfCollideMain starts its cursor here, which agrees with mContactCount only if that
    // comes in as 0.
    p.mContactStart = integration.mCouplings ? integration.mCouplings + 2 * integration.mSpringCount : nullptr;
    p.mStiffnessDiag = integration.mStiffnessDiag;
    p.mContactCapacity = integration.mCouplings ? integration.mContactCapacity : 0;
    p.mContactCount = integration.mContactCount;
    p.mAnchorCopy = mActivePairs;
    p.mActivePairsHome = &mActivePairs;
    p.mReferencePositions = mReferencePositions;
    // Either flag selects the strong distance and strength. Detangle mode then replaces the
    // strength alone and keeps the chosen distance.
    const bool strong = skin.mStrongSelfCollideMode || mPiece->mForces.mAirborneSelfCollide;
    const float r = strong ? skin.mSelfCollisionRepulseStrongDist : skin.mSelfCollisionRepulseDist;
    float s = strong ? skin.mSelfCollisionRepulseStrongStr : skin.mSelfCollisionRepulseStr;
    if (skin.mDetangleMode)
        s = skin.mSelfCollisionRepulseStrDetangle;
    p.mRadius = ClothVec(r, r, r, r);
    p.mRadiusSq = ClothVec(r * r, r * r, r * r, r * r);
    p.mStrength = ClothVec(s, s, s, s);
    ComputeReferencePositions();
}

// Turns the rest shape to face from the particles' centre to the spine, so that
// ClothSelfCollidePair can tell when two particles have swapped sides. Only differences between
// reference positions are used there, so no translation is added.
void ClothSelfCollider::ComputeReferencePositions()
{
    ClothSkinPart& skin = mPiece->mSkin;
    const uint32_t n = skin.mParticleCount;
    bool valid = n > 0;
    if (valid) {
        ClothVec sum = ClothZero();
        for (uint32_t i = 0; i < n; ++i)
            sum = ClothAdd(sum, skin.mParticleHot[i].mPos);
        const ClothVec C = ClothScale(sum, ClothRcp(float(n)));
        const VintraMath::Mat44& spine = mPiece->mForces.mSpineWorldMatrix;
        const ClothVec D(spine.m[3][0] - C.x, spine.m[3][1] - C.y, spine.m[3][2] - C.z, 0.0f);
        // Gives the horizontal axis (D.z, 0, -D.x), which vanishes when the spine is straight
        // above or below the centre. For D = (0, 0, 1), U, W and N are the x, y and z axes and the
        // reference equals the rest shape.
        const ClothVec u = ClothCross(ClothVec(0.0f, 1.0f, 0.0f, 0.0f), D);
        const float uq = ClothDot3(u, u);
        valid = uq > 0.0f;
        if (valid) {
            const ClothVec U = ClothScale(u, ClothRsqrt(uq));
            const ClothVec w = ClothCross(D, U);
            const ClothVec W = ClothScale(w, ClothRsqrt(ClothDot3(w, w)));
            const ClothVec N = ClothScale(D, ClothRsqrt(ClothDot3(D, D)));
            for (uint32_t i = 0; i < n; ++i) {
                const ClothVec& x = skin.mParticles[i].mRestPosition;
                mReferencePositions[i] = ClothAdd(ClothAdd(ClothScale(U, x.x), ClothScale(W, x.y)), ClothScale(N, x.z));
            }
        }
    }
    // Without a horizontal direction to the spine the frame has no reference: nothing is reflected.
    const bool reflect = valid && mPiece->mForces.mCapeSpecialMode == 3;
    // All bits set reads as NaN in a float, so the mask is moved with memcpy and tested as an
    // integer.
    const uint32_t bits = reflect ? 0xFFFFFFFFu : 0u;
    float lane;
    std::memcpy(&lane, &bits, sizeof lane);
    mParams->mReflectMask = ClothVec(lane, lane, lane, lane);
}

void ClothSelfCollider::AppendCollideTask(jov::TaskBuilder& builder)
{
    // The same conditions as in PrepareStep, so parameters it did not fill are not recorded into a
    // task.
    if (!mPiece->mSkin.mUsesSelfCollision || !mParams)
        return;
    ClothAppendMainProgram<ClothSCollideSched>(builder, mPiece, mParams, sizeof(ClothSelfCollideParams),
                                               &mPiece->mStageCounters[3]);
}

void ClothSelfCollider::AppendPostTask(jov::TaskBuilder& builder)
{
    if (!mPiece->mSkin.mUsesSelfCollision || !mParams)
        return;
    ClothAppendMainProgram<ClothSelfCollidePostSched>(builder, mPiece, mParams, sizeof(ClothSelfCollideParams), nullptr);
}

// Has to run after the task has written its parameters back and before the next PrepareStep, which
// would otherwise offer pool nodes that are already in use.
void ClothSelfCollider::TakeBack()
{
    if (!mParams || !mPiece)
        return;
    const ClothSelfCollideParams& p = *mParams;
    mFreeNodeCount = int32_t(p.mFreeNodeCount);
    mNextFreeNode = p.mNextFreeNode;
    mActivePairs = p.mAnchorCopy;
    ClothIntegrator& integration = mPiece->mIntegration;
    integration.mContactCount = p.mContactCount;
    if (p.mContactStart)
        integration.mContactEnd = p.mContactStart + p.mContactCount;
}

// Works on a local copy, so the first active node's back link must point to the local anchor
// during the run and to mActivePairs afterwards. Left alone, it would point into a stack frame
// that no longer exists.
void ClothSelfCollideMain(ClothSelfCollideParams* shared)
{
    if (!shared || !shared->mLists[0])
        return;
    ClothSelfCollideParams p = *shared;
    p.mAnchor = &p.mAnchorCopy;
    p.mContactCursor = p.mContactStart;
    if (p.mAnchorCopy.mNextActive)
        p.mAnchorCopy.mNextActive->mPrevActive = &p.mAnchorCopy;
    ClothSelfSweep(p);
    // Walked only after the sweep, because removing a pair moves nodes within the pool. Newer
    // pairs sit nearer the front, so when contact records run out the older ones go without.
    for (ClothPairNode* node = p.mAnchorCopy.mNextActive; node; node = node->mNextActive)
        ClothSelfCollidePair(p, node->mHi, node->mLo);
    if (p.mAnchorCopy.mNextActive)
        p.mAnchorCopy.mNextActive->mPrevActive = p.mActivePairsHome;
    p.mAnchor = shared->mAnchor;
    *shared = p;
}

void ClothSelfCollidePair(ClothSelfCollideParams& p, uint32_t a, uint32_t b)
{
    // A pair with no room for its record gets no push either, which keeps the forces and the
    // solver's couplings in step.
    if (p.mContactCount >= p.mContactCapacity)
        return;
    ClothParticleHotData& A = p.mParticles[a];
    ClothParticleHotData& B = p.mParticles[b];
    const ClothVec d = ClothSub(B.mPos, A.mPos);
    // Overlapping cubes can still be too far apart: with radius 0.1, an offset of (0.08, 0.08, 0)
    // passes the sweep, but its length is about 0.113.
    const float q = ClothDot3(d, d);
    // Two particles on one spot give no direction: no push.
    if (q > p.mRadiusSq.x || !(q > 0.0f))
        return;
    const float rho = ClothRsqrtEstimate(q);
    // q times 1/√q gives the distance without a square root: 0.0036 × 16.67 is about 0.06.
    const float L = q * rho;
    const ClothVec n(d.x * rho, d.y * rho, d.z * rho, 0.0f);
    ClothVec dir = n;
    if (p.mReferencePositions) {
        const ClothVec e = ClothSub(p.mReferencePositions[b], p.mReferencePositions[a]);
        const float eq = ClothDot3(e, e);
        const ClothVec m = eq > 0.0f ? ClothScale(ClothVec(e.x, e.y, e.z, 0.0f), ClothRsqrtEstimate(eq)) : ClothZero();
        const float c = ClothDot3(m, n);
        uint32_t reflect;
        std::memcpy(&reflect, &p.mReflectMask.x, sizeof reflect);
        // A negative c means the pair lies the wrong way round against the reference. Mirroring
        // turns the push back: m = (1, 0, 0) and n = (-0.6, 0.8, 0) give c = -0.6 and dir = (0.6,
        // 0.8, 0).
        if (reflect && c < 0.0f)
            dir = ClothSub(n, ClothScale(m, 2.0f * c));
    }
    const float s = p.mStrength.x;
    // Falls linearly to 0 at the radius, so a pair enters and leaves without a jolt. Radius 0.1,
    // distance 0.06 and strength 50 give 2. Both particles get the same push with opposite signs.
    const float g = (p.mRadius.x - L) * s;
    const ClothVec push = ClothScale(dir, g);
    A.mVuror = ClothSub(A.mVuror, push);
    B.mVuror = ClothAdd(B.mVuror, push);
    if (p.mStiffnessDiag)
        for (uint32_t i : {a, b}) {
            // Subtracts s·dir·dirᵀ from each particle's own block. The matrix is symmetric, so six
            // values are enough: xx, xy, xz in the first row and yy, yz, zz in the second.
            ClothVec& r0 = p.mStiffnessDiag[2 * i];
            ClothVec& r1 = p.mStiffnessDiag[2 * i + 1];
            r0.x -= s * dir.x * dir.x, r0.y -= s * dir.x * dir.y, r0.z -= s * dir.x * dir.z;
            r1.x -= s * dir.y * dir.y, r1.y -= s * dir.y * dir.z, r1.z -= s * dir.z * dir.z;
        }
    if (!p.mContactCursor)
        return;
    // Scaled by √s so that the stored vector times itself gives s·dir·dirᵀ again: strength 4
    // stores 2·dir. The test keeps a strength of 0 away from the reciprocal root.
    const float root = s > 0.0f ? s * ClothRsqrtEstimate(s) : 0.0f;
    *p.mContactCursor = ClothCouplingRecord::Pack(ClothScale(dir, root), 0.0f, A.mMatrixIndex, B.mMatrixIndex, false);
    ++p.mContactCursor;
    ++p.mContactCount;
}

} // namespace Morvek
