/*
 * Builds a playable effect from a loaded definition block. The import first creates an empty
 * object for each block, then configures the objects, sizes the buckets, adds creation rules, sets
 * up the render passes and lastly fills the sequencer. Blocks refer to each other by array index,
 * so one shared bundle holds the objects in block order while these indexes are turned into
 * pointers. The bundle also records which objects have been handed over, which decides what is
 * deleted when it is cleared. Callers enter through the asset import function, which keeps the
 * catalog item locked while its blocks are being read.
 */
#include "fx/particles/EffectImport.h"

#include "fx/effects/EffectSystems.h"
#include "fx/particles/Bucket.h"
#include "fx/particles/Effect.h"
#include "fx/particles/EffectDefRead.h"
#include "fx/particles/EffectDefinition.h"
#include "fx/particles/Emitter.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/Field.h"
#include "fx/particles/RenderPass.h"
#include "fx/particles/Sequencer.h"

#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek::fx {

using namespace defn;
using VintraMath::V4;

namespace {


// Reads a four-float vector. The fallback is returned when the field does not yield one, so a
// caller can pass an object's present value to keep it.
V4 ImpVec(const Def::FieldHandle& f, const V4& fallback = V4(0.0f, 0.0f, 0.0f, 0.0f))
{
    float v[4];
    return DefnVectorOf(f, v) ? VintraMath::V4LoadUA(v) : fallback;
}

V4 ImpSplat(float v) { return VintraMath::V4Splat(v); }

// Guards each index read from a block. Callers read a missing index as -1, which fails here, and
// with a count of 3 only 0, 1 and 2 pass.
bool ImpValid(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }

// The first four "xform" rows as the base matrix, world recomputed.
void ImpApplyXform(AnimatedXform& xform, const Def::FieldHandle& block)
{
    const Def::FieldHandle rows = block.find("xform");
    // With fewer than four rows the matrix stays as the constructor left it, and the world matrix
    // is not recomputed either.
    if (DefnCountOf(rows) < 4)
        return;
    for (int r = 0; r < 4; ++r) {
        // Zeroed for each row, so a row that cannot be read does not repeat the values of the row
        // before it.
        float v[4] = {0, 0, 0, 0};
        DefnVectorAt(rows, r, v);
        for (int c = 0; c < 4; ++c)
            xform.base.m[r][c] = v[c];
    }
    xform.UpdateWorld();
}

// Only the first entry of the track array is used. A key is taken for each block that has a track
// entry, even one without data, so the numbering depends on the order of the calls: starting from
// 1000, the first block with a track gets 1000 and the next 1001. A repeated import of the same
// asset must ask in the same order to find its shared storage again.
void ImpApplyTrack(XformCurve& curve, const Def::FieldHandle& block, uint32_t& nextKey)
{
    const Def::FieldHandle tracks = block.find("animationtrack");
    if (DefnCountOf(tracks) == 0)
        return;
    DefFieldHandleToAnimationTracks(curve, tracks.at(0), nextKey++);
}

// Returns 0 for an absent or empty name, without hashing it. Callers take 0 as "not exposed" and
// leave the object's own value alone.
uint32_t ImpExposed(const Def::FieldHandle& block)
{
    const char* name = DefnTextOf(block.find("exposeXForm"));
    return *name ? NameCrc(name) : 0;
}

// An unknown type gives null. The import still stores that null, so later emitters keep the index
// other blocks use for them.
Emitter* ImpNewEmitter(int32_t type)
{
    switch (type) {
    case Emitter::kXZPlane: return new XZPlaneEmitter;
    case Emitter::kBox: return new BoxEmitter;
    case Emitter::kSphere: return new SphereEmitter;
    case Emitter::kSphereSurface: return new SphereSurfaceEmitter;
    case Emitter::kLine: return new LineEmitter;
    case Emitter::kPoint: return new PointEmitter;
    case Emitter::kHeat: return new HeatEmitter;
    case Emitter::kCircle: return new CircleEmitter;
    case Emitter::kCircleSurface: return new CircleSurfaceEmitter;
    default: return nullptr;
    }
}

// The age, plane and heat types share the base class and differ only in the type passed to it; the
// sphere has its own class because it carries a radius.
Eraser* ImpNewEraser(int32_t type)
{
    Eraser* eraser = nullptr;
    switch (type) {
    case Eraser::kAge: eraser = new Eraser(Eraser::kAge); break;
    case Eraser::kXZPlane: eraser = new Eraser(Eraser::kXZPlane); break;
    case Eraser::kHeat: eraser = new Eraser(Eraser::kHeat); break;
    case Eraser::kSphere: eraser = new SphereEraser; break;
    default: return nullptr;
    }
    // A starting value only: ImpConfigureEraser overwrites it with what the block says.
    eraser->ignoreParent = true;
    eraser->exposedNameCrc = 0;
    return eraser;
}

FieldBase* ImpNewField(int32_t type)
{
    FieldBase* field = nullptr;
    switch (type) {
    case FieldBase::kEmptyField:
    case FieldBase::kWindField:
    case FieldBase::kSumField:
    case FieldBase::kDragField: field = new FieldBase(type); break;
    case FieldBase::kSwirlField: field = new SwirlField; break;
    case FieldBase::kVortexField: field = new VortexField; break;
    case FieldBase::kRadialField: field = new RadialField; break;
    case FieldBase::kUniformVectorField: field = new UniformVectorField; break;
    case FieldBase::kNoiseField: field = new NoiseField; break;
    case FieldBase::kPointAttractorField: field = new PointAttractorField; break;
    case FieldBase::kRandomNumberField: {
        auto* random = new RandomNumberField;
        uint32_t& seed = VisualFXImport::RandomFieldSeed();
        // One step of a linear congruential generator, wrapping at 32 bits. The multiplier and the
        // odd increment give it the full period, so successive random fields get different seeds
        // for 2^32 steps as long as nothing else writes the state.
        seed = seed * 1664525u + 1013904223u;
        random->seed = seed;
        field = random;
        break;
    }
    case FieldBase::kCollisionPlaneField: field = new CollisionPlaneField; break;
    case FieldBase::kCollisionMeshField: field = new CollisionMeshField; break;
    default: return nullptr;
    }
    field->ignoreParent = true;
    field->exposedNameCrc = 0;
    // Drag and mesh collision fields start as accelerations and the others as velocities, while
    // the plane collision field keeps what its constructor set. ImpConfigureField uses this value
    // as the default when the block names no vector type.
    if (type != FieldBase::kCollisionPlaneField)
        field->vectorFieldType =
            type == FieldBase::kDragField || type == FieldBase::kCollisionMeshField ? FieldBase::kAcceleration : FieldBase::kVelocity;
    return field;
}

// Expects e to have been created from the same block, because the casts below follow the block's
// type and not the object's. All buckets and emitters must already exist in b, since a heat
// emitter may name one that comes later in the arrays.
void ImpConfigureEmitter(Emitter* e, const Def::FieldHandle& E, EffectBundle& b, uint32_t& nextKey)
{
    switch (DefnIntOf(E.find("type"), -1)) {
    case Emitter::kHeat: {
        const int32_t bucket = DefnIntOf(E.find("HeatEmitter_Bucket"), -1);
        const int32_t emitter = DefnIntOf(E.find("HeatEmitter_Emitter"), -1);
        // Both indexes must be in range, otherwise the heat emitter is left without a source being
        // set here.
        if (ImpValid(bucket, b.buckets.size()) && ImpValid(emitter, b.emitters.size()))
            static_cast<HeatEmitter*>(e)->SetSource(b.buckets[size_t(bucket)], b.emitters[size_t(emitter)]);
        break;
    }
    case Emitter::kCircle: static_cast<CircleEmitter*>(e)->SetAngle(DefnFloatOf(E.find("CircleEmitter_Angle"), 360.0f)); break;
    case Emitter::kCircleSurface:
        static_cast<CircleSurfaceEmitter*>(e)->SetAngle(DefnFloatOf(E.find("CircleSurfaceEmitter_Angle"), 360.0f));
        break;
    case Emitter::kLine: {
        auto* line = static_cast<LineEmitter*>(e);
        line->start = ImpVec(E.find("LineEmitter_LineStart"), line->start);
        line->end = ImpVec(E.find("LineEmitter_LineEnd"), line->end);
        break;
    }
    default: break;
    }
    e->rate = DefnFloatOf(E.find("emitspersec"), 0.0f);
    e->rateVar = DefnFloatOf(E.find("emitspersecVar"), 0.0f);
    e->totalToEmit = DefnIntOf(E.find("totalToEmit"), -1);
    // A total of -1 gets no variance, so the limit computed next stays exactly -1 instead of
    // drifting to another number.
    e->totalVar = e->totalToEmit == -1 ? 0 : DefnIntOf(E.find("totalToEmitVar"), 0);
    // The variance is scaled by the emitter's own random value and truncated to a whole number.
    // With a total of 100, a variance of 25 and a random value of 0.5 the limit is 100 + 12 = 112.
    e->limit = e->totalToEmit + int32_t(float(e->totalVar) * e->totalRandom);
    e->randomPeriod = DefnFloatOf(E.find("rndSeedPeriod"), 1.0f);
    e->randomPeriodVar = DefnFloatOf(E.find("rndSeedPeriodVar"), 0.0f);
    e->reemitType = DefnIntOf(E.find("reemitType"), Emitter::kStickXZ);
    ImpApplyXform(e->xform, E);
    ImpApplyTrack(e->xform.curve, E, nextKey);
    if (uint32_t crc = ImpExposed(E))
        e->exposedNameCrc = crc;
}

void ImpConfigureEraser(Eraser* r, const Def::FieldHandle& R, uint32_t& nextKey)
{
    r->ignoreParent = DefnBoolOf(R.find("ignoreParentXform"));
    ImpApplyXform(r->xform, R);
    ImpApplyTrack(r->xform.curve, R, nextKey);
    // The remaining eraser types need nothing beyond the transform and track applied above.
    if (r->type == Eraser::kAge) {
        r->maxAge = DefnFloatOf(R.find("AgeEraser_MaxAge"), r->maxAge);
        r->maxAgeVar = DefnFloatOf(R.find("AgeEraser_MaxAgeVar"), 0.0f);
    } else if (r->type == Eraser::kSphere) {
        static_cast<SphereEraser*>(r)->radius = ImpSplat(DefnFloatOf(R.find("SphereEraser_Radius"), 1.0f));
    }
    if (uint32_t crc = ImpExposed(R))
        r->exposedNameCrc = crc;
}

// Takes the whole field list because a sum field points at other fields. The list must hold all
// created fields by then, though those after this one are not configured yet.
void ImpConfigureField(FieldBase* f, const Def::FieldHandle& F, const std::vector<FieldBase*>& fields, uint32_t& nextKey)
{
    f->ignoreParent = DefnBoolOf(F.find("ignoreParentXform"));
    ImpApplyXform(f->xform, F);
    ImpApplyTrack(f->xform.curve, F, nextKey);
    auto fl = [&](const char* name, float fallback) { return DefnFloatOf(F.find(name), fallback); };
    switch (f->type) {
    case FieldBase::kSwirlField: {
        auto* s = static_cast<SwirlField*>(f);
        s->amplitude = ImpSplat(fl("SwirlField_Amplitude", 1.0f));
        s->useTime = DefnBoolOf(F.find("SwirlField_UseTime"));
        s->timeScale = fl("SwirlField_TimeScale", s->timeScale);
        s->dimension = fl("SwirlField_Dimension", s->dimension);
        s->lacunarity = fl("SwirlField_Lacunarity", s->lacunarity);
        s->cutoff = int16_t(DefnIntOf(F.find("SwirlField_Cutoff"), s->cutoff));
        break;
    }
    case FieldBase::kVortexField: static_cast<VortexField*>(f)->amplitude = ImpSplat(fl("VortexField_Amplitude", 1.0f)); break;
    case FieldBase::kRadialField:
        static_cast<RadialField*>(f)->amplitude = ImpSplat(fl("RadialField_Amplitude", 1.0f));
        static_cast<RadialField*>(f)->constant = DefnBoolOf(F.find("RadialField_Constant"));
        break;
    case FieldBase::kUniformVectorField:
        static_cast<UniformVectorField*>(f)->direction = ImpVec(F.find("UniformVectorField_Direction"));
        break;
    case FieldBase::kWindField:
        f->speed = fl("WindField_Speed", f->speed);
        f->sourceType = DefnIntOf(F.find("WindField_SrcType"), 0);
        break;
    case FieldBase::kNoiseField:
        static_cast<NoiseField*>(f)->constantMagnitude = DefnBoolOf(F.find("NoiseField_ConstMag"));
        static_cast<NoiseField*>(f)->amplitude = ImpSplat(fl("NoiseField_Amplitude", 1.0f));
        break;
    case FieldBase::kSumField: {
        const Def::FieldHandle parts = F.find("SumField_Fields");
        f->subFields.Reserve(DefnCountOf(parts));
        for (int32_t i = 0, n = DefnCountOf(parts); i < n; ++i) {
            const int32_t index = DefnIntOf(parts.at(i), -1);
            // Skips indexes out of range and slots left null by an unknown field type, so
            // subFields receives no null pointers from here.
            if (ImpValid(index, fields.size()) && fields[size_t(index)])
                f->subFields.Add(fields[size_t(index)]);
        }
        break;
    }
    case FieldBase::kDragField: f->drag = fl("DragField_Drag", 0.0f); break;
    case FieldBase::kPointAttractorField:
        static_cast<PointAttractorField*>(f)->point = ImpVec(F.find("PointAttractorField_Point"));
        static_cast<PointAttractorField*>(f)->amount = ImpSplat(fl("PointAttractorField_Amount", 0.0f));
        break;
    case FieldBase::kRandomNumberField:
        static_cast<RandomNumberField*>(f)->constantMagnitude = DefnBoolOf(F.find("RandomNumberField_ConstMag"));
        static_cast<RandomNumberField*>(f)->amplitude = ImpSplat(fl("RandomNumberField_Amplitude", 1.0f));
        break;
    case FieldBase::kCollisionPlaneField:
        static_cast<CollisionPlaneField*>(f)->damping = ImpSplat(fl("CollisionPlaneField_Damping", 1.0f));
        static_cast<CollisionPlaneField*>(f)->friction = ImpSplat(fl("CollisionPlaneField_Friction", 1.0f));
        break;
    case FieldBase::kCollisionMeshField:
        static_cast<CollisionMeshField*>(f)->damping = ImpSplat(fl("CollisionMeshField_Damping", 1.0f));
        static_cast<CollisionMeshField*>(f)->friction = ImpSplat(fl("CollisionMeshField_Friction", 1.0f));
        break;
    default: break;
    }
    // Drag, fluid and bucket fields, and types numbered above the mesh collision field, do not
    // take a vector type from the block. The others keep their present value when the block has
    // none.
    if (f->type != FieldBase::kDragField && f->type <= FieldBase::kCollisionMeshField && f->type != FieldBase::kFluidField &&
        f->type != FieldBase::kBucketField)
        f->vectorFieldType = DefnIntOf(F.find("VectorField_Type"), f->vectorFieldType);
    if (uint32_t crc = ImpExposed(F))
        f->exposedNameCrc = crc;
}

// Envelopes are stored as arrays of which only the first entry is read. When the array is empty,
// out keeps the values it was constructed with.
void ImpEnvelope(TwoKeysWithVariance& out, const Def::FieldHandle& B, const char* name)
{
    const Def::FieldHandle array = B.find(name);
    if (DefnCountOf(array) > 0)
        DefFieldHandleToEnvelope(out, array.at(0));
}

void ImpConfigureBucket(Bucket* bucket, const Def::FieldHandle& B, EffectBundle& b, const V4& colourScale)
{
    // Emitters, erasers and fields are handed to the effect, and two buckets may list the same
    // one. A bucket that freed its objects would therefore destroy them a second time.
    bucket->ownsObjects = false;
    if (DefnIntOf(B.find("XformHierarchyType"), 0) == 1)
        bucket->flags |= BucketSharedData::kWorldSpace;
    bucket->castReflections = DefnBoolOf(B.find("castReflections"));
    const Def::FieldHandle emitters = B.find("emitters"), erasers = B.find("erasers"), fields = B.find("fields");
    bucket->emitters.Reserve(DefnCountOf(emitters));
    for (int32_t i = 0, n = DefnCountOf(emitters); i < n; ++i) {
        const int32_t index = DefnIntOf(emitters.at(i), -1);
        // A listed emitter that is out of range or was never created is left out, so the bucket's
        // list can be shorter than the block's. Erasers and fields below follow the same rule.
        if (ImpValid(index, b.emitters.size()) && b.emitters[size_t(index)])
            bucket->AddEmitter(b.emitters[size_t(index)]);
    }
    bucket->erasers.Reserve(DefnCountOf(erasers));
    for (int32_t i = 0, n = DefnCountOf(erasers); i < n; ++i) {
        const int32_t index = DefnIntOf(erasers.at(i), -1);
        if (ImpValid(index, b.erasers.size()) && b.erasers[size_t(index)])
            bucket->AddEraser(b.erasers[size_t(index)]);
    }
    bucket->fields.Reserve(std::max(1, DefnCountOf(fields)));
    for (int32_t i = 0, n = DefnCountOf(fields); i < n; ++i) {
        const int32_t index = DefnIntOf(fields.at(i), -1);
        if (ImpValid(index, b.fields.size()) && b.fields[size_t(index)])
            bucket->AddField(b.fields[size_t(index)]);
    }
    auto emitterAt = [&](const char* name) -> Emitter* {
        const int32_t index = DefnIntOf(B.find(name), -1);
        return ImpValid(index, b.emitters.size()) ? b.emitters[size_t(index)] : nullptr;
    };
    // May return a bucket that has not been configured yet, or this very bucket. That works
    // because all buckets are created before the first one is configured and only the pointer is
    // stored.
    auto bucketAt = [&](const char* name) -> Bucket* {
        const int32_t index = DefnIntOf(B.find(name), -1);
        return ImpValid(index, b.buckets.size()) ? b.buckets[size_t(index)] : nullptr;
    };
    bucket->lifetimeEmitter = emitterAt("lifetimeEmitter");
    bucket->eraserEmitter = emitterAt("eraserEmitter");
    bucket->lifetimeReemitBucket = bucketAt("lifetimeReemitBucket");
    bucket->eraserReemitBucket = bucketAt("eraserReemitBucket");
    // Clears the old sort bits before setting the new ones, leaving the other flags alone. Only
    // the low five bits of the value are used, so 33 would be stored as 1.
    bucket->flags = (bucket->flags & ~uint32_t(BucketSharedData::kSortMask)) |
                    ((uint32_t(DefnIntOf(B.find("sort"), 0)) & 31u) << BucketSharedData::kSortShift);
    bucket->anchor = V4(DefnFloatOf(B.find("anchorx"), 0.0f), DefnFloatOf(B.find("anchory"), 0.0f), 0.0f, 0.0f);
    const Def::FieldHandle colour = B.find("color");
    if (DefnCountOf(colour) > 0) {
        DefFieldHandleToColorCurve(bucket->color, colour.at(0), colourScale);
    } else {
        // A bucket without a colour block draws white rather than reading nothing.
        bucket->color.curve.reserve(1);
        // The single key at time 0 holds the effect's colour multiplier, so a bucket without a
        // colour block is still tinted along with the rest of the effect.
        bucket->color.curve.set(0, 0.0f, colourScale);
    }
    // Only ever sets a bit; a false or missing field leaves the flag as it was.
    auto flag = [&](const char* name, uint32_t bit) {
        if (DefnBoolOf(B.find(name)))
            bucket->flags |= bit;
    };
    flag("color_perparticle", BucketSharedData::kColorPerParticle);
    flag("scale_enabled", BucketSharedData::kScaleEnabled);
    flag("scale_perparticle", BucketSharedData::kScalePerParticle);
    ImpEnvelope(bucket->scaleX, B, "scalex");
    ImpEnvelope(bucket->scaleY, B, "scaley");
    ImpEnvelope(bucket->scaleZ, B, "scalez");
    flag("rot_enabled", BucketSharedData::kRotEnabled);
    flag("rot_perparticle", BucketSharedData::kRotPerParticle);
    ImpEnvelope(bucket->rot, B, "rot");
    ImpEnvelope(bucket->flipbookFrame, B, "flipbook");
    const int32_t flip = DefnIntOf(B.find("textureflip"), 0);
    bucket->textureFlip = uint8_t(flip);
    // The depth count defaults to 0, unlike the other two. The render pass setup reads the same
    // field and treats 1 or more as a volume flipbook.
    bucket->SetFlipbookTiles(DefnIntOf(B.find("flipbook-tilesx"), 1), DefnIntOf(B.find("flipbook-tilesy"), 1),
                             DefnIntOf(B.find("flipbook-tilesz"), 0), flip);
}

// Looks at the pass blocks rather than the pass objects, because bucket capacities are settled
// before any model is loaded. One pass with a geometry name is enough.
bool ImpDrawnWithModel(const Def::FieldHandle& passes, int32_t bucketIndex)
{
    for (int32_t p = 0, n = DefnCountOf(passes); p < n; ++p) {
        const Def::FieldHandle P = passes.at(p);
        if (DefnIntOf(P.find("bucket"), -1) == bucketIndex && *DefnTextOf(P.find("geometryname")))
            return true;
    }
    return false;
}

V4 ImpNormalised(const V4& v)
{
    const float x = v[0], y = v[1], z = v[2];
    const float lengthSq = x * x + y * y + z * z;
    // Written as a negated comparison so that a NaN length also ends here. Vectors too short to
    // have a usable direction, including a missing one read as zeros, become +Y.
    if (!(lengthSq > 1.1920929e-07f))
        return V4(0.0f, 1.0f, 0.0f, 1.0f);
    float r = ApproxRsqrt(lengthSq);
    // One Newton-Raphson step sharpens the approximate reciprocal root. For a squared length of 4
    // and an estimate of 0.49 it gives 0.49 * (1.5 - 0.4802) = 0.4997, close to the exact 0.5.
    r = r * (1.5f - 0.5f * lengthSq * r * r);
    return V4(x * r, y * r, z * r, 1.0f);
}

// Finds the material for a pass, with the texture put in through a material override when one is
// named. Each failure along the way leads to a simpler result: the debug texture, then the plain
// material, and in the end the colour-alpha material.
AssetCatalogItem* ImpResolveMaterial(const char* materialName, const char* textureName)
{
    FixedSizeString<256> M, T;
    M.safeset(materialName);
    T.safeset(textureName);
    // Hashes the fixed-size copies, the same text the lookups below use, so a cache key and the
    // assets it stands for cannot differ.
    const VisualFXImport::EffectMaterial key{NameCrc(T.c_str()), NameCrc(M.c_str())};
    auto& cache = VisualFXImport::MaterialCache();
    AssetCatalogItem* result = nullptr;
    if (auto found = cache.find(key); found != cache.end()) {
        result = found->second;
    } else if (M.length() > 0 && (AssetCatalog::State() != nullptr)) {
        AssetCatalog::SetLoadContext(M.c_str());
        AssetCatalogItem* item = AssetCatalog::FindAsset(NameCrc(M.c_str()), ASSET_TYPE_MATERIAL, false);
        // The item stays locked until the end of this block. No path inside returns early, so the
        // unlock at the bottom is reached whenever the lock succeeded.
        auto* material = item ? static_cast<Material*>(AssetCatalog::LockAsset(item)) : nullptr;
        if (material) {
            // Added only when absent, so a cull mode the material already has is kept.
            if (!material->GetProperty("CullMode"))
                material->AddProperty<int>("CullMode", 2, 1, true, 1, true, false);
            AssetCatalog::PreloadItem(item, false);
            if (T.length() == 0) {
                result = item;
            } else {
                AssetCatalog::SetLoadContext(T.c_str());
                AssetCatalogItem* texture = AssetCatalog::FindAsset(NameCrc(T.c_str()), ASSET_TYPE_TEXTURE, false);
                if (!texture)
                    texture = AssetCatalog::FindAsset(NameCrc("VFX_Debug_missing"), ASSET_TYPE_TEXTURE, false);
                if (!texture) {
                    result = item;
                } else {
                    AssetCatalog::PreloadItem(texture, false);
                    FixedSizeString<256> overrideName;
                    // The override is named by material and texture together, so the same material
                    // with two textures gives two overrides. The catalog's own name is preferred
                    // over the name in the block.
                    overrideName.safeset(item->mName ? item->mName : M.c_str());
                    overrideName += T.c_str();
                    if (AssetCatalogItem* over = GetMaterialOverride(item->mName ? item->mName : M.c_str(), overrideName.c_str())) {
                        // The lock can fail. The result is remembered so that only a lock actually
                        // taken is given back; the texture is set and the cache filled in either
                        // case.
                        const bool lockedOverride = AssetCatalog::LockAsset(over) != nullptr;
                        SetMaterialTexture(over, "BaseTexture", texture);
                        // Only overrides are cached. A plain material without a texture is looked
                        // up and wired again on each call.
                        cache[key] = over;
                        if (lockedOverride)
                            AssetCatalog::UnlockAsset(over);
                        result = over;
                    }
                }
            }
            if (result)
                WireMaterial(result);
            AssetCatalog::UnlockAsset(item);
        }
    }
    // Also catches a cached item whose data is no longer loaded, and an override that could not be
    // made. The caller therefore gets the default material instead of an item without data.
    if (!result || !result->mData)
        return GetColAlphaMaterial();
    return result;
}

// The catalog lookup only serves to turn the given name into the stored one; if that fails, the
// name is tried as it stands. The standard ribbon material is the second choice, and null is
// returned when that does not load either.
AssetCatalogItem* ImpRibbonMaterial(const char* name)
{
    AssetCatalogItem* item = (AssetCatalog::State() != nullptr) ? AssetCatalog::FindAsset(NameCrc(name), ASSET_TYPE_MATERIAL, true) : nullptr;
    AssetCatalogItem* loaded = LoadMaterial(item && item->mName ? item->mName : name);
    if (!loaded)
        loaded = LoadMaterial("ParticleRibbons.material");
    if (loaded)
        WireMaterial(loaded);
    return loaded;
}

// A cue for a sound key, or 0 when the key is to be dropped.
uint32_t ImpSoundCue(const SequencerTrack& misc, const char* func, const Effect& effect)
{
    const uint32_t c = NameCrc(func);
    // A sound already in the track lends its cue to later keys with the same name, so a sound used
    // by three keys makes one cue if the first key was accepted.
    for (const SequencerKey& k : misc.keys)
        if (k.type == kSequencerSound && k.soundKey == c && k.cue != 0)
            return k.cue;
    if (!(AssetCatalog::State() != nullptr) || AssetCatalog::ContainsAsset(c, ASSET_TYPE_CUE) != 0)
        return 0;
    AssetCatalogItem* item = AssetCatalog::FindAsset(c, ASSET_TYPE_CUE, true);
    if (!item || item->mAssetType != ASSET_TYPE_CUE)
        return 0;
    // The locked data is the catalog's definition record; the cue is made from its definition.
    const auto* record = static_cast<const Def::Definition*>(AssetCatalog::LockAsset(item));
    if (!record)
        return 0;
    const void* definition = record->mData;
    uint32_t cue = 0;
    bool culled = false;
    // The cue is placed at the translation row of the effect's world matrix as it stands during
    // the import. Without the service, or with sound keys turned off, the cue stays 0 and the key
    // is dropped.
    if (GetVisualEffectMgr()->soundKeysEnabled && GetSequencerSoundServices().cueCreate)
        cue = GetSequencerSoundServices().cueCreate(c, &culled, definition, effect.world.m[3][0], effect.world.m[3][1],
                                                    effect.world.m[3][2]);
    // Must follow the cue creation, because the definition pointer leads into the locked record.
    AssetCatalog::UnlockAsset(item);
    return cue;
}

bool ImpBeginsWith(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

void ImpBuildSequencer(Effect& effect, const Def::FieldHandle& E, EffectBundle& b)
{
    Sequencer& s = effect.sequencer;
    const Def::FieldHandle keys = E.find("sequencer");
    const int32_t n = DefnCountOf(keys);
    // The first round only counts keys into expectedKeys and the second adds them, so each track's
    // count is complete before its first key arrives. The count can exceed the number of keys
    // added, since a sound key without a usable cue is counted too.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t k = 0; k < n; ++k) {
            const Def::FieldHandle key = keys.at(k);
            FixedSizeString<16> type;
            type.safeset(DefnTextOf(key.find("functype")));
            const char* func = DefnTextOf(key.find("func"));
            const int32_t i = DefnIntOf(key.find("object_index"), -1);
            const float time = DefnFloatOf(key.find("time"), -1.0f);
            if (std::strcmp(type.c_str(), "vfx") == 0) {
                // The text after the object word is the function name: "bucketstart" with a valid
                // index passes "start" to that bucket's track. Keys with an index out of range are
                // ignored in both rounds.
                if (ImpBeginsWith(func, "bucket") && ImpValid(i, b.buckets.size())) {
                    Bucket* bucket = b.buckets[size_t(i)];
                    if (pass == 0)
                        ++s.bucketTracks[bucket].expectedKeys;
                    else
                        s.push_back(bucket, func + 6, time);
                } else if (i >= 0 && ImpBeginsWith(func, "emitter") && ImpValid(i, b.emitters.size())) {
                    Emitter* emitter = b.emitters[size_t(i)];
                    if (pass == 0)
                        ++s.emitterTracks[emitter].expectedKeys;
                    else
                        s.push_back(emitter, func + 7, time);
                } else if (ImpBeginsWith(func, "effect")) {
                    if (pass == 0)
                        ++s.effectTrack.expectedKeys;
                    else if (ImpValid(i, b.emitters.size()))
                        s.effectTrack.push_back(&effect, func + 6, time);
                }
            } else if (std::strcmp(type.c_str(), "lua") == 0) {
                if (pass == 0)
                    ++s.miscTrack.expectedKeys;
                else
                    s.miscTrack.push_back(func, time);
            } else if (std::strcmp(type.c_str(), "sound") == 0) {
                if (pass == 0) {
                    ++s.miscTrack.expectedKeys;
                } else if (GetVisualEffectMgr()->soundKeysEnabled) {
                    const uint32_t cue = ImpSoundCue(s.miscTrack, func, effect);
                    const SequencerSoundServices& services = GetSequencerSoundServices();
                    // A missing validity service counts as a refusal, so the key is not added.
                    if (cue != 0 && services.cueIsValid && services.cueIsValid(cue))
                        s.miscTrack.push_back(cue, func, DefnBoolOf(key.find("soundPlay")),
                                              DefnBoolOf(key.find("soundStopWhenDone")), time);
                }
            }
        }
    }
    const Def::FieldHandle setups = E.find("sequencertracks");
    for (int32_t t = 0, m = DefnCountOf(setups); t < m; ++t) {
        const Def::FieldHandle setup = setups.at(t);
        const char* objectType = DefnTextOf(setup.find("object_type"));
        const int32_t i = DefnIntOf(setup.find("object_index"), -1);
        SequencerTrack* track = nullptr;
        if (std::strcmp(objectType, "bucket") == 0 && ImpValid(i, b.buckets.size()))
            track = &s.bucketTracks[b.buckets[size_t(i)]];
        else if (std::strcmp(objectType, "emitter") == 0 && ImpValid(i, b.emitters.size()))
            track = &s.emitterTracks[b.emitters[size_t(i)]];
        else if (std::strcmp(objectType, "effect") == 0)
            track = &s.effectTrack;
        else if (std::strcmp(objectType, "lua") == 0)
            track = &s.miscTrack;
        // An unknown object type or a bad index leaves track null, and the setup entry is skipped.
        if (track) {
            track->loopPoint = DefnFloatOf(setup.find("looppoint"), -1.0f);
            track->loopPointVariance = DefnFloatOf(setup.find("looppointVar"), 0.0f);
        }
    }
}

// Destroys the effect with the emitters, erasers and fields it owns, then
// the buckets and passes (a failed import).
void ImpDiscardAll(EffectBundle& b)
{
    delete b.effect;
    b.effect = nullptr;
    // The import marks buckets and passes as adopted before the effect is actually given them, so
    // deleting the effect does not free them. Resetting the marks makes Clear delete them. The
    // marks of emitters, erasers and fields must stay set, because those went with the effect.
    std::fill(b.passAdopted.begin(), b.passAdopted.end(), false);
    std::fill(b.bucketAdopted.begin(), b.bucketAdopted.end(), false);
    b.Clear();
}

} // namespace

EffectBundle::EffectBundle()
{
    // Room for 20 entries per list up front. The lists still grow beyond that, and clearing them
    // keeps the memory for the next import.
    for (auto* list : {&passAdopted, &bucketAdopted, &emitterAdopted, &eraserAdopted, &fieldAdopted})
        list->reserve(20);
    passes.reserve(20);
    buckets.reserve(20);
    emitters.reserve(20);
    erasers.reserve(20);
    fields.reserve(20);
}

// Deletes what nobody has adopted and empties the lists. Each adoption list must be as long as its
// object list, since both are read with the same index; null entries are passed over. The effect
// pointer is only forgotten, so a caller that wants the effect destroyed has to do that first.
void EffectBundle::Clear()
{
    effect = nullptr;
    for (size_t i = 0; i < passes.size(); ++i)
        if (passes[i] && !passAdopted[i])
            delete passes[i];
    for (size_t i = 0; i < buckets.size(); ++i)
        if (buckets[i] && !bucketAdopted[i])
            delete buckets[i];
    for (size_t i = 0; i < emitters.size(); ++i)
        if (emitters[i] && !emitterAdopted[i])
            delete emitters[i];
    for (size_t i = 0; i < erasers.size(); ++i)
        if (erasers[i] && !eraserAdopted[i])
            delete erasers[i];   // gives its track's shared reference back
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] && !fieldAdopted[i])
            delete fields[i];
    passes.clear();
    buckets.clear();
    emitters.clear();
    erasers.clear();
    fields.clear();
    passAdopted.clear();
    bucketAdopted.clear();
    emitterAdopted.clear();
    eraserAdopted.clear();
    fieldAdopted.clear();
}

// Lives as long as the program and is shared by all imports, so effects using the same material
// and texture pair receive the same override item.
std::map<VisualFXImport::EffectMaterial, AssetCatalogItem*>& VisualFXImport::MaterialCache()
{
    static std::map<EffectMaterial, AssetCatalogItem*> cache;
    return cache;
}

// Kept between imports, so importing the same asset twice gives its random fields different seeds.
uint32_t& VisualFXImport::RandomFieldSeed()
{
    static uint32_t seed = 0x00A0CCD0u;
    return seed;
}

// One bundle serves all imports, and each import begins by clearing it. A second import must not
// start before the first has finished.
EffectBundle& VisualFXImport::Bundle()
{
    static EffectBundle bundle;
    return bundle;
}

Effect* VisualFXImport::operator()(const void* assets, uint32_t assetId) const
{
    std::string refusal;
    if (!CheckEffectDefinition(assets, refusal))
        return nullptr;
    const Def::BlockHandle A{Def::DefTypeFromName(kVisualFxRootType), const_cast<void*>(assets)};
    const Def::FieldHandle emitterBlocks = A.find("emitters"), eraserBlocks = A.find("erasers"), fieldBlocks = A.find("fields");
    const Def::FieldHandle bucketBlocks = A.find("buckets"), passBlocks = A.find("renderpasses");
    // Reading entry 0 relies on the check above, which refuses a definition without an effect
    // block.
    const Def::FieldHandle E = A.find("effect").at(0);
    EffectBundle& b = Bundle();
    b.Clear();

    for (int32_t i = 0, n = DefnCountOf(emitterBlocks); i < n; ++i) {
        // The result is stored even when null, so position i in the list always matches block i.
        // The loops below depend on that when they fetch the block again by index.
        b.emitters.push_back(ImpNewEmitter(DefnIntOf(emitterBlocks.at(i).find("type"), -1)));
        b.emitterAdopted.push_back(false);
    }
    for (int32_t i = 0, n = DefnCountOf(eraserBlocks); i < n; ++i) {
        b.erasers.push_back(ImpNewEraser(DefnIntOf(eraserBlocks.at(i).find("type"), -1)));
        b.eraserAdopted.push_back(false);
    }
    for (int32_t i = 0, n = DefnCountOf(fieldBlocks); i < n; ++i) {
        b.fields.push_back(ImpNewField(DefnIntOf(fieldBlocks.at(i).find("type"), -1)));
        b.fieldAdopted.push_back(false);
    }
    for (int32_t i = 0, n = DefnCountOf(bucketBlocks); i < n; ++i) {
        b.buckets.push_back(new Bucket);
        b.bucketAdopted.push_back(false);
    }
    for (int32_t i = 0, n = DefnCountOf(passBlocks); i < n; ++i) {
        b.passes.push_back(new RenderPass);
        b.passAdopted.push_back(false);
    }
    b.effect = new Effect;
    Effect& effect = *b.effect;
    const V4 colourScale = ImpVec(E.find("colormultiplier"), V4(1.0f, 1.0f, 1.0f, 1.0f));
    // Track keys count up from the asset id through emitters, erasers and fields, and end with the
    // effect's own track. Changing this order would change which shared storage a track finds.
    uint32_t nextKey = assetId;

    for (size_t i = 0; i < b.emitters.size(); ++i)
        if (b.emitters[i]) {
            ImpConfigureEmitter(b.emitters[i], emitterBlocks.at(int32_t(i)), b, nextKey);
            b.emitterAdopted[i] = true;
        }
    for (size_t i = 0; i < b.erasers.size(); ++i)
        if (b.erasers[i]) {
            ImpConfigureEraser(b.erasers[i], eraserBlocks.at(int32_t(i)), nextKey);
            b.eraserAdopted[i] = true;
        }
    for (size_t i = 0; i < b.fields.size(); ++i)
        if (b.fields[i]) {
            ImpConfigureField(b.fields[i], fieldBlocks.at(int32_t(i)), b.fields, nextKey);
            b.fieldAdopted[i] = true;
        }
    for (size_t i = 0; i < b.buckets.size(); ++i) {
        ImpConfigureBucket(b.buckets[i], bucketBlocks.at(int32_t(i)), b, colourScale);
        b.bucketAdopted[i] = true;
    }

    // The effect owns every object configured so far from here on: a
    // failure below destroys it with them.
    for (size_t i = 0; i < b.emitters.size(); ++i)
        if (b.emitters[i])
            effect.ownedEmitters.push_back(b.emitters[i]);
    for (size_t i = 0; i < b.erasers.size(); ++i)
        if (b.erasers[i])
            effect.ownedErasers.push_back(b.erasers[i]);
    for (size_t i = 0; i < b.fields.size(); ++i)
        if (b.fields[i])
            effect.ownedFields.push_back(b.fields[i]);

    // Runs only after all buckets are configured, because the estimate follows re-emission links
    // from any bucket into this one.
    for (size_t i = 0; i < b.buckets.size(); ++i) {
        Bucket* bucket = b.buckets[i];
        const Def::FieldHandle B = bucketBlocks.at(int32_t(i));
        // Clamped before narrowing to eight bits: 300 becomes 255 instead of wrapping to 44.
        const uint8_t ribbon = uint8_t(std::clamp(DefnIntOf(B.find("ribbonLength"), 0), 0, 255));
        bucket->ribbonLength = ribbon;
        int32_t n = DefnIntOf(B.find("maxParticles"), -1);
        // Estimates the particle count when none is given or the block asks for it. The bucket's
        // own emitters and each emitter that re-emits into it are added up: 100 with re-emitters
        // of 40 and 10 gives 150. If any part is -1, meaning unbounded, the sum is worthless and
        // the count from the block stands.
        if (n == -1 || DefnBoolOf(B.find("autoComputeMaxParticles"))) {
            int32_t estimate = bucket->ComputeMaxParticles();
            bool unbounded = estimate == -1;
            for (int32_t k = 0; Emitter* re = findReEmitter(bucket, b.buckets, k); ++k) {
                const int32_t extra = bucket->ComputeMaxParticlesForEmitter(*re);
                unbounded = unbounded || extra == -1;
                estimate += extra;
            }
            if (!unbounded)
                n = estimate;
        }
        // One more than the particle count, so 150 gives 151. An unbounded bucket without a given
        // count arrives here with -1 and ends at 0, which makes the import fail below.
        int32_t capacity = n + 1;
        if (ImpDrawnWithModel(passBlocks, int32_t(i)))
            capacity = std::clamp(capacity, 0, Bucket::kMaxModelCapacity);
        capacity = std::min(capacity, Bucket::kMaxCapacity);
        bucket->ribbonLength = 0;   // Init's ribbon history comes with CreateRibbonData
        bucket->Init(capacity);
        if (capacity == 0) {
            // Objects the buckets list belong to the effect: the buckets must not free them.
            ImpDiscardAll(b);
            return nullptr;
        }
        bucket->CreateRibbonData(ribbon);
    }

    for (size_t i = 0; i < b.emitters.size(); ++i) {
        Emitter* e = b.emitters[i];
        if (!e)
            continue;
        const Def::FieldHandle block = emitterBlocks.at(int32_t(i));
        const Def::FieldHandle scalars = block.find("scalarCreationRules");
        for (int32_t r = 0, n = DefnCountOf(scalars); r < n; ++r) {
            const Def::FieldHandle rule = scalars.at(r);
            e->AddFloatRule(Bucket::StringToDataTypeFloat(DefnTextOf(rule.find("attribute"))), DefnFloatOf(rule.find("min"), 0.0f),
                            DefnFloatOf(rule.find("max"), 0.0f));
        }
        const Def::FieldHandle vectors = block.find("vecCreationRules");
        for (int32_t r = 0, n = DefnCountOf(vectors); r < n; ++r) {
            // Zeroed, so any member the conversion leaves alone reaches AddV4Rule as zero.
            Emitter::V4AttrCreate record{};
            DefFieldHandleToVecCreationRule(record, vectors.at(r));
            e->AddV4Rule(record.channel, record.rule, record.shapeScale, record.shapeScaleVar, record.magnitudeScale,
                         record.magnitudeScaleVar);
        }
    }

    for (size_t l = 0; l < b.passes.size(); ++l) {
        const Def::FieldHandle P = passBlocks.at(int32_t(l));
        const int32_t index = DefnIntOf(P.find("bucket"), -1);
        // A pass without a valid bucket is never marked as adopted. It is not added to the effect,
        // and the final Clear deletes it.
        if (!ImpValid(index, b.buckets.size()))
            continue;
        RenderPass* pass = b.passes[l];
        b.passAdopted[l] = true;
        const Def::FieldHandle B = bucketBlocks.at(index);
        if (DefnIntOf(B.find("ribbonLength"), 0) >= 1) {
            effect.flags |= EffectSharedData::kHasRibbons;
            pass->ribbonTaper = DefnFloatOf(P.find("ribbonTaper"), 0.0f);
            pass->ribbonWidth = DefnFloatOf(P.find("ribbonWidth"), 0.5f);
            pass->ribbonMaterial = ImpRibbonMaterial(DefnTextOf(P.find("ribbonMaterial")));
        }
        // Alignment comes from the bucket's block, so all passes drawing one bucket start with the
        // same alignment.
        pass->alignment = DefnIntOf(B.find("spriteAlignment"), kAlignCamera);
        pass->ignoreParentXform = DefnBoolOf(B.find("spriteAlignmentIgnoreParentXform"));
        pass->needsSpriteNormal = DefnBoolOf(P.find("materialNeedsSpriteNormal"));
        pass->volumeFlipbook = DefnIntOf(B.find("flipbook-tilesz"), 0) >= 1;
        // Only the vector belonging to the chosen alignment is read. Normal and axis are
        // directions and get normalised, with +Y for a missing one; the centre is used as written.
        if (pass->alignment == kAlignNormal)
            pass->spriteNormal = ImpNormalised(ImpVec(B.find("spriteNormal")));
        else if (pass->alignment == kAlignAxis || pass->alignment == kAlignAxisFast)
            pass->spriteAxis = ImpNormalised(ImpVec(B.find("spriteAxis")));
        else if (pass->alignment == kAlignCenter)
            pass->spriteCenter = ImpVec(B.find("spriteCenter"));
        pass->material = ImpResolveMaterial(DefnTextOf(P.find("material")), DefnTextOf(P.find("texture")));
        pass->bucket = b.buckets[size_t(index)];
        const char* geometry = DefnTextOf(P.find("geometryname"));
        if (*geometry) {
            pass->LoadModelInstances(geometry, pass->bucket->capacity);
            // Each bucket slot needs its own model instance. If 151 are needed and only 150 were
            // loaded, the whole pass is made invisible.
            if (int32_t(pass->modelInstances.size()) < pass->bucket->capacity)
                pass->alignment = kAlignInvisible;
        }
    }
    for (Bucket* bucket : b.buckets) {
        bool drawsModel = false;
        // The adoption test comes first, so passes that were skipped above do not count. One pass
        // with loaded instances is enough to keep the bucket's z scale.
        for (size_t l = 0; l < b.passes.size(); ++l)
            drawsModel = drawsModel || (b.passAdopted[l] && b.passes[l]->bucket == bucket && !b.passes[l]->modelInstances.empty());
        if (!drawsModel) {
            // Without a model, components 1 and 2 of the z scale and of its variance are zeroed,
            // while 0 and 3 are kept.
            bucket->scaleZ.base = V4(bucket->scaleZ.base[0], 0.0f, 0.0f, bucket->scaleZ.base[3]);
            bucket->scaleZ.variance = V4(bucket->scaleZ.variance[0], 0.0f, 0.0f, bucket->scaleZ.variance[3]);
        }
    }

    effect.assetId = assetId;
    const float lod = DefnFloatOf(E.find("distanceLOD"), -1.0f);
    // Stored squared, so a distance of 50 becomes 2500. Zero, a negative number or a missing field
    // gives the largest float, which puts the start out of reach.
    effect.lodStartSq = lod > 0.0f ? lod * lod : 3.4028235e38f;
    const float fade = DefnFloatOf(E.find("distanceLODFadeOutRange"), 1.0f);
    // The inverse square of the fade range: a range of 10 gives 0.01.
    effect.lodScale = 1.0f / (fade * fade);
    ImpApplyTrack(effect.transformCurve, E, nextKey);
    if (uint32_t crc = ImpExposed(E))
        effect.exposeXFormCrc = crc;
    effect.timeScale = DefnFloatOf(E.find("timescale"), 1.0f);
    effect.preroll = std::max(DefnFloatOf(E.find("preroll"), -1.0f), 0.0f);
    const float step = DefnFloatOf(E.find("prerolltimestep"), 0.1f);
    // The step is never below 0.1: 0.05 is raised to 0.1 and 0.25 is kept.
    effect.prerollTimeStep = step > 0.1f ? step : 0.1f;
    if (DefnBoolOf(E.find("prerollOnLoadOnly")))
        effect.flags |= EffectSharedData::kPrerollOnLoadOnly;

    for (size_t l = 0; l < b.passes.size(); ++l)
        if (b.passAdopted[l])
            effect.AddRenderPass(b.passes[l]);
    for (Bucket* bucket : b.buckets)
        effect.AddBucket(bucket);

    // Needs the bundle still filled, since sequencer keys name their buckets and emitters by block
    // index.
    ImpBuildSequencer(effect, E, b);
    const V4 extents = ImpVec(E.find("bbox-extents"), V4(2.0f, 2.0f, 2.0f, 0.0f));
    effect.boundsExtents = VintraMath::Vec4(extents[0], extents[1], extents[2], extents[3]);
    effect.FinishSetup();
    // All objects the effect uses are marked as adopted by now, so this deletes only the skipped
    // passes and empties the lists. The effect itself goes to the caller.
    b.Clear();
    return &effect;
}

// On success the item is still locked, and the caller must unlock it once it has finished reading
// the blocks. When null is returned no lock is left behind.
const void* LockEffectDefinition(AssetCatalogItem* item)
{
    if (!item || item->mAssetType != ASSET_TYPE_VISUALFX)
        return nullptr;
    const void* data = AssetCatalog::LockAsset(item);
    if (!data)
        return nullptr;
    // The data is the definition record the catalog's definition loader made; a
    // record of another type is not read as an effect.
    const auto* record = static_cast<const Def::Definition*>(data);
    if (record->mType != Def::DefTypeFromName(kVisualFxRootType) || !record->mData) {
        AssetCatalog::UnlockAsset(item);
        return nullptr;
    }
    return record->mData;
}

Effect* ImportEffectAsset(uint32_t assetId)
{
    if (!AssetCatalog::State())
        return nullptr;
    AssetCatalogItem* item = AssetCatalog::FindAsset(assetId, ASSET_TYPE_VISUALFX, true);
    const void* assets = LockEffectDefinition(item);
    if (!assets)
        return nullptr;
    Effect* effect = VisualFXImport()(assets, assetId);
    // Unlocked only after the import, which reads its blocks out of the locked record throughout.
    // This also runs when the import returned null.
    AssetCatalog::UnlockAsset(item);
    return effect;
}

} // namespace Morvek::fx
