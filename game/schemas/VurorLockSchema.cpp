// Registration of the vazid-lock schema, in the shape the schema generator
// gives every schema: the asset type, then the lock before the set that
// lists it. The mini-game type its locks hold is the mini-game schema's.

#include "game/schemas/VurorLockSchema.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

namespace Morvek {

namespace {

using namespace Def;
using namespace SchemaFields;

// Goes into the schema's mHash at registration and has no other use in this source file.
constexpr uint32_t kVurorLockSchemaHash = 0x35C9E104;

// A lock that leaves its numbers out starts with AI scores from 0.5 to 0.6, an activation
// probability of 1 and a cooldown of 20 seconds. The send and receive effects pass 0 where the
// meeting effect and the ability group name an asset type. The mini-game type is fetched by a call
// because its record is defined by another schema; for the same reason it is missing from kTypes
// below.
DEF_MAP_FIELD gLockFields[] = {
    Text("strName", offsetof(VurorLockDef, strName)),
    Text("strChoreName", offsetof(VurorLockDef, strChoreName)),
    AssetLink("keySendEffect", offsetof(VurorLockDef, keySendEffect), 0),
    AssetLink("keyReceiveEffect", offsetof(VurorLockDef, keyReceiveEffect), 0),
    AssetLink("keyMeetingEffect", offsetof(VurorLockDef, keyMeetingEffect), ASSET_TYPE_VISUALFX),
    Real("fAIMinimumScore", offsetof(VurorLockDef, fAIMinimumScore), 0.5f),
    Real("fAIMaximumScore", offsetof(VurorLockDef, fAIMaximumScore), 0.6f),
    AssetLink("keyAbilityGroup", offsetof(VurorLockDef, keyAbilityGroup), ASSET_TYPE_ABILITY_GROUP),
    Text("strWinnerAbilityName", offsetof(VurorLockDef, strWinnerAbilityName)),
    Text("strLoserAbilityName", offsetof(VurorLockDef, strLoserAbilityName)),
    Real("fActivationProbability", offsetof(VurorLockDef, fActivationProbability), 1.0f),
    Real("fCooldownTime", offsetof(VurorLockDef, fCooldownTime), 20.0f),
    Table("tMinigame", offsetof(VurorLockDef, tMinigame), offsetof(VurorLockDef, mMinigameCount), MiniGameDefType()),
    DefGenEndField()};
DEF_MAP gLock = DefGenType("DT_VURORLOCK", "VurorLockDef", sizeof(VurorLockDef), gLockFields);

DEF_MAP_FIELD gSetFields[] = {
    Table("tVurorLocks", offsetof(DefVurorLockSet, tVurorLocks), offsetof(DefVurorLockSet, mVurorLockCount), DefHandle(&gLock)),
    DefGenEndField()};
// The set is the root of the asset and therefore carries the asset type; a lock occurs inside a
// set and has none.
DEF_MAP gSet = DefGenType("DT_VURORLOCKSET", "DefVurorLockSet", sizeof(DefVurorLockSet), gSetFields, ASSET_TYPE_VURORLOCK);

// The values go by position and must keep the order of DEF_ASSET's members.
DEF_ASSET gSetAsset = {ASSET_TYPE_VURORLOCK, "ASSET_TYPE_VURORLOCK", "VurorLockAsset", 2, ".vurorlock.xml", nullptr,
                       DefHandle(&gSet), nullptr, nullptr, -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gSetAsset, nullptr};
// The lock comes before the set that lists it, and the null closes the list.
DEF_MAP* const kTypes[] = {&gLock, &gSet, nullptr};

} // namespace

void RegisterVurorLockSchema()
{
    // mSymbols stays unset, as no field of a lock uses a symbol map of this schema. The arrays
    // handed over are static and outlive this local object.
    DefGeneratedSchema schema;
    schema.mHash = kVurorLockSchemaHash;
    schema.mAssets = kAssets;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
