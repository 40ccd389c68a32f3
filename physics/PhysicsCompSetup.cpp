// Physics components set up from their entity's attributes and physics
// asset, and the cache of scaled bodies shared between entities.
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/ScaledShapeCopy.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLParser.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include "hkpRigidBody.h"
#include "hkpShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace Morvek {

namespace {

// Scaled bodies of one physics asset at one scale, in no world, kept for the
// run: entities scaled within the tolerance on every axis take copies.
struct ScaledPhysicsBodyCache {
    uint32_t assetKey = 0;
    std::vector<RenRigidBodyStruct> bodies;
    float scale[3] = {1, 1, 1};
    // An axis keeps this 1 when AddScaledBodyCache finds no extent on it. Scales less than 1 away
    // from the cached one then match on that axis.
    float tolerance[3] = {1, 1, 1};

    ScaledPhysicsBodyCache() = default;
    ScaledPhysicsBodyCache(const ScaledPhysicsBodyCache&) = delete;
    ScaledPhysicsBodyCache& operator=(const ScaledPhysicsBodyCache&) = delete;
    // The record owns its bodies, so they are deleted with it. Copying is ruled out above because
    // two records would then delete the same bodies.
    ~ScaledPhysicsBodyCache()
    {
        for (RenRigidBodyStruct& entry : bodies)
            delete entry.body;
    }
};

// Built on first use and shared by all components. Records are matched in the order they were
// added.
std::vector<std::unique_ptr<ScaledPhysicsBodyCache>>& ScaledCache()
{
    static std::vector<std::unique_ptr<ScaledPhysicsBodyCache>> cache;
    return cache;
}

constexpr float kUnscaledTolerance = 1e-5f;
constexpr float kCacheSizeSlack = 0.01f;  // a size change below this reuses a cached body
// Applied only when the entity has its own rb_angular_damping: a value of 0.01, or a negative one,
// becomes 0.05.
constexpr float kMinimumAngularDamping = 0.05f;

// The first registered world, or null when none is registered. Callers have to allow for null.
MorvekPhysicsWorld_Havok* CurrentWorld()
{
    const auto& worlds = MorvekPhysicsRegistry::Get().worlds;
    return worlds.empty() ? nullptr : worlds.front();
}

// A copy of the entity's body (scaled when a scale is given) with its words
// and its share of the loaded data; null when the shape cannot be scaled.
MorvekPhysicsEntity_Havok* CopyEntity(const MorvekPhysicsEntity_Havok& source, const float* scale)
{
    // Without a rigid body there is nothing to copy, so callers check for null and either skip the
    // entry or keep the entity they had.
    const hkpRigidBody* body = source.GetRigidBody();
    if (body == nullptr)
        return nullptr;
    hkpRigidBody* copy = scale ? MorvekPhysics::CreateScaledRigidBody(body, scale) : body->clone();
    if (copy == nullptr)
        return nullptr;
    // The copy starts in no world and belongs to the caller, who adds it to a world or, as the
    // cache does, keeps it outside.
    auto* entity = new MorvekPhysicsEntity_Havok(nullptr, copy);
    entity->SetLoadedData(source.GetLoadedData());
    entity->SetTypeFlags(source.GetTypeFlags());
    entity->SetCollisionFlags(source.GetCollisionFlags(), false);
    entity->SetCollisionMaterial(source.GetCollisionMaterial());
    return entity;
}

// Own attributes only: the value is read with the usual fallbacks once the
// entity's own map holds the tag.
struct OwnAttribs {
    // May be null: Has then answers false, so Float gives its fallback and String gives null. Bool
    // makes no such check and also accepts inherited values, so its callers ask Has first.
    Ren* ren;
    bool Has(const char* name) const { return ren && Def::AttribMapContains(ren->attribs, NameCrc(name)); }
    float Float(const char* name, float absent) const { return Has(name) ? RenRecordAttribGetFloat(ren, NameCrc(name)) : absent; }
    bool Bool(const char* name) const { return RenRecordAttribGetBoolean(ren, NameCrc(name)); }
    const char* String(const char* name) const { return Has(name) ? RenRecordAttribGetString(ren, NameCrc(name)) : nullptr; }
};

VintraMath::Vec4 TranslationOf(const VintraMath::Mat44& m) { return VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f); }

// The shapes of a "CharacterShapes" document: each "Shape" element's name
// key and the packfile asset its "data" names, in document order.
struct CharacterShapesLoadingInfo {
    struct CharacterShapeInfo {
        uint32_t nameKey = 0;
        std::string data;
    };
    std::vector<CharacterShapeInfo> shapes;
    XML_Parser parser = nullptr;

    // Called by the parser for each opening tag. Attributes arrive as name and value pointers in
    // turn, ended by a null, hence the steps of two.
    static void Start(void* user, const XML_Char* element, const XML_Char** attributes)
    {
        auto* info = static_cast<CharacterShapesLoadingInfo*>(user);
        if (std::strcmp(element, "Shape") != 0)
            return;  // the "CharacterShapes" root and anything else
        CharacterShapeInfo shape;
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            if (std::strcmp(attributes[i], "name") == 0)
                shape.nameKey = NameCrc(attributes[i + 1]);
            else if (std::strcmp(attributes[i], "data") == 0)
                shape.data = attributes[i + 1];
        }
        // A shape is added even when its name or data is missing, so positions here match the
        // document. LoadCharacterShapes passes over one without data.
        info->shapes.push_back(std::move(shape));
    }
    static void End(void*, const XML_Char*) {}
};

} // namespace

// Null both when there is no character and when it is of another class, so one test covers the two
// cases for callers.
MorvekPhysicsCharacter_Havok* PhysicsComp::KitCharacter() const { return dynamic_cast<MorvekPhysicsCharacter_Havok*>(character); }

void PhysicsComp::CreateCharacter(const VintraMath::Mat44& transform)
{
    using namespace MorvekCollisionFlags;
    // A second call leaves the existing character and its settings alone. After ReleaseBodies has
    // cleared the pointer, a new one can be made.
    if (character)
        return;
    MorvekPhysicsWorld_Havok* world = CurrentWorld();
    auto* proxy = new MorvekPhysicsCharacter_Havok;
    // Set before the shapes are loaded, because LoadCharacterShapes and SetPushStrength reach the
    // proxy through KitCharacter(). With the member still null they would leave the new proxy
    // untouched.
    character = proxy;
    Ren* ren = LiveRecord();
    const OwnAttribs own{ren};
    const char* shapeData = own.String("character_shapeData");
    if (!(shapeData && shapeData[0] && LoadCharacterShapes(shapeData, transform))) {
        // The capsule's ends are the centres of its round caps, so each is set one radius in from
        // the tip. With radius 0.4, height 1.8 and floorOffset 0.1 the ends lie at 0.5 and 1.5,
        // and the surface runs from 0.1 to 1.9. The height has to be at least twice the radius, or
        // the upper end falls below the lower one.
        MorvekPhysics::CapsuleShapeDesc capsule;
        capsule.radius = capsuleRadius;
        capsule.end1.y = capsuleRadius + floorOffset;
        capsule.end2.y = capsuleHeight - capsuleRadius + floorOffset;
        proxy->CreateCapsule(&capsule, TranslationOf(transform), world);
    }
    proxy->owner = renID;
    SetAllCollisionFlags(kAll);
    ModifyCollisionFlags(true, kNavigation | kStickyNavigation);
    // UpdateCharacter asks about this state each time: an animated entity under physics control
    // moves through its proxy or body, while one without it is placed by animation.
    if (const PhysicsCompHooks* hooks = Hooks(); hooks && hooks->setPhysicsControl && Asks(&PhysicsCompHooks::hasAnimation))
        hooks->setPhysicsControl(renID, true);

    // An entity without the attribute gets strength 0, which still sets kPushes. A negative value
    // is what clears that flag.
    SetPushStrength(own.Float("characterNavigation_pushStrength", 0.0f));
    // From here on a setting is passed on only when the entity has its own value, so whatever the
    // proxy was created with stands otherwise. A negative mass is raised to 0.
    if (own.Has("characterNavigation_downMass"))
        proxy->SetCharacterMass(std::max(own.Float("characterNavigation_downMass", 0.0f), 0.0f));
    // The attribute is in degrees and the proxy takes radians: 45 becomes about 0.785.
    if (own.Has("characterNavigation_maxSlope"))
        proxy->SetMaxSlope(own.Float("characterNavigation_maxSlope", 0.0f) * 0.017453292f);
    if (own.Has("characterNavigation_maxStepUpHeight"))
        proxy->SetMaxStepUpHeight(own.Float("characterNavigation_maxStepUpHeight", -1.0f));
    if (own.Has("characterNavigation_maxStepDownHeight"))
        proxy->SetMaxStepDownHeight(own.Float("characterNavigation_maxStepDownHeight", -1.0f));
    // With kMotionProxyOnly, UpdateKeyframedRecovery returns at once, so the bodies are not drawn
    // back to the proxy.
    if (own.Has("character_canGoDynamic"))
        SetMotionState(own.Bool("character_canGoDynamic") ? kMotionMayGoDynamic : kMotionProxyOnly);
    if (own.Has("characterNavigation_pushedDamping"))
        pushedDamping = own.Float("characterNavigation_pushedDamping", 0.0f);
    if (own.Has("characterNavigation_pushedMaxSpeed"))
        pushedMaxSpeed = own.Float("characterNavigation_pushedMaxSpeed", 0.0f);

    // The volume the character's surroundings are looked for in.
    VintraMath::Vec4 lo, hi;
    float size = 0.0f;
    // Twice the longest side of the character's box, used below as a half size. A character 0.8
    // wide and 1.8 high gives 3.6, so the volume is 7.2 along each edge. Without a box the size
    // stays 0.
    if (proxy->GetWorldAabb(lo, hi))
        size = 2.0f * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    phantomHalfSize = size;
    // An entity with no location has its volume centred on the origin.
    const VintraMath::Vec4 centre = ren && ren->location ? ren->location->Position() : VintraMath::Vec4(0, 0, 0, 1);
    // Made once and only when there is a world. UpdateCharacter hands this volume to the proxy's
    // Update.
    if (world && phantom == nullptr) {
        phantom = world->CreateAabbVolume(VintraMath::Vec4(centre.x - size, centre.y - size, centre.z - size, 0.0f),
                                          VintraMath::Vec4(centre.x + size, centre.y + size, centre.z + size, 0.0f));
        const bool player = Asks(&PhysicsCompHooks::isPlayer);
        if (phantom) {
            phantom->owner = renID;
            // The player's volume carries kPlayerNavigation on top of the two flags that other
            // characters get.
            phantom->AddCollisionFlags(player ? (kPlayerNavigation | kNavigation | kStickyNavigation)
                                              : (kNavigation | kStickyNavigation));
        }
    }
}

// False means the document was not named, not found or not parsed, and sends CreateCharacter to
// the capsule. A parsed document returns true however many of its shapes could be loaded.
bool PhysicsComp::LoadCharacterShapes(const char* assetName, const VintraMath::Mat44& transform)
{
    if (assetName == nullptr || assetName[0] == '\0')
        return false;
    AssetCatalogItem* item = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    if (!AssetCatalog::LockAssetData(AssetCatalog::AssetNameCrc(assetName, false), ASSET_TYPE_XML, &item, &data, &size))
        return false;
    CharacterShapesLoadingInfo info;
    std::string error;
    const bool parsed = XMLParseDocument(info.parser, &info, &CharacterShapesLoadingInfo::Start,
                                         &CharacterShapesLoadingInfo::End, static_cast<const char*>(data), size, &error);
    // Unlocked before the result is looked at, so success and failure both release the asset. The
    // parsed names are held as copies in info and do not need the data any more.
    AssetCatalog::UnlockAsset(item);
    if (!parsed) {
        std::fprintf(stderr, "%s of %s\n", error.c_str(), assetName);
        return false;
    }
    MorvekPhysicsWorld_Havok* world = CurrentWorld();
    // One key per shape in the document, 0 until that shape has loaded. SetCharacterShape relies
    // on this: if the second of three shapes fails, the keys are first, 0, third, and the third
    // shape is index 1 on the proxy.
    characterShapeKeys.assign(info.shapes.size(), 0u);
    std::vector<MorvekPhysicsEntity_Base*> kept;
    for (size_t i = 0; i < info.shapes.size(); ++i) {
        const uint32_t key = AssetCatalog::AssetNameCrc(info.shapes[i].data.c_str(), false);
        std::vector<MorvekPhysicsEntity_Havok*> loaded;
        // Any of these failures skips one shape and leaves its key at 0; the others still load.
        // Without a world every shape is skipped.
        if (world == nullptr || info.shapes[i].data.empty() ||
            !AssetCatalog::FindItem(key, ASSET_TYPE_PHYSICS) ||
            !world->AddLoadedPhysicsData(key, nullptr, &loaded, nullptr, false) || loaded.empty())
            continue;
        // The asset is wanted for its shape, not as a body in the scene, so its first entity is
        // taken out of the world. Further entities of the same asset are deleted.
        world->RemoveEntity(loaded.front());
        kept.push_back(loaded.front());
        for (size_t extra = 1; extra < loaded.size(); ++extra)
            delete loaded[extra];
        // Written only after the entity has gone into kept, so the nonzero keys and the kept
        // entities stay in the same order.
        characterShapeKeys[i] = info.shapes[i].nameKey;
    }
    if (kept.empty())
        return true;
    auto* proxy = KitCharacter();
    if (proxy)
        proxy->CreateFromShape(kept, TranslationOf(transform), world);
    // These entities are deleted whether or not there was a proxy to take their shapes, so nothing
    // may hold on to their pointers after CreateFromShape returns.
    for (MorvekPhysicsEntity_Base* entity : kept)
        delete entity;
    return true;
}

namespace {

} // namespace

// Deletes the cached bodies along with their records. Components hold copies of their own, so
// their lists stay as they are.
void PhysicsComp::ClearScaledBodyCache() { ScaledCache().clear(); }
size_t PhysicsComp::ScaledBodyCacheSize() { return ScaledCache().size(); }

// Gives the key, scale and tolerance of each record by value, without the bodies, so the result
// stays usable after the cache is cleared.
std::vector<PhysicsComp::ScaledCacheRecord> PhysicsComp::ScaledBodyCacheRecords()
{
    std::vector<ScaledCacheRecord> records;
    for (const auto& cache : ScaledCache()) {
        ScaledCacheRecord record;
        record.assetKey = cache->assetKey;
        std::copy(cache->scale, cache->scale + 3, record.scale);
        std::copy(cache->tolerance, cache->tolerance + 3, record.tolerance);
        records.push_back(record);
    }
    return records;
}

// One axis off by the tolerance is enough. The answer decides whether bodies are loaded as they
// are or go through the cache and a scaled copy.
bool PhysicsComp::IsScaled() const
{
    return std::fabs(scale.x - 1.0f) >= kUnscaledTolerance || std::fabs(scale.y - 1.0f) >= kUnscaledTolerance ||
           std::fabs(scale.z - 1.0f) >= kUnscaledTolerance;
}

// The list is emptied first because CreateBodiesFromAsset loads only into an empty one. Bodies
// bound to bones go as well and are not rebuilt here.
void PhysicsComp::RecreateBodies()
{
    for (RenRigidBodyStruct& entry : bodies)
        delete entry.body;  // leaves its world and its counters
    bodies.clear();
    CreateBodiesFromAsset();
}

void PhysicsComp::ReleaseBodies()
{
    for (RenRigidBodyStruct& entry : bodies)
        delete entry.body;  // leaves its world and its counters
    bodies.clear();
    delete character;
    // Cleared so that the character methods see no proxy and return, and so that CreateCharacter
    // can build a new one.
    character = nullptr;
}

void PhysicsComp::CreateBodiesFromAsset()
{
    // Unscaled bodies come straight from the packfile and do not enter the cache.
    if (!IsScaled()) {
        if (bodies.empty() && physicsFile != 0)
            CreateBodiesFromPackfile(physicsFile);
        return;
    }
    // The catalog keeps a scaled asset out of speculative preloads: its
    // bodies come from the cache or a scaled copy.
    if (AssetCatalogItem* item = physicsFile ? AssetCatalog::FindItem(physicsFile, ASSET_TYPE_PHYSICS) : nullptr)
        item->mFlags |= kAssetItemNoSpeculative;
    // The cache is tried first. On a miss the packfile is loaded, but only into an empty list and
    // with an asset key.
    if (UseCachedScaledBodies() || !bodies.empty() || physicsFile == 0)
        return;
    // The bodies just scaled are copied into the cache, so the next entity of this asset at a
    // close enough scale is spared the load and the scaling.
    if (CreateBodiesFromPackfile(physicsFile))
        AddScaledBodyCache();
}

// Loads the asset into the world and takes its entities as this component's bodies. On false
// neither the list nor mass has changed.
bool PhysicsComp::CreateBodiesFromPackfile(uint32_t assetKey)
{
    MorvekPhysicsWorld_Havok* world = CurrentWorld();
    std::vector<MorvekPhysicsEntity_Havok*> loaded;
    if (world == nullptr || !world->AddLoadedPhysicsData(assetKey, nullptr, &loaded, nullptr, false))
        return false;
    const bool scaled = IsScaled();
    const float factors[3] = {scale.x, scale.y, scale.z};
    // Ends as the largest mass among the bodies: 5 and 12 give 12. It stays at -1 when none has a
    // rigid body, which ReadRigidBodyAttributes takes as no mass to set.
    mass = -1.0f;
    for (MorvekPhysicsEntity_Havok* entity : loaded) {
        if (scaled) {
            // A scaled copy replaces the loaded entity and has to be added to the world by hand,
            // since CopyEntity makes it outside one. If the shape cannot be scaled, the loaded
            // entity is kept at its original size.
            if (MorvekPhysicsEntity_Havok* copy = CopyEntity(*entity, factors)) {
                delete entity;
                entity = copy;
                world->AddEntity(entity);
            }
        }
        const char* name = entity->GetRigidBody() ? entity->GetRigidBody()->getName() : nullptr;
        // An unnamed body gets the key of "[none]", so its key is not the 0 at which
        // ComputeTransformFromBody gives up. The -1 marks a body tied to no bone, and the 1 a
        // state that method does not pass over.
        bodies.push_back({entity, NameCrc(name && name[0] ? name : "[none]"), -1, 1});
        entity->SetCollisionTypeCountData(typeCounts);
        entity->owner = renID;
        if (entity->GetRigidBody())
            mass = std::max(mass, float(entity->GetRigidBody()->getMass()));
    }
    return true;
}

// Returns -1 when nothing could be loaded, otherwise the number of bodies bound, which may be 0.
// Each body is matched to a bone through its name's key and boneIndexOf.
int PhysicsComp::BindBoneBodiesFromPackfile(uint32_t assetKey, const std::function<int32_t(uint32_t)>& boneIndexOf)
{
    using namespace MorvekCollisionFlags;
    MorvekPhysicsWorld_Havok* world = CurrentWorld();
    std::vector<MorvekPhysicsEntity_Havok*> loaded;
    if (world == nullptr || assetKey == 0 || !world->AddLoadedPhysicsData(assetKey, nullptr, &loaded, nullptr, false))
        return -1;
    int bound = 0;
    for (MorvekPhysicsEntity_Havok* entity : loaded) {
        // Every loaded body leaves the world here, and this method does not put the bound ones
        // back.
        world->RemoveEntity(entity);
        const char* name = entity->GetRigidBody() ? entity->GetRigidBody()->getName() : nullptr;
        const uint32_t bone = name && name[0] ? NameCrc(name) : 0u;
        // A body without a name is not looked up. It counts as having no bone and is deleted just
        // below, like one whose name boneIndexOf answers with a negative index.
        const int32_t index = bone != 0 ? boneIndexOf(bone) : -1;
        if (index < 0) {
            delete entity;
            continue;
        }
        entity->MakeKeyframed();
        entity->SetCollisionTypeCountData(typeCounts);
        entity->SetTypeFlags(kKeyframedBodyPart | kProjectile);
        entity->SetCollisionFlags(0x37A, true);
        entity->SetQualityType(0);
        entity->owner = renID;
        // State 0 makes ComputeTransformFromBody pass over this body when it looks for one that
        // places the entity.
        const RenRigidBodyStruct entry{entity, bone, index, 0};
        // One body per bone: a later one of the same name takes the earlier one's slot, also
        // within a single packfile, and still counts as bound. Bodies from the asset have index -1
        // and are left alone even if their name matches.
        auto same = std::find_if(bodies.begin(), bodies.end(),
                                 [bone](const RenRigidBodyStruct& b) { return b.nameKey == bone && b.boneIndex >= 0; });
        if (same != bodies.end()) {
            delete same->body;
            *same = entry;
        } else {
            bodies.push_back(entry);
        }
        ++bound;
    }
    return bound;
}

// Takes copies from the first record of this asset that is close on all three axes. True means a
// record matched, and CreateBodiesFromAsset then loads nothing.
bool PhysicsComp::UseCachedScaledBodies()
{
    const float wanted[3] = {scale.x, scale.y, scale.z};
    for (const auto& cache : ScaledCache()) {
        if (cache->assetKey != physicsFile)
            continue;
        // The difference has to be strictly below the tolerance. A record at scale 2 with
        // tolerance 0.005 serves 2.004 but not 2.006, and one axis out of range rejects the
        // record.
        bool close = true;
        for (int axis = 0; axis < 3; ++axis)
            close = close && std::fabs(wanted[axis] - cache->scale[axis]) < cache->tolerance[axis];
        if (!close)
            continue;
        MorvekPhysicsWorld_Havok* world = CurrentWorld();
        for (const RenRigidBodyStruct& cached : cache->bodies) {
            auto* source = dynamic_cast<MorvekPhysicsEntity_Havok*>(cached.body);
            MorvekPhysicsEntity_Havok* copy = source ? CopyEntity(*source, nullptr) : nullptr;
            if (copy == nullptr)
                continue;
            // The cached body stays out of the world and only the copy enters it. Without a world
            // the copy is still listed.
            if (world)
                world->AddEntity(copy);
            bodies.push_back({copy, cached.nameKey, -1, 1});
            copy->SetCollisionTypeCountData(typeCounts);
            copy->owner = renID;
        }
        return true;
    }
    return false;
}

// Stores copies, not the component's own bodies, so the record outlives the entity that caused it.
void PhysicsComp::AddScaledBodyCache()
{
    if (bodies.empty())
        return;
    auto cache = std::make_unique<ScaledPhysicsBodyCache>();
    cache->assetKey = physicsFile;
    cache->scale[0] = scale.x, cache->scale[1] = scale.y, cache->scale[2] = scale.z;
    bool first = true;
    float lo[3] = {}, hi[3] = {};
    for (const RenRigidBodyStruct& entry : bodies) {
        auto* source = dynamic_cast<MorvekPhysicsEntity_Havok*>(entry.body);
        MorvekPhysicsEntity_Havok* copy = source ? CopyEntity(*source, nullptr) : nullptr;
        if (copy == nullptr)
            continue;
        const hkpRigidBody* body = copy->GetRigidBody();
        if (body->getShape()) {
            hkAabb box;
            // Measured with the body's own transform, so the box spans all the bodies as they are
            // placed relative to each other, not just the largest one.
            body->getShape()->getAabb(body->getTransform(), 0.0f, box);
            for (int axis = 0; axis < 3; ++axis) {
                // The first shape sets the limits instead of being compared with the zeros they
                // start from. Otherwise a body between 3 and 5 would be measured as reaching down
                // to 0.
                lo[axis] = first ? box.m_min(axis) : std::min(lo[axis], float(box.m_min(axis)));
                hi[axis] = first ? box.m_max(axis) : std::max(hi[axis], float(box.m_max(axis)));
            }
            first = false;
        }
        cache->bodies.push_back({copy, entry.nameKey, -1, 1});
    }
    // Runs only if some body had a shape; otherwise the tolerances keep their default.
    for (int axis = 0; axis < 3 && !first; ++axis) {
        const float extent = hi[axis] - lo[axis];
        // The tolerance works out as the slack divided by the extent: an extent of 2 gives 1 -
        // 1.99 / 2 = 0.005, one of 0.5 gives 0.02. Larger bodies thus need a closer scale. A flat
        // axis is skipped to avoid dividing by zero.
        if (extent != 0.0f)
            cache->tolerance[axis] = 1.0f - (extent - kCacheSizeSlack) / extent;
    }
    ScaledCache().push_back(std::move(cache));
}

// Applies to the bodies the component has now, so it has to run after they are created. A negative
// number means that the body keeps its own value.
void PhysicsComp::ReadRigidBodyAttributes()
{
    using namespace MorvekCollisionFlags;
    Ren* ren = LiveRecord();
    const OwnAttribs own{ren};
    if (own.Has("rb_mass"))
        mass = own.Float("rb_mass", -1.0f);
    if (own.Has("rb_friction"))
        friction = own.Float("rb_friction", -1.0f);
    if (own.Has("rb_restitution"))
        restitution = own.Float("rb_restitution", -1.0f);
    const float linearDamping = own.Float("rb_linear_damping", -1.0f);
    if (own.Has("rb_angular_damping"))
        angularDamping = std::max(own.Float("rb_angular_damping", -1.0f), kMinimumAngularDamping);
    const float maxLinear = own.Float("rb_max_linear_velocity", -1.0f);
    const float maxAngular = own.Float("rb_max_angular_velocity", -1.0f);

    if (own.Has("rb_impedeNavigation"))
        flags = own.Bool("rb_impedeNavigation") ? (flags | PhysicsCompFlags::kImpedesNavigation)
                                                : (flags & ~PhysicsCompFlags::kImpedesNavigation);
    if (own.Has("rb_toggleNavigationCollision"))
        flags = own.Bool("rb_toggleNavigationCollision") ? (flags | PhysicsCompFlags::kTogglesNavigationCollision)
                                                         : (flags & ~PhysicsCompFlags::kTogglesNavigationCollision);
    // Read here but carried out after the loop, once the bodies have their masses, damping and
    // flags.
    const bool keyframed = own.Has("rb_keyframedCollision") && own.Bool("rb_keyframedCollision");
    // Camera collision: by the entity's setting when it has one, else by the body's kind.
    constexpr uint32_t kCameraSettingKey = 0x88880EDDu;
    constexpr uint32_t kNoCameraKey = 0x29EE0D47u;
    // An own value counts as a setting even when it is false; an inherited one counts only when it
    // is true.
    const bool cameraSetting = ren && (Def::AttribMapContains(ren->attribs, kCameraSettingKey) ||
                                       RenRecordAttribGetBoolean(ren, kCameraSettingKey));

    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) {
        if (mass >= 0.0f)
            body.SetMass(mass);
        if (friction >= 0.0f)
            body.SetFriction(friction);
        // Capped at 1 for the body, while the member keeps the value as read.
        if (restitution >= 0.0f)
            body.SetRestitution(std::min(restitution, 1.0f));
        if (hkpRigidBody* kit = body.GetRigidBody()) {
            // Damping is set on the Havok body directly, so the world's lock is held until the end
            // of this block.
            MorvekPhysicsWorldLock hold(body.GetWorld());
            if (linearDamping >= 0.0f)
                kit->setLinearDamping(linearDamping);
            if (angularDamping >= 0.0f)
                kit->setAngularDamping(angularDamping);
        }
        if (maxLinear >= 0.0f)
            body.SetMaxLinearVelocity(maxLinear);
        if (maxAngular >= 0.0f)
            body.SetMaxAngularVelocity(maxAngular);

        // The changes gather in these two copies and are written back together at the end, so the
        // order of the steps below decides which one wins.
        uint32_t type = body.GetTypeFlags();
        uint32_t collision = body.GetCollisionFlags();
        const auto navigation = [&](const char* name, uint32_t bits) {
            // An absent attribute changes nothing. Otherwise the bits and kKeyframedBodyPart move
            // in opposite directions, and the last of the three attributes present settles the
            // latter. With rb_navigationCollision false and rb_playerNavigationCollision true, the
            // type ends with kPlayerNavigation but not kNavigation, and the collision flags end
            // without kKeyframedBodyPart.
            if (!own.Has(name))
                return;
            if (own.Bool(name))
                type |= bits, collision &= ~kKeyframedBodyPart;
            else
                type &= ~bits, collision |= kKeyframedBodyPart;
        };
        navigation("rb_navigationCollision", kPlayerNavigation | kNavigation);
        navigation("rb_stickyNavigationCollision", kStickyNavigation);
        // With a setting, rb_cameraCollision decides. Without one, a static or keyframed body gets
        // kCamera and any other loses it.
        if (cameraSetting)
            type = RenRecordAttribGetBoolean(ren, NameCrc("rb_cameraCollision")) ? (type | kCamera) : (type & ~kCamera);
        else
            type = (type & (kStatic | kKeyframed)) ? (type | kCamera) : (type & ~kCamera);
        const auto query = [&](const char* name, uint32_t bit) {
            // Unlike the navigation attributes, an absent one counts as true here, so the bit is
            // set unless the entity turns it off.
            type = (!own.Has(name) || own.Bool(name)) ? (type | bit) : (type & ~bit);
        };
        query("rb_lineOfSightCollision", kLineOfSight);
        query("rb_projectileCollision", kProjectile);
        navigation("rb_playerNavigationCollision", kPlayerNavigation);
        if (own.Has("rb_disableStepUp"))
            body.EnableStepUp(!own.Bool("rb_disableStepUp"));
        if (own.Has("rb_disableCharacterSupport"))
            body.EnableCharacterSupport(!own.Bool("rb_disableCharacterSupport"));
        if (own.Has("rb_characterStepDownVurorSupported"))
            body.EnableStepDownAlwaysSupported(own.Bool("rb_characterStepDownVurorSupported"));

        // Exclusive kinds: the later ones win.
        const auto only = [&](const char* name, uint32_t onlyType, int32_t onlyCollision) {
            // False has the same effect as absent. A true value throws away the type built up so
            // far, and a negative onlyCollision leaves the collision flags as they were.
            if (own.Has(name) && own.Bool(name)) {
                type = onlyType;
                if (onlyCollision >= 0)
                    collision = uint32_t(onlyCollision);
            }
        };
        only("rb_navigationCollisionOnly", kNavigation, 0x208);
        only("rb_playerNavigationCollisionOnly", kPlayerNavigation, 0x208);
        only("rb_playerAllCollisionOnly", kPlayerNavigation, 0x228);
        only("rb_characterAllCollisionOnly", kPlayerNavigation | kNavigation, 0x238);
        only("rb_cameraCollisionOnly", kCamera, -1);
        // Placed after rb_cameraCollisionOnly, so it also removes the bit that step may just have
        // set.
        if (ren && RenRecordAttribGetBoolean(ren, kNoCameraKey))
            type &= ~kCamera;
        only("rb_lineOfSightCollisionOnly", kLineOfSight, -1);
        only("rb_projectileCollisionOnly", kProjectile, -1);
        body.SetTypeFlags(type);
        body.SetCollisionFlags(collision, true);
    });
    if (keyframed)
        MakeAllKeyframed();

    if (own.Has("breakPieceCleanupTime"))
        SetCleanupTime(own.Float("breakPieceCleanupTime", -1.0f));
    if (own.Has("breakPieceCleanupMaxVelocity"))
        cleanupMaxVelocity = own.Float("breakPieceCleanupMaxVelocity", 0.1f);
    if (own.Has("breakPieceCleanupFadeOutTime"))
        fadeOutTime = own.Float("breakPieceCleanupFadeOutTime", 0.0f);
    CollisionDamageParams* damage = nullptr;
    // Leaves null when the entity has no damage group. The reset below then drops earlier
    // parameters, and otherwise takes ownership of the new ones.
    ReadCollisionDamageParams(damage, renID);
    collisionDamage.reset(damage);
    SetScriptCollisionListener(nullptr);

    if (const PhysicsCompHooks* hooks = Hooks(); hooks && hooks->offerToNavigation)
        hooks->offerToNavigation(renID);
    // Moving bodies carry their entity between sectors.
    if (ren && ren->location && (HasCharacter() || typeCounts[0] != 0) && !locationMobile) {
        ren->location->SetSectorMobile(true);
        // Keeps a later reading of the attributes from making the location mobile a second time.
        locationMobile = true;
    }
    // Reset first, so an entity whose spine height cannot be found ends with -1 and not with a
    // value from an earlier reading. A bind height of 0.9 gives 1.05.
    spineHeight = -1.0f;
    const PhysicsCompHooks* hooks = Hooks();
    float bindHeight = 0.0f;
    if (hooks && hooks->spineBindHeight && hooks->spineBindHeight(renID, bindHeight))
        spineHeight = bindHeight + 0.15f;
}

void PhysicsComp::ApplyBodyCollisionAttributes()
{
    using namespace MorvekCollisionFlags;
    Ren* ren = LiveRecord();
    if (ren == nullptr)
        return;
    // Read with the usual fallbacks and without asking for an own value, so each of the three is
    // applied either way. Run after ReadRigidBodyAttributes, this overrides the same type bits set
    // there.
    const bool navigation = RenRecordAttribGetBoolean(ren, NameCrc("character_bodyNavigationCollision"));
    const bool projectile = RenRecordAttribGetBoolean(ren, NameCrc("character_bodyProjectileCollision"));
    const bool lineOfSight = RenRecordAttribGetBoolean(ren, NameCrc("character_bodyLineOfSightCollision"));
    // The character and its bodies trade roles: when the bodies take the navigation bits the
    // character gives up kCharacter, and otherwise it gets the flag and they lose the bits.
    if (character)
        navigation ? character->RemoveCollisionFlags(kCharacter) : character->AddCollisionFlags(kCharacter);
    ForEachKitBody([&](MorvekPhysicsEntity_Havok& body) {
        uint32_t type = body.GetTypeFlags();
        if (navigation) {
            // Turned off along with navigation. The other branch leaves the step-up setting as it
            // is.
            body.EnableStepUp(false);
            type |= kNavigation | kStickyNavigation;
        } else {
            type &= ~(kNavigation | kStickyNavigation);
        }
        type = projectile ? (type | kProjectile) : (type & ~kProjectile);
        type = lineOfSight ? (type | kLineOfSight) : (type & ~kLineOfSight);
        body.SetTypeFlags(type);
    });
}

namespace {

// A global default of a collision-damage tag; 0 for a tag nobody registered.
float TagDefault(const char* name)
{
    const Def::AttribTagSpec* tag = Def::FindAttribTagSpec(NameCrc(name));
    return tag ? Def::DefValueFloat(tag->mDefaultValue) : 0.0f;
}

CollisionDamageParams DefaultsOfKind(const char* kind)
{
    // Has to stay in the same order as values below, because names and fields are paired by index.
    static const char* const kFields[] = {"MaxDamage",        "HighSpeed", "HighMultiplier", "MediumSpeed",
                                          "MediumMultiplier", "LowSpeed",  "LowMultiplier"};
    CollisionDamageParams params;
    float* values[] = {&params.maxDamage,        &params.highSpeed, &params.highMultiplier, &params.mediumSpeed,
                       &params.mediumMultiplier, &params.lowSpeed,  &params.lowMultiplier};
    for (size_t i = 0; i < std::size(kFields); ++i)
        *values[i] = TagDefault((std::string("cd_default") + kind + kFields[i]).c_str());
    return params;
}

struct CollisionDamageDefaults {
    CollisionDamageParams staticDefaults;
    CollisionDamageParams dynamicDefaults;
    bool loaded = false;
};

CollisionDamageDefaults& DamageDefaults()
{
    static CollisionDamageDefaults defaults;
    // Read on first use and again after ReloadCollisionDamageDefaults, which only clears the flag.
    // The object itself stays in place, so references handed out earlier show the new values after
    // the next access.
    if (!defaults.loaded) {
        defaults.staticDefaults = DefaultsOfKind("Static");
        defaults.dynamicDefaults = DefaultsOfKind("Dynamic");
        defaults.loaded = true;
    }
    return defaults;
}

} // namespace

const CollisionDamageParams& GetStaticCollisionDamageDefaults() { return DamageDefaults().staticDefaults; }
const CollisionDamageParams& GetDynamicCollisionDamageDefaults() { return DamageDefaults().dynamicDefaults; }
void ReloadCollisionDamageDefaults() { DamageDefaults().loaded = false; }

bool ReadCollisionDamageParams(CollisionDamageParams*& out, uint32_t renID)
{
    DamageDefaults();
    // Set before any check, so the caller gets null whenever the answer is false. A previous
    // object is not deleted here; the caller has to own it elsewhere.
    out = nullptr;
    // The group by its name (as a schema declares it) or a group of that class.
    static const uint32_t kGroup = NameCrc("ATTRIB_GROUP_ACTOR_COLLISION_DAMAGE");
    Ren* ren = RenGetRecord(renID);
    if (ren == nullptr || !(RenRecordHasAttribGroup(ren, kGroup) || RenRecordHasAttribOfClass(ren, kGroup)))
        return false;
    // Ownership passes to the caller through out.
    out = new CollisionDamageParams;
    const OwnAttribs own{ren};
    const std::pair<const char*, float*> fields[] = {
        {"cd_maxDamage", &out->maxDamage},         {"cd_highSpeed", &out->highSpeed}, {"cd_highMultiplier", &out->highMultiplier},
        {"cd_mediumSpeed", &out->mediumSpeed},     {"cd_mediumMultiplier", &out->mediumMultiplier},
        {"cd_lowSpeed", &out->lowSpeed},           {"cd_lowMultiplier", &out->lowMultiplier}};
    // Each field's present value serves as its own fallback, so an attribute the entity does not
    // have itself leaves the value the struct was created with.
    for (const auto& [name, field] : fields)
        *field = own.Float(name, *field);
    return true;
}

} // namespace Morvek
