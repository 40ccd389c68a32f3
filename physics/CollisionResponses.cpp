// What a collision looks like: decals on the hit surface, hit effects that
// stand in the world or ride on the moving object they hit, and the entry
// points of contacts, explosions, weapon trails and footsteps.
#include "physics/CollisionTagger.h"

#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenFind.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

const CollisionTagger::Services& TaggerServices() { return CollisionTagger::GetServices(); }

float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector comes back unchanged, as does one whose length is NaN, so a caller that needs a
// real direction has to test the result, as HandleExplosionEvent does.
Vec4 Normalized3(const Vec4& v)
{
    const float length = std::sqrt(Dot3(v, v));
    return length > 0.0f ? Vec4(v.x / length, v.y / length, v.z / length) : v;
}

Vec4 Cross3(const Vec4& a, const Vec4& b)
{
    return Vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The actor definition of an entity, locked for the scope.
class ActorDefinition {
public:
    // Leaves one of three states: no actor item (hasAsset false), an item that could not be locked
    // (hasAsset true, def null), or a locked definition. QueueBodyfallSound gives up on the first
    // but falls back to dirt on the second.
    explicit ActorDefinition(uint32_t ren)
    {
        const Morvek::Ren* record = Morvek::RenGetRecord(ren);
        if (record == nullptr || record->actorItem == nullptr)
            return;
        hasAsset = true;
        void* data = AssetCatalog::LockAsset(record->actorItem);
        if (data == nullptr)
            return;
        // Set only after the lock succeeded, so the destructor unlocks exactly what was locked.
        m_item = record->actorItem;
        // The locked data begins with a pointer to the Actor; the pointer is copied, not the
        // Actor, so def is good only while this object lives.
        std::memcpy(&def, data, sizeof def);
    }
    ~ActorDefinition()
    {
        if (m_item)
            AssetCatalog::UnlockAsset(m_item);
    }
    ActorDefinition(const ActorDefinition&) = delete;
    ActorDefinition& operator=(const ActorDefinition&) = delete;

    // The material of the entity's surface: its definition's, or the
    // sub-shape's when the definition asks for it and one is given; the
    // sub-shape's alone without a readable definition.
    uint32_t Material(uint32_t subShape) const
    {
        // With neither a definition nor a sub-shape the result is 0, which the contact responses
        // take as no material.
        if (def == nullptr)
            return subShape;
        if (def->useSubShapeCollisionMaterial && subShape != 0)
            return subShape;
        return uint32_t(def->mCollisionMaterial);
    }

    bool hasAsset = false;
    const Actor* def = nullptr;  // null when it has none or it could not be locked

private:
    AssetCatalogItem* m_item = nullptr;
};

// Whether the entity can move: its physics component has a character or
// bodies that are not all fixed.
bool CanMove(uint32_t ren)
{
    if (Morvek::RenGetRecord(ren) == nullptr || Morvek::gpPhysicsManager == nullptr)
        return false;
    const Morvek::PhysicsComp* comp = Morvek::gpPhysicsManager->FindPhysicsComp(ren);
    return comp != nullptr && (comp->HasCharacter() || !comp->IsCharacterOrAllFixed());
}

Mat44 LocationMatrix(uint32_t ren)
{
    const Morvek::Ren* record = Morvek::RenGetRecord(ren);
    return record && record->location ? record->location->matrix : Mat44::Identity();
}

Vec4 TransformPoint(const Mat44& m, const Vec4& p)
{
    const Vec4 point(p.x, p.y, p.z, 1.0f);
    Vec4 out;
    VintraMath::Mat44MulVec4(&out.x, m, &point.x);
    return out;
}

Vec4 TransformDirection(const Mat44& m, const Vec4& v)
{
    Vec4 out(0.0f, 0.0f, 0.0f, 0.0f);
    VintraMath::Mat44MulVec3(&out.x, m, &v.x);
    return out;
}

// An orientation whose Y axis is the unit normal.
Mat44 FrameAlongNormal(const Vec4& normal)
{
    const Vec4 y = Normalized3(normal);
    // The helper must not be nearly parallel to y, or the cross product would shrink towards zero;
    // X serves until the size of y.x reaches 0.9, then Z. For the normal (0,1,0), z becomes
    // (0,0,1) and x (1,0,0), which is the identity frame.
    const Vec4 helper = std::fabs(y.x) < 0.9f ? Vec4(1.0f, 0.0f, 0.0f) : Vec4(0.0f, 0.0f, 1.0f);
    const Vec4 z = Normalized3(Cross3(helper, y));
    const Vec4 x = Cross3(y, z);
    Mat44 m = Mat44::Identity();
    for (int c = 0; c < 3; ++c) {
        // Rows 0 to 2 hold the axes; row 3 is left for the position, which the caller fills in.
        m.m[0][c] = (&x.x)[c];
        m.m[1][c] = (&y.x)[c];
        m.m[2][c] = (&z.x)[c];
    }
    return m;
}

const CollisionTagger::HitRecord& DefaultHitRecord()
{
    static const CollisionTagger::HitRecord record = [] {
        CollisionTagger::HitRecord r;
        // Direction and normal are opposed, so their dot product is -1 and a decal from this
        // record is not stretched.
        r.direction = Vec4(0.0f, 0.0f, 1.0f);
        r.normal = Vec4(0.0f, 0.0f, -1.0f);
        r.set = true;
        return r;
    }();
    return record;
}

} // namespace

void CollisionTagger::QueueBodyfallSound(uint32_t fallingRen, const HitRecord& hit, float strength,
                                         uint32_t subShapeMaterial)
{
    const ActorDefinition falling(fallingRen);
    if (!falling.hasAsset)
        return;
    const ActorDefinition target(hit.hitRen);
    if (!target.hasAsset)
        return;
    // An entity whose definition cannot be read still sounds, as dirt. The falling side uses its
    // definition's material alone; just the surface it hits may answer with a sub-shape.
    const uint32_t source = falling.def ? uint32_t(falling.def->mCollisionMaterial) : DirtMaterial();
    const uint32_t destination = target.def ? target.Material(subShapeMaterial) : DirtMaterial();
    m_bodyfallSounds.QueueHit(fallingRen, source, destination, strength, hit.position);
}

void CollisionTagger::ContactResponseForRen(uint32_t ren, const HitRecord& hit, float strength, uint32_t ownSubShape,
                                            uint32_t hitSubShape)
{
    // The temporary lets go of its lock at the end of this statement, before ContactResponse locks
    // the target.
    const uint32_t source = ActorDefinition(ren).Material(ownSubShape);
    if (source != 0)
        ContactResponse(source, hit, strength, hitSubShape);
}

void CollisionTagger::ContactResponse(uint32_t source, const HitRecord& given, float strength, uint32_t hitSubShape)
{
    const HitRecord& hit = given.set ? given : DefaultHitRecord();
    const ActorDefinition target(hit.hitRen);
    const uint32_t destination = target.Material(hitSubShape);
    if (destination == 0)
        return;
    // The exact pair is tried before the two pairs in which a layer key replaces one side. The
    // decal search stops at the first match, even if ApplyDecal then draws nothing.
    const std::pair<uint32_t, uint32_t> lookups[3] = {
        {source, destination}, {source, SourceLayerKey()}, {DestLayerKey(), destination}};
    for (const auto& [s, d] : lookups)
        if (const Decal* decal = m_decals.PickDecal(s, d)) {
            ApplyDecal(*decal, hit, target.def != nullptr, target.def ? target.def->mDecalType : 0, decal->mSize, 0.0f,
                       false, true);
            break;
        }
    // The sound does not depend on a decal having been found.
    PlayContactSound(source, destination, strength, hit.position);
    // Unlike the decal search this one does not stop at a match, so one contact can queue up to
    // three effects.
    for (const auto& [s, d] : lookups)
        if (const VfxResponseElement* element = m_vfx.PickVfx(s, d))
            QueueVfxHit(element, hit.hitRen, hit, strength);
}

void CollisionTagger::ApplyDecal(const Decal& decal, const HitRecord& hit, bool hasDefinition, int decalType,
                                 float size, float length, bool explicitLength, bool decalFlag)
{
    // With size 2, a head-on hit gives 2 / 1 = 2, a dot product of -0.5 gives 4, and -0.1 is held
    // at 0.25 and gives 8. A direction pointing away from the surface ends at the same limit.
    if (!explicitLength)
        length = size / std::max(-Dot3(hit.direction, hit.normal), 0.25f);  // grazing hits stretch, at most fourfold
    const int kind = hasDefinition ? decalType : 0;
    const uint32_t ren = hit.hitRen;
    switch (kind) {
    case 0:
    case 1:
        // Kinds 0 and 1 are placed at a world position and would stay behind if the object moved.
        if (CanMove(ren))
            return;
        if (kind == 0) {
            if (TaggerServices().quadDecal)
                TaggerServices().quadDecal(decal.mMaterialAsset + decal.mTextureAsset, 0.5f * size, 0.5f * length,
                                      hit.position, hit.direction, hit.normal, decalFlag);
        } else if (TaggerServices().volumeDecal) {
            TaggerServices().volumeDecal(decal.mMaterialVolumeAsset + decal.mTextureAsset, size, length, hit.position,
                                    hit.direction, hit.normal, decalFlag);
        }
        return;
    // Kind 2 is fixed to the object, so position, direction and normal are handed over in the
    // space of the hit bone, or of the entity when no bone service is set.
    case 2: {
        if (Morvek::RenGetRecord(ren) == nullptr || TaggerServices().takesProjectedDecals == nullptr ||
            !TaggerServices().takesProjectedDecals(ren))
            return;
        // Entry 0 of the list is read below, so an empty list ends here.
        if (decal.mMaterialProjectedAssetListCount == 0 || decal.mMaterialProjectedAssetList == nullptr)
            return;
        Mat44 frame = LocationMatrix(ren);
        if (TaggerServices().boneWorldMatrix && TaggerServices().boneWorldMatrix(ren, hit.bone, frame) == 0)
            return;  // the skeleton lacks the hit bone
        Mat44 inverse;
        if (!VintraMath::Mat44InvertAffine(inverse, frame))
            return;
        if (TaggerServices().projectedDecal)
            TaggerServices().projectedDecal(ren, decal.mMaterialProjectedAssetList[0] + decal.mTextureAsset, size, length,
                                       TransformPoint(inverse, hit.position),
                                       TransformDirection(inverse, Normalized3(hit.direction)),
                                       TransformDirection(inverse, hit.normal), decalFlag);
        return;
    }
    default:
        return;
    }
}

void CollisionTagger::QueueVfxHit(const VfxResponseElement* element, uint32_t ren, const HitRecord& hit,
                                  float strength)
{
    // A full frame drops further hits.
    if (element == nullptr || m_vfxHitCount >= kMaxVfxHits)
        return;
    // The element is kept as a pointer until SpawnVfxHit reads it, so the response data must
    // outlive the wait for Update.
    m_vfxHits[m_vfxHitCount++] = VfxHit{element, ren, hit, strength};
}

void CollisionTagger::Update()
{
    for (int i = 0; i < m_vfxHitCount; ++i)
        SpawnVfxHit(m_vfxHits[i]);
    m_vfxHitCount = 0;
    m_bodyfallSounds.UpdateBodyfalls();
}

void CollisionTagger::SpawnVfxHit(const VfxHit& queued)
{
    const uint32_t effect = queued.element->mVfx;
    const HitRecord& hit = queued.hit;
    if (CanMove(queued.ren)) {
        // The effect rides on the object at the hit point.
        if (TaggerServices().hasAttachments == nullptr || !TaggerServices().hasAttachments(queued.ren))
            return;
        // Taken only after the attachment test, because with no free carrier this ends the effects
        // of the oldest one in use.
        const uint32_t carrier = Morvek::CollisionRenPool::Get().Acquire(queued.ren);
        if (carrier == 0)
            return;
        Mat44 point = LocationMatrix(queued.ren);
        // A missing bone falls back to the entity's own frame here, whereas a projected decal is
        // given up.
        if (TaggerServices().boneWorldMatrix && TaggerServices().boneWorldMatrix(queued.ren, hit.bone, point) == 0)
            point = LocationMatrix(queued.ren);
        const Vec4 delta(hit.position.x - point.m[3][0], hit.position.y - point.m[3][1],
                         hit.position.z - point.m[3][2]);
        // Dot products with the rows turn the world offset into the frame's space, which holds for
        // perpendicular unit axes. With the X axis (0,0,1) and a delta of (0,0,2) the offset is 2
        // along X.
        const Vec4 offset(Dot3(delta, Vec4(point.m[0][0], point.m[0][1], point.m[0][2])),
                          Dot3(delta, Vec4(point.m[1][0], point.m[1][1], point.m[1][2])),
                          Dot3(delta, Vec4(point.m[2][0], point.m[2][1], point.m[2][2])));
        if (TaggerServices().attach)
            TaggerServices().attach(queued.ren, carrier, hit.bone, offset);
        if (TaggerServices().startEffectOnRen)
            TaggerServices().startEffectOnRen(carrier, effect);
        return;
    }
    // On what does not move the effect stands in the world, upright on the surface.
    Mat44 world = FrameAlongNormal(hit.normal);
    world.m[3][0] = hit.position.x;
    world.m[3][1] = hit.position.y;
    world.m[3][2] = hit.position.z;
    if (TaggerServices().triggerEffect)
        TaggerServices().triggerEffect(effect, world);
}

void CollisionTagger::HandleExplosionEvent(uint32_t source, const Vec4& position, float radius)
{
    MorvekPhysics::CastInput input;
    const float from[4] = {position.x, position.y, position.z, 1.0f};
    // The sphere moves just 0.25 along y, so the cast finds what lies around the blast rather than
    // along a path.
    const float to[4] = {position.x, position.y + 0.25f, position.z, 1.0f};
    input.SetFromTo(from, to, "HandleExplosionEvent");
    input.sweptEntity = nullptr;
    input.typeWord = MorvekCollisionFlags::kAllPhysical;
    input.collisionWord = MorvekCollisionFlags::kStatic | MorvekCollisionFlags::kDynamic |
                          MorvekCollisionFlags::kKeyframed;
    input.flags |= MorvekPhysics::CastFlags::kStartHits;
    // At most two surfaces get a mark from one explosion.
    CollisionSystem::CollisionResult results[2];
    const unsigned count = CollisionSystem::SphereCastAll(input, radius, results, 2);
    for (unsigned i = 0; i < count; ++i) {
        const CollisionSystem::CollisionResult& result = results[i];
        if (result.ren == nullptr)
            continue;
        const ActorDefinition target(result.ren->renID);
        if (!target.hasAsset)
            break;
        if (target.def == nullptr)
            continue;
        const uint32_t destination = uint32_t(target.def->mCollisionMaterial);
        const Decal* decal = nullptr;
        for (const auto& [s, d] : {std::pair{source, destination}, std::pair{source, SourceLayerKey()},
                                   std::pair{DestLayerKey(), destination}})
            if ((decal = m_decals.PickDecal(s, d)) != nullptr)
                break;
        if (decal == nullptr)
            continue;
        HitRecord hit;
        hit.position = result.contactPoint;
        hit.direction = Normalized3(Vec4(result.contactPoint.x - position.x, result.contactPoint.y - position.y,
                                         result.contactPoint.z - position.z));
        hit.normal = result.normal;
        hit.hitRen = result.ren->renID;
        hit.set = true;
        // A contact point exactly at the blast's centre leaves a zero direction, which Normalized3
        // passes through; such a hit is skipped because the decal needs a direction.
        if (!std::isfinite(hit.direction.x) || !std::isfinite(hit.direction.y) || !std::isfinite(hit.direction.z) ||
            Dot3(hit.direction, hit.direction) == 0.0f)
            continue;
        // mSize works as a factor on the radius here: radius 4 and mSize 0.5 give a decal of size
        // 2.
        ApplyDecal(*decal, hit, true, target.def->mDecalType, radius * decal->mSize, 0.0f, false, true);
    }
}

void CollisionTagger::OnTrailHit(const CollisionSystem::CollisionResult& result, const Vec4& velocity)
{
    if (result.ren == nullptr)
        return;
    const ActorDefinition target(result.ren->renID);
    if (target.def == nullptr)
        return;
    const uint32_t destination = uint32_t(target.def->mCollisionMaterial);
    const uint32_t glaive = GlaiveMaterial();
    const Decal* decal = nullptr;
    // A fourth lookup, the glaive against DefaultMaterial, follows the usual three, so a surface
    // without an entry of its own can still be marked.
    for (const auto& [s, d] : {std::pair{glaive, destination}, std::pair{glaive, SourceLayerKey()},
                               std::pair{DestLayerKey(), destination}, std::pair{glaive, DefaultMaterial()}})
        if ((decal = m_decals.PickDecal(s, d)) != nullptr)
            break;
    if (decal) {
        HitRecord hit;
        hit.position = result.contactPoint;
        hit.direction = Normalized3(velocity);
        hit.normal = result.normal;
        hit.hitRen = result.ren->renID;
        hit.set = true;
        const float speed = std::sqrt(Dot3(velocity, velocity));
        // The length is given outright, so the grazing stretch is not applied: speed 10 and mSize
        // 0.5 give 11 + 0.3 = 11.3.
        ApplyDecal(*decal, hit, true, target.def->mDecalType, decal->mSize, speed * 1.1f + decal->mSize * 0.6f, true,
                   false);
    }
    // Played even when no decal matched.
    PlayTrailSound(destination, result.contactPoint);
}

uint32_t CollisionTagger::SupportMaterial(uint32_t ren, uint32_t surface)
{
    // Without a readable definition the answer is the surface value itself, which may be 0.
    const ActorDefinition target(ren);
    return target.Material(surface);
}

void CollisionTagger::PlayFootstep(uint32_t source, uint32_t destination, const Vec4& position, uint32_t ren,
                                   int index, char foot)
{
    PlayFootstepSound(source, destination, position, ren, index);
    if (foot == 0)
        return;
    Mat44 world = GetFootBoneWorldMatrix(ren, foot);
    world.m[3][0] = world.m[3][1] = world.m[3][2] = 0.0f;
    world.m[3][3] = 1.0f;
    // Each matching lookup triggers its effect, so a step can start up to three.
    for (const auto& [s, d] : {std::pair{source, destination}, std::pair{source, SourceLayerKey()},
                               std::pair{DestLayerKey(), destination}})
        if (const VfxResponseElement* element = m_footVfx.PickVfx(s, d))
            if (TaggerServices().triggerEffect)
                TaggerServices().triggerEffect(element->mVfx, world);
}

Mat44 CollisionTagger::GetFootBoneWorldMatrix(uint32_t ren, char foot)
{
    const Mat44 location = LocationMatrix(ren);
    const char* bone = foot == 'L' || foot == 'l' ? "LeftFoot_IGIK" : foot == 'R' || foot == 'r' ? "RightFoot_IGIK"
                                                                                                   : nullptr;
    Mat44 world = location;
    // Returning location rather than world keeps anything a failed lookup wrote into world from
    // the caller. Only an answer of exactly 1 is accepted here, where the other users of this
    // service refuse just 0.
    if (bone == nullptr || TaggerServices().boneWorldMatrix == nullptr ||
        TaggerServices().boneWorldMatrix(ren, NameCrc(bone), world) != 1)
        return location;
    return world;
}

// ---------------------------------------------------------------------------
// Carriers of attached effects

Morvek::CollisionRenPool& Morvek::CollisionRenPool::Get()
{
    static CollisionRenPool pool;
    return pool;
}

void Morvek::CollisionRenPool::Fill()
{
    // Ids from an earlier fill are dropped first, so the pool holds at most kCarriers.
    Reset();
    for (int i = 0; i < kCarriers; ++i) {
        char base[32];
        std::snprintf(base, sizeof base, "CollisionTagger_%d", i);
        char name[kRenNameBufferSize];
        if (!RenMakeUniqueName(name, base))
            std::snprintf(name, sizeof name, "%s", base);
        Ren* carrier = RenCreate(name, 0);
        if (carrier == nullptr)
            continue;
        if (gpLocationManager)
            gpLocationManager->GetOrCreateLocationComp(carrier->renID);
        m_free.push_back(carrier->renID);
    }
}

// Hands out a free carrier, or takes back the oldest one in use. New entries go to the back of
// m_used, so its front is the oldest: with two carriers A and B, the third call takes A again and
// leaves the order B, A. An empty pool gives 0, which callers must test for.
uint32_t Morvek::CollisionRenPool::Acquire(uint32_t target)
{
    uint32_t carrier = 0;
    if (!m_free.empty()) {
        carrier = m_free.front();
        m_free.erase(m_free.begin());
    } else if (!m_used.empty()) {
        // The oldest carrier lets go of its object and its effects.
        const UsedEntry oldest = m_used.front();
        // The entry was copied out first because this erase would invalidate a reference to the
        // front.
        m_used.erase(m_used.begin());
        carrier = oldest.carrier;
        const CollisionTagger::Services& services = CollisionTagger::GetServices();
        if (services.stopEffectsOnRen)
            services.stopEffectsOnRen(carrier);
        // The old target may have lost its attachments since, so they are asked for before
        // detaching.
        if (services.detach && services.hasAttachments && services.hasAttachments(oldest.target))
            services.detach(oldest.target, carrier);
    } else {
        return 0;
    }
    m_used.push_back(UsedEntry{carrier, target});
    return carrier;
}

void Morvek::CollisionRenPool::Reset()
{
    // Until Fill runs again, Acquire finds both lists empty and returns 0.
    m_free.clear();
    m_used.clear();
}
