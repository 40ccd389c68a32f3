/*
 * Loads lightning definitions by turning static row tables into an XMLDef node tree bound to one
 * record's fields. AddRowsOf walks a table in order, and that order decides which group a row
 * lands in. An effect's Load binds its own rows, calls Done on the schema, then loads at most two
 * sparks; a spark's Load works the same way and afterwards binds a material by name. The render
 * and noise blocks of a spark have tables of their own, hung into the tree when their row is met.
 * A reload refills the existing sparks in place, so their addresses and links survive.
 */
#include "fx/lightning/SparkDef.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/GpuResources.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"

namespace Morvek::fx::Lightning {

namespace {

// Row makers: the value types with their defaults and declared ranges.
template <class R>
struct SchemaRowsOf {
    using Row = SchemaRow<R>;
    using Field = void* (*)(R&);

    // A group row has no field to bind. The parent argument matters for the groups themselves:
    // without kUnderRoot a second group would nest inside the first one, since the default parent
    // is the last group added.
    static Row Group(const char* name, int32_t type, typename Row::Parent parent = Row::kUnderGroup)
    {
        Row r{name, type, nullptr};
        r.parent = parent;
        return r;
    }
    // The separator is made a material row so that it goes through AddMaterialNode with the same
    // layer index as the values around it. It has an empty name and binds to nothing.
    static Row Separator() { return Material(Row{"", XMLDef::kSeparator, nullptr}); }
    // The type stays kNone because no node is made from this row itself; the kind tells addBlock
    // which nested record to build in its place.
    static Row Block(const char* name, typename Row::Kind kind)
    {
        Row r{name, XMLDef::kNone, nullptr};
        r.kind = kind;
        return r;
    }
    // Flags are held in int32_t fields in the records, so the default goes in intDefault and no
    // range is set.
    static Row Bool(const char* name, Field f, int32_t value)
    {
        Row r{name, XMLDef::kBool, f};
        r.intDefault = value;
        return r;
    }
    static Row Int(const char* name, Field f, int32_t value, int32_t lo, int32_t hi)
    {
        Row r{name, XMLDef::kInt, f};
        r.intDefault = value;
        r.intRange = {lo, hi};
        return r;
    }
    // The makers below pass one, two or four values, which fits the four slots of floatDefault;
    // slots not given stay zero. More than four would write past the array.
    static Row Floats(const char* name, int32_t type, Field f, std::initializer_list<float> values, float lo, float hi)
    {
        Row r{name, type, f};
        int i = 0;
        for (float v : values)
            r.floatDefault[i++] = v;
        r.floatRange = {lo, hi};
        return r;
    }
    static Row Float(const char* name, Field f, float value, float lo, float hi)
    {
        return Floats(name, XMLDef::kFloat, f, {value}, lo, hi);
    }
    // a and b are the default pair, lo and hi the bounds declared for both. The mBranchAngle row
    // with 20, 30, 0, 180 defaults to the span 20 to 30 inside 0 to 180.
    static Row Range(const char* name, Field f, float a, float b, float lo, float hi)
    {
        return Floats(name, XMLDef::kFloat2Range, f, {a, b}, lo, hi);
    }
    static Row Float4(const char* name, Field f, float x, float y, float z, float w, float lo, float hi)
    {
        return Floats(name, XMLDef::kFloat4, f, {x, y, z, w}, lo, hi);
    }
    static Row Texture(const char* name, Field f, const char* path)
    {
        Row r{name, XMLDef::kTexture, f};
        r.texture = path;
        return r;
    }
    // Changes the kind and keeps the rest of the row, so it can wrap the result of another maker.
    // The kind takes effect below a parent node; a row at the top level is added as a plain node
    // whatever its kind.
    static Row Material(Row r)
    {
        r.kind = Row::kMaterialValue;
        return r;
    }
};

// The unary plus turns the captureless lambda into a plain function pointer, the type
// SchemaRow::field needs. The table therefore holds no object address: one static table serves
// every record, and the address is worked out when the rows are bound.
#define LIGHTNING_FIELD(Record, member) +[](Record& r) -> void* { return &r.member; }

// Adds the rows under the parent (null: the schema's top level), bound to
// the record's fields; material rows take the layer index, and the block
// rows are handed to addBlock with the group they sit under.
template <class R, class BlockFn>
void AddRowsOf(XMLDef& schema, XMLDef::Node* parent, std::span<const SchemaRow<R>> rows, R& record, int32_t layer,
               BlockFn addBlock)
{
    using Row = SchemaRow<R>;
    // The first group met in this call, the target of kUnderRoot. It is local to the call, so a
    // nested block's own groups do not disturb the root of the table around it.
    XMLDef::Node* root = nullptr;
    // Starts at the caller's parent, so rows ahead of the first group hang there. With a null
    // parent and no groups, as in the effect table, every row ends up at the top level.
    XMLDef::Node* group = parent;
    for (const Row& row : rows) {
        XMLDef::Node* under = row.parent == Row::kTopLevel ? nullptr : row.parent == Row::kUnderRoot ? root : group;
        // A block row leaves group unchanged, so a second block in a row is still a sibling of the
        // first: mDisplacement1 and mDisplacement2 both sit under "/DISPLACEMENT".
        if (row.kind != Row::kValue && row.kind != Row::kMaterialValue) {
            addBlock(row, under);
            continue;
        }
        // Groups and separators have no field and are added with a null target.
        void* target = row.field ? row.field(record) : nullptr;
        XMLDef::Node* node = nullptr;
        if (!under)
            node = schema.AddNode(row.name, row.type, target);
        else if (row.kind == Row::kMaterialValue)
            node = under->AddMaterialNode(row.name, layer, row.type, target);
        else
            node = under->AddNode(row.name, row.type, target);
        // Defaults and ranges are copied for all node types, so a node carries zeros in the parts
        // its type does not use.
        node->intDefault = row.intDefault;
        node->intRange = row.intRange;
        for (int i = 0; i < 4; ++i)
            node->floatDefault[i] = row.floatDefault[i];
        node->floatRange = row.floatRange;
        // Rows without a default path leave the node's own defaultTexture as it was instead of
        // assigning null to it.
        if (row.texture)
            node->defaultTexture = row.texture;
        // Relies on the group types being numbered from kRootGroup upwards; a value type numbered
        // there would be taken for a group and swallow the rows after it.
        if (row.type >= XMLDef::kRootGroup) {
            group = node;
            if (!root)
                root = node;
        }
    }
}

// Fills an existing group with a table that has no block rows, hence the empty callback: a block
// row put in such a table would be dropped silently. The group must be non-null, as the schema is
// found through its owner.
template <class R>
void AddValueRows(XMLDef::Node* group, std::span<const SchemaRow<R>> rows, R& record, int32_t layer)
{
    AddRowsOf(*group->owner, group, rows, record, layer, [](const SchemaRow<R>&, XMLDef::Node*) {});
}

using Glow = SparkDef::RenderParams::GlowParams;
using Grad = SparkDef::RenderParams::GradParams;
using Channel = SparkDef::RenderParams::ChannelParams;
using NoiseDefRows = SchemaRowsOf<SparkDef::NoiseDef>;

// These defaults differ from the member initialisers in the record, which are zero: mGlowExponent
// is 0 in a fresh object and gets 1 in all four components from the table.
std::span<const SchemaRow<Glow>> GlowRows()
{
    using M = SchemaRowsOf<Glow>;
    static const SchemaRow<Glow> rows[] = {
        M::Material(M::Texture("mGlowTexture", LIGHTNING_FIELD(Glow, mGlowTexture),
                               "Shared/effects/textures/pcdx/Lightning/Glow/VFX_Lightning_Glow1A.dds")),
        M::Separator(),
        M::Material(M::Float4("mGlowExponent", LIGHTNING_FIELD(Glow, mGlowExponent), 1, 1, 1, 1, 1, 8)),
    };
    return rows;
}

// The separators split the table into texture, override and tint; they bind nothing, so moving
// them changes no value.
std::span<const SchemaRow<Grad>> GradRows()
{
    using M = SchemaRowsOf<Grad>;
    static const SchemaRow<Grad> rows[] = {
        M::Material(M::Texture("mGradTexture", LIGHTNING_FIELD(Grad, mGradTexture),
                               "Shared/effects/textures/pcdx/Lightning/Gradient/VFX_Lightning_GradientTestA.dds")),
        M::Separator(),
        M::Material(M::Float("mGradOverrideFactor", LIGHTNING_FIELD(Grad, mGradOverrideFactor), 0.0f, 0, 1)),
        M::Material(M::Float4("mGradOverrideColor", LIGHTNING_FIELD(Grad, mGradOverrideColor), 1, 1, 1, 1, 0, 1)),
        M::Separator(),
        M::Material(M::Float("mGradTintColorExponent", LIGHTNING_FIELD(Grad, mGradTintColorExponent), 4.0f, 1, 8)),
        M::Material(M::Float4("mGradTintColorFactor", LIGHTNING_FIELD(Grad, mGradTintColorFactor), 1, 1, 1, 1, 0, 1)),
    };
    return rows;
}

// The four source vectors default to the rows of an identity matrix, A (1, 0, 0, 0) to D (0, 0, 0,
// 1), so by default a channel is sourced from its own component. The range of -2 to 2 also admits
// negative weights.
std::span<const SchemaRow<Channel>> ChannelRows()
{
    using M = SchemaRowsOf<Channel>;
    static const SchemaRow<Channel> rows[] = {
        M::Material(M::Float4("mChannelAColorSource", LIGHTNING_FIELD(Channel, mChannelAColorSource), 1, 0, 0, 0, -2, 2)),
        M::Separator(),
        M::Material(M::Float4("mChannelBColorSource", LIGHTNING_FIELD(Channel, mChannelBColorSource), 0, 1, 0, 0, -2, 2)),
        M::Separator(),
        M::Material(M::Float4("mChannelCColorSource", LIGHTNING_FIELD(Channel, mChannelCColorSource), 0, 0, 1, 0, -2, 2)),
        M::Separator(),
        M::Material(M::Float4("mChannelDColorSource", LIGHTNING_FIELD(Channel, mChannelDColorSource), 0, 0, 0, 1, -2, 2)),
        M::Separator(),
        M::Material(M::Float("mChannelAMask", LIGHTNING_FIELD(Channel, mChannelAMask), 1.0f, -2, 2)),
        M::Material(M::Float("mChannelBMask", LIGHTNING_FIELD(Channel, mChannelBMask), 1.0f, -2, 2)),
        M::Material(M::Float("mChannelCMask", LIGHTNING_FIELD(Channel, mChannelCMask), 1.0f, -2, 2)),
        M::Material(M::Float("mChannelDMask", LIGHTNING_FIELD(Channel, mChannelDMask), 1.0f, -2, 2)),
    };
    return rows;
}

// The default type 0 means no interpolation, and so does 4, the top of the range, as neither is
// among the three types Def describes. The period's range starts at 0.001 to keep out zero, since
// State measures time in whole periods and a fraction of one.
std::span<const SchemaRow<SparkDef::NoiseDef>> NoiseRows()
{
    using M = NoiseDefRows;
    using D = SparkDef::NoiseDef;
    static const SchemaRow<D> rows[] = {
        M::Int("mInterpolationType", LIGHTNING_FIELD(D, mInterpolationType), 0, 0, 4),
        M::Float("mInterpolationPeriod", LIGHTNING_FIELD(D, mInterpolationPeriod), 1.0f, 0.001f, 100),
        M::Float("mTimeFraction", LIGHTNING_FIELD(D, mTimeFraction), 1.0f, 0, 1),
        M::Group("mParams", XMLDef::kRootGroup),
        M::Float("mRange", LIGHTNING_FIELD(D, mParams.mRange), 1.0f, 0, 10),
    };
    return rows;
}

} // namespace

// Layer -1 is a filler here: the noise rows are plain values, and AddRowsOf passes the layer on
// for material rows alone. The row mParams opens a group inside this one, so mRange lands one
// level deeper than the other three values.
void Noise<VintraMath::V4>::Def::BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t groupType)
{
    AddValueRows(parent->AddNode(name, groupType, nullptr), NoiseRows(), *this, -1);
}

void SparkDef::RenderParams::GlowParams::BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t layer,
                                                     int32_t groupType)
{
    AddValueRows(parent->AddNode(name, groupType, nullptr), GlowRows(), *this, layer);
}

void SparkDef::RenderParams::GradParams::BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t layer,
                                                     int32_t groupType)
{
    AddValueRows(parent->AddNode(name, groupType, nullptr), GradRows(), *this, layer);
}

void SparkDef::RenderParams::ChannelParams::BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t layer,
                                                        int32_t groupType)
{
    AddValueRows(parent->AddNode(name, groupType, nullptr), ChannelRows(), *this, layer);
}

// The three parts share one layer index, which is what tells the outer glow's values from the
// inner core's: both layers use the same tables and so the same names.
void SparkDef::RenderParams::BuildXMLDef(XMLDef::Node* parent, const char* name, int32_t layer, int32_t groupType)
{
    XMLDef::Node* group = parent->AddNode(name, groupType, nullptr);
    mGlowParams.BuildXMLDef(group, "mGlowParams", layer, XMLDef::kGroup);
    mGradParams.BuildXMLDef(group, "mGradParams", layer, XMLDef::kGroup);
    mChannelParams.BuildXMLDef(group, "mChannelParams", layer, XMLDef::kGroup);
}

// The table is built on the first call and kept for the life of the process, so the returned span
// stays valid and may be shared by all sparks.
std::span<const SchemaRow<SparkDef>> SparkDef::Schema()
{
    using M = SchemaRowsOf<SparkDef>;
    using Row = SchemaRow<SparkDef>;
    using S = SparkDef;
    // Row order is significant. "/LIFETIME" hangs under "/ROOT" and mLifetime under "/LIFETIME"
    // just because it follows it, so a row moved past a group heading changes its place in the
    // tree. The four overdrive rows name the top level as their parent; being values, they leave
    // "/RENDERING - INTENSITY" as the current group until "/MATERIAL" replaces it. The last three
    // rows return to the root explicitly, or they would fall under "/DISPLACEMENT".
    static const Row rows[] = {
        M::Group("/ROOT", XMLDef::kRootGroup, Row::kTopLevel),
        M::Bool("mEnabled", LIGHTNING_FIELD(S, mEnabled), 0),
        M::Int("mSpawnCount", LIGHTNING_FIELD(S, mSpawnCount), 1, 0, 200),
        M::Int("mSpawnCountVariance", LIGHTNING_FIELD(S, mSpawnCountVariance), 0, 0, 200),
        M::Float("mMinSegmentsPerWorldUnit", LIGHTNING_FIELD(S, mMinSegmentsPerWorldUnit), 3.0f, 0, 10),
        M::Int("mTargetType", LIGHTNING_FIELD(S, mTargetType), 1, 0, 2),
        M::Group("/LIFETIME", XMLDef::kGroup, Row::kUnderRoot),
        M::Range("mLifetime", LIGHTNING_FIELD(S, mLifetime), 10, 10, 0, 1000),
        M::Range("mFadeTime", LIGHTNING_FIELD(S, mFadeTime), 1, 1, 0, 100),
        M::Group("/RENDERING - THICKNESS", XMLDef::kGroup, Row::kUnderRoot),
        M::Range("mOuterGlowThickness", LIGHTNING_FIELD(S, mOuterGlowThickness), 5, 5, 0, 100),
        M::Range("mInnerCoreThickness", LIGHTNING_FIELD(S, mInnerCoreThickness), 5, 5, 0, 100),
        M::Float("mThicknessTransitionTargetScale", LIGHTNING_FIELD(S, mThicknessTransitionTargetScale), 1.0f, 0, 10),
        M::Float("mThicknessTransitionMidAirScale", LIGHTNING_FIELD(S, mThicknessTransitionMidAirScale), 0.0f, 0, 10),
        M::Float("mThicknessFadeExponent", LIGHTNING_FIELD(S, mThicknessFadeExponent), 1.0f, 0, 10),
        M::Group("/RENDERING - INTENSITY", XMLDef::kGroup, Row::kUnderRoot),
        M::Range("mOuterGlowIntensity", LIGHTNING_FIELD(S, mOuterGlowIntensity), 1, 1, 0, 1),
        M::Range("mInnerCoreIntensity", LIGHTNING_FIELD(S, mInnerCoreIntensity), 1, 1, 0, 1),
        M::Float("mIntensityTransitionTargetScale", LIGHTNING_FIELD(S, mIntensityTransitionTargetScale), 1.0f, 0, 10),
        M::Float("mIntensityTransitionMidAirScale", LIGHTNING_FIELD(S, mIntensityTransitionMidAirScale), 1.0f, 0, 10),
        M::Float("mIntensityFadeExponent", LIGHTNING_FIELD(S, mIntensityFadeExponent), 0.0f, 0, 10),
        [] { auto r = M::Float("mOuterGlowOverdrive", LIGHTNING_FIELD(S, mOuterGlowOverdrive), 0.0f, 0, 1); r.parent = Row::kTopLevel; return r; }(),
        [] { auto r = M::Float("mOuterGlowOverdriveTime", LIGHTNING_FIELD(S, mOuterGlowOverdriveTime), 0.0f, 0, 10); r.parent = Row::kTopLevel; return r; }(),
        [] { auto r = M::Float("mInnerCoreOverdrive", LIGHTNING_FIELD(S, mInnerCoreOverdrive), 0.0f, 0, 1); r.parent = Row::kTopLevel; return r; }(),
        [] { auto r = M::Float("mInnerCoreOverdriveTime", LIGHTNING_FIELD(S, mInnerCoreOverdriveTime), 0.0f, 0, 10); r.parent = Row::kTopLevel; return r; }(),
        M::Group("/MATERIAL", XMLDef::kGroup, Row::kUnderRoot),
        M::Block("mOuterGlowRenderParams", Row::kOuterRenderBlock),
        M::Block("mInnerCoreRenderParams", Row::kInnerRenderBlock),
        M::Group("/AIR JUMP", XMLDef::kGroup, Row::kUnderRoot),
        M::Float("mAirJumpDistanceMax", LIGHTNING_FIELD(S, mAirJumpDistanceMax), 100.0f, 0, 100),
        M::Float("mAirJumpDistMaxRelative", LIGHTNING_FIELD(S, mAirJumpDistMaxRelative), 1.0f, 0, 100),
        M::Float("mAirJumpResistance", LIGHTNING_FIELD(S, mAirJumpResistance), 5.0f, 1, 100),
        M::Float("mAirJumpRatioSplitExponent", LIGHTNING_FIELD(S, mAirJumpRatioSplitExponent), 1.0f, 0, 10),
        M::Bool("mSlackosityDivideBy2", LIGHTNING_FIELD(S, mSlackosityDivideBy2), 0),
        M::Group("/BRANCHING", XMLDef::kGroup, Row::kUnderRoot),
        M::Range("mBranchAngle", LIGHTNING_FIELD(S, mBranchAngle), 20, 30, 0, 180),
        M::Range("mBranchLength", LIGHTNING_FIELD(S, mBranchLength), 0.5f, 0.5f, 0, 1),
        M::Bool("mBranchLengthTransitionConst", LIGHTNING_FIELD(S, mBranchLengthTransitionConst), 0),
        M::Range("mBranchPos", LIGHTNING_FIELD(S, mBranchPos), 0, 1, 0, 1),
        M::Float("mBranchPosExponent", LIGHTNING_FIELD(S, mBranchPosExponent), 1.0f, 0, 10),
        M::Group("/DISPLACEMENT", XMLDef::kGroup, Row::kUnderRoot),
        M::Block("mDisplacement1", Row::kNoiseBlock1),
        M::Block("mDisplacement2", Row::kNoiseBlock2),
        [] { auto r = M::Material(M::Float("mEnergyAmount", LIGHTNING_FIELD(S, mEnergyAmount), 0.0f, -1, 1)); r.parent = Row::kUnderRoot; return r; }(),
        [] { auto r = M::Material(M::Float("mEnergySpeed", LIGHTNING_FIELD(S, mEnergySpeed), 0.0f, -100, 100)); r.parent = Row::kUnderRoot; return r; }(),
        [] { auto r = M::Bool("mFlipY", LIGHTNING_FIELD(S, mFlipY), 1); r.parent = Row::kUnderRoot; return r; }(),
    };
    return rows;
}

void SparkDef::BuildXMLDef(XMLDef& xml)
{
    using Row = SchemaRow<SparkDef>;
    // The spark's own material rows, mEnergyAmount and mEnergySpeed, get layer -1 because they
    // belong to neither the outer layer 0 nor the inner layer 1.
    AddRowsOf(xml, nullptr, Schema(), *this, -1, [this](const Row& row, XMLDef::Node* under) {
        switch (row.kind) {
        case Row::kOuterRenderBlock: mOuterGlowRenderParams.BuildXMLDef(under, row.name, 0, XMLDef::kRenderGroup); break;
        case Row::kInnerRenderBlock: mInnerCoreRenderParams.BuildXMLDef(under, row.name, 1, XMLDef::kRenderGroup); break;
        case Row::kNoiseBlock1: mDisplacement1.BuildXMLDef(under, row.name, XMLDef::kGroup); break;
        case Row::kNoiseBlock2: mDisplacement2.BuildXMLDef(under, row.name, XMLDef::kGroup); break;
        // Not reached by value rows, which AddRowsOf handles itself before it would call this
        // function.
        default: break;
        }
    });
}

// Does not follow next: the effect definition deletes its sparks one by one from its vector, and
// deleting the chain here as well would free the second spark twice.
SparkDef::~SparkDef() { delete schema; }

// When the file is missing, the fields, the next link and the material keep what they held before
// the call, and the empty schema stays in place until the next Load or the destructor deletes it.
bool SparkDef::Load(const char* name, const char* folder, bool keepNext)
{
    delete schema;
    schema = new XMLDef("spark", name, folder);
    if (!schema->HasFile())
        return false;
    BuildXMLDef(*schema);
    // The pointer takes whatever Done returns, and that is what a later Load or the destructor
    // will delete. The rows must be bound before this call.
    schema = schema->Done();
    // ReloadSparksOf reads next after this returns, so clearing the link during a reload would end
    // its walk at the first spark and lose the second.
    if (!keepNext)
        next = nullptr;
    // A material that cannot be bound does not fail the load; the spark still counts as read.
    BindMaterial(name);
    return true;
}

// The caller owns the result. Deleting a spark that failed to load also frees the schema that Load
// left behind.
SparkDef* SparkDef::LoadNew(const char* name, const char* folder)
{
    auto* spark = new SparkDef();
    if (spark->Load(name, folder, false))
        return spark;
    delete spark;
    return nullptr;
}

SparkDef* SparkDef::LoadSparksOf(const char* effectName, const char* folder)
{
    SparkDef* first = nullptr;
    // link points at the pointer to fill next: first itself, then the next member of the spark
    // just added. This appends in order without a special case for the first spark.
    SparkDef** link = &first;
    // For an effect named "arc" this tries "arc.s1", then "arc.s2". If "arc.s1" is missing,
    // "arc.s2" is not tried and the chain is empty, which is why a spark's position in the chain
    // matches its number.
    for (int n = 1; n <= 2; ++n) {
        SparkDef* spark = LoadNew(LightningFormat("%s.s%d", effectName ? effectName : "", n).c_str(), folder);
        if (!spark)
            break;
        *link = spark;
        link = &spark->next;
    }
    return first;
}

// Numbers the sparks by position, which gives back the names they were loaded under. The chain
// keeps its length: a second file added since the first load is not picked up, and a spark whose
// file has gone keeps its old values while the walk goes on.
void SparkDef::ReloadSparksOf(SparkDef* first, const char* effectName, const char* folder)
{
    int n = 1;
    for (SparkDef* spark = first; spark; spark = spark->next, ++n)
        spark->Load(LightningFormat("%s.s%d", effectName ? effectName : "", n).c_str(), folder, true);
}

namespace {

constexpr uint32_t kAddressClamp = 3, kAddressBorder = 4;   // the device's texture address modes

// The U and V address fields (bits 12 … 16 and 17 … 21) of the sampler word
// of the texture the material's property refers to; nothing when the
// property is missing or holds no texture.
void SetMaterialTextureAddressing(AssetCatalogItem* materialItem, const char* property, uint32_t u, uint32_t v)
{
    // Held until the function returns, because the material, its property and the texture
    // reference are all read through this item.
    ItemLock lock(materialItem);
    const Material* material = MaterialOf(materialItem);
    Mattrib* attribute = material ? Material::FindMattribByName(material, property) : nullptr;
    if (!attribute || !MattribIsSampler(attribute->type) || !attribute->value)
        return;
    // The property's value is the address of a catalog item pointer, so it is dereferenced once to
    // reach the texture's item, which may be null or of another type.
    AssetCatalogItem* texture = *attribute->Value<AssetCatalogItem*>();
    if (!texture || texture->mAssetType != ASSET_TYPE_TEXTURE)
        return;
    ItemLock textureLock(texture);
    // Clears the ten bits 12 to 21, then sets both five-bit fields and leaves the other bits
    // alone. Border on both axes gives 4 << 12 | 4 << 17 = 0x84000, clamp gives 3 << 12 | 3 << 17
    // = 0x63000. The word belongs to the texture resource, so the setting goes with the texture
    // and not with this one material.
    if (auto* resource = textureLock.as<TextureResource>())
        resource->samplerState = (resource->samplerState & ~(0x3FFu << 12)) | (u & 0x1F) << 12 | (v & 0x1F) << 17;
}

} // namespace

// A spark "arc.s1" looks for "arc.s1.material". Either failure logs a warning and returns before
// the members are assigned, so they stay null after a first load and keep the earlier material
// after a reload.
void SparkDef::BindMaterial(const char* sparkName)
{
    const std::string name = LightningFormat("%s.material", sparkName ? sparkName : "");
    AssetCatalogItem* item = LoadMaterial(name.c_str());
    if (!item) {
        LightningWarning("LoadMaterial failed for \"%s\"!", name.c_str());
        return;
    }
    if (!WireMaterial(item)) {
        LightningWarning("WireMaterial failed for \"%s\"!", name.c_str());
        return;
    }
    // Assigned after wiring has succeeded, so a non-null material here is one that was wired.
    material = MaterialOf(item);
    materialItem = item;
    // Border addressing returns the border colour outside the texture, so a glow does not smear
    // its edge texels outwards.
    for (const char* glow : {"mGlowTexture1", "mGlowTexture2"})
        SetMaterialTextureAddressing(item, glow, kAddressBorder, kAddressBorder);
    // Clamping repeats the end texels, so a lookup just past either end of the gradient does not
    // wrap round to the opposite colour.
    for (const char* grad : {"mGradTexture1", "mGradTexture2"})
        SetMaterialTextureAddressing(item, grad, kAddressClamp, kAddressClamp);
}

// The table has no groups, so its rows all become top-level nodes. An effect is enabled by
// default, whereas a spark's mEnabled defaults to 0 and has to be switched on in its own file.
std::span<const SchemaRow<SparkEffectDef>> SparkEffectDef::Schema()
{
    using M = SchemaRowsOf<SparkEffectDef>;
    using E = SparkEffectDef;
    static const SchemaRow<E> rows[] = {
        M::Bool("mEnabled", LIGHTNING_FIELD(E, mEnabled), 1),
        M::Range("mLifetime", LIGHTNING_FIELD(E, mLifetime), 10, 10, 0, 1000),
        M::Range("mFadeTime", LIGHTNING_FIELD(E, mFadeTime), 1, 1, 0, 1000),
        M::Bool("mFlickerFade", LIGHTNING_FIELD(E, mFlickerFade), 0),
        M::Float("mSegsPerWorldUnitScale", LIGHTNING_FIELD(E, mSegsPerWorldUnitScale), 1.0f, 0, 10),
        M::Bool("mVurorLinear", LIGHTNING_FIELD(E, mVurorLinear), 1),
        M::Float("mBranchLengthScale", LIGHTNING_FIELD(E, mBranchLengthScale), 1.0f, 0, 10),
        M::Float("mOuterGlowThicknessScale", LIGHTNING_FIELD(E, mOuterGlowThicknessScale), 1.0f, 0, 10),
        M::Float("mInnerCoreThicknessScale", LIGHTNING_FIELD(E, mInnerCoreThicknessScale), 1.0f, 0, 10),
        M::Float("mOuterGlowIntensityScale", LIGHTNING_FIELD(E, mOuterGlowIntensityScale), 1.0f, 0, 10),
        M::Float("mInnerCoreIntensityScale", LIGHTNING_FIELD(E, mInnerCoreIntensityScale), 1.0f, 0, 10),
        M::Float("mDisplacementScale1", LIGHTNING_FIELD(E, mDisplacementScale1), 1.0f, 0, 10),
        M::Float("mDisplacementScale2", LIGHTNING_FIELD(E, mDisplacementScale2), 1.0f, 0, 10),
        M::Float("mDisplacementInterpolationTimeScale1", LIGHTNING_FIELD(E, mDisplacementInterpolationTimeScale1), 1.0f,
                 0, 10),
        M::Float("mDisplacementInterpolationTimeScale2", LIGHTNING_FIELD(E, mDisplacementInterpolationTimeScale2), 0.0f,
                 0, 10),
    };
    return rows;
}

// The vector is the owner; firstSpark and the next links merely point at the same objects.
SparkEffectDef::~SparkEffectDef()
{
    delete schema;
    for (SparkDef* spark : sparks)
        delete spark;
}

// Unlike a spark's Load, a failure here frees the schema at once. The fields and sparks from an
// earlier load are left untouched.
bool SparkEffectDef::Load(const char* name, const char* folder, bool reload)
{
    delete schema;
    schema = new XMLDef("sparkEffect", name, folder);
    if (!schema->HasFile()) {
        delete schema;
        schema = nullptr;
        return false;
    }
    AddRowsOf(*schema, nullptr, Schema(), *this, -1, [](const SchemaRow<SparkEffectDef>&, XMLDef::Node*) {});
    schema = schema->Done();
    // A reload keeps the SparkDef objects, so pointers to them held elsewhere, such as
    // SparkBatch::definition, stay valid. The other path deletes them and must not run while such
    // pointers are in use.
    if (reload) {
        SparkDef::ReloadSparksOf(firstSpark, name, folder);
        return true;
    }
    for (SparkDef* spark : sparks)
        delete spark;
    sparks.clear();
    // An effect without any spark file still loads successfully, with firstSpark null and an empty
    // vector.
    firstSpark = SparkDef::LoadSparksOf(name, folder);
    // Copies the chain into the owning vector; a spark left out here would not be deleted with the
    // effect.
    for (SparkDef* spark = firstSpark; spark; spark = spark->next)
        sparks.push_back(spark);
    return true;
}

// The caller owns the definition and, through it, its sparks.
SparkEffectDef* SparkEffectDef::LoadNew(const char* name, const char* folder)
{
    auto* definition = new SparkEffectDef();
    if (definition->Load(name, folder, false))
        return definition;
    delete definition;
    return nullptr;
}

} // namespace Morvek::fx::Lightning
