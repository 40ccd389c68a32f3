// Registration of the spawner schema. The spawn marker derives from the
// engine's marker record: its field list starts with a copy of that record's
// fields, so it is made when the schema is registered, after the engine's.

#include "game/schemas/SpawnerSchema.h"
#include "game/schemas/AttribTagBuilders.h"

#include "game/schemas/DerivedSchemaFields.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <bit>
#include <cstddef>
#include <vector>

namespace Morvek {

namespace {

using namespace Def;

// Builds the records for the AI spawner block and the spawn marker that embeds it, then registers
// them together. The spawn record extends the engine's marker record, so the engine's types must
// already be known; otherwise the routine returns without doing anything. Once the spawn type is
// registered, an attribute group for summoning abilities is added whose tag has that type. The
// field lists and records are static, since the registry goes on using them.
constexpr uint32_t kMarkerTypeFlags = 0x4;

DEF_MAP_FIELD Field(const char* name, DefTypeHandle type, size_t offset, DefValue def = 0)
{
    return DefGenField(name, type, offset, def);
}

// Passes the float's bits as the default, so 30.0f is stored as 0x41F00000 and not as the integer
// 30.
DEF_MAP_FIELD Float(const char* name, size_t offset, float def) { return Field(name, DT_FLOAT, offset, std::bit_cast<uint32_t>(def)); }

// The asset type has no place among the builder's arguments here, so it is set on the finished
// field.
DEF_MAP_FIELD Asset(const char* name, size_t offset, uint32_t assetType)
{
    DEF_MAP_FIELD f = Field(name, DT_ASSET, offset);
    f.mAssetType = assetType;
    return f;
}

// Fields without a default start at 0. An untouched block thus has no further waves, one AI at a
// time, a radius of 1 and tether radii of 30 and 50. It starts in mind state 2 (Combat), snaps to
// the ground and is not enabled.
std::vector<DEF_MAP_FIELD> AISpawnerFields()
{
    using A = AISpawner;
    return {
        Field("mnWaves", DT_INT, offsetof(A, mnWaves)),
        Float("mfRadius", offsetof(A, mfRadius), 1.0f),
        Float("mfFrequency", offsetof(A, mfFrequency), 0.0f),
        Field("mnMaxActiveCount", DT_INT, offsetof(A, mnMaxActiveCount), 1),
        Field("mnMaxSpawnCount", DT_INT, offsetof(A, mnMaxSpawnCount), 1),
        Field("mnInstances", DT_INT, offsetof(A, mnInstances), 1),
        Field("mFactionName", DT_STRING, offsetof(A, mFactionName)),
        Field("mScript", DT_STRING, offsetof(A, mScript)),
        Field("mSpawnedActorName", DT_STRING, offsetof(A, mSpawnedActorName)),
        Field("mHiveName", DT_STRING, offsetof(A, mHiveName)),
        Field("mTether", DT_STRING, offsetof(A, mTether)),
        Field("mbTetherInnerRadiusIsLeash", DT_BOOL, offsetof(A, mbTetherInnerRadiusIsLeash)),
        Float("mfTetherInnerRadius", offsetof(A, mfTetherInnerRadius), 30.0f),
        Float("mfTetherOuterRadius", offsetof(A, mfTetherOuterRadius), 50.0f),
        Asset("mSpawnActorKey", offsetof(A, mSpawnActorKey), ASSET_TYPE_ACTOR),
        Field("mDynLoadGroupsForward", DT_INT, offsetof(A, mDynLoadGroupsForward)),
        Field("mDynLoadGroupsBackward", DT_INT, offsetof(A, mDynLoadGroupsBackward)),
        Field("mStartingMindState", DT_INT, offsetof(A, mStartingMindState), 2),
        Asset("mOnSpawnVisualFX", offsetof(A, mOnSpawnVisualFX), ASSET_TYPE_VISUALFX),
        Asset("mOnSpawnAbilityKeyGroup", offsetof(A, mOnSpawnAbilityKeyGroup), ASSET_TYPE_ABILITY_GROUP),
        Field("mOnSpawnAbilityKeyGroupString", DT_STRING, offsetof(A, mOnSpawnAbilityKeyGroupString)),
        DefGenField("mRXForms", DT_VARIABLE_ARRAY, offsetof(A, mRXForms), 0, 0, 0, offsetof(A, mRXFormsCount), DT_STRING),
        Field("mbRecycleDead", DT_BOOL, offsetof(A, mbRecycleDead)),
        Field("mbEnabled", DT_BOOL, offsetof(A, mbEnabled)),
        Field("mbAttackPlayer", DT_BOOL, offsetof(A, mbAttackPlayer)),
        Field("mbHiveNameIsWaveName", DT_BOOL, offsetof(A, mbHiveNameIsWaveName), 1),
        Field("mbHiveNameIsFactionName", DT_BOOL, offsetof(A, mbHiveNameIsFactionName)),
        Field("mbSnapToGround", DT_BOOL, offsetof(A, mbSnapToGround), 1),
        Field("mbManuallyTriggered", DT_BOOL, offsetof(A, mbManuallyTriggered)),
        Field("mbUseRankProfileInActorAttribs", DT_BOOL, offsetof(A, mbUseRankProfileInActorAttribs)),
        Field("mbDespawningReplenishes", DT_BOOL, offsetof(A, mbDespawningReplenishes)),
        Field("mbConsideredByBossCam", DT_BOOL, offsetof(A, mbConsideredByBossCam)),
        Field("mbManualPermanentCombat", DT_BOOL, offsetof(A, mbManualPermanentCombat)),
        DefGenEndField()};
}

// The marker record's fields (at the start of the spawn record), then the spawn's own.
std::vector<DEF_MAP_FIELD> SpawnFields(DEF_MAP* marker, DEF_MAP* aiSpawner)
{
    std::vector<DEF_MAP_FIELD> fields;
    // The marker's offset inside the spawn record is passed along so that the copied fields refer
    // to the embedded marker. It is 0 while the marker is the first member, and taking it from
    // offsetof keeps it right if that changes.
    AppendBaseFields(fields, marker, int32_t(offsetof(SpawnDef, marker)));
    // The table is fetched by name while the list is being built and its address stays in the
    // field, so "SpawnType" has to be bound before this runs.
    fields.push_back(DefGenField("mType", DT_INT, offsetof(SpawnDef, mType), 3, DEF_FIELD_ENUM,
                                 reinterpret_cast<uintptr_t>(FindSymbolMap("SpawnType"))));
    // The handle comes from the record's address because "DT_AISPAWNER" isn't registered yet at
    // this point. The next two types belong to the engine and can be found by name.
    fields.push_back(Field("mAISpawnDef", DefHandle(aiSpawner), offsetof(SpawnDef, mAISpawnDef)));
    fields.push_back(Field("mMPEncounterSpawnDef", DefTypeFromName("DT_MPENCOUNTERSPAWN"), offsetof(SpawnDef, mMPEncounterSpawnDef)));
    fields.push_back(Field("mVfxSpawnDef", DefTypeFromName("DT_VFXSPAWNER"), offsetof(SpawnDef, mVfxSpawnDef)));
    fields.push_back(DefGenEndField());
    return fields;
}

} // namespace

void RegisterSpawnerSchema()
{
    DEF_MAP* marker = DefGetType(DefTypeFromName("DT_MARKER_SPEC"));
    // Tests the three engine types the spawn record is built from. Nothing static has been filled
    // in yet, so a call made too early can simply be repeated later.
    if (!marker || DefTypeFromName("DT_MPENCOUNTERSPAWN") == 0 || DefTypeFromName("DT_VFXSPAWNER") == 0)
        return;   // the engine's schemas come first
    // The records live as long as the process: registered types are never unregistered.
    static std::vector<DEF_MAP_FIELD> aiFields;
    static std::vector<DEF_MAP_FIELD> spawnFields;
    static DEF_MAP aiSpawner;
    static DEF_MAP spawn;
    // Builds once only: assigning the lists again would release storage that the registered
    // records point into.
    if (aiFields.empty()) {
        aiFields = AISpawnerFields();
        // The address is taken from the static list, after the assignment, so it stays valid for
        // as long as the record does.
        aiSpawner = DefGenType("DT_AISPAWNER", "AISpawner", sizeof(AISpawner), aiFields.data());
        // Flags are set after the record is made, since the assignment above overwrites all of it.
        // The same holds for the spawn's flags and base below.
        aiSpawner.mFlags = kMarkerTypeFlags;
        // Needs the AI spawner record in place, as the spawn's field list takes its handle.
        spawnFields = SpawnFields(marker, &aiSpawner);
        spawn = DefGenType("DT_SPAWN", "SpawnDef", sizeof(SpawnDef), spawnFields.data());
        spawn.mFlags = kMarkerTypeFlags;
        spawn.mBase = marker;
    }
    // The embedded type is listed before the spawn type that holds it.
    static DEF_MAP* const types[] = {&aiSpawner, &spawn, nullptr};
    static const char* const shared[] = {"DT_DIVUZ", "DT_PREFAB", nullptr};
    DefGeneratedSchema schema;
    schema.mTypes = types;
    schema.mSharedTypes = shared;
    // Has to run before the summon tags below are set up. Their static initializer looks up
    // "DT_SPAWN" by name once, on the first pass, and keeps that handle for good.
    RegisterGeneratedSchema(schema);
    // A summoning ability names the spawn its spawner copies.
    static AttribTagSpec summonTags[] = {AttribTags::Named("ai_summon_attribs", DT_BOOL),
                                         AttribTags::Tag(0x1BD4A45C, nullptr, DefTypeFromName("DT_SPAWN")),
                                         AttribTags::EndOfGroup()};
    // The switch name given here is the same as the first tag in the table, so the two must be
    // changed together.
    static AttribTagGroup summon = AttribTags::SwitchedGroup("ATTRIB_GROUP_AI_SUMMON", "AI Summon", "ai_summon_attribs",
                                                             {"ATTRIB_CLASS_ABILITY"}, summonTags);
    RegisterAttribTagGroup(&summon);
}

} // namespace Morvek
