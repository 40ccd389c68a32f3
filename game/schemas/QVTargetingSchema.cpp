// Registration of the targeting schema, in the shape the schema generator
// gives every schema: the asset type, then its one record of sixteen floats.
// A file that leaves a float out reads its default: targets chosen within 15
// degrees either way, kept within 20.5 across and 20 up and down, and for a
// second more within 25, up to 30 units off; a lock-on holds to 30.

#include "game/schemas/QVTargetingSchema.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;
using namespace SchemaFields;

constexpr uint32_t kQVTargetingSchemaHash = 0x7A21C4E3;

#define QV_TARGETING_FIELD(name, fallback) Real(#name, offsetof(DefQVTargetingParameters, name), fallback)
DEF_MAP_FIELD gTargetingFields[] = {
    QV_TARGETING_FIELD(fRangedTargetSelectMaxHorizAngle, 15.0f), QV_TARGETING_FIELD(fRangedTargetSelectMaxVertAngle, 15.0f),
    QV_TARGETING_FIELD(fRangedTargetInnerMaxHorizAngle, 20.5f),  QV_TARGETING_FIELD(fRangedTargetInnerMaxVertAngle, 20.0f),
    QV_TARGETING_FIELD(fRangedTargetOuterMaxHorizAngle, 25.0f),  QV_TARGETING_FIELD(fRangedTargetOuterMaxVertAngle, 25.0f),
    QV_TARGETING_FIELD(fRangedTargetMaxDist, 30.0f),             QV_TARGETING_FIELD(fRangedTargetFrustumBasePlaneSize, 1.0f),
    QV_TARGETING_FIELD(fRangedTargetOffsetDist, 0.0f),           QV_TARGETING_FIELD(fRangedTargetTimeOutTime, 1.0f),
    QV_TARGETING_FIELD(fHardLockTargetMaxDist, 30.0f),           QV_TARGETING_FIELD(fZFar, 20.0f),
    QV_TARGETING_FIELD(fZRear, 3.0f),                            QV_TARGETING_FIELD(fZXYFar, 5.0f),
    QV_TARGETING_FIELD(fXFar, 5.0f),                             QV_TARGETING_FIELD(fYFar, 1.0f),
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
