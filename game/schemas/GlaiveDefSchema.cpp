// Registration of the melee weapon's look schema.

#include "game/schemas/GlaiveDefSchema.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

// A fixed number that nothing here derives from the tables below, so editing a field leaves it as
// it is.
constexpr uint32_t kGlaiveDefSchemaHash = 0x5A17E0C3;

// Vector() hands out this object's address as the default, so the four vector fields share it. It
// has to stay at namespace scope, as a local would be gone by the time the default is read.
const DefSchemaVector kZero = {0.0f, 0.0f, 0.0f, 0.0f};

// An asset link is a uint32_t in the record. DefGenField is not given the kind of asset, so it is
// set on the returned field before that is copied into the table.
DEF_MAP_FIELD Asset(const char* name, size_t offset, uint32_t assetType)
{
    DEF_MAP_FIELD f = DefGenField(name, DT_ASSET, offset);
    f.mAssetType = assetType;
    return f;
}

DEF_MAP_FIELD Vector(const char* name, size_t offset) { return DefGenField(name, DT_RGBA, offset, DefPtrValue(&kZero)); }

DEF_MAP_FIELD gFields[] = {
    Asset("mFXOn", offsetof(EmberbrandDef, mFXOn), ASSET_TYPE_VISUALFX),
    Asset("mFXOff", offsetof(EmberbrandDef, mFXOff), ASSET_TYPE_VISUALFX),
    Asset("mFXAncillary", offsetof(EmberbrandDef, mFXAncillary), ASSET_TYPE_VISUALFX),
    Asset("mTrailEffect", offsetof(EmberbrandDef, mTrailEffect), ASSET_TYPE_MOTIONTRAIL),
    Vector("mLightEnabledColor", offsetof(EmberbrandDef, mLightEnabledColor)),
    DefGenField("mLightLocatorName", DT_STRING, offsetof(EmberbrandDef, mLightLocatorName), DefPtrValue(kDefEmptyString)),
    DefGenField("mLightEnabledOuterRadius", DT_FLOAT, offsetof(EmberbrandDef, mLightEnabledOuterRadius)),
    DefGenField("mLightEnabledInnerRadius", DT_FLOAT, offsetof(EmberbrandDef, mLightEnabledInnerRadius)),
    Vector("mLightEnabledAmbientFalloff", offsetof(EmberbrandDef, mLightEnabledAmbientFalloff)),
    Vector("mLightDisabledColor", offsetof(EmberbrandDef, mLightDisabledColor)),
    DefGenField("mLightDisabledOuterRadius", DT_FLOAT, offsetof(EmberbrandDef, mLightDisabledOuterRadius)),
    DefGenField("mLightDisabledInnerRadius", DT_FLOAT, offsetof(EmberbrandDef, mLightDisabledInnerRadius)),
    Vector("mLightDisabledAmbientFalloff", offsetof(EmberbrandDef, mLightDisabledAmbientFalloff)),
    DefGenEndField()};
// The asset type passed last is the one gGlaiveAsset carries, which ties the record to its file
// type.
DEF_MAP gEmberbrand = DefGenType("DT_EMBERBRAND", "Emberbrand", sizeof(EmberbrandDef), gFields, ASSET_TYPE_GLAIVEDEF);

// mColor is a whole EmberbrandDef held inside the gem, not a link to one, so its field type is the
// handle of gEmberbrand. That struct is aligned to 16, so mColor starts at offset 16 and not
// straight after the mName pointer; offsetof accounts for the gap.
DEF_MAP_FIELD gGemFields[] = {
    DefGenField("mName", DT_STRING, offsetof(ColorGemDef, mName), DefPtrValue(kDefEmptyString)),
    DefGenField("mColor", DefHandle(&gEmberbrand), offsetof(ColorGemDef, mColor)),
    DefGenField("mLocalizedTitle", DT_STRING, offsetof(ColorGemDef, mLocalizedTitle), DefPtrValue(kDefEmptyString)),
    DefGenField("mLocalizedDesc", DT_STRING, offsetof(ColorGemDef, mLocalizedDesc), DefPtrValue(kDefEmptyString)),
    DefGenField("mBackgroundTexture", DT_STRING, offsetof(ColorGemDef, mBackgroundTexture), DefPtrValue(kDefEmptyString)),
    DefGenField("mColorTexture", DT_STRING, offsetof(ColorGemDef, mColorTexture), DefPtrValue(kDefEmptyString)),
    DefGenField("mStyle", DT_INT, offsetof(ColorGemDef, mStyle)),
    DefGenEndField()};
DEF_MAP gColorGem = DefGenType("DT_COLORGEM", "ColorGem", sizeof(ColorGemDef), gGemFields);

DEF_ASSET gGlaiveAsset = {ASSET_TYPE_GLAIVEDEF, "ASSET_TYPE_GLAIVEDEF", "Glaive Def", 4, ".glaivedef.xml",
                          nullptr, DefHandle(&gEmberbrand), nullptr, nullptr, -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gGlaiveAsset, nullptr};
// The null ends the list, so a new type goes before it. The gem embeds the Emberbrand type and
// therefore follows it.
DEF_MAP* const kTypes[] = {&gEmberbrand, &gColorGem, nullptr};

} // namespace

void RegisterGlaiveDefSchema()
{
    DefGeneratedSchema schema;
    schema.mHash = kGlaiveDefSchemaHash;
    schema.mAssets = kAssets;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

// Wraps the address of the same map that registration lists, so the handle equals the one in the
// gem's mColor field.
DefTypeHandle EmberbrandDefType() { return DefHandle(&gEmberbrand); }
DefTypeHandle ColorGemDefType() { return DefHandle(&gColorGem); }

} // namespace Morvek
