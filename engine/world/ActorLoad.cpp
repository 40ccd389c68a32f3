/*
 * Turns an actor definition into a living entity. A marker call is unpacked, the definition is
 * locked for as long as the load runs, and ActorLoad gathers component flags from the definition
 * and its base actors, makes the components, lets the managers bind them to each other and then
 * adds display set-up, markers and scripts. The order carries the design: attributes are on the
 * entity before components read them, and the flagged components are there before InitComponents
 * runs. A null result can simply mean that a pool is full or the placement has to wait.
 */
#include "engine/world/ActorLoad.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/ManagersRegistry.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/entity/PhantomPool.h"
#include "engine/entity/RenInstancePool.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/world/ActorSpawn.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/WorldMarkers.h"
#include "engine/world/WorldRegions.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Device/RenderLock.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineManager.h"
#include "fx/effects/EffectSystems.h"
#include "game/ai/AIManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/ObjectiveManager.h"
#include "game/components/RewardManager.h"
#include "game/components/ScriptManager.h"
#include "game/components/SocialManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/player/PlayerManager.h"
#include "game/powers/VurorGripManager.h"
#include "physics/PhysicsManager.h"
#include "simulation/cloth/ClothManager.h"
#include "simulation/destruction/DMMAnimManager.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/EdgeSystemManager.h"
#include "simulation/jiggle/MeshJiggleManager.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace Morvek {

namespace {

using VintraMath::Quat;
using VintraMath::Vec4;

// Attribute names, and the CRCs of those the data's schemas name.
struct ActorTags {
    const uint32_t chore = NameCrc("sebble_components_chore_resource");
    const uint32_t voice = NameCrc("voice_def_asset");
    const uint32_t canGrip = NameCrc("VurorGrip_CanGrip");
    const uint32_t executesFinisher = NameCrc("executes_finisher");
    const uint32_t social = NameCrc("Social");
    const uint32_t health = NameCrc("Health");
    const uint32_t navAvoid = NameCrc("nav_avoid_priority");
    const uint32_t onEnter = NameCrc("sebble_components_script_scripts_OnEnter");
    const uint32_t boneBlur = NameCrc("boneblur_asset");
    const uint32_t maxVisible = NameCrc("max_visible_at_once");
    const uint32_t disablePhysics = NameCrc("mDisablePhysics");
    const uint32_t targetPriority = NameCrc("target_priority");
    const uint32_t faction = NameCrc("faction");
    const uint32_t moveSet = NameCrc("sebble_components_moveset_resource");
    const uint32_t moveSetOverlay = NameCrc("sebble_components_moveset_overlay_resource");
    const uint32_t moveSetCover = NameCrc("sebble_components_moveset_cover_resource");
    const uint32_t breakableGroup = NameCrc("ATTRIB_GROUP_ACTOR_BREAKABLE");
    const uint32_t rewardGroup = NameCrc("ATTRIB_GROUP_REWARD");
    const uint32_t objectiveGroup = NameCrc("ATTRIB_GROUP_OBJECTIVE");
    const uint32_t propHealthGroup = NameCrc("ATTRIB_GROUP_ACTOR_PROP_HEALTH");
    const uint32_t targetingGroup = NameCrc("ATTRIB_GROUP_TARGETING");
    const uint32_t curvesGroup = NameCrc("ATTRIB_GROUP_BEZIER_TCURVES");
    const uint32_t triggerVolumesGroup = NameCrc("ATTRIB_GROUP_TRIGGER_VOLUMES");
    // Tags known only by their hash. Being constants of the type, they are used without the object
    // that Tags() returns.
    static constexpr uint32_t cloth = 0x3B8E96F8;
    static constexpr uint32_t meshJiggle = 0xD339F85C;
    static constexpr uint32_t aiSwitch = 0x4BCCFBD7;
    static constexpr uint32_t attachmentSwitch = 0xEBDA369D;
    // The group on a marker limits the actor to baked lighting, see ActorLoad. The switch then
    // decides in SetUpDisplay whether it is hidden and drawn into the probes only.
    static constexpr uint32_t probeOnlyGroup = 0x5A6D0F47;
    static constexpr uint32_t probeOnlySwitch = 0x3ED91B16;
};

// The names are hashed once, on the first call, and the same object serves every later one.
const ActorTags& Tags()
{
    static const ActorTags tags;
    return tags;
}

// A missing attribute and an empty one both count as no text.
bool NonEmptyText(const char* text) { return text && *text; }

// The breakable settings from the entity's attributes (its own, then its actor's).
BreakableSettings ReadBreakableSettings(RenID ren)
{
    // Reads through the entity, so the actor's and the marker's attributes must have been copied
    // to it before this is called.
    const auto tag = [](const char* name) { return NameCrc(name); };
    BreakableSettings s;
    s.breakVelocity = RenAttribGetFloat(ren, tag("sebble_breakVelocity"));
    s.minMass = RenAttribGetFloat(ren, tag("sebble_breakMinMass"));
    s.breakEffect = RenAttribGetAssetKey(ren, tag("sebble_breakEffect"));
    s.breakPrefab = RenAttribGetAssetKey(ren, tag("sebble_breakPrefab"));
    s.breakSound = RenAttribGetAssetKey(ren, tag("sebble_breakSound"));
    s.replacement = RenAttribGetString(ren, tag("sebble_breakReplacement"));
    // The player setting wins: with both attributes set, breakOnContact and playerContactOnly are
    // true, so other characters do not break the object.
    if (RenAttribGetBoolean(ren, tag("sebble_breakOnPlayerContact"))) {
        s.breakOnContact = true;
        s.playerContactOnly = true;
    } else if (RenAttribGetBoolean(ren, tag("sebble_breakOnAnyCharacterContact"))) {
        s.breakOnContact = true;
    }
    s.cleanupTime = RenAttribGetFloat(ren, tag("sebble_breakCleanupTime"));
    s.cleanupMaxVelocity = RenAttribGetFloat(ren, tag("sebble_breakCleanupMaxVelocity"));
    s.breakOnGrippedObjectContact = RenAttribGetBoolean(ren, tag("sebble_breakOnVurorGrippedObjectContact"));
    return s;
}

// Makes the component and adds one cloth item for each usable entry of the definition's list. An
// entity whose entries are all unusable still gets the component.
void CreateClothComp(RenID ren)
{
    const Def::DefTypeHandle clothType = Def::DefTypeFromName("DT_CLOTHITEM_ATTRIBDEF");
    // The attribute's value is the address of its definition block, returned as a number. 0 means
    // that the entity has none.
    void* def = reinterpret_cast<void*>(RenAttribGet(ren, ActorTags::cloth, clothType));
    if (!gpClothManager || clothType == 0 || !def)
        return;
    ClothComp* comp = gpClothManager->CreateComp(ren);
    const Def::DefTypeHandle itemType = Def::DefTypeFromName("DT_CLOTHITEM");
    const Def::FieldHandle list = Def::BlockHandle{clothType, def}.find("mClothItemList");
    for (uint32_t i = 0; i < list.mCount; ++i) {
        // Entries without a key are passed over and the rest of the list still loads.
        const Def::FieldHandle key = list.at(int(i)).find("mClothItem");
        if (key.IsEmpty() || !key.mData)
            continue;
        // The cloth record holds the lock while it keeps the definition's
        // address, and gives it back with its piece.
        AssetCatalogItem* item = nullptr;
        const void* data =
            AutoLockDefAsset::LockHeld<void>(*static_cast<const uint32_t*>(key.mData), ASSET_TYPE_CLOTHITEM, &item);
        // Exactly one side ends up with the lock. AddClothItem takes it over with the definition;
        // if the asset was locked but cannot be added, for instance because its type is unknown,
        // it is unlocked here.
        if (data && itemType != 0)
            comp->AddClothItem(Def::BlockHandle{itemType, const_cast<void*>(data)}, item);
        else if (item)
            AssetCatalog::UnlockAsset(item);
    }
}

// Gives the entity its jiggle component and the locked definition that the component simulates
// from.
void CreateMeshJiggleComp(RenID ren)
{
    const uint32_t key = RenAttribGetAssetKey(ren, ActorTags::meshJiggle);
    if (!gpMeshJiggleManager || key == 0)
        return;
    MeshJiggleComp* comp = gpMeshJiggleManager->CreateComp(ren);
    // A component that already has its definition keeps it. Locking again would overwrite
    // mDefItem, and the first lock could not be given back any more.
    if (comp->mDefItem)
        return;
    // The component holds the lock while it keeps the definition's address
    // and gives it back when it is unloaded. A missing asset leaves no
    // definition: the component then simulates nothing.
    comp->mDefType = Def::DefTypeFromName("DT_MESHJIGGLE");
    comp->mDefData = AutoLockDefAsset::LockHeld<void>(key, ASSET_TYPE_MESHJIGGLE, &comp->mDefItem);
}

// Needs the entity's animation component and its attributes in place; ActorLoad checks the first
// and copies the second before it calls.
void CreateMoveSet(RenID ren)
{
    const ActorTags& t = Tags();
    // The state machine takes them by position: base, cover, overlay. This is not the order in
    // which the tags are declared.
    const uint32_t resources[3] = {RenAttribGetAssetKey(ren, t.moveSet), RenAttribGetAssetKey(ren, t.moveSetCover),
                                   RenAttribGetAssetKey(ren, t.moveSetOverlay)};
    // Without a base move set, a cover or overlay set is ignored and no event component is made
    // either.
    if (resources[0] == 0)
        return;
    // Move sets play their chores on the character's animation component
    // unless a body of another kind was put in place first.
    AnimationMoveSetBody::InstallIfNone();
    if (gpMoveSetManager)
        gpMoveSetManager->CreateStateMachine(ren, resources);
    if (gpEventManager)
        gpEventManager->CreateEventComp(ren);
}

// Every manager binds the entity's component (if it gave it one) to its
// siblings, in this order.
void InitComponents(RenID ren)
{
    // The registry goes first because it may still create components that depend on others, and
    // the managers further down should find those too.
    if (gpManagersRegistry) {
        gpManagersRegistry->CreateDependentComps(ren);
        gpManagersRegistry->InitCrossComp(ren);
    }
    if (gpDisplayManager)
        gpDisplayManager->InitComp(ren);
    if (gpPhysicsManager)
        gpPhysicsManager->InitPhysicsComp(ren);
    if (gpAnimationManager)
        gpAnimationManager->InitAnimationComp(ren);
    if (gpEventManager)
        gpEventManager->InitEventComp(ren);
    if (gpAIManager)
        gpAIManager->InitAIComp(ren);
    if (gpMobilityManager)
        gpMobilityManager->InitMobilityComp(ren);
    if (gpVoiceManager)
        gpVoiceManager->InitVoiceComp(ren);
    if (gpPlayerManager)
        gpPlayerManager->InitPlayerComp(ren);
    if (gpGameManager)
        gpGameManager->InitCrossComp(ren);
    if (gpEdgeSystemManager)
        gpEdgeSystemManager->InitComp(ren);
    if (gpSocialManager)
        gpSocialManager->InitSocialComp(ren);
    // CreateClothComp only listed the items; their pieces are made here, after the display,
    // physics and animation have been initialised.
    if (gpClothManager)
        gpClothManager->CreatePieces(ren);
    // Uses the definition that CreateMeshJiggleComp locked earlier in the load.
    if (gpMeshJiggleManager)
        gpMeshJiggleManager->LoadComp(ren);
    if (gpSplineManager)
        gpSplineManager->RefreshComp(ren);
    if (gpBoneBlurManager)
        gpBoneBlurManager->InitComp(ren);
    if (gpRewardManager)
        gpRewardManager->InitRewardComp(ren);
    if (gpObjectiveManager)
        gpObjectiveManager->InitObjectiveComp(ren);
    if (gpFinishingMoveManager)
        gpFinishingMoveManager->InitFinishingMoveComp(ren);
    if (gpVurorGripManager)
        gpVurorGripManager->InitGripComp(ren);
    if (gpCharacterManager)
        gpCharacterManager->InitCharacterComp(ren);
    if (gpBreakableManager)
        gpBreakableManager->InitBreakableComp(ren);
}

// The display's set-up once its model instance exists: the marker's and the
// actor's display settings, the lighting groups (the marker's, else the
// entity's, else the actor's, else group 0). A probe-only actor is then
// hidden, takes no collisions and is only drawn into the light probes.
void SetUpDisplay(Ren* ren, const DefActor& def, const Def::AttribMap* markerAttribs, const Vec4& scale, const char* name,
                  bool probeOnly)
{
    DisplayComp* display = gpDisplayManager->FindComp(ren->renID);
    ModelInstance* instance = display ? display->GetModelInstance() : nullptr;
    // Without a model instance nothing is set up, and the probe-only steps are skipped as well.
    if (!instance)
        return;
    display->SetupFromActor(def, markerAttribs, scale, name, name);
    // Read from the inside out: each call gets the next weaker answer as its fallback. If neither
    // marker, entity nor actor names a group the result is 1, the bit of group 0.
    instance->sectorMask =
        GetLightingGroupMask(markerAttribs, GetRenLightingGroupMask(ren->renID, GetLightingGroupMask(&def.mAttribs, 1)));
    // markerAttribs may be null, but probeOnly is only true when it is not, so it has to be tested
    // first.
    if (!probeOnly || !Def::AttribMapGetBool(*markerAttribs, ActorTags::probeOnlySwitch))
        return;
    if (gpPhysicsManager)
        if (PhysicsComp* comp = gpPhysicsManager->FindPhysicsComp(ren->renID))
            comp->SetAllCollisionFlags(0);
    RenSetVisible(ren->renID, false, false);
    ModelInstance::Hide(instance);
    // The probes get the first level of detail only, with the model's header and asset. This works
    // on a hidden instance because the object is handed over directly.
    GetIBL()->AddCaptureObject(instance->lodModels[0], instance->header, nullptr, instance->lodAssets[0]);
}

// Walks to the root of the chain first and applies attributes on the way back. For an actor whose
// base is B, and B's base C, C is copied, then B, and ActorLoad copies the actor itself after
// that. The order counts where two of them carry the same attribute.
void ApplyBaseChain(Ren* ren, uint32_t key, uint32_t& flags, std::set<uint32_t>& applied)
{
    // insert reports false for a key seen before, which ends a chain that loops back on itself.
    // Without it the recursion would not stop.
    if (key == 0 || !applied.insert(key).second)
        return;
    const DefActor* base = nullptr;
    // The guard stays in scope through the recursion, so the definition is still locked when its
    // flags and attributes are read afterwards.
    AutoLockDefAsset lock(key, int(ASSET_TYPE_ACTOR), &base, kAutoLockNone);
    // A base that cannot be found ends the chain here, and what lies beyond it is not reached.
    if (!base)
        return;
    ApplyBaseChain(ren, base->mKeyBaseActor, flags, applied);
    // Flags are only ever added, so a derived actor cannot switch off a component that its base
    // asks for.
    flags |= DeriveActorComponentFlags(base);
    RenCopyAttribs(ren, &base->mAttribs);
}

} // namespace

// Works out which components an actor needs from its type and attributes alone, without touching
// an entity. ActorLoad and ApplyBaseChain both use it and join the result with other flags. No
// definition gives 0.
uint32_t DeriveActorComponentFlags(const DefActor* def)
{
    if (!def)
        return 0;
    const ActorTags& t = Tags();
    const Def::AttribMap& m = def->mAttribs;
    const bool chore = NonEmptyText(Def::AttribMapGetString(m, t.chore));
    const bool voice = Def::AttribMapGetInt(m, t.voice) != 0;
    uint32_t flags = 0;
    switch (def->mActorType) {
    case ACTOR_TYPE_PLAYER:
        flags = 0x26A105B;
        // The player's starting value includes voice, so it is taken away again when no voice
        // definition is named. The other types start without it and add it.
        if (!voice)
            flags &= ~uint32_t(kActorCompVoice);
        if (chore)
            flags |= ACTOR_COMP_ANIMATION;
        break;
    case ACTOR_TYPE_AI:
        // The two values differ by 0x80 only, the bit that a chore adds. The camera and the
        // default case below follow the same pattern, for example 0xD0 against 0x50.
        flags = chore ? 0x2210DE : 0x22105E;
        if (voice)
            flags |= kActorCompVoice;
        if (Def::AttribMapGetBool(m, t.canGrip))
            flags |= kActorCompGrip;
        if (Def::AttribMapContains(m, t.executesFinisher))
            flags |= kActorCompFinishingMove;
        break;
    case ACTOR_TYPE_CAMERA:
        flags = chore ? 0xD8 : 0x58;
        break;
    default:
        flags = chore ? 0xD0 : 0x50;
        // A plain object gets physics if it has a physics file or if it is animated, so an
        // animated one without a file still gets the component.
        if (def->mkeyHavokFile != 0 || (flags & ACTOR_COMP_ANIMATION))
            flags |= ACTOR_COMP_PHYSICS;
        if (Def::AttribMapHasTagInGroup(m, t.breakableGroup))
            flags |= ACTOR_COMP_BREAKABLE;
        if (Def::AttribMapContains(m, ActorTags::cloth))
            flags |= kActorCompCloth;
        if (Def::AttribMapContains(m, ActorTags::meshJiggle))
            flags |= kActorCompMeshJiggle;
        // Here the attribute has to be present and non-zero, so a definition can carry it and
        // still switch it off with 0.
        if (Def::AttribMapContains(m, t.social) && Def::AttribMapGetInt(m, t.social) != 0)
            flags |= ACTOR_COMP_SOCIAL;
        // For a plain object the voice hangs on this switch: a voice definition without it adds
        // nothing.
        if (Def::AttribMapContains(m, ActorTags::aiSwitch) && Def::AttribMapGetInt(m, ActorTags::aiSwitch) != 0) {
            flags |= ACTOR_COMP_AI;
            if (voice)
                flags |= kActorCompVoice;
        }
        if (Def::AttribMapHasTagInGroup(m, t.rewardGroup))
            flags |= kActorCompReward;
        if (Def::AttribMapHasTagInGroup(m, t.objectiveGroup))
            flags |= kActorCompObjective;
        // Either one is enough, the health attribute itself or any tag of the prop health group.
        if (Def::AttribMapContains(m, t.health) || Def::AttribMapHasTagInGroup(m, t.propHealthGroup))
            flags |= ACTOR_COMP_GAME;
        if (Def::AttribMapContains(m, t.navAvoid))
            flags |= kActorCompNavAvoid;
        if (NonEmptyText(Def::AttribMapGetString(m, t.onEnter)))
            flags |= ACTOR_COMP_SCRIPT;
        // Presence alone decides here, so the attribute counts even with the value 0, unlike the
        // AI switch above.
        if (Def::AttribMapContains(m, ActorTags::attachmentSwitch))
            flags |= kActorCompAttachment;
        if (Def::AttribMapContains(m, t.executesFinisher))
            flags |= kActorCompFinishingMove;
        break;
    }
    // From here on the rules hold for each actor type, and they must follow the switch because
    // they look at the flags it has set.
    if (Def::AttribMapGetInt(m, t.boneBlur) != 0)
        flags |= kActorCompBoneBlur;
    if (flags & (ACTOR_COMP_PLAYER | ACTOR_COMP_GAME | ACTOR_COMP_AI | ACTOR_COMP_SCRIPT))
        flags |= kActorCompMessage;
    // The game flag added here comes after the message test, which loses nothing: the player flag
    // already passed that test by itself.
    if (flags & ACTOR_COMP_PLAYER)
        flags |= kActorCompAttachment | ACTOR_COMP_GAME;
    return flags;
}

// Adds the flags of the base actors to the caller's and copies their attributes to the entity. The
// entity's actorItem must be set before the call, since it is what marks the actor itself as
// visited: with A based on B and B based on A, only B is applied.
void ApplyBaseActor(Ren* ren, uint32_t baseKey, uint32_t& flags)
{
    std::set<uint32_t> applied;
    if (ren && ren->actorItem)
        applied.insert(ren->actorItem->mNameCrc);  // the actor itself ends a chain that comes back to it
    ApplyBaseChain(ren, baseKey, flags, applied);
}

// Makes the entity for one placement of an actor. Null comes back for a missing definition, a
// probe-only actor without baked lighting, a placement that waits as a phantom, a full instance
// pool, or a name for which no entity could be created. markerAttribs may be null, and def has to
// stay locked by the caller during the call.
Ren* ActorLoad(uint32_t key, const char* name, const DefActor* def, uint32_t actorKey, const Vec4& position,
               const Quat& rotation, const Vec4& scale, const char* path, void* sector, const MarkerSpec* marker,
               const Def::AttribMap* markerAttribs)
{
    const ActorTags& t = Tags();
    if (!def)
        return nullptr;
    const bool probeOnly = markerAttribs && Def::AttribMapHasTagInGroup(*markerAttribs, ActorTags::probeOnlyGroup);
    // Decided before the pools are touched, so an actor turned away here takes up no place in
    // them.
    if (probeOnly && !(gpMorvekGfx && gpMorvekGfx->bakedLighting))
        return nullptr;
    // The flags stored in the data and those derived from it are joined; the base actors add
    // theirs further down.
    uint32_t flags = uint32_t(def->mUsedComponentFlags) | DeriveActorComponentFlags(def);
    // The entity's components make render items, lights and effects that a
    // loading frame drawn meanwhile reads: they are made under the render
    // lock, up to the markers and scripts, each of which takes its own turn.
    RenderStateLock render;

    // An actor type placed more often than it can be seen: every placement
    // becomes a phantom of its pool, and only the pool's first entities are
    // made; the frame hands them on to the placements in view. A placement
    // of a scale no phantom takes is held to the same count by the entity
    // table's instance pool, which refuses it once the pool is full.
    const int32_t capacity = Def::AttribMapGetInt(def->mAttribs, t.maxVisible);
    VintraMath::Mat44 placed;
    VintraMath::QuatToMat44_UA(placed, rotation);
    // The matrix holds rotation and position only. The scale travels beside it, to the phantom as
    // three floats and to the instance pool as a vector.
    placed.m[3][0] = position.x, placed.m[3][1] = position.y, placed.m[3][2] = position.z;
    RenPhantom* phantom = nullptr;
    // Null after this block means that the actor has no limit or that its pool did not take the
    // placement, and then the instance pool may have its say.
    if (capacity > 0 && PhantomPoolRegister(actorKey, name, capacity)) {
        const float scales[3] = {scale.x, scale.y, scale.z};
        phantom = PhantomPoolAddPhantom(&placed.m[0][0], name, actorKey, kNoRen, scales);
        // The count grows as PhantomPoolAddRen is called near the end of a load. With a maximum of
        // 3, three placements get an entity; the fourth finds 3 of 3 and stays a phantom.
        if (phantom && PhantomPoolRenCount(actorKey) >= PhantomPoolMaxCount(actorKey))
            return nullptr;   // the placement waits, empty, for an entity the frame moves there
    }
    RenInstancePool& pool = GetRenInstancePool();
    if (capacity > 0)
        pool.Register(actorKey, uint32_t(capacity), 0.1f, 10.0f);
    int placement = -1;
    // A placement held as a phantom is left out, so that it is not counted in two pools.
    if (!phantom && pool.IsPooled(actorKey)) {
        // A negative number means the pool refused the placement. Any other is kept until the
        // entity is there to be registered under it.
        placement = pool.AddPlacement(actorKey, placed, name, scale);
        if (placement < 0)
            return nullptr;
    }

    Ren* ren = RenCreateInPath(name, path);
    if (!ren)
        return nullptr;
    const RenID id = ren->renID;
    // Must come before ApplyBaseActor, which reads it to recognise a chain that returns to this
    // actor.
    ren->actorItem = AssetCatalog::FindItem(actorKey, ASSET_TYPE_ACTOR);
    if (def->mKeyBaseActor != 0)
        ApplyBaseActor(ren, def->mKeyBaseActor, flags);
    // Attributes go on from the general to the particular: the base actors first, then the actor's
    // own, then the marker's. Everything below that reads them through the entity depends on this
    // being finished.
    RenCopyAttribs(ren, &def->mAttribs);
    RenCopyAttribs(ren, markerAttribs);
    // The marker can turn physics off without clearing the flag, so code below has to test this
    // value and not ACTOR_COMP_PHYSICS.
    const bool physics = (flags & ACTOR_COMP_PHYSICS) && !(markerAttribs && Def::AttribMapGetBool(*markerAttribs, t.disablePhysics));

    if ((flags & ACTOR_COMP_LOCATION) && gpLocationManager) {
        // The component starts from a default matrix, and the record setters then put in position
        // and rotation. InitFromMatrix picks up the result at the end of the load.
        if (LocationComp* location = gpLocationManager->GetOrCreateLocationComp(id))
            location->SetMatrix(VintraMath::Mat44());
        RenRecordSetPosition(ren, position);
        RenRecordSetRotation(ren, rotation);
    }
    if ((flags & ACTOR_COMP_DISPLAY) && gpDisplayManager)
        if (DisplayComp* display = gpDisplayManager->CreateComp(id, actorKey))
            display->modelKey = def->mkeyGTOModel;
    if ((flags & ACTOR_COMP_ANIMATION) && gpAnimationManager)
        gpAnimationManager->CreateAnimationComp(id, def->mkeyBodyCollisionFile);
    // Runs without a flag test: the registry decides from the actor's attributes which components
    // it makes.
    if (gpManagersRegistry)
        gpManagersRegistry->CreateActorComp(def->mAttribs, id);
    if (physics && gpPhysicsManager) {
        if (PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(id)) {
            // Players and AI actors collide as a capsule of the definition's height and radius,
            // anything else with the shape from its physics file.
            if (flags & (ACTOR_COMP_PLAYER | ACTOR_COMP_AI))
                comp->SetCapsule(def->mCapsuleHeight, def->mCapsuleRadius);
            else
                comp->SetPhysicsFile(def->mkeyHavokFile);
            comp->SetFloorOffset(def->mfCapsuleFloorOffset);
            comp->SetScale(scale);
        }
    }
    if (Def::AttribMapHasTagInGroup(def->mAttribs, t.breakableGroup) && gpBreakableManager)
        gpBreakableManager->CreateBreakableComp(id, ReadBreakableSettings(id));
    if ((flags & ACTOR_COMP_GAME) && gpGameManager)
        gpGameManager->GetOrCreateGameComp(id);
    if ((flags & kActorCompBoneBlur) && gpBoneBlurManager)
        gpBoneBlurManager->CreateComp(id, RenAttribGetInt(id, t.boneBlur));
    // A targeting tag on the marker is enough for a social component, even if the actor's flags do
    // not ask for one.
    if (((flags & ACTOR_COMP_SOCIAL) || (markerAttribs && Def::AttribMapHasTagInGroup(*markerAttribs, t.targetingGroup))) &&
        gpSocialManager) {
        const char* faction = RenAttribGetString(id, t.faction);
        gpSocialManager->CreateSocialComp(id, RenAttribGetInt(id, t.targetPriority), NameCrc(faction), faction);
    }
    if ((flags & ACTOR_COMP_PLAYER) && gpPlayerManager) {
        gpPlayerManager->CreatePlayerComp(id);
        // A player is seen in whichever sector it walks into.
        if (LocationComp* location = RenGetLocationComp(ren))
            location->SetSectorMobile(true);
    }
    if ((flags & kActorCompAttachment) && gpAttachmentManager)
        gpAttachmentManager->CreateComp(id);
    if ((flags & kActorCompAttachee) && gpAttacheeManager)
        gpAttacheeManager->CreateComp(id);
    if ((flags & ACTOR_COMP_AI) && gpAIManager)
        gpAIManager->CreateAIComp(id, actorKey);
    if ((flags & kActorCompVoice) && gpVoiceManager)
        gpVoiceManager->CreateVoiceComp(id);
    // An AI actor gets its mobility component even when the mobility flag is missing.
    if ((flags & (kActorCompMobility | ACTOR_COMP_AI)) && gpMobilityManager)
        gpMobilityManager->CreateMobilityComp(id);
    if ((flags & (ACTOR_COMP_PLAYER | ACTOR_COMP_AI)) && gpCharacterManager)
        gpCharacterManager->CreateCharacterComp(id);
    if (flags & kActorCompCloth)
        CreateClothComp(id);
    if (flags & kActorCompMeshJiggle)
        CreateMeshJiggleComp(id);
    if ((flags & kActorCompGrip) && gpVurorGripManager)
        gpVurorGripManager->CreateGripComp(id);
    if ((flags & kActorCompMessage) && gpGameMessageMgr)
        gpGameMessageMgr->GetOrCreateMessageComp(id);
    // The component itself is looked for, not just its flag, because the move set plays on it.
    // This keeps the step behind the creation of the animation component.
    if ((flags & (ACTOR_COMP_PLAYER | ACTOR_COMP_AI)) && def->mkeyGTOModel != 0 && gpAnimationManager &&
        gpAnimationManager->HasAnimationComp(id))
        CreateMoveSet(id);
    if ((flags & kActorCompReward) && gpRewardManager)
        gpRewardManager->CreateRewardComp(id);
    if ((flags & kActorCompObjective) && gpObjectiveManager)
        gpObjectiveManager->CreateObjectiveComp(id);
    if ((flags & kActorCompFinishingMove) && gpFinishingMoveManager)
        gpFinishingMoveManager->CreateFinishingMoveComp(id);
    // Curves are read from the marker alone; the actor's definition is not asked.
    if (markerAttribs && Def::AttribMapHasTagInGroup(*markerAttribs, t.curvesGroup) && gpSplineManager) {
        if (SplineComp* spline = gpSplineManager->GetOrCreateComp(id)) {
            spline->LoadCurves(markerAttribs, marker, position, rotation, scale);
            spline->mFollowsRen = false;
        }
    }
    // A trigger volume needs the game component as well. The call finds or creates, so an entity
    // that got one above keeps it.
    if (RenHasAttribOfClass(id, t.triggerVolumesGroup) && gpGameManager)
        gpGameManager->GetOrCreateGameComp(id);

    // Binding siblings works only once they exist, so a component controlled by the flags has to
    // be created above this line.
    InitComponents(id);
    // Asked for again by id, since a failed creation leaves physics true with no component behind
    // it.
    if (physics && gpPhysicsManager)
        if (PhysicsComp* comp = gpPhysicsManager->FindPhysicsComp(id))
            comp->RefreshIgnoredRens();
    // After InitComponents, because SetUpDisplay does nothing for a display that has no model
    // instance yet.
    if ((flags & ACTOR_COMP_DISPLAY) && gpDisplayManager)
        SetUpDisplay(ren, *def, markerAttribs, scale, name, probeOnly);

    // Finishing.
    if (gpAttachmentManager)
        gpAttachmentManager->RefreshComp(id);
    if (gpMoveSetManager)
        gpMoveSetManager->InitPostCrossComp(id);
    if (gpManagersRegistry)
        gpManagersRegistry->InitPostCrossComp(id);
    if (gpDMMManager && !gpDMMManager->HasAffectorRecord(id)) {
        const bool made = gpDMMManager->SetUpCompHeader(id, scale);
        // The outcome is noted on the model asset, one flag for success and another for failure. A
        // model that is not in the catalog is passed over.
        if (AssetCatalogItem* model = AssetCatalog::FindItem(def->mkeyGTOModel, ASSET_TYPE_MODEL))
            model->mFlags |= made ? 0x400000u : 0x800000u;
    }
    if (gpDMMAnimManager)
        gpDMMAnimManager->GetOrCreateComp(id);   // only a model with a baked destruction gets one
    // The place was taken before the entity existed, so the two are tied together only now.
    if (placement >= 0)
        pool.RegisterEntity(actorKey, placement, id);
    // Ties the phantom to its entity and raises the pool's count, which the next placement of this
    // actor is measured against.
    if (phantom) {
        phantom->renID = id;
        PhantomPoolAddRen(id, actorKey);
    }

    // Given back here and not at the return, so the lock is free for the markers and scripts
    // below.
    render.Unlock();
    LoadActorMarkers(ren, path, name, key, position, rotation, scale, def, markerAttribs);
    PrecacheEntityAbilities(id);
    // Actors made through a marker call arrive with a null sector and are not added to one here.
    if (sector && (flags & ACTOR_COMP_LOCATION))
        if (LocationComp* location = RenGetLocationComp(ren))
            location->AddSector(sector);
    // With every component made, the location takes its final placement:
    // the aim offset from the entity's attributes, the previous position.
    if ((flags & ACTOR_COMP_LOCATION) && gpLocationManager)
        if (const LocationComp* location = RenGetLocationComp(ren))
            gpLocationManager->InitFromMatrix(id, location->matrix);
    // The attached entities its attributes name become the points aimers aim at.
    if ((flags & kActorCompAttachment) && gpLocationManager)
        RenRebuildAimPoints(id);

    // A script that is named but does not exist is passed over silently, and the entity is made
    // without it.
    if (NonEmptyText(def->mScript) && MorvekLua::ScriptExists(def->mScript) && gpScriptManager)
        gpScriptManager->AttachScript(id, def->mScript);
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->StartScriptsForRen(id);
    // The record is looked up afresh by id, because markers and scripts have run since ren was
    // obtained.
    return RenGetRecord(id);
}

// Places the markers contained in the actor as children under its path and queues its
// relationships. The marker attributes are accepted but not used.
void LoadActorMarkers(Ren* ren, const char* path, const char* name, uint32_t key, const Vec4& position, const Quat& rotation,
                      const Vec4& scale, const DefActor* def, const Def::AttribMap*)
{
    if (!ren || !def)
        return;
    char markerPath[kMarkerPathSize];
    // An actor "door" in the path "town" gives "town/door", and without a path just "door". Longer
    // results are cut to the buffer and still end in a zero.
    if (path && *path)
        std::snprintf(markerPath, sizeof markerPath, "%s/%s", path, name ? name : "");
    else
        std::snprintf(markerPath, sizeof markerPath, "%s", name ? name : "");
    if (def->mpMarkersCount > 0 && def->mpMarkers) {
        // The path is entered in the table before the children are made, since they are created
        // under it.
        GetPathTable().AddPath(markerPath);
        const AttribSet none;
        InstantiateMarkerList(def->mpMarkersCount, def->mpMarkers, markerPath, key, ren, position, rotation, scale, none);
    }
    // Hashed from the same text that the children get as their path, and also needed when the
    // actor has relationships but no markers.
    const uint32_t folder = NameCrc(markerPath);
    // The relationships are only queued here, not resolved. The predicate is hashed from its text,
    // while subject and object are passed on as the definition stores them.
    for (uint32_t i = 0; i < def->mpRelationshipsCount && def->mpRelationships; ++i) {
        const RelationshipDef& r = def->mpRelationships[i];
        PendingRelationship record;
        record.subject = r.mSubject;
        record.predicate = NameCrc(r.mPredicate);
        record.object = r.mObject;
        record.folder = folder;
        GetPendingRelationships().push_back(record);
    }
}

// Loads an actor by its key, holding the definition for the duration.
Ren* CreateActorMarker(uint32_t key, const char* markerName, uint32_t actorKey, const Vec4& position, const Quat& rotation,
                       const Vec4& scale, const char* path, void* sector, const MarkerSpec* marker,
                       const Def::AttribMap* markerAttribs)
{
    AssetCatalog::SetLoadContext(markerName);
    const DefActor* def = nullptr;
    // The guard is released only after ActorLoad has returned, so the definition stays valid
    // throughout. If the asset is missing, def stays null and the result is null.
    AutoLockDefAsset lock(actorKey, int(ASSET_TYPE_ACTOR), &def, kAutoLockNone);
    return ActorLoad(key, markerName, def, actorKey, position, rotation, scale, path, sector, marker, markerAttribs);
}

// The entry for a marker that names an actor: it takes key, name, path and world placement from
// the call. A call without a data block makes nothing.
Ren* CreateActorFromMarkerCall(const MarkerCall& call)
{
    const auto* marker = static_cast<const ActorMarkerDef*>(call.block);
    if (!marker)
        return nullptr;
    // The same block is read as an actor marker above and passed on as a MarkerSpec here, so its
    // layout has to fit both. A call without an attribute set passes null, which ActorLoad allows
    // for.
    return CreateActorMarker(call.key, call.name, marker->mkeyActor, call.world.position, call.world.rotation,
                             call.world.scale, call.path, nullptr, static_cast<const MarkerSpec*>(call.block),
                             call.set ? &call.set->map : nullptr);
}

} // namespace Morvek
