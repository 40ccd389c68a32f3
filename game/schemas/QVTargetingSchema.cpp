// Registration of the targeting schema, in the shape the schema generator
// gives every schema: the asset type, then its one record of sixteen floats.
// The floats read 0 where the file leaves them out, as the player's
// targeting expects: it keeps no other values of its own.

#include "game/schemas/QVTargetingSchema.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;
using namespace SchemaFields;

constexpr uint32_t kQVTargetingSchemaHash = 0x7A21C4E3;

#define QV_TARGETING_FIELD(name) Real(#name, offsetof(DefQVTargetingParameters, name), 0.0f)
DEF_MAP_FIELD gTargetingFields[] = {
    QV_TARGETING_FIELD(fRangedTargetSelectMaxHorizAngle), QV_TARGETING_FIELD(fRangedTargetSelectMaxVertAngle),
    QV_TARGETING_FIELD(fRangedTargetInnerMaxHorizAngle),  QV_TARGETING_FIELD(fRangedTargetInnerMaxVertAngle),
    QV_TARGETING_FIELD(fRangedTargetOuterMaxHorizAngle),  QV_TARGETING_FIELD(fRangedTargetOuterMaxVertAngle),
    QV_TARGETING_FIELD(fRangedTargetMaxDist),             QV_TARGETING_FIELD(fRangedTargetFrustumBasePlaneSize),
    QV_TARGETING_FIELD(fRangedTargetOffsetDist),          QV_TARGETING_FIELD(fRangedTargetTimeOutTime),
    QV_TARGETING_FIELD(fHardLockTargetMaxDist),           QV_TARGETING_FIELD(fZFar),
    QV_TARGETING_FIELD(fZRear),                           QV_TARGETING_FIELD(fZXYFar),
    QV_TARGETING_FIELD(fXFar),                            QV_TARGETING_FIELD(fYFar),
    DefGenEndField()};
#undef QV_TARGETING_FIELD
DEF_MAP gTargeting = DefGenType("DT_QVTARGETING", "QVTargetingParameters", sizeof(DefQVTargetingParameters),
                                gTargetingFields, ASSET_TYPE_QVTARGETING);

DEF_ASSET gTargetingAsset = {ASSET_TYPE_QVTARGETING, "ASSET_TYPE_QVTARGETING", "QV Targeting", 2, ".qvtargeting.xml",
                             nullptr, DefHandle(&gTargeting), nullptr,
                             "Plenk/Assets/FailureAssets/FailureAsset.qvtargeting.xml", -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gTargetingAsset, nullptr};
DEF_MAP* const kTypes[] = {&gTargeting, nullptr};

} // namespace

void RegisterQVTargetingSchema()
{
    DefGeneratedSchema schema;
    schema.mHash = kQVTargetingSchemaHash;
    schema.mAssets = kAssets;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
