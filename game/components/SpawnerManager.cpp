/*
 * Turns spawner definitions into living entities: players, AIs in timed batches and waves, and
 * single AIs for cinematics. The manager owns one component per entity and lets them think in
 * turn; an AI spawner whose turn it is takes a matching entity from the shared pool or builds a
 * new one, then prepares it with faction, group, tether, scripts and effects. When an AI leaves,
 * LeaveSpawner adjusts the counters and wave totals, and one that did not die goes back to the
 * pool. The pool and its live count are shared by all spawners in the process, while per-wave and
 * active counts belong to each spawner. A spawner's definition block passes to its component on
 * creation, and the creation functions free it when they cannot use it.
 */
#include "game/components/SpawnerManager.h"

#include "engine/entity/RenPresence.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/ScriptComp.h"
#include "game/components/ScriptManager.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/SteeringPath.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/SpawnerSchema.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/EngineAccess.h"
#include "game/powers/AbilityRef.h"
#include "fx/effects/VfxManager.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsCollisionFilter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Morvek {

// Null until a manager is installed. The lookups below then return null and wave reports are
// skipped.
SpawnerManager* gpSpawnerManager = nullptr;

namespace {

constexpr float kTwoPi = 6.28318530718f;

// The reuse pool, newest first, and the spawned AIs alive outside it.
struct PoolEntry {
    RenID ren = 0;
    // The catalog item the entity was built from. Reuse compares this pointer, so an entity only
    // comes back for a spawner of the same actor.
    AssetCatalogItem* actor = nullptr;
    // When the entity was pooled, in Now() time. Zero marks it as having waited long enough.
    float time = 0.0f;
};
struct SpawnPool {
    // Only the first count slots are valid. Index 0 is the newest and count - 1 the one evicted
    // first.
    PoolEntry entries[kSpawnPoolSize];
    int count = 0;
    int live = 0;
    uint32_t liveLimit = kDefaultLiveLimit;
} gPool;

// Closes the gap without disturbing the newest-first order. With four entries and index 1, entries
// 2 and 3 move to 1 and 2 and count becomes 3. The index must be below count.
void DropPoolEntry(int index)
{
    for (int i = index; i + 1 < gPool.count; ++i)
        gPool.entries[i] = gPool.entries[i + 1];
    --gPool.count;
}

// Identity rotation for an entity without a record or location, so a spawn can still go ahead.
VintraMath::Quat RotationOf(RenID ren)
{
    VintraMath::TQPair placement;
    placement.q = VintraMath::Quat(0, 0, 0, 1);
    if (const Ren* record = RenGetRecord(ren); record && record->location)
        placement.FromMatrix(record->location->matrix);
    return placement.q;
}

bool HasText(const char* text) { return text && *text; }

// The folder the spawner lives in, as text; "" at the root.
void FolderOf(RenID ren, char* buffer)   // of PathTable::kPathTextSize
{
    buffer[0] = 0;
    const Ren* record = RenGetRecord(ren);
    // A failed build may have written part of the text, so the buffer is emptied again.
    if (record && record->pathKey && !GetPathTable().BuildPathText(buffer, record->pathKey))
        buffer[0] = 0;
}

// Room for a body of radius r standing at the point: a sphere of that
// radius just above it meets nothing.
bool SpotIsClear(const VintraMath::Vec4& at, float r)
{
    constexpr uint32_t kBlockingLayers = 0x8001BF;
    // The sphere's lowest point starts 0.1 above the spot, so the floor itself does not count as
    // an obstacle. With r = 0.5 and at.y = 2 the centre moves from 2.6 to 2.61, a very short cast
    // that serves as an overlap test.
    const float centre[4] = {at.x, at.y + r + 0.1f, at.z, 1.0f};
    const float above[4] = {at.x, at.y + r + 0.11f, at.z, 1.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(centre, above, nullptr, MorvekCollisionFlags::kAllPhysical, kBlockingLayers, false,
                     "GetPositionInRadius");
    CollisionSystem::CollisionResult hit;
    return !CollisionSystem::SphereCastClosest(input, r, hit);
}

uint32_t FolderKeyOf(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record ? record->pathKey : 0;
}

// The script the entity's actor names; empty for none.
std::string ActorScriptOf(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    if (!record || !record->actorItem)
        return {};
    const Actor* actor = nullptr;
    AutoLockDefAsset hold(record->actorItem->mNameCrc, ASSET_TYPE_ACTOR, &actor, kAutoLockNone);
    // The text is copied into the returned string before hold goes out of scope, so the result
    // does not depend on the asset staying loaded.
    return actor && actor->mScript ? actor->mScript : "";
}

} // namespace

// SpawnerComp

SpawnerComp::~SpawnerComp()
{
    // The component owns its definition copy, and the block is freed under the type it was made
    // with.
    if (spawnCopy)
        Def::DefinitionFreeBlock(spawnCopy, Def::DefTypeFromName("DT_SPAWN"), false);
}

// Null for a spawner created without a definition copy, so callers test the result before reading
// limits or keys.
const AISpawner* SpawnerComp::AIDefinition() const { return spawnCopy ? &Definition()->mAISpawnDef : nullptr; }

// Finds the field by name through the definition's schema and checks that it holds a string before
// reading it. The result is never null: an absent copy, field or text gives "".
const char* SpawnerComp::MarkerName() const
{
    if (!spawnCopy)
        return "";
    const Def::BlockHandle block{Def::DefTypeFromName("DT_SPAWN"), spawnCopy};
    const Def::FieldHandle field = block.find("mMarkerName");
    if (field.IsEmpty() || !field.mData || field.mKind != Def::DT_STRING)
        return "";
    const char* text = *static_cast<char* const*>(field.mData);
    return text ? text : "";
}

namespace {

// The spawn type's display name from the schema's "SpawnType" names.
const char* SpawnTypeName(int type) { return Def::SymbolMapNameOfValue(Def::FindSymbolMap("SpawnType"), type); }

const char* TextOrNull(const char* text) { return text && text[0] ? text : "NULL"; }
const char* TrueFalse(bool on) { return on ? "True" : "False"; }

} // namespace

std::string SpawnerComp::DebugDescribe() const
{
    // Without a marker copy the spawner's own kind stands for the type.
    constexpr int kTeleportSpawnType = 5;
    const int type = spawnCopy ? Definition()->mType : kind == kSpawnerTeleport ? kTeleportSpawnType : kind;
    const Ren* record = RenGetRecord(renID);
    const auto* sector = record && record->location ? static_cast<const Sector*>(record->location->GetSector()) : nullptr;
    char text[512];
    std::snprintf(text, sizeof text, "Spawner [%s], Type [%s], Sector [%s]", TextOrNull(MarkerName()), SpawnTypeName(type),
                  sector ? TextOrNull(sector->name.c_str()) : "NULL");
    return text;
}

// Adds a second line of AI settings to the base description, or nothing when there is no
// definition.
std::string AISpawnerComp::DebugDescribe() const
{
    std::string text = SpawnerComp::DebugDescribe();
    const AISpawner* def = AIDefinition();
    if (!def)
        return text;
    const AssetCatalogItem* actor = AssetCatalog::FindItem(def->mSpawnActorKey, ASSET_TYPE_ACTOR);
    char extra[512];
    std::snprintf(extra, sizeof extra, "\nmSpawnActorKey [%s], mbSnapToGround [%s], mScript [%s], mbManuallyTriggered [%s]",
                  TextOrNull(actor ? actor->mName : nullptr), TrueFalse(def->mbSnapToGround), TextOrNull(def->mScript),
                  TrueFalse(def->mbManuallyTriggered));
    return text + extra;
}

// Spawning the actor once through the build hook is what pulls in its assets. Without a hook,
// spawned stays kNoRen and only the script preload can still happen, and that only in a pack or
// catalog build.
void SpawnerComp::PreloadActor()
{
    const SpawnerBuildHooks& hooks = GetSpawnerBuildHooks();
    const RenID spawned = hooks.spawnActor ? hooks.spawnActor(*this) : kNoRen;
    // Only the level-pack and catalog builds keep it; the cargo build, like
    // a game, wants the actor's assets loaded and nothing more.
    if (!(Engine().PackBuildMode() || Engine().CatalogBuildMode())) {
        // The entity was needed only for loading, so it is removed at once in this mode.
        if (spawned != kNoRen)
            RenDestroy(spawned);
        return;
    }
    // A build keeps the actor where its spawner stands, as the spawner's own.
    const AISpawner* def = AIDefinition();
    if (Ren* record = RenGetRecord(spawned)) {
        if (record->location)
            record->location->InheritSectors(renID);
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(spawned) : nullptr) {
            ai->spawner = renID;
            // The load groups are read from the AI definition, so they are passed on only when the
            // block really describes an AI spawner.
            if (def && Definition()->mType == kSpawnerAI) {
                ai->dynLoadGroupsForward = def->mDynLoadGroupsForward;
                ai->dynLoadGroupsBackward = def->mDynLoadGroupsBackward;
            }
        } else if (PlayerDravn* dravn = GetPlayerDravn(spawned)) {
            dravn->InitFromPersistance(PlayerZeroRecord());
        }
    }
    // The script the spawner gives its AIs goes into the build too.
    if (def && HasText(def->mScript))
        AssetCatalog::PreloadAssetByName((std::string(def->mScript) + ".lua").c_str());
}

// Writes a name into out, which must hold kSpawnNameSize characters. A name given in the
// definition is used as it stands, cut to fit. Otherwise one is built from spawner, count and
// actor: marker "Gate", two earlier spawns and actor "beasts/Wolf.x" give "Spawn_Gate_2_Wolf".
void SpawnerComp::MakeSpawnName(char* out) const
{
    const AISpawner* def = AIDefinition();
    if (def && HasText(def->mSpawnedActorName)) {
        std::snprintf(out, kSpawnNameSize, "%s", def->mSpawnedActorName);
        return;
    }
    char base[kSpawnNameSize] = {};
    const AssetCatalogItem* item = def ? AssetCatalog::FindItem(def->mSpawnActorKey, ASSET_TYPE_ACTOR) : nullptr;
    if (item && item->mName) {
        // Keeps only the part after the last slash or backslash and before the first dot that
        // follows, so neither folder nor extension enters the name.
        const char* start = item->mName;
        for (const char* p = item->mName; *p; ++p)
            if (*p == '/' || *p == '\\')
                start = p + 1;
        size_t n = 0;
        while (start[n] && start[n] != '.' && n < kSpawnNameSize - 1)
            ++n;
        std::memcpy(base, start, n);
    }
    // The spawner (its marker's name, at most 31 characters; its own name's
    // CRC without one) and how many it made before: a spawn anywhere else
    // leaves the name, and the streams it seeds, as it was. A long actor
    // name loses its end, as entity names are cut: the spawner and its count
    // ahead of it keep the name unique.
    char spawner[32] = {};
    if (const char* marker = MarkerName(); marker && *marker)
        std::snprintf(spawner, sizeof spawner, "%s", marker);
    else
        std::snprintf(spawner, sizeof spawner, "%08X", unsigned(RenGetNameCrc(renID)));
    // The longest prefix is 6 characters for "Spawn_", 31 for the spawner, 1 for the underscore,
    // 11 for the number and 1 for the last underscore.
    const int prefixLength = std::snprintf(out, kSpawnNameSize, "Spawn_%s_%d_", spawner, spawnedCount);   // at most 50 characters
    const size_t at = size_t(prefixLength);
    // One character is held back for the terminator.
    const size_t n = std::min(std::strlen(base), kSpawnNameSize - 1 - at);
    std::memcpy(out + at, base, n);
    out[at + n] = '\0';
}

// Accepts a name with or without an extension. Without one the type stays the actor type it
// started as; an extension of another asset type is refused with 0, as are a null name and a
// failed parse.
RenID SpawnerComp::SpawnByAssetName(const char* name, const char* actorFile)
{
    uint32_t key = 0, type = ASSET_TYPE_ACTOR;
    const int status = actorFile ? AssetCatalog::ParseAssetName(actorFile, &key, &type, false) : kAssetStatusNoExtension;
    if (!actorFile || (status != kAssetStatusSuccess && status != kAssetStatusNoExtension) || type != ASSET_TYPE_ACTOR)
        return 0;
    return SpawnActor(name, key);
}

VintraMath::Vec4 SpawnerComp::GetSpawnPosition() const
{
    // The disc's point comes from the engine's global generator, as every
    // spawn of the world does, so a run started from a fixed seed puts the
    // player in the same place each time. A spawner without a radius spawns
    // on its own place and leaves the generator as it was.
    const float radius = GetSpawnRadius();
    const VintraMath::Vec4 at = RenGetPositionOrOrigin(renID);
    // Written as a negated test so that a radius that is not a number also takes the plain path.
    if (!(radius > 0.0f))
        return VintraMath::Vec4(at.x, at.y, at.z, 1.0f);
    VintraMath::Vec4 disc;
    VintraMath::RandomUnitVec2(disc);
    // The disc's y goes to world z: the offset is horizontal and the height stays that of the
    // spawner.
    return VintraMath::Vec4(at.x + disc.x * radius, at.y, at.z + disc.y * radius, 1.0f);
}

namespace {

// The common last step of the spawners here. The new entity gets the spawner's folder and
// rotation, and a scale of one.
RenID SpawnFromSpawner(SpawnerComp& spawner, const char* name, uint32_t actorKey, const VintraMath::Vec4& position)
{
    char folder[PathTable::kPathTextSize];
    FolderOf(spawner.renID, folder);
    Ren* ren = Engine().SpawnActor(name, folder, actorKey, position, RotationOf(spawner.renID), VintraMath::Vec4(1, 1, 1, 0));
    if (!ren)
        return 0;
    // Counts successes only. MakeSpawnName puts this number in the name, so a failed attempt
    // leaves its name free for the next one.
    ++spawner.spawnedCount;
    return ren->renID;
}

} // namespace

RenID SpawnerComp::SpawnActor(const char* name, uint32_t actorKey)
{
    return SpawnFromSpawner(*this, name, actorKey, GetSpawnPosition());
}

// PlayerSpawnerComp

RenID PlayerSpawnerComp::SpawnActor(const char* name, uint32_t actorKey)
{
    // A level-pack build spawns a player only for a start that named its own actor.
    const bool choicePending = gpPlayerManager && gpPlayerManager->mPlayerNameSet;
    if (Engine().PackBuildMode() && !choicePending)
        return 0;
    // The player's choice counts for one spawn and is used up here, whether or not that spawn
    // succeeds.
    if (gpPlayerManager)
        gpPlayerManager->mPlayerNameSet = false;
    VintraMath::Vec4 position = GetSpawnPosition();
    const AISpawner* def = AIDefinition();
    VintraMath::Vec4 ground;
    // When no ground is found, the position keeps the spawner's own height.
    if (def && def->mbSnapToGround && FindGround(ground, position))
        position = ground;
    // A saved record plays the actor it chose, unless this start or the
    // player named one; the given actor stands in when that one cannot be made.
    RenID spawned = 0;
    const PlayerDravnPersistance* record = PlayerZeroRecord();
    if (record && !ownActor && !choicePending) {
        const uint32_t chosen = record->GetCostumeAssetKey(nullptr);
        // The catalog is checked first, so a saved costume that no longer exists falls through to
        // the given actor.
        if (chosen != 0 && AssetCatalog::FindItem(chosen, ASSET_TYPE_ACTOR))
            spawned = SpawnFromSpawner(*this, name, chosen, position);
    }
    // Also reached when the chosen actor could not be built. Position and name are the same as in
    // the first attempt, so the random generator is not drawn from twice.
    if (spawned == 0)
        spawned = SpawnFromSpawner(*this, name, actorKey, position);
    // The player's progression binding then takes the actor's rank profile.
    if (spawned != 0 && def && def->mbUseRankProfileInActorAttribs)
        if (PlayerDravn* dravn = GetPlayerDravn(spawned))
            dravn->SetVurorProgressionReset();
    return spawned;
}

// The definition's radius wins; without a definition the base class decides.
float PlayerSpawnerComp::GetSpawnRadius() const
{
    const AISpawner* def = AIDefinition();
    return def ? def->mfRadius : SpawnerComp::GetSpawnRadius();
}

// AISpawnerComp

float AISpawnerComp::GetSpawnRadius() const
{
    const AISpawner* def = AIDefinition();
    return def ? def->mfRadius : 0.0f;
}

// Puts the run-time state back to what the definition asks for; without a definition the spawner
// ends up disabled. spawnedCount is not touched, so generated names do not start over after a
// restart.
void AISpawnerComp::Reset()
{
    const AISpawner* def = AIDefinition();
    // A timer of zero length lets the next Think spawn without waiting.
    timer.Start(0.0f, Now());
    spawnedInWave = active = 0;
    waveCrc = groupOverride = 0;
    mindStateOverride = kNoMindStateOverride;
    wavesLeft = def ? def->mnWaves : 0;
    ClearSpawnPosition();
    enabled = def && def->mbEnabled;
    frameSpawnIndex = 0;
    // A time that Now() is not expected to return makes the first placement start a new slot
    // count.
    frameTime = -1.0f;
}

// Switching off also forgets the wave, so AIs spawned after a later switch-on do not join the old
// one.
void AISpawnerComp::SetEnabled(bool on)
{
    enabled = on;
    if (!on)
        waveCrc = 0;
}

// Full means that either the wave's total or the number alive at once has been reached. A spawner
// without a definition counts as full, so it is never asked for more.
bool AISpawnerComp::IsFull() const
{
    const AISpawner* def = AIDefinition();
    return !def || spawnedInWave >= def->mnMaxSpawnCount || active >= def->mnMaxActiveCount;
}

// Fills the wave's total and drops the waves still to come, so Think can neither spawn nor refill.
// AIs already out are left alone.
void AISpawnerComp::Exhaust()
{
    if (const AISpawner* def = AIDefinition())
        spawnedInWave = def->mnMaxSpawnCount;
    wavesLeft = 0;
}

// Returns true when a batch was run, even if that batch produced nothing. ThinkAll ends its pass
// on true.
bool AISpawnerComp::Think()
{
    // A spawner placed in sectors works only while one of them is active.
    if (const Ren* record = RenGetRecord(renID); record && record->location && !record->location->sectors.InActiveSectors())
        return false;
    const AISpawner* def = AIDefinition();
    if (!def)
        return false;
    const float now = Now();
    // The next wave starts once every AI of the last one is gone.
    if (IsFull() && def->mnWaves > 0 && wavesLeft > 0 && active == 0) {
        --wavesLeft;
        timer.Start(0.0f, now);
        spawnedInWave = active = 0;
    }
    if (!enabled)
        return false;
    bool spawned = false;
    // A negative pauseTime means that the timer is running.
    if (now >= timer.endTime && timer.pauseTime < 0.0f && spawnedInWave < def->mnMaxSpawnCount &&
        active < def->mnMaxActiveCount) {
        SpawnBatch();
        // Started after the batch, so mfFrequency is the wait before the next one.
        timer.Start(def->mfFrequency, now);
        spawned = true;
    }
    // A manual trigger is good for one Think. It is switched off only after the batch, because
    // SetEnabled clears waveCrc and Prepare needs it for each AI.
    if (def->mbManuallyTriggered)
        SetEnabled(false);
    return spawned;
}

// Returns 0 when nothing in the pool fits. The definition is used without a test, so the caller
// must have checked it, as SpawnBatch does.
RenID AISpawnerComp::TakeFromPool()
{
    const AISpawner* def = AIDefinition();
    const AssetCatalogItem* actor = AssetCatalog::FindItem(def->mSpawnActorKey, ASSET_TYPE_ACTOR);
    const uint32_t nameCrc = HasText(def->mSpawnedActorName) ? NameCrc(def->mSpawnedActorName) : 0;
    const float now = Now();
    for (int i = 0; i < gPool.count; ++i) {
        // A copy, not a reference: DropPoolEntry shifts the array and would put another entry
        // under the index while this one is still in use.
        const PoolEntry entry = gPool.entries[i];
        Ren* ren = RenGetRecord(entry.ren);
        // An entity fits when it was built from the same catalog item, has been pooled for longer
        // than kPoolReuseDelay and, if the definition names its spawn, carries that very name.
        if (!ren || !actor || entry.actor != actor || !(entry.time < now - kPoolReuseDelay) ||
            (nameCrc != 0 && ren->nameCrc != nameCrc))
            continue;
        // ReturnToPool ignores an entity that has this flag, so leaving it set would keep the
        // entity from being pooled again.
        ren->flags &= ~kRenFlagPooled;
        DropPoolEntry(i);
        VintraMath::Vec4 position;
        // The result is not needed: position is filled in even when no free slot is found.
        GetPositionInRadius(position);
        RenAddToWorld(ren, position);
        RenRecordSetPosition(ren, position);
        RenRecordSetRotation(ren, RotationOf(renID));
        RenSetVisible(entry.ren, true, true);
        if (gpVfxManager)
            gpVfxManager->ResetHooksOnRen(entry.ren);
        // The entity comes back in the state it left in, so its game state, scripts and breakable
        // parts are each brought back to a fresh start.
        if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(entry.ren) : nullptr)
            game->Revive();
        if (gpMcGuffinSystem)
            gpMcGuffinSystem->StartScriptsForSpawnedRen(renID, entry.ren);
        if (ScriptComp* scripts = gpScriptManager ? gpScriptManager->FindScriptComp(entry.ren) : nullptr)
            scripts->Restart();
        if (BreakableComp* breakable = gpBreakableManager ? gpBreakableManager->GetBreakableComp(entry.ren) : nullptr)
            breakable->Restore();
        return entry.ren;
    }
    return 0;
}

// Makes up to mnInstances AIs without exceeding the wave's total. With a maximum of 10, 8 already
// spawned and 4 instances, remaining is 2 and the loop runs twice. A failed spawn uses up a try as
// well.
void AISpawnerComp::SpawnBatch()
{
    const AISpawner* def = AIDefinition();
    if (!def || spawnedInWave >= def->mnMaxSpawnCount)
        return;
    int remaining = def->mnMaxSpawnCount - spawnedInWave;
    for (int i = 0; i < def->mnInstances && remaining > 0; ++i, --remaining) {
        // The live limit holds across all spawners, so a batch may end early because of AIs that
        // belong to others.
        if (gPool.live >= int(gPool.liveLimit))
            return;
        bool reused = true;
        RenID spawned = TakeFromPool();
        if (!spawned) {
            reused = false;
            // Room for one more: the oldest pooled Ren goes.
            if (gPool.count + gPool.live > kSpawnMaxPooledAndLive - 1 && gPool.count > 0) {
                RenDestroy(gPool.entries[gPool.count - 1].ren);
                --gPool.count;
            }
            char name[kSpawnNameSize];
            MakeSpawnName(name);
            spawned = SpawnActor(name, def->mSpawnActorKey);
            if (!spawned)
                continue;
            // Reused entities had their scripts started in TakeFromPool, so this covers the new
            // ones only.
            if (gpMcGuffinSystem)
                gpMcGuffinSystem->StartScriptsForSpawnedRen(renID, spawned);
        }
        Prepare(spawned, reused);
    }
}

// Applies the definition to a new or reused AI and enters it in the counters. The caller must have
// checked that there is a definition.
void AISpawnerComp::Prepare(RenID spawned, bool reused)
{
    const AISpawner* def = AIDefinition();
    if (HasText(def->mFactionName))
        if (SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(spawned) : nullptr)
            social->SetFaction(NameCrc(def->mFactionName));
    if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(spawned) : nullptr) {
        // A reused AI left its pool asleep with its brain off.
        if (reused) {
            // A world-wide brain stop outlives the reuse: while it is on, the AI wakes with brain
            // and move set still off.
            ai->SetBrainDisabled(gpAIManager->AreAllBrainsDisabled() ? kAIBrainOff | kAIMoveSetOff : 0);
            RenSetSuspended(spawned, false);
        }
        // The link back to this spawner: SpawnNow finds its AI by it, and LeaveSpawner uses it to
        // reach the counters.
        ai->spawner = renID;
        ai->active = false;
        ai->waveCrc = waveCrc;
        if (gpSpawnerManager)
            gpSpawnerManager->OnWaveAISpawned(waveCrc);
        uint32_t group = 0;
        // The first source that applies wins: an override, then the wave, the faction, the named
        // hive and finally no group. The two flags end the search even when they yield 0, so a
        // hive name is not consulted after them.
        if (groupOverride != 0) {
            group = groupOverride;
        } else if (def->mbHiveNameIsWaveName) {
            group = waveCrc;
        } else if (def->mbHiveNameIsFactionName) {
            const SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(spawned) : nullptr;
            // The name is used only if the entity really belongs to a faction, so an entity whose
            // faction is negative gets no group.
            group = social && social->faction >= 0 && HasText(def->mFactionName) ? NameCrc(def->mFactionName) : 0;
        } else if (HasText(def->mHiveName)) {
            group = NameCrc(def->mHiveName);
        }
        gpAIManager->SetAIGroup(int(group), spawned);
        // The tether is centred on the spawner at first. A named entity found in the spawner's
        // folder takes over as centre with the same radii; if the search finds nothing, the
        // spawner remains.
        ai->tether = {renID, def->mfTetherInnerRadius, def->mfTetherOuterRadius, def->mbTetherInnerRadiusIsLeash != 0};
        if (HasText(def->mTether)) {
            Ren* tether = nullptr;
            RenFindInPath(&tether, def->mTether, FolderKeyOf(renID), false);
            if (tether)
                ai->tether.ren = tether->renID;
        }
        if (ai->brain) {
            // An override given at run time goes before the definition's starting state.
            ai->brain->SetMindState(mindStateOverride != kNoMindStateOverride ? mindStateOverride : def->mStartingMindState);
            if (def->mbAttackPlayer || def->mbManualPermanentCombat)
                ai->brain->combatHold = true;
        }
        if (def->mbAttackPlayer && gpPlayerManager) {
            ai->target = gpPlayerManager->GetPlayerRen(0);
            // Hostile only if there is a player to target, so the flag is not set together with an
            // empty target.
            ai->targetHostile = ai->target != 0;
        }
        // An AI left in the air takes off when it may fly.
        if (!def->mbSnapToGround && RenAttribGetBoolean(spawned, kAIMayFlyAttrib))
            StartFlying(spawned);
    }
    RenAttribSetBoolean(spawned, kConsideredByBossCamAttrib, def->mbConsideredByBossCam != 0);
    if (Ren* record = RenGetRecord(spawned); record && record->location) {
        // The teleport places the AI in the sector at its feet and enters it
        // into the trigger plane it stands in (once: the teleport's volume
        // step is the only one); a spawner of one sector hands its own sector on.
        record->location->NotifyTeleported(0);
        const Ren* spawner = RenGetRecord(renID);
        if (!HasSpawnPosition() && spawner && spawner->location && spawner->location->sectors.Count() == 1)
            record->location->InheritSectors(renID);
    }
    // All three go up together for reused and new entities alike. LeaveSpawner takes the first two
    // back, and ReturnToPool lowers the live count.
    ++spawnedInWave;
    ++active;
    ++gPool.live;
    if (gpScriptManager) {
        // A reused entity gets its actor's own script attached again, ahead of the spawner's
        // script, which new and reused entities both receive.
        if (reused)
            if (const std::string own = ActorScriptOf(spawned); !own.empty() && MorvekLua::ScriptExists(own.c_str()))
                gpScriptManager->AttachScript(spawned, own.c_str());
        if (HasText(def->mScript) && MorvekLua::ScriptExists(def->mScript))
            gpScriptManager->AttachScript(spawned, def->mScript);
    }
    // Sent once the counters and scripts are in place, so a receiver sees the AI in its final
    // setup. Effects and abilities follow afterwards.
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(MsgNotifyAISpawned(), renID, spawned);
    const QuorvaneServices& services = GetQuorvaneServices();
    if (def->mOnSpawnVisualFX && services.startEffect)
        services.startEffect(spawned, def->mOnSpawnVisualFX);
    if (def->mOnSpawnAbilityKeyGroup && services.executeAbility) {
        AbilityAssetKey ability;
        AbilityRef::SetInGroup(ability, def->mOnSpawnAbilityKeyGroup, def->mOnSpawnAbilityKeyGroupString);
        AbilityData target;
        // The group may not yield an ability, in which case nothing is executed.
        if (!ability.IsEmpty())
            services.executeAbility(spawned, ability, target, false, false);
    }
}

RenID AISpawnerComp::SpawnActor(const char* name, uint32_t actorKey)
{
    // A spawner with no actor to make switches itself off; otherwise it would try again on each
    // turn.
    if (actorKey == 0) {
        SetEnabled(false);
        return 0;
    }
    if (gpGameMessageMgr)
        gpGameMessageMgr->GetOrCreateMessageComp(renID);
    VintraMath::Vec4 position;
    GetPositionInRadius(position);
    return SpawnFromSpawner(*this, name, actorKey, position);
}

// Fills out in every case and returns whether a place was properly chosen. The order is named
// points, then free slots on rings around the centre, and last the spawner's own position.
bool AISpawnerComp::GetPositionInRadius(VintraMath::Vec4& out)
{
    const AISpawner* def = AIDefinition();
    out = RenGetPositionOrOrigin(renID);
    const Actor* actor = nullptr;
    AutoLockDefAsset hold(def ? def->mSpawnActorKey : 0, ASSET_TYPE_ACTOR, &actor, kAutoLockNone);
    if (!actor)
        return false;
    // Named spawn points first, one per AI of the wave.
    if (spawnedInWave < int(def->mRXFormsCount)) {
        Ren* point = nullptr;
        RenFindInPath(&point, def->mRXForms[spawnedInWave], FolderKeyOf(renID), false);
        if (point)
            out = RenGetPositionOrOrigin(point->renID);
        return true;
    }
    const float now = Now();
    // AIs placed at the same time value take successive slots; the count starts over as soon as
    // time moves on.
    if (frameTime != now)
        frameSpawnIndex = 0, frameTime = now;
    int k = frameSpawnIndex++;
    const VintraMath::Vec4 centre = HasSpawnPosition() ? positionOverride : RenGetPositionOrOrigin(renID);
    const float r = actor->mCapsuleRadius;
    // Rings of 1, 5, 9, ... slots, d apart.
    const float d = (0.1f + r) * 2.0f;
    // Without a physics world there is no ground to find and nothing to
    // bump into: the first slot is the spot.
    const bool physics = CollisionSystem::GetWorld() != nullptr;
    const bool snap = physics && def->mbSnapToGround;
    for (int attempt = 0; attempt < kSpawnPlacementTries; ++attempt) {
        // Turns slot number k into a ring and a place on it. For k = 7, one slot is taken off for
        // the centre and five for ring 1, leaving j = 1 on ring 2 with its nine slots: an angle of
        // 40 degrees at a distance of 2d.
        int ring = 0, slots = 1, j = k;
        while (j >= slots) {
            j -= slots;
            ++ring;
            slots = 1 + 4 * ring;
        }
        const float angle = kTwoPi * float(j) / float(slots);
        const VintraMath::Vec4 point(centre.x + d * float(ring) * std::sin(angle), centre.y,
                                     centre.z + d * float(ring) * std::cos(angle), 1.0f);
        VintraMath::Vec4 ground = point;
        // With snapping on, a slot needs ground under it, and the test for room is made at ground
        // height. Without a physics world both tests are skipped.
        if ((!snap || FindGround(ground, point)) && (!physics || SpotIsClear(ground, r))) {
            out = ground;
            return true;
        }
        k = j + 1;   // the next slot, counted again from the centre ring
    }
    // No slot was free, so the spawner's own position is given, on the ground if there is any, and
    // false tells the caller that it may be occupied.
    VintraMath::Vec4 ground;
    out = RenGetPositionOrOrigin(renID);
    if (snap && FindGround(ground, out))
        out = ground;
    return false;
}

// Takes the entity out of the world and keeps it for reuse. The pooled flag makes a second call
// for the same entity harmless: it is neither listed nor counted twice.
void AISpawnerComp::ReturnToPool(RenID ren)
{
    Ren* record = RenGetRecord(ren);
    if (record && (record->flags & kRenFlagPooled) == 0) {
        record->flags |= kRenFlagPooled;
        // In a full pool the oldest entity, at the end, is destroyed to make room before the
        // others shift up by one.
        if (gPool.count == kSpawnPoolSize) {
            RenDestroy(gPool.entries[gPool.count - 1].ren);
            --gPool.count;
        }
        for (int i = gPool.count; i > 0; --i)
            gPool.entries[i] = gPool.entries[i - 1];
        gPool.entries[0] = {ren, record->actorItem, Now()};
        ++gPool.count;
        // Stops at zero, since DestroyAllComps may have cleared the count while AIs were still
        // out.
        gPool.live -= gPool.live > 0 ? 1 : 0;
        RenRemoveFromWorld(record);
        RenSetVisible(ren, false, true);
    }
    // A cinematic spawner serves a single spawn, so it goes along with its AI. The destruction is
    // deferred because this code is still running inside the spawner's own component.
    if (cinematic)
        RenDestroyDeferred(renID);
}

// Runs a batch at once, bypassing the timer, the enabled flag and the sector test in Think. The AI
// is then found by the spawner link that Prepare set; 0 means that none was made.
RenID AISpawnerComp::SpawnNow()
{
    cinematic = true;
    SpawnBatch();
    if (!gpAIManager)
        return 0;
    SortedCompPtrIterator<AIComp> it;
    for (AIComp* ai = gpAIManager->GetFirstAIComp(it); ai; ai = gpAIManager->GetNextAIComp(it))
        if (ai->spawner == renID)
            return ai->renID;
    return 0;
}

// Lookups

AISpawnerComp* GetAISpawnerComp(RenID ren)
{
    // The kind is checked before the cast. This relies on CreateSpawner building the matching
    // class for each kind.
    SpawnerComp* spawner = gpSpawnerManager ? gpSpawnerManager->FindComp(ren) : nullptr;
    return spawner && spawner->kind == kSpawnerAI ? static_cast<AISpawnerComp*>(spawner) : nullptr;
}

PlayerSpawnerComp* GetPlayerSpawnerComp(RenID ren)
{
    SpawnerComp* spawner = gpSpawnerManager ? gpSpawnerManager->FindComp(ren) : nullptr;
    return spawner && spawner->kind == kSpawnerPlayer ? static_cast<PlayerSpawnerComp*>(spawner) : nullptr;
}

// One set of hooks for the process, created on first use. A slot may be empty, so callers test it
// before calling.
SpawnerBuildHooks& GetSpawnerBuildHooks()
{
    static SpawnerBuildHooks hooks;
    return hooks;
}

// SpawnerManager

SpawnerManager::SpawnerManager() = default;

SpawnerManager::~SpawnerManager() { DestroyAllComps(); }

// An entity has one spawner: a second request keeps the first and frees the
// copy it came with.
SpawnerComp* SpawnerManager::CreateSpawner(RenID ren, int kind, void* spawnCopy)
{
    if (ren == kNoRen)
        return nullptr;
    if (SpawnerComp* existing = mComps.find(ren)) {
        // The copy was handed over with the call, so it must be freed here or nobody would own it.
        if (spawnCopy)
            Def::DefinitionFreeBlock(spawnCopy, Def::DefTypeFromName("DT_SPAWN"), false);
        return existing;
    }
    // The class must agree with the kind, because the typed lookups cast on the strength of it.
    // Any kind other than AI and player becomes a plain SpawnerComp.
    SpawnerComp* comp = kind == kSpawnerAI       ? new AISpawnerComp(ren, spawnCopy)
                        : kind == kSpawnerPlayer ? static_cast<SpawnerComp*>(new PlayerSpawnerComp(ren, spawnCopy))
                                                 : new SpawnerComp(ren, kind, spawnCopy);
    mComps.insert(comp);
    return comp;
}

SpawnerComp* SpawnerManager::CreatePlayerSpawner(RenID ren, void* spawnCopy) { return CreateSpawner(ren, kSpawnerPlayer, spawnCopy); }

SpawnerComp* SpawnerManager::CreateAISpawner(RenID ren, void* spawnCopy) { return CreateSpawner(ren, kSpawnerAI, spawnCopy); }

SpawnerComp* SpawnerManager::CreateTeleportSpawner(RenID ren, void* spawnCopy) { return CreateSpawner(ren, kSpawnerTeleport, spawnCopy); }

SpawnerComp* SpawnerManager::FindComp(RenID ren) const { return const_cast<SortedCompPtrList<SpawnerComp>&>(mComps).find(ren); }

void SpawnerManager::DestroyComp(RenID ren)
{
    if (SpawnerComp* comp = mComps.find(ren)) {
        // Unlinked before it is deleted, so the list does not hold a pointer to a freed component.
        mComps.erase(comp);
        delete comp;
    }
}

void SpawnerManager::DestroyAllComps()
{
    for (SpawnerComp* comp : mComps)
        delete comp;
    mComps.clear();
    // The pool is forgotten along with the components, but the entities listed in it are not
    // destroyed here, and the live limit stays as it was set.
    gPool.count = 0;
    gPool.live = 0;
    Reset();
}

// At most one spawner runs a batch per call, which spreads the cost of spawning over several
// calls. The walk starts from the front each time, so earlier components get the first chance. The
// size is read again on each step, since thinking can change the list.
void SpawnerManager::ThinkAll()
{
    for (size_t i = 0; i < mComps.size(); ++i)
        if (mComps[i]->Think())
            return;
}

void SpawnerManager::MakePooledReusable()
{
    // A time of zero passes the waiting test in TakeFromPool as soon as Now() itself exceeds
    // kPoolReuseDelay.
    for (int i = 0; i < gPool.count; ++i)
        gPool.entries[i].time = 0.0f;
}

// Wave 0 means no wave and is not counted. Other waves get their entry on first use.
void SpawnerManager::OnWaveAISpawned(uint32_t wave)
{
    if (wave != 0)
        ++mWaves[wave].spawned;
}

// The dead stay in the spawned total, while an AI that left alive is taken out of it. With 5
// spawned, 2 dead and 1 recycled, the totals are 4 spawned and 2 dead, so 2 are alive. Unknown
// waves are ignored.
void SpawnerManager::OnWaveAIGone(uint32_t wave, bool died)
{
    const auto it = mWaves.find(wave);
    if (it == mWaves.end())
        return;
    if (died)
        ++it->second.dead;
    else
        --it->second.spawned;
}

// False for wave 0 and for unknown waves, and out is then left unchanged.
bool SpawnerManager::FindWaveInfo(uint32_t wave, WaveInfo& out) const
{
    const auto it = mWaves.find(wave);
    if (wave == 0 || it == mWaves.end())
        return false;
    out = it->second;
    return true;
}

// Replaces any counts the wave already had instead of adding to them.
void SpawnerManager::AddWaveInfo(uint32_t wave) { mWaves[wave] = WaveInfo{1, 0}; }

int SpawnerManager::WavePopulation(uint32_t wave) const
{
    WaveInfo info;
    return FindWaveInfo(wave, info) ? info.spawned : 0;
}

int SpawnerManager::LiveWavePopulation(uint32_t wave) const
{
    WaveInfo info;
    return FindWaveInfo(wave, info) ? info.spawned - info.dead : 0;
}

int SpawnerManager::DeadWavePopulation(uint32_t wave) const
{
    WaveInfo info;
    return FindWaveInfo(wave, info) ? info.dead : 0;
}

// Covers the AIs of all spawners, not just one. Each handle is looked up again before use, because
// recycling one AI may have removed another.
void AISpawnerComp::RecycleAllAIs()
{
    if (!gpAIManager)
        return;
    // Recycling may take a component out of the list: walk a copy of the handles.
    SortedCompPtrIterator<AIComp> it;
    std::vector<RenID> ais;
    for (AIComp* ai = gpAIManager->GetFirstAIComp(it); ai; ai = gpAIManager->GetNextAIComp(it))
        ais.push_back(ai->renID);
    for (RenID ren : ais)
        if (AIComp* ai = gpAIManager->GetAIComp(ren))
            ai->Recycle();
}

void SpawnerManager::ResetForRestart()
{
    // Recycling goes first: whatever it does to the counters is then wiped by Reset, and whatever
    // it puts in the pool is covered by MakePooledReusable at the end.
    AISpawnerComp::RecycleAllAIs();
    for (SpawnerComp* comp : mComps)
        if (comp->kind == kSpawnerAI)
            comp->Reset();
    MakePooledReusable();
}

// The process-wide values

void SetMaxActiveAISpawns(uint32_t count) { gPool.liveLimit = std::min<uint32_t>(count, kSpawnMaxPooledAndLive); }
// The setter caps this at kSpawnMaxPooledAndLive. Lowering it removes no AIs; SpawnBatch merely
// stops adding until the live count has dropped below it.
uint32_t GetMaxActiveAISpawns() { return gPool.liveLimit; }
int SpawnPoolCount() { return gPool.count; }
int SpawnLiveCount() { return gPool.live; }

namespace {

// Takes ownership of spawnCopy whatever happens: it goes to the new component or is freed on
// failure, so callers must not free it.
Ren* CreateSpawnerRenOfKind(int kind, const char* name, const char* path, const VintraMath::Vec4& position,
                            const VintraMath::Quat& rotation, void* spawnCopy)
{
    Ren* ren = gpSpawnerManager ? Engine().CreateLocatedRen(name, path, false, position, rotation) : nullptr;
    if (!ren) {
        if (spawnCopy)
            Def::DefinitionFreeBlock(spawnCopy, Def::DefTypeFromName("DT_SPAWN"), false);
        return nullptr;
    }
    // Teleport spawners get no message component here.
    if (kind != kSpawnerTeleport && gpGameMessageMgr)
        gpGameMessageMgr->GetOrCreateMessageComp(ren->renID);
    switch (kind) {
    case kSpawnerPlayer: gpSpawnerManager->CreatePlayerSpawner(ren->renID, spawnCopy); break;
    case kSpawnerAI: gpSpawnerManager->CreateAISpawner(ren->renID, spawnCopy); break;
    default: gpSpawnerManager->CreateTeleportSpawner(ren->renID, spawnCopy); break;
    }
    return ren;
}

} // namespace

Ren* CreateSpawnerRen(const char* name, const char* path, const VintraMath::Vec4& position,
                      const VintraMath::Quat& rotation, void* spawnCopy)
{
    return CreateSpawnerRenOfKind(kSpawnerTeleport, name, path, position, rotation, spawnCopy);
}

Ren* CreatePlayerSpawnerRen(const char* name, const char* path, const VintraMath::Vec4& position,
                            const VintraMath::Quat& rotation, void* spawnCopy)
{
    return CreateSpawnerRenOfKind(kSpawnerPlayer, name, path, position, rotation, spawnCopy);
}

// Null means that no entity was made. If an entity exists but has no AI spawner, it is returned
// without the setup below.
Ren* CreateAISpawnerRen(const char* name, const char* path, const VintraMath::Vec4& position,
                        const VintraMath::Quat& rotation, void* spawnCopy)
{
    Ren* ren = CreateSpawnerRenOfKind(kSpawnerAI, name, path, position, rotation, spawnCopy);
    AISpawnerComp* spawner = ren ? GetAISpawnerComp(ren->renID) : nullptr;
    if (!spawner)
        return ren;
    // Reset reads the enabled flag and the number of waves from the definition, so it can only run
    // once the component holds its copy.
    spawner->Reset();
    const AISpawner* def = spawner->AIDefinition();
    const Actor* actor = nullptr;
    AutoLockDefAsset hold(def ? def->mSpawnActorKey : 0, ASSET_TYPE_ACTOR, &actor, kAutoLockNone);
    // The actor's script file is run when the spawner is created, ahead of the first spawn.
    if (actor && HasText(actor->mScript) && MorvekLua::ScriptExists(actor->mScript))
        MorvekLua::RunFile(actor->mScript);
    return ren;
}

// Builds a throwaway AI spawner around a fresh definition block and spawns from it at once.
// Returns 0 if the block, the spawner or the AI cannot be made.
RenID CinematicSingleSpawn(uint32_t actorKey, const char* name, const VintraMath::Vec4& position,
                           const VintraMath::Quat& rotation)
{
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_SPAWN");
    auto* def = type ? static_cast<SpawnDef*>(Def::DefinitionNewBlock(type, false)) : nullptr;
    if (!def)
        return 0;
    AISpawner& ai = def->mAISpawnDef;
    def->mType = kSpawnerAI;
    ai.mbManuallyTriggered = 1;
    ai.mfTetherInnerRadius = ai.mfTetherOuterRadius = 10000.0f;
    ai.mbTetherInnerRadiusIsLeash = 0;
    ai.mSpawnActorKey = actorKey;
    // The block now belongs to the spawner. ai still points into it, and on failure the block may
    // already be freed, so nothing below may touch ai unless the spawner was found.
    Ren* ren = CreateAISpawnerRen("__CinematicSpawner", nullptr, position, rotation, def);
    AISpawnerComp* spawner = ren ? GetAISpawnerComp(ren->renID) : nullptr;
    if (!spawner)
        return 0;
    // The name is the caller's: the block holds it only while spawning.
    char* const ownName = ai.mSpawnedActorName;
    char cut[kSpawnNameSize] = {};
    if (name)
        std::snprintf(cut, sizeof cut, "%s", name);
    // The block borrows a local buffer here, so its own pointer has to be back in place before
    // this function returns; otherwise the block would be left pointing at a dead stack buffer. An
    // empty or null name leaves the definition's own in use.
    if (cut[0])
        ai.mSpawnedActorName = cut;
    const RenID spawned = spawner->SpawnNow();
    ai.mSpawnedActorName = ownName;
    return spawned;
}

// Searches from 3 above the point to 3 below it, so a point at height 10 finds ground between 13
// and 7. On failure out holds the point itself and the result is false.
bool FindGround(VintraMath::Vec4& out, const VintraMath::Vec4& point)
{
    constexpr uint32_t kGroundLayers = 0x1BF;
    constexpr float kReach = 3.0f, kProbeRadius = 0.48f;
    out = point;
    const float from[4] = {point.x, point.y + kReach, point.z, 1.0f};
    const float to[4] = {point.x, point.y - kReach, point.z, 1.0f};
    if (!CollisionSystem::GetWorld())
        return false;
    MorvekPhysics::CastInput sphere;
    sphere.SetupInput(from, to, nullptr, MorvekCollisionFlags::kAllPhysical, kGroundLayers, false, "FindGround");
    CollisionSystem::CollisionResult hit;
    // The wide probe must first meet an entity with physics. The thin ray after it then supplies
    // the exact height and the slope.
    if (!CollisionSystem::SphereCastClosest(sphere, kProbeRadius, hit) || !hit.ren || !hit.ren->physics)
        return false;
    MorvekPhysics::CastInput ray;
    ray.SetupInput(from, to, nullptr, MorvekCollisionFlags::kAllPhysical, kGroundLayers, false, "FindGround");
    CollisionSystem::CollisionResult ground;
    // Accepts nearly level ground only: the normal's y must be above 0.9, which is a slope of up
    // to about 25 degrees.
    if (!CollisionSystem::RayCastClosest(ray, ground) || !(std::fabs(ground.normal.y - 1.0f) < 0.1f))
        return false;
    out = VintraMath::Vec4(ground.position.x, ground.position.y, ground.position.z, 1.0f);
    return true;
}

// The wave is told even when the spawner no longer exists. A death lowers only the active count,
// so it still uses up one of the wave's spawns. An AI that leaves alive gives its spawn back and
// goes to the pool, so the spawner may send another in its place.
void LeaveSpawner(AIComp& ai, bool died)
{
    AISpawnerComp* spawner = GetAISpawnerComp(ai.spawner);
    if (gpSpawnerManager)
        gpSpawnerManager->OnWaveAIGone(ai.waveCrc, died);
    if (spawner) {
        spawner->DecrementActiveCount();
        if (!died) {
            spawner->DecrementSpawnedCount();
            spawner->ReturnToPool(ai.renID);
        }
    }
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::SpawnerBuildHooks::Slots()
{
    // Static, because the returned span only refers to the table and must stay valid after the
    // call.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::SpawnerBuildHooks, spawnActor),
    };
    return kSlots;
}
