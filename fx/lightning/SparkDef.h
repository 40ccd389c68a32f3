// Spark definitions: one bolt layer of a lightning effect, read from its
// parameter file "<effect>.s<n>.xml" over the defaults of one schema table.
#pragma once

#include "fx/lightning/Noise.h"
#include "fx/lightning/XMLDef.h"

#include "JovTech/Core/LibJOV/math/V4.h"

#include <cstdint>
#include <span>

struct AssetCatalogItem;

namespace Morvek {
class Material;
}

namespace Morvek::fx::Lightning {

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
    void BindMaterial(const char* sparkName);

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

} // namespace Morvek::fx::Lightning
