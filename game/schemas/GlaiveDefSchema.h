#pragma once
// The melee weapon's look ("DT_EMBERBRAND", a ".glaivedef.xml" asset): the
// effects that run while the blade is lit and when it goes out, the trails
// the weapon draws, and its light while lit and unlit.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

namespace Morvek {

struct alignas(16) EmberbrandDef {
    uint32_t mFXOn;                           // "ASSET_TYPE_VISUALFX": runs while the blade is lit
    uint32_t mFXOff;                          // "ASSET_TYPE_VISUALFX": started when the blade goes out
    uint32_t mFXAncillary;                    // "ASSET_TYPE_VISUALFX": runs with mFXOn
    uint32_t mTrailEffect;                    // "ASSET_TYPE_MOTIONTRAIL": the weapon's trails
    DefSchemaVector mLightEnabledColor;
    char* mLightLocatorName;                  // the attached Ren that places the light; empty for the default
    float mLightEnabledOuterRadius;
    float mLightEnabledInnerRadius;
    DefSchemaVector mLightEnabledAmbientFalloff;
    DefSchemaVector mLightDisabledColor;
    float mLightDisabledOuterRadius;
    float mLightDisabledInnerRadius;
    DefSchemaVector mLightDisabledAmbientFalloff;
};

// A colour gem ("DT_COLORGEM"): a look the player's blade can take, listed
// by the campaign.
struct ColorGemDef {
    char* mName;
    EmberbrandDef mColor;
    char* mLocalizedTitle;
    char* mLocalizedDesc;
    char* mBackgroundTexture;
    char* mColorTexture;
    int32_t mStyle;
};

void RegisterGlaiveDefSchema();  // "ASSET_TYPE_GLAIVEDEF", "DT_EMBERBRAND" and "DT_COLORGEM"
Def::DefTypeHandle EmberbrandDefType();
Def::DefTypeHandle ColorGemDefType();

} // namespace Morvek
