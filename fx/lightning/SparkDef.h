// Spark definitions: one bolt layer of a lightning effect, read from its
// parameter file "<effect>.s<n>.xml" over the defaults of one schema table.
#pragma once

#include "fx/lightning/Noise.h"
#include "fx/lightning/XMLDef.h"

#include "JovTech/Core/LibJOV/math/V4.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct AssetCatalogItem;

namespace Morvek {
class Material;
}

namespace Morvek::fx::Lightning {

class Spark;
class SparkEffect;

// One row of a schema table: a group, a separator, a value bound to a field
// of the record, or (in the spark table) a nested block. Rows sit under the
// last group above them unless they say otherwise.
template <class Record>
struct SchemaRow {
    enum Parent : uint8_t { kUnderGroup, kTopLevel, kUnderRoot };
    enum Kind : uint8_t { kValue, kMaterialValue, kOuterRenderBlock, kInnerRenderBlock, kNoiseBlock1, kNoiseBlock2 };

    const char* name;
    int32_t type;
    void* (*field)(Record&);     // null for groups, separators and blocks
    Parent parent = kUnderGroup;
    Kind kind = kValue;
    int32_t intDefault = 0;
    range<int32_t> intRange{};
    float floatDefault[4] = {};
    range<float> floatRange{};
    const char* texture = nullptr;
};

class SparkDef {
public:
    MORVEK_FX_ALIGNED_NEW

    // One layer's material settings.
    struct RenderParams {
        struct GlowParams {
            TextureParam mGlowTexture;
            VintraMath::V4 mGlowExponent{0, 0, 0, 0};
            void BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t layer, int32_t groupType);
        } mGlowParams;
        struct GradParams {
            TextureParam mGradTexture;
            float mGradOverrideFactor = 0.0f;
            VintraMath::V4 mGradOverrideColor{0, 0, 0, 0};
            float mGradTintColorExponent = 0.0f;
            VintraMath::V4 mGradTintColorFactor{0, 0, 0, 0};
            void BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t layer, int32_t groupType);
        } mGradParams;
        struct ChannelParams {
            VintraMath::V4 mChannelAColorSource{0, 0, 0, 0};
            VintraMath::V4 mChannelBColorSource{0, 0, 0, 0};
            VintraMath::V4 mChannelCColorSource{0, 0, 0, 0};
            VintraMath::V4 mChannelDColorSource{0, 0, 0, 0};
            float mChannelAMask = 0.0f, mChannelBMask = 0.0f, mChannelCMask = 0.0f, mChannelDMask = 0.0f;
            void BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t layer, int32_t groupType);
        } mChannelParams;

        // Both texture paths empty, both changed flags clear.
        RenderParams() = default;
        void BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t layer, int32_t groupType);
    };
    using NoiseDef = Noise<VintraMath::V4>::Def;

    SparkDef() = default;
    ~SparkDef();   // a schema left over from a failed load goes with it
    SparkDef(const SparkDef&) = delete;
    SparkDef& operator=(const SparkDef&) = delete;

    // Reads "<folder>/<name>.xml" over the table's defaults and binds the
    // material "<name>.material"; false, nothing read, when the file is
    // missing or empty. The next link is cleared unless keepNext.
    bool Load(const char* name, const char* folder, bool keepNext);
    static SparkDef* LoadNew(const char* name, const char* folder);   // null when Load fails
    // The sparks of an effect: "<effect>.s1", then "<effect>.s2", stopping
    // at the first that fails, linked through next; null when the first fails.
    static SparkDef* LoadSparksOf(const char* effectName, const char* folder);
    // A reload: every spark of the chain reads its file again, links kept.
    static void ReloadSparksOf(SparkDef* first, const char* effectName, const char* folder);

    // The schema the files are read against, one table for every user.
    static std::span<const SchemaRow<SparkDef>> Schema();
    void BuildXMLDef(XMLDef& schema);
    // Finds and wires "<spark>.material" and gives its glow textures border
    // and its gradient textures clamp addressing; without it the spark's
    // bolts are updated but never drawn.
    void BindMaterial(const char* sparkName);

    // A bolt of this definition in the effect: a root (no parent) or a
    // branch or continuation at the parent's vertex, ending at the target
    // slot (-1: free). Null for a null or disabled definition or an empty pool.
    static Spark* Spawn(SparkDef* definition, SparkEffect* effect, bool record, Spark* parent, int32_t parentIndex,
                        int32_t targetSlot);

    XMLDef* schema = nullptr;              // only while loading
    Material* material = nullptr;
    AssetCatalogItem* materialItem = nullptr;
    SparkDef* next = nullptr;              // the next spark of the same effect

    int32_t mEnabled = 0;
    int32_t mSpawnCount = 0;
    int32_t mSpawnCountVariance = 0;
    float mMinSegmentsPerWorldUnit = 0.0f;
    int32_t mTargetType = 0;
    range<float> mLifetime;
    range<float> mFadeTime;
    range<float> mOuterGlowThickness;
    range<float> mInnerCoreThickness;
    float mThicknessTransitionTargetScale = 0.0f;
    float mThicknessTransitionMidAirScale = 0.0f;
    float mThicknessFadeExponent = 0.0f;
    range<float> mOuterGlowIntensity;
    range<float> mInnerCoreIntensity;
    float mIntensityTransitionTargetScale = 0.0f;
    float mIntensityTransitionMidAirScale = 0.0f;
    float mIntensityFadeExponent = 0.0f;
    float mOuterGlowOverdrive = 0.0f;
    float mOuterGlowOverdriveTime = 0.0f;
    float mInnerCoreOverdrive = 0.0f;
    float mInnerCoreOverdriveTime = 0.0f;
    alignas(16) RenderParams mOuterGlowRenderParams;
    alignas(16) RenderParams mInnerCoreRenderParams;
    float mAirJumpDistanceMax = 0.0f;
    float mAirJumpDistMaxRelative = 0.0f;
    float mAirJumpResistance = 0.0f;
    float mAirJumpRatioSplitExponent = 0.0f;
    int32_t mSlackosityDivideBy2 = 0;
    float mEnergyAmount = 0.0f;
    float mEnergySpeed = 0.0f;
    int32_t mFlipY = 0;
    range<float> mBranchAngle;
    range<float> mBranchLength;
    int32_t mBranchLengthTransitionConst = 0;
    range<float> mBranchPos;
    float mBranchPosExponent = 0.0f;
    NoiseDef mDisplacement1;   // type 0, period 1, time fraction 1 until loaded
    NoiseDef mDisplacement2;
};

// A kind of lightning: "<name>.xml" of the "sparkEffect" table, with the
// chain of its sparks "<name>.s1", "<name>.s2".
struct SparkEffectDef {
    MORVEK_FX_ALIGNED_NEW

    SparkEffectDef() = default;
    ~SparkEffectDef();   // its sparks go with it
    SparkEffectDef(const SparkEffectDef&) = delete;
    SparkEffectDef& operator=(const SparkEffectDef&) = delete;

    // False when "<folder>/<name>.xml" is missing. A first load reads the
    // sparks anew; a reload reads the existing sparks' files again.
    bool Load(const char* name, const char* folder, bool reload);
    static SparkEffectDef* LoadNew(const char* name, const char* folder);   // null when Load fails
    static std::span<const SchemaRow<SparkEffectDef>> Schema();

    // A running effect of the definition, at the head of the live list;
    // a lifetime or fade of 0 or less is drawn from the definition's
    // ranges. Null for a null or disabled definition or a full pool.
    static SparkEffect* Spawn(SparkEffectDef* definition, const char* tag, float lifetime, float fadeTime);

    XMLDef* schema = nullptr;           // only while loading
    SparkDef* firstSpark = nullptr;
    int32_t mEnabled = 0;
    range<float> mLifetime;
    range<float> mFadeTime;
    int32_t mFlickerFade = 0;
    float mSegsPerWorldUnitScale = 0.0f;
    int32_t mVurorLinear = 0;
    float mBranchLengthScale = 0.0f;
    float mOuterGlowThicknessScale = 0.0f;
    float mInnerCoreThicknessScale = 0.0f;
    float mOuterGlowIntensityScale = 0.0f;
    float mInnerCoreIntensityScale = 0.0f;
    float mDisplacementScale1 = 0.0f;
    float mDisplacementScale2 = 0.0f;
    float mDisplacementInterpolationTimeScale1 = 0.0f;
    float mDisplacementInterpolationTimeScale2 = 0.0f;
    std::vector<SparkDef*> sparks;      // owned, at most 2, in chain order
};

} // namespace Morvek::fx::Lightning
