/*
 * Stores and drives one group of particles: it estimates how many can be alive, allocates their
 * arrays, and on each update runs the emitters first and then the fields over the live range. Live
 * particles occupy indices 0 to liveCount - 1, and the emitters, fields and re-emitters all work
 * on that shared range. Erasers, emitters and fields have to be added before the capacity estimate
 * and Init, which derive their results from those lists. The file also computes flipbook texture
 * corners and answers radius queries through a hashed grid of particle cells.
 */
#include "fx/particles/Bucket.h"
#include "fx/particles/ParticleMath.h"

#include "fx/particles/Emitter.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/Field.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Morvek::fx {

namespace {

using VintraMath::V4;

constexpr jov::AllocCategory kParticleCategory = 12;

void* BucketArrayAlloc(size_t alignment, size_t bytes)
{
    // jov_alloc reports failure by throwing a const char*; turning that into null lets
    // AllocateArrays release the arrays it already has.
    try {
        return jov_alloc(alignment, bytes, kParticleCategory, "particles", __FILE__, __LINE__);
    } catch (const char*) {
        return nullptr;  // the caller gives back what it got and reports false
    }
}

void BucketArrayFree(void* block) { jov_free(block); }

// Envelope defaults of a new bucket: from initial to final over 9999999 s.
void BucketEnvelope(TwoKeysWithVariance& envelope, float value)
{
    envelope.base = V4(0.0f, value, value, 9999999.0f);
    envelope.variance = VintraMath::V4Zero();
    envelope.clamp = V4(0.0f, 9999999.0f, 0.0f, 0.0f);
}

} // namespace

// ---------------------------------------------------------------------------
// Flipbook

FlipbookComputer::~FlipbookComputer()
{
    DeleteArray(sprites);
    sprites = nullptr;
    spriteCount = 0;
}

// A positive tilesZ means one full-size sprite with tilesZ frames; otherwise each of the tilesX by
// tilesY tiles is a frame. With 4 by 2 tiles there are 8 frames, and tile 5 is column 1, row 1: u
// from 0.25 to 0.5, v from 0.5 to 1.
void FlipbookComputer::init(int32_t tilesX, int32_t tilesY, int32_t tilesZ)
{
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    int32_t columns = tilesX, rows = tilesY;
    if (tilesZ > 0) {
        frameCount = uint32_t(tilesZ);
        columns = rows = 1;
    } else {
        frameCount = uint32_t(columns) * uint32_t(rows);
    }
    // frameCount is at least 1 here, since x and y were raised to 1 and z is used just when
    // positive.
    frameCountRecip = 1.0f / float(frameCount);
    const int32_t tiles = columns * rows;
    // The array is reused when the count is unchanged, as from 4 by 2 to 2 by 4; the coordinates
    // are rewritten below in either case.
    if (tiles != spriteCount) {
        DeleteArray(sprites);
        sprites = NewArray<UVSprite>(uint32_t(tiles), 16, __FILE__, __LINE__);
        spriteCount = tiles;
    }
    for (int32_t i = 0; i < tiles; ++i) {
        const int32_t column = i % columns, row = i / columns;
        const float uLow = float(column) / float(columns), uHigh = float(column + 1) / float(columns);
        const float vLow = float(row) / float(rows), vHigh = float(row + 1) / float(rows);
        UVSprite& s = sprites[i];
        // The corners run around the tile: 0 and 1 share vHigh, 2 and 3 share vLow, 0 and 3 share
        // uLow. The mirror swaps in SetFlipbookTiles depend on this order.
        s.uv[0][0] = uLow, s.uv[0][1] = vHigh;
        s.uv[1][0] = uHigh, s.uv[1][1] = vHigh;
        s.uv[2][0] = uHigh, s.uv[2][1] = vLow;
        s.uv[3][0] = uLow, s.uv[3][1] = vLow;
    }
}

// ---------------------------------------------------------------------------
// Shared data

BucketSharedData::ArrayAllocFn& BucketSharedData::ArrayAllocator()
{
    // Returned by reference so that the allocator can be replaced. ArrayFree must be replaced
    // along with it, as the blocks of one are released through the other.
    static ArrayAllocFn allocate = BucketArrayAlloc;
    return allocate;
}

BucketSharedData::ArrayFreeFn& BucketSharedData::ArrayFree()
{
    static ArrayFreeFn release = BucketArrayFree;
    return release;
}

BucketSharedData::BucketSharedData()
{
    // Both keys get the same value and the variance is zero, so rotation and frame stay at 0 and
    // the scales at 1 until something else is stored.
    BucketEnvelope(rot, 0.0f);
    BucketEnvelope(scaleX, 1.0f);
    BucketEnvelope(scaleY, 1.0f);
    BucketEnvelope(scaleZ, 1.0f);
    BucketEnvelope(flipbookFrame, 0.0f);
}

BucketSharedData::~BucketSharedData() { FreeArrays(); }

bool BucketSharedData::AllocateArrays()
{
    // Old arrays are dropped before the new size is requested, so their particle data does not
    // survive this call.
    FreeArrays();
    const size_t n = capacity > 0 ? size_t(capacity) : 0;
    ArrayAllocFn allocate = ArrayAllocator();
    rand = static_cast<float*>(allocate(1, n * sizeof(float)));
    birth = static_cast<float*>(allocate(1, n * sizeof(float)));
    pos = static_cast<V4*>(allocate(16, n * sizeof(V4)));
    vel = static_cast<V4*>(allocate(16, n * sizeof(V4)));
    // All four arrays or none: code that finds one of them may rely on the others.
    if (rand && birth && pos && vel)
        return true;
    FreeArrays();
    // Emitters append while the live count is below the capacity; with no
    // arrays there must be no room.
    capacity = 0;
    liveCount = 0;
    return false;
}

void BucketSharedData::FreeArrays()
{
    ArrayFreeFn release = ArrayFree();
    for (void* block : {static_cast<void*>(rand), static_cast<void*>(birth), static_cast<void*>(pos), static_cast<void*>(vel)})
        if (block)
            release(block);
    // Clearing the pointers makes a second call do nothing, which matters because the Bucket
    // destructor, AllocateArrays and the shared data's destructor all come through here.
    rand = birth = nullptr;
    pos = vel = nullptr;
}

// ---------------------------------------------------------------------------
// Bucket

Bucket::Bucket() = default;

Bucket::~Bucket()
{
    // Without ownsObjects the lists are emptied but their objects live on. The order, ribbon and
    // particle arrays are freed in both cases.
    for (int32_t i = 0; ownsObjects && i < erasers.Count(); ++i)
        delete erasers.At(i);
    erasers.Release();
    // This points at an entry of the erasers list, so it is cleared and not deleted a second time.
    ageEraser = nullptr;
    for (int32_t i = 0; ownsObjects && i < emitters.Count(); ++i)
        delete emitters.At(i);
    emitters.Release();
    for (int32_t i = 0; ownsObjects && i < fields.Count(); ++i)
        delete fields.At(i);
    fields.Release();
    DeleteArray(order);
    order = nullptr;
    if (ownsObjects) {
        delete lifetimeEmitter;
        delete eraserEmitter;
    }
    lifetimeEmitter = eraserEmitter = nullptr;
    FreeArrays();
    ribbonLength = 0;
    DeleteArray(ribbon);
    ribbon = nullptr;
}

// Any name other than "birth", null included, selects kRand; the V4 variant below falls back to
// kPos in the same way.
int32_t Bucket::StringToDataTypeFloat(const char* name) { return name && std::strcmp(name, "birth") == 0 ? kBirth : kRand; }

int32_t Bucket::StringToDataTypeV4(const char* name) { return name && std::strcmp(name, "vel") == 0 ? kVel : kPos; }

namespace {

// The shortest life an Age eraser gives (1e9 without one).
float BucketShortestLife(const Bucket& bucket, bool& hasAge)
{
    float life = 1e9f;
    hasAge = false;
    for (int32_t i = 0; i < bucket.erasers.Count(); ++i) {
        const Eraser* e = bucket.EraserAt(i);
        if (e && e->type == Eraser::kAge) {
            hasAge = true;
            // The variance is added so that the longest-lived particle of each eraser is covered;
            // the minimum is taken because the first eraser to act ends the particle. Ages 2 + 0.5
            // and 4 + 0 give 2.5.
            life = std::min(life, e->maxAge + e->maxAgeVar);
        }
    }
    return life;
}

// Particles one emitter keeps alive; false when it is endless and nothing ages.
bool BucketEmitterNeed(const Emitter& emitter, float life, bool hasAge, float& need)
{
    const int32_t total = emitter.totalToEmit + emitter.totalVar;
    const float rate = emitter.rate + emitter.rateVar;
    // A total of -1 stands for endless emission. With a life of 2.5 s and a rate of 20 per second,
    // 50 particles are alive at once. The 1e9 bound keeps the need of one endless emitter within
    // the int32_t range.
    if (total == -1) {
        if (!hasAge)
            return false;
        need = std::min(1e9f, life * rate);
        return true;
    }
    need = float(total);
    // A finite emitter needs no more than it emits in total: with a total of 30 and life * rate at
    // 50, the need is 30.
    if (hasAge)
        need = std::min(need, life * rate);
    return true;
}

int32_t BucketRibbonCap(float need, uint8_t ribbonLength)
{
    // Each particle takes ribbonLength points, so the particle count is lowered until the points
    // fit the limit. The test for zero also protects the division, as a length of 0 means no
    // ribbon.
    if (ribbonLength != 0 && float(ribbonLength) * need > float(Bucket::kMaxRibbonPoints))
        need = float(Bucket::kMaxRibbonPoints / ribbonLength);
    // The fraction is dropped, so 49.9 becomes 49; the extra one in CapacityForMaxParticles makes
    // up for it.
    return int32_t(std::max(need, 0.0f));
}

} // namespace

int32_t Bucket::ComputeMaxParticlesForEmitter(const Emitter& emitter) const
{
    bool hasAge = false;
    const float life = BucketShortestLife(*this, hasAge);
    float need = 0.0f;
    // -1 tells the caller that no bound exists, which differs from a need of 0.
    if (!BucketEmitterNeed(emitter, life, hasAge, need))
        return -1;
    return BucketRibbonCap(need, ribbonLength);
}

int32_t Bucket::ComputeMaxParticles() const
{
    bool hasAge = false;
    const float life = BucketShortestLife(*this, hasAge);
    float sum = 0.0f;
    for (int32_t i = 0; i < emitters.Count(); ++i) {
        float need = 0.0f;
        // One unbounded emitter makes the whole bucket unbounded, whatever the others need.
        if (!BucketEmitterNeed(*EmitterAt(i), life, hasAge, need))
            return -1;
        sum += need;
    }
    // The ribbon limit is applied to the sum and not per emitter, because all emitters share one
    // ribbon buffer.
    return BucketRibbonCap(sum, ribbonLength);
}

int32_t Bucket::CapacityForMaxParticles(int32_t maxParticles, bool drawnWithModel)
{
    // An unbounded -1 comes out as 0 here, which is no room at all.
    int32_t c = maxParticles + 1;
    if (drawnWithModel)
        c = std::clamp(c, 0, kMaxModelCapacity);
    return std::min(c, kMaxCapacity);
}

bool Bucket::Init(int32_t particleCapacity)
{
    // AllocateArrays sizes its blocks from this value; Init itself builds just the order array.
    capacity = std::max(particleCapacity, 0);
    DeleteArray(order);
    order = NewArray<int32_t>(uint32_t(capacity), 4, __FILE__, __LINE__);
    liveCount = 0;
    StopEmitters();
    // The field flags are worked out afresh from the current list, so a field added after Init is
    // not reflected in them. Both task flags start set and the loop can just clear them, which
    // makes the result independent of field order. A collision plane leaves kFieldsInTask on but
    // needs main-thread work; a sum, collision mesh or world distortion field turns both off, and
    // Update then applies all fields itself.
    flags &= ~(kZeroVelocity | kFieldsInTask | kNoMainThreadField);
    if (fields.Count() > 0)
        flags |= kFieldsInTask | kNoMainThreadField;
    for (int32_t i = 0; i < fields.Count(); ++i) {
        const FieldBase* f = FieldAt(i);
        if (f->vectorFieldType == FieldBase::kVelocity)
            flags |= kZeroVelocity;
        if (f->type == FieldBase::kCollisionPlaneField)
            flags &= ~kNoMainThreadField;
        if (f->type == FieldBase::kSumField || f->type == FieldBase::kCollisionMeshField || f->type == FieldBase::kWorldDistortionField)
            flags &= ~(kFieldsInTask | kNoMainThreadField);
    }
    return true;
}

V4* Bucket::CreateRibbonData(uint8_t length)
{
    // The first ribbon stays: a later call returns it and ignores the new length. A capacity of
    // 100 with length 8 makes 800 points, all zeroed.
    if (ribbon || length == 0)
        return ribbon;
    ribbonLength = length;
    const uint32_t points = uint32_t(capacity) * length;
    ribbon = NewArray<V4>(points, 16, __FILE__, __LINE__);
    for (uint32_t i = 0; i < points; ++i)
        ribbon[i] = VintraMath::V4Zero();
    return ribbon;
}

void Bucket::SetFlipbookTiles(int32_t x, int32_t y, int32_t z, int32_t mirrorMode)
{
    tilesX = uint8_t(std::clamp(x, 0, 255));
    tilesY = uint8_t(std::clamp(y, 0, 255));
    // init rewrites the coordinates of all tiles, so the swaps below start from unmirrored corners
    // and calling this twice does not undo the mirroring.
    flipbook.init(x, y, z);
    int a0 = 0, b0 = 0, a1 = 0, b1 = 0;   // corners exchanged: a0 with b0, a1 with b1
    switch (mirrorMode) {
    case 1:
    // Corners 0 and 3 differ just in v, as do 1 and 2, so exchanging them flips the tile
    // vertically. The pairs 0 with 1 and 2 with 3 flip u, and the diagonal pairs flip both.
    case 7: a0 = 0, b0 = 3, a1 = 1, b1 = 2; break;   // vertical
    case 2:
    case 5: a0 = 0, b0 = 1, a1 = 2, b1 = 3; break;   // horizontal
    case 3: a0 = 0, b0 = 2, a1 = 1, b1 = 3; break;   // both
    default: return;                                 // none, or random only (at draw time)
    }
    for (int32_t i = 0; i < flipbook.spriteCount; ++i) {
        UVSprite& s = flipbook.sprites[i];
        std::swap(s.uv[a0][0], s.uv[b0][0]), std::swap(s.uv[a0][1], s.uv[b0][1]);
        std::swap(s.uv[a1][0], s.uv[b1][0]), std::swap(s.uv[a1][1], s.uv[b1][1]);
    }
}

void Bucket::AddEraser(Eraser* eraser)
{
    erasers.Add(eraser);
    // With several age erasers this holds the last one added, while the capacity estimate looks at
    // all of them.
    if (eraser->type == Eraser::kAge)
        ageEraser = eraser;
}

void Bucket::AddField(FieldBase* field) { fields.Add(field); }

void Bucket::AddEmitter(Emitter* emitter) { emitters.Add(emitter); }

bool Bucket::HasEndlessEmitter() const
{
    for (int32_t i = 0; i < emitters.Count(); ++i)
        if (EmitterAt(i)->totalToEmit == -1)
            return true;
    return false;
}

bool Bucket::LacksAgeEraser() const
{
    for (int32_t i = 0; i < erasers.Count(); ++i)
        if (EraserAt(i)->type == Eraser::kAge)
            return false;
    return true;
}

// Asks the regular emitters alone; the lifetime and eraser emitters have no say. A bucket without
// emitters answers false.
bool Bucket::CanStillEmit() const
{
    for (int32_t i = 0; i < emitters.Count(); ++i)
        if (EmitterAt(i)->CanStillEmit())
            return true;
    return false;
}

void Bucket::Update(float dt, float time)
{
    fieldWorkCount = 0;
    // Emission comes before the fields, so particles born in this update are already within
    // liveCount when the fields are applied. The transform is refreshed first because Emit works
    // from it.
    for (int32_t i = 0; i < emitters.Count(); ++i) {
        Emitter* e = EmitterAt(i);
        e->xform.Refresh(time);
        e->Emit(dt, time, *this);
    }
    if (fields.Count() == 0)
        return;
    // In this mode velocities are not touched here; just the collision planes are refreshed and
    // updated, and kNoMainThreadField says in advance that there are none.
    if (flags & kFieldsInTask) {
        if (flags & kNoMainThreadField)
            return;
        for (int32_t i = 0; i < fields.Count(); ++i) {
            FieldBase* f = FieldAt(i);
            if (f->type != FieldBase::kCollisionPlaneField)
                continue;
            f->xform.Refresh(time);
            FieldBase::update(f);
        }
        return;
    }
    // With a velocity field present the velocities are rebuilt from zero on each update, otherwise
    // its contribution would pile up on that of the last one.
    if (flags & kZeroVelocity)
        for (int32_t p = 0; p < liveCount; ++p)
            vel[p] = VintraMath::V4Zero();
    const V4 step(dt, dt, dt, 0.0f);
    // Fields run in the order added and share vel, so a later field works on what the earlier ones
    // left there.
    for (int32_t i = 0; i < fields.Count(); ++i) {
        FieldBase* f = FieldAt(i);
        f->xform.Refresh(time);
        FieldBase::update(f);
        fieldWorkCount += FieldBase::apply(f, vel, pos, liveCount, step);
    }
}

void Bucket::RunReEmitters(float dt, float time)
{
    // Each live particle of this bucket serves as a source, and the new ones go into the other
    // bucket.
    if (lifetimeEmitter && lifetimeReemitBucket && liveCount > 0) {
        lifetimeEmitter->xform.Refresh(time);
        lifetimeEmitter->ReEmit(dt, time, *lifetimeReemitBucket, *this, 0, liveCount);
    }
    // Erased particles are read from the slots just behind the live ones: 100 before and 97 after
    // erasing gives start 97 and count 3. This has to run after erasing and before the emitters
    // append over those slots. preEraseCount must not be below liveCount, since the difference is
    // passed as a count. The step is 1.0 and not dt, so it does not vary with the frame length.
    if (eraserEmitter && eraserReemitBucket && preEraseCount != liveCount) {
        eraserEmitter->xform.Refresh(time);
        eraserEmitter->ReEmit(1.0f, time, *eraserReemitBucket, *this, liveCount, preEraseCount - liveCount);
    }
}

void Bucket::Trigger()
{
    // Restarts the bucket without giving up its arrays; the old contents simply fall outside the
    // live range.
    liveCount = 0;
    for (int32_t i = 0; i < emitters.Count(); ++i)
        EmitterAt(i)->Trigger();
    for (int32_t i = 0; i < erasers.Count(); ++i)
        EraserAt(i)->xform.Trigger();
    for (int32_t i = 0; i < fields.Count(); ++i)
        FieldAt(i)->xform.Trigger();
    if (lifetimeEmitter)
        lifetimeEmitter->Trigger();
    if (eraserEmitter)
        eraserEmitter->Trigger();
}

void Bucket::Kill()
{
    liveCount = 0;
    StopEmitters();
}

// Live particles are kept, in contrast to Kill, which drops them as well.
void Bucket::StopEmitters()
{
    for (int32_t i = 0; i < emitters.Count(); ++i)
        EmitterAt(i)->Stop();
    if (lifetimeEmitter)
        lifetimeEmitter->Stop();
    if (eraserEmitter)
        eraserEmitter->Stop();
}

// ---------------------------------------------------------------------------
// Spatial hash

BucketHash::Cell* BucketHash::Init(int32_t cells, Bucket* sourceBucket)
{
    // Release also empties the table, so ResizeTable has to follow before cells can be linked;
    // until then FindInRadius finds nothing.
    Release();
    cellCapacity = cells;
    source = sourceBucket;
    cellsInUse = 0;
    pool = NewArray<Cell>(uint32_t(std::max(cells, 0)), 16, __FILE__, __LINE__);
    return pool;
}

void BucketHash::ResizeTable(int32_t size)
{
    // Resets the hash for refilling even when the size stays the same: the pool counts as unused
    // and the slots are cleared below, so no chain from the last fill remains.
    cellsInUse = 0;
    size = std::max(size, 0);
    if (size != tableSize) {
        DeleteArray(table);
        table = NewArray<Cell*>(uint32_t(size), 8, __FILE__, __LINE__);
        tableSize = size;
    }
    for (int32_t i = 0; i < tableSize; ++i)
        table[i] = nullptr;
}

void BucketHash::Release()
{
    ResizeTable(0);
    DeleteArray(pool);
    pool = nullptr;
}

void BucketHash::GetCell(const V4& point, int32_t& cellA, int32_t& cellB) const
{
    float a = 0.0f, b = 0.0f;
    switch (plane) {
    case 0: a = point[0], b = point[2]; break;
    case 1: a = point[0], b = point[1]; break;
    case 2: a = point[1], b = point[2]; break;
    // An unknown plane leaves both outputs as they were, so the caller must initialise them.
    default: return;
    }
    // With a minimum of 0, an extent of 10 and 5 cells, the coordinate 7 gives 3.5 and thus cell
    // 3. Points outside the grid give indices outside 0 to cells - 1, which the caller has to fold
    // back; the extents must not be zero.
    cellA = int32_t((a - minA) / extentA * cellsA);
    cellB = int32_t((b - minB) / extentB * cellsB);
}

int32_t BucketHash::FindInRadius(float radius, const V4& point, int32_t* ids, int32_t maxIds, const int32_t* exclude) const
{
    if (!table || tableSize == 0)
        return 0;
    // Brings the query point into the space of the stored cell positions, which the distance test
    // below compares it with.
    const V4 p = VintraMath::V4Add(ParticleTurn(point, frame), frame.RowV4(3));
    int32_t a0 = 0, b0 = 0, a1 = 0, b1 = 0;
    GetCell(VintraMath::V4Sub(p, V4(radius, 0.0f, radius, 0.0f)), a0, b0);
    GetCell(VintraMath::V4Add(p, V4(radius, 0.0f, radius, 0.0f)), a1, b1);
    const int32_t columns = std::max(int32_t(cellsA), 1), rows = std::max(int32_t(cellsB), 1);
    int32_t found = 0;
    for (int32_t a = a0; a <= a1; ++a)
        for (int32_t b = b0; b <= b1; ++b) {
            // Folds cells outside the grid back into it: with 5 columns and 4 rows, a = 6 and b =
            // 1 give slot 1 * 5 + 1 = 6. Whatever fills the table must use the same formula. As
            // distant cells can share a slot, the distance test below is needed for each entry.
            const int32_t slot = (std::abs(b) % rows) * columns + (std::abs(a) % columns);
            if (slot >= tableSize)
                continue;
            for (const Cell* c = table[slot]; c; c = c->next) {
                bool skip = false;
                // The exclude list may be null and ends at -1, so the id -1 itself cannot be
                // excluded.
                for (const int32_t* e = exclude; e && *e != -1 && !skip; ++e)
                    skip = *e == c->id;
                if (!skip) {
                    const V4 d = VintraMath::V4Sub(p, c->pos);
                    // The comparison is strict, so a particle exactly at the radius is left out
                    // and a radius of 0 finds nothing.
                    if (radius * radius > VintraMath::V4Dot3(d, d))
                        ids[found++] = c->id;
                }
                // Stops at the limit in table order, so a full result is not necessarily the
                // nearest particles.
                if (found >= maxIds)
                    return found;
            }
        }
    return found;
}

} // namespace Morvek::fx
