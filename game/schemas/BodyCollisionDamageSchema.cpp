// Registration of the body-collision damage schema, in the shape the schema
// generator gives every schema: the asset type, then the group type before
// the definition that lists it, and the body-accurate hit reactions' types.

#include "game/schemas/BodyCollisionDamageSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "game/schemas/GameSchemas.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

// The schema's hash as its registration records it in its asset type.
constexpr uint32_t kBodyCollisionDamageSchemaHash = 0x3B8D51E4;

// Each entry ties a field name to its offset in CollisionGroupDef, so reordering the struct needs
// no change here, while renaming a member does. The multipliers default to 1, which is neutral for
// a group that sets none. Bones carries the offset of mBoneCount, which has no field entry of its
// own.
DEF_MAP_FIELD gGroupFields[] = {
    DefGenField("LowSpeedDamageMultiplier", DT_FLOAT, offsetof(CollisionGroupDef, LowSpeedDamageMultiplier), DefFloatValue(1.0f)),
    DefGenField("MediumSpeedDamageMultiplier", DT_FLOAT, offsetof(CollisionGroupDef, MediumSpeedDamageMultiplier), DefFloatValue(1.0f)),
    DefGenField("HighSpeedDamageMultiplier", DT_FLOAT, offsetof(CollisionGroupDef, HighSpeedDamageMultiplier), DefFloatValue(1.0f)),
    DefGenField("Bones", DT_VARIABLE_ARRAY, offsetof(CollisionGroupDef, Bones), 0, 0, 0, offsetof(CollisionGroupDef, mBoneCount), DT_STRING),
    DefGenEndField()};
DEF_MAP gGroup = DefGenType("DT_COLLISION_GROUP", "CollisionGroupDef", sizeof(CollisionGroupDef), gGroupFields);

// With the defaults there is no cap, as -1 is below 0. A definition that sets a cap but no rate
// gets a rate of 0, which drains nothing. CollisionGroups takes its element type from gGroup's
// address, so gGroup has to be declared first.
DEF_MAP_FIELD gDamageFields[] = {
    DefGenField("CollisionGroups", DT_VARIABLE_ARRAY, offsetof(DefBodyCollisionDamage, CollisionGroups), 0, 0, 0,
                offsetof(DefBodyCollisionDamage, mGroupCount), DefHandle(&gGroup)),
    DefGenField("damageCap", DT_FLOAT, offsetof(DefBodyCollisionDamage, damageCap), DefFloatValue(-1.0f)),
    DefGenField("damageCapDrainRate", DT_FLOAT, offsetof(DefBodyCollisionDamage, damageCapDrainRate), DefFloatValue(0.0f)),
    DefGenEndField()};
// The CRC comes from the same string as the one in gDamageAsset: the type names its asset type by
// code and the asset points back by handle. Change both strings together.
DEF_MAP gDamage = DefGenType("DT_BODY_COLLISION_DAMAGE", "BodyCollisionDamage", sizeof(DefBodyCollisionDamage), gDamageFields,
                             NameCrc("ASSET_TYPE_BODY_COLLISION_DAMAGE"));

DEF_MAP_FIELD gHitBoneFields[] = {
    DefGenField("mBoneName", DT_STRING, offsetof(HitReactionBoneDef, mBoneName), 0), DefGenEndField()};
DEF_MAP gHitBone = DefGenType("DT_HIT_REACTION_BONE", "HitReactionBone", sizeof(HitReactionBoneDef), gHitBoneFields);

DEF_MAP_FIELD gHitSignalFields[] = {
    DefGenField("mSignal", DT_INT, offsetof(HitReactionBonesAndSignalsDef, mSignal), 0),
    DefGenField("mBoneList", DT_VARIABLE_ARRAY, offsetof(HitReactionBonesAndSignalsDef, mBoneList), 0, 0, 0,
                offsetof(HitReactionBonesAndSignalsDef, mBoneCount), DefHandle(&gHitBone)),
    DefGenEndField()};
// The middle of three nested types: gHitReactions lists these entries, and each entry lists
// gHitBone records through its own pointer and count.
DEF_MAP gHitSignal = DefGenType("DT_HIT_REACTION_BONES_AND_SIGNALS", "HitReactionBonesAndSignals",
                                sizeof(HitReactionBonesAndSignalsDef), gHitSignalFields);

DEF_MAP_FIELD gHitReactionFields[] = {
    DefGenField("mHitReactionBonesAndSignals", DT_VARIABLE_ARRAY, offsetof(BodyAccurateHitReactionsDef, mHitReactionBonesAndSignals),
                0, 0, 0, offsetof(BodyAccurateHitReactionsDef, mEntryCount), DefHandle(&gHitSignal)),
    DefGenEndField()};
// No asset type is passed here, unlike gDamage, so other code gets at this type through
// BodyAccurateHitReactionsDefType().
DEF_MAP gHitReactions = DefGenType("DT_BODY_ACCURATE_HIT_REACTIONS", "BodyAccurateHitReactions",
                                   sizeof(BodyAccurateHitReactionsDef), gHitReactionFields);

DEF_ASSET gDamageAsset = {NameCrc("ASSET_TYPE_BODY_COLLISION_DAMAGE"), "ASSET_TYPE_BODY_COLLISION_DAMAGE", "BodyCollisionDamage", 4,
                          ".bodyCollisionDamage.xml", nullptr, DefHandle(&gDamage), nullptr,
                          "Shared/Assets/FailureAssets/FailureAsset.bodyCollisionDamage.xml", -1, 0, 0, 0};

// The closing null marks the end of the list, as no count is passed along; new entries go before
// it.
DEF_ASSET* const kAssets[] = {&gDamageAsset, nullptr};
// Each type stands after the types its arrays hold: gGroup before gDamage, then gHitBone,
// gHitSignal and gHitReactions.
DEF_MAP* const kTypes[] = {&gGroup, &gDamage, &gHitBone, &gHitSignal, &gHitReactions, nullptr};

} // namespace

Def::DefTypeHandle BodyAccurateHitReactionsDefType() { return DefHandle(&gHitReactions); }

// Fills a local descriptor whose pointers lead to file-scope arrays, so the lists outlive the
// call. No symbols or attribute classes are set, as no field here is an enum.
void RegisterBodyCollisionDamageSchema()
{
    DefGeneratedSchema schema;
    schema.mHash = kBodyCollisionDamageSchemaHash;
    schema.mAssets = kAssets;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
