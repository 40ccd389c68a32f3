/*
 * Turns spawn and spline markers into entities and registers them with the managers that use them.
 * Spawn blocks are read by field name, and their type decides which kind of spawner is made and
 * whether the player manager hears of it; encounter spawns go to the encounter manager without an
 * entity. Both spline functions make a located entity first and then add the spline component, so
 * a missing spline manager still leaves an entity that can carry its script.
 */
#include "engine/world/SpawnSplineMarkers.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenFind.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/world/WorldMarkers.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "animation/gamelayer/SplineManager.h"
#include "game/components/MpEncounterMgr.h"
#include "game/components/ScriptManager.h"
#include "game/components/SpawnerManager.h"
#include "game/player/PlayerManager.h"

namespace Morvek {

namespace {

using VintraMath::Quat;
using VintraMath::Vec4;

// A field of a spawn block read by name: the spawn records come from the
// game's schemas, so their layout is known only through their type.
int32_t IntField(const Def::FieldHandle& field, int32_t fallback)
{
    // A missing field gives the caller's default, so each call states what an absent value means.
    if (field.IsEmpty() || !field.mData)
        return fallback;
    // Bool and byte fields hold one byte; reading four would take in the neighbouring data. Other
    // kinds are read as 32-bit integers, so only fields of that size may be passed.
    if (field.mKind == Def::DT_BOOL || field.mKind == Def::DT_BYTE)
        return *static_cast<const uint8_t*>(field.mData);
    return *static_cast<const int32_t*>(field.mData);
}

void AttachSplineScript(RenID ren, const char* script)
{
    // A null, empty or unknown script name leaves the entity without a script, which is not
    // treated as an error.
    if (!script || !*script || !MorvekLua::ScriptExists(script) || !gpScriptManager)
        return;
    gpScriptManager->AttachScript(ren, script);
}

} // namespace

Ren* CreateSpawnerFromMarker(const char* name, const void* marker, const Vec4& worldPosition, const Quat& worldRotation,
                             const char* folder)
{
    const Def::DefTypeHandle spawnType = Def::DefTypeFromName("DT_SPAWN");
    if (!marker || spawnType == 0 || !gpSpawnerManager)
        return nullptr;
    // The handle is a view of the marker's own data, used only for reading here, which is why the
    // const can be cast away.
    const Def::BlockHandle block{spawnType, const_cast<void*>(marker)};
    // A block without a type is handled as an AI spawner.
    const int32_t type = IntField(block.find("mType"), SPAWN_AI);
    const Def::FieldHandle encounter = block.find("mMPEncounterSpawnDef");
    const int32_t group = IntField(encounter.find("mSpawnGroupID"), 0);
    // Called only in the branches that make a spawner, so encounter spawns and unhandled types
    // cost no copy. Each spawner gets its own block, separate from the marker.
    const auto copy = [&] { return Def::DefinitionNewDeepCopyBlock(marker, spawnType, false); };
    Ren* ren = nullptr;
    switch (type) {
    case SPAWN_MULTIPLAYER:
        if ((ren = CreatePlayerSpawnerRen(name, folder, worldPosition, worldRotation, copy())) != nullptr) {
            if (SpawnerComp* spawner = gpSpawnerManager->FindComp(ren->renID)) {
                spawner->spawnGroup = group;
                if (gpPlayerManager)
                    gpPlayerManager->AddStartPoint(spawner, false);
            }
        }
        return ren;
    case SPAWN_SINGLE_PLAYER: {
        if ((ren = CreatePlayerSpawnerRen(name, folder, worldPosition, worldRotation, copy())) == nullptr)
            return nullptr;
        SpawnerComp* spawner = gpSpawnerManager->FindComp(ren->renID);
        const Def::FieldHandle actorKey = block.find("mAISpawnDef").find("mSpawnActorKey");
        // A nonzero actor key marks the spawner as having its own actor, and the catalog item's
        // base name becomes the player's name. A key the catalog doesn't know still sets the mark
        // but leaves the name alone.
        if (const uint32_t key = uint32_t(IntField(actorKey, 0))) {
            if (spawner)
                spawner->ownActor = true;
            const AssetCatalogItem* item = AssetCatalog::FindItem(key, ASSET_TYPE_ACTOR);
            if (item && gpPlayerManager)
                gpPlayerManager->SetPlayerName(item->BaseName(), true);
        }
        if (spawner)
            spawner->spawnGroup = group;
        if (gpPlayerManager)
            gpPlayerManager->AddStartPoint(spawner, true);
        return ren;
    }
    case SPAWN_AI:
        return CreateAISpawnerRen(name, folder, worldPosition, worldRotation, copy());
    case SPAWN_TELEPORT:
        if ((ren = CreateSpawnerRen(name, folder, worldPosition, worldRotation, copy())) != nullptr) {
            SpawnerComp* spawner = gpSpawnerManager->FindComp(ren->renID);
            if (gpPlayerManager && spawner)
                gpPlayerManager->AddTeleportPoint(spawner);
        }
        return ren;
    case SPAWN_MPENCOUNTER: {
        if (!gpMpEncounterMgr)
            return nullptr;
        VintraMath::Mat44 matrix;
        VintraMath::QuatToMat44_UA(matrix, worldRotation);
        // The translation belongs in row 3 and is written after the rotation has filled the
        // matrix.
        matrix.m[3][0] = worldPosition.x, matrix.m[3][1] = worldPosition.y, matrix.m[3][2] = worldPosition.z;
        gpMpEncounterMgr->AddSpawnPoint(matrix, IntField(encounter.find("mMPEncounterType"), 1), group,
                                        IntField(encounter.find("mIsEnabled"), 1) != 0);
        // Null here is the normal result, so a caller can't take it as a sign of failure.
        return nullptr;
    }
    // Types without a branch, such as SPAWN_VFX, end here and make nothing.
    default:
        return nullptr;
    }
}

RenID CreateSplineFromMarker(const char* name, const SplineDef* marker, const Vec4& worldPosition, const Quat& worldRotation,
                             const Vec4&, const char* folder)
{
    Ren* ren = CreateLocatedRen(name, folder, false, worldPosition, worldRotation);
    if (!ren)
        return kNoRen;
    // Without a manager or a marker the entity is still returned, just without control points.
    SplineComp* spline = gpSplineManager ? gpSplineManager->GetOrCreateComp(ren->renID) : nullptr;
    if (spline && marker && marker->mpControlPointsCount > 0 && marker->mpControlPoints) {
        const uint32_t n = marker->mpControlPointsCount;
        const auto add = [&](uint32_t i) {
            const SplineDefControlPoint& p = marker->mpControlPoints[i];
            // Points go in as the marker stores them; the world position and rotation are given to
            // the entity alone, and the scale is not used.
            spline->AddControlPoint(p.time, Vec4(p.controlPoint.x, p.controlPoint.y, p.controlPoint.z, p.controlPoint.w));
        };
        // Four points are added in the order 0, 3, 1, 2, and two points as 0, 1 with the loop
        // below not running. The count is at least 1 here, so n - 1 can't wrap.
        add(0);
        add(n - 1);
        for (uint32_t i = 1; i + 1 < n; ++i)
            add(i);
    }
    if (marker)
        AttachSplineScript(ren->renID, marker->mScript);
    return ren->renID;
}

RenID CreateScriptedSplineFromMarker(const char* name, const AttribSet* set, const SplineDef* marker, const Vec4& worldPosition,
                                     const Quat& worldRotation, const Vec4& worldScale, const char* folder)
{
    Ren* ren = CreateLocatedRen(name, folder, false, worldPosition, worldRotation);
    if (!ren)
        return kNoRen;
    SplineComp* spline = gpSplineManager ? gpSplineManager->GetOrCreateComp(ren->renID) : nullptr;
    if (spline) {
        // The curves are loaded with the full world transform, scale included, unlike the control
        // points of the other spline function. The two fields below are set afterwards, so they
        // hold whatever the load does.
        spline->LoadCurves(set ? &set->map : nullptr, nullptr, worldPosition, worldRotation, worldScale);
        spline->mFollowsRen = false;
        // The length is taken from the marker, not measured from the curves; without a marker it
        // is 0.
        spline->mLength = marker ? marker->mCurveLength : 0.0f;
    }
    if (!marker)
        return ren->renID;
    AttachSplineScript(ren->renID, marker->mScript);
    // Each event point becomes a script node kept with its time, in the marker's order. Events for
    // which no node is made are dropped, so the node list can be shorter than the event list.
    for (uint32_t i = 0; spline && gpMcGuffinSystem && marker->mpSplineEventPoints && i < marker->mpSplineEventPointsCount; ++i) {
        const SplineDefEventPoint& event = marker->mpSplineEventPoints[i];
        if (void* node = gpMcGuffinSystem->CreateNodeForEvent(&event, event.mEventFunction, event.mEventParams))
            spline->mMcGuffinNodes.push_back(SplineMcGuffinNode{event.time, node});
    }
    return ren->renID;
}

} // namespace Morvek
