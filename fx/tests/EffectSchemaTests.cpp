// The effect schema as it is registered: every block type's fields in order
// with their types and defaults (read from a new block), the element types
// of the arrays and the default of a new element, the asset type record and
// the ten symbol maps entry by entry.
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Def;

// How a field is stored and how its default is read back. kSym is stored as an Int like kInt, but
// must also carry the symbol flag and its map. The kind picks the expected type in KindOf and the
// comparison in the field test, so a new kind needs a case in both.
enum Kind { kStr, kInt, kSym, kFlt, kBool, kVec3, kRgba, kArr };

// extra: the symbol map of a symbolic Int, the element type of an array
// ("Int", "Float", "Vec3", "RGBA" or a block type). def: the default as text
// (null: empty text); for arrays the new element's default, null when the
// element is a block or a plain number.
struct FieldRow {
    const char* name;
    Kind kind;
    const char* extra;
    // Only strings and arrays may leave this null. The number kinds need a text, because atoi and
    // strtof can't take a null pointer.
    const char* def;
};

struct TypeRow {
    const char* type;
    // The name held in the definition itself. It equals the type name except for
    // DT_VISUALFX_SEQUENCERTRACKSETUP, whose definition is called tracksetup, so the two are kept
    // apart.
    const char* definitionName;
    // In registration order: the test pairs row i with mFields[i], so moving a row is as much a
    // mismatch as renaming it.
    std::vector<FieldRow> fields;
};

// The expected schema, built on the first call and kept for the process. An array's default is
// given per field and not per element type: rot in the transform track starts a new RGBA element
// at 0 0 0 1, while values in DT_VISUALFX_LINEARVEC4CURVE, also RGBA, names no default and has
// none checked. A default changed in the schema must be changed here too, as text that parses to
// the same number.
const std::vector<TypeRow>& SchemaTables()
{
    static const std::vector<TypeRow> tables = {
        {"DT_VISUALFX_XFORMTRACK",
         "DT_VISUALFX_XFORMTRACK",
         {{"smoothing", kBool, nullptr, "0"},
          {"looppoint", kFlt, nullptr, "-1"},
          {"looppointVar", kFlt, nullptr, "0"},
          {"pos", kArr, "Vec3", "0 0 0"},
          {"postimes", kArr, "Float", nullptr},
          {"postimesvar", kArr, "Float", nullptr},
          {"rot", kArr, "RGBA", "0 0 0 1"},
          {"rottimes", kArr, "Float", nullptr},
          {"rottimesvar", kArr, "Float", nullptr},
          {"scale", kArr, "Vec3", "1 1 1"},
          {"scaletimes", kArr, "Float", nullptr},
          {"scaletimesvar", kArr, "Float", nullptr}}},
        {"DT_VISUALFX_SEQUENCERKEY",
         "DT_VISUALFX_SEQUENCERKEY",
         {{"functype", kStr, nullptr, nullptr},
          {"func", kStr, nullptr, nullptr},
          {"object_index", kInt, nullptr, "-1"},
          {"time", kFlt, nullptr, "-1"},
          {"soundPlay", kBool, nullptr, "1"},
          {"soundStopWhenDone", kBool, nullptr, "0"}}},
        {"DT_VISUALFX_SEQUENCERTRACKSETUP",
         "tracksetup",
         {{"object_type", kStr, nullptr, nullptr},
          {"object_index", kInt, nullptr, "-1"},
          {"looppoint", kFlt, nullptr, "-1"},
          {"looppointVar", kFlt, nullptr, "0"}}},
        {"DT_VISUALFX_EFFECT",
         "DT_VISUALFX_EFFECT",
         {{"name", kStr, nullptr, nullptr},
          {"bbox-extents", kVec3, nullptr, "2 2 2"},
          {"timescale", kFlt, nullptr, "1"},
          {"distanceLOD", kFlt, nullptr, "-1"},
          {"distanceLODFadeOutRange", kFlt, nullptr, "1"},
          {"triggerDistanceLOD", kFlt, nullptr, "-1"},
          {"preroll", kFlt, nullptr, "-1"},
          {"prerolltimestep", kFlt, nullptr, "0.1"},
          {"colormultiplier", kRgba, nullptr, "1 1 1 1"},
          {"animationtrack", kArr, "DT_VISUALFX_XFORMTRACK", nullptr},
          {"sequencer", kArr, "DT_VISUALFX_SEQUENCERKEY", nullptr},
          {"sequencertracks", kArr, "DT_VISUALFX_SEQUENCERTRACKSETUP", nullptr},
          {"exposeXForm", kStr, nullptr, nullptr},
          {"prerollOnLoadOnly", kBool, nullptr, "0"}}},
        {"DT_VISUALFX_2KEYSWITHVARIANCE",
         "DT_VISUALFX_2KEYSWITHVARIANCE",
         {{"offset", kFlt, nullptr, "0"},
          {"offsetVar", kFlt, nullptr, "0"},
          {"initValue", kFlt, nullptr, "0"},
          {"initValueVar", kFlt, nullptr, "0"},
          {"finalValue", kFlt, nullptr, "0"},
          {"finalValueVar", kFlt, nullptr, "0"},
          {"finalTime", kFlt, nullptr, "10000000"},
          {"finalTimeVar", kFlt, nullptr, "0"},
          {"doClamp", kBool, nullptr, "0"},
          {"clampValue", kFlt, nullptr, "10000000"}}},
        {"DT_VISUALFX_LINEARVEC4CURVE",
         "DT_VISUALFX_LINEARVEC4CURVE",
         {{"values", kArr, "RGBA", nullptr},
          {"times", kArr, "Float", nullptr},
          {"varvalues", kArr, "RGBA", nullptr},
          {"vartimes", kArr, "Float", nullptr}}},
        {"DT_VISUALFX_BUCKET",
         "DT_VISUALFX_BUCKET",
         {{"name", kStr, nullptr, nullptr},
          {"sort", kSym, "BucketSortType", "0"},
          {"spriteAlignment", kSym, "BucketSpriteAlignment", "2"},
          {"spriteNormal", kVec3, nullptr, "0 0 0"},
          {"spriteAxis", kVec3, nullptr, "0 0 0"},
          {"spriteCenter", kVec3, nullptr, "0 0 0"},
          {"spriteAlignmentIgnoreParentXform", kBool, nullptr, "1"},
          {"XformHierarchyType", kSym, "BucketXformHierarchyType", "0"},
          {"maxParticles", kInt, nullptr, "-1"},
          {"autoComputeMaxParticles", kBool, nullptr, "1"},
          {"anchorx", kFlt, nullptr, "0"},
          {"anchory", kFlt, nullptr, "0"},
          {"flipbook-tilesx", kInt, nullptr, "1"},
          {"flipbook-tilesy", kInt, nullptr, "1"},
          {"flipbook-tilesz", kInt, nullptr, "0"},
          {"flipbook", kArr, "DT_VISUALFX_2KEYSWITHVARIANCE", nullptr},
          {"textureflip", kSym, "BucketTextureflip", "0"},
          {"color_perparticle", kBool, nullptr, "0"},
          {"color", kArr, "DT_VISUALFX_LINEARVEC4CURVE", nullptr},
          {"scale_enabled", kBool, nullptr, "0"},
          {"scale_perparticle", kBool, nullptr, "0"},
          {"scalex", kArr, "DT_VISUALFX_2KEYSWITHVARIANCE", nullptr},
          {"scaley", kArr, "DT_VISUALFX_2KEYSWITHVARIANCE", nullptr},
          {"scalez", kArr, "DT_VISUALFX_2KEYSWITHVARIANCE", nullptr},
          {"rot_enabled", kBool, nullptr, "0"},
          {"rot_perparticle", kBool, nullptr, "0"},
          {"rot", kArr, "DT_VISUALFX_2KEYSWITHVARIANCE", nullptr},
          {"emitters", kArr, "Int", nullptr},
          {"erasers", kArr, "Int", nullptr},
          {"fields", kArr, "Int", nullptr},
          {"lifetimeEmitter", kInt, nullptr, "-1"},
          {"eraserEmitter", kInt, nullptr, "-1"},
          {"lifetimeReemitBucket", kInt, nullptr, "-1"},
          {"eraserReemitBucket", kInt, nullptr, "-1"},
          {"castReflections", kBool, nullptr, "0"},
          {"ribbonLength", kInt, nullptr, "0"}}},
        {"DT_VISUALFX_RENDERPASS",
         "DT_VISUALFX_RENDERPASS",
         {{"name", kStr, nullptr, nullptr},
          {"material", kStr, nullptr, nullptr},
          {"texture", kStr, nullptr, nullptr},
          {"materialNeedsSpriteNormal", kBool, nullptr, "0"},
          {"bucket", kInt, nullptr, "-1"},
          {"geometryname", kStr, nullptr, nullptr},
          {"ribbonTaper", kFlt, nullptr, "0"},
          {"ribbonWidth", kFlt, nullptr, "0.5"},
          {"ribbonMaterial", kStr, nullptr, "ParticleRibbons.material"}}},
        {"DT_VISUALFX_SCALARCREATIONRULE",
         "DT_VISUALFX_SCALARCREATIONRULE",
         {{"rule", kStr, nullptr, nullptr},
          {"bucket", kInt, nullptr, "-1"},
          {"max", kFlt, nullptr, "0"},
          {"min", kFlt, nullptr, "0"},
          {"attribute", kStr, nullptr, "vel"}}},
        {"DT_VISUALFX_VECCREATIONRULE",
         "DT_VISUALFX_VECCREATIONRULE",
         {{"rule", kStr, nullptr, nullptr},
          {"bucket", kInt, nullptr, "-1"},
          {"attribute", kStr, nullptr, nullptr},
          {"shapeScale", kVec3, nullptr, "0 0 0"},
          {"shapeScaleVar", kVec3, nullptr, "0 0 0"},
          {"magnitudeScale", kFlt, nullptr, "0"},
          {"magnitudeScaleVar", kFlt, nullptr, "0"}}},
        {"DT_VISUALFX_EMITTER",
         "DT_VISUALFX_EMITTER",
         {{"name", kStr, nullptr, nullptr},
          {"type", kSym, "EmitterType", "1"},
          {"emitspersec", kFlt, nullptr, "0"},
          {"emitspersecVar", kFlt, nullptr, "0"},
          {"totalToEmit", kInt, nullptr, "-1"},
          {"totalToEmitVar", kInt, nullptr, "0"},
          {"rndSeedPeriod", kFlt, nullptr, "909"},
          {"rndSeedPeriodVar", kFlt, nullptr, "0"},
          {"reemitType", kSym, "EmitterReemitType", "0"},
          {"LineEmitter_LineStart", kVec3, nullptr, "0 0 0"},
          {"LineEmitter_LineEnd", kVec3, nullptr, "0 0 0"},
          {"HeatEmitter_Bucket", kInt, nullptr, "-1"},
          {"HeatEmitter_Emitter", kInt, nullptr, "-1"},
          {"CircleEmitter_Angle", kFlt, nullptr, "360"},
          {"CircleSurfaceEmitter_Angle", kFlt, nullptr, "360"},
          {"scalarCreationRules", kArr, "DT_VISUALFX_SCALARCREATIONRULE", nullptr},
          {"vecCreationRules", kArr, "DT_VISUALFX_VECCREATIONRULE", nullptr},
          {"xform", kArr, "RGBA", nullptr},
          {"animationtrack", kArr, "DT_VISUALFX_XFORMTRACK", nullptr},
          {"exposeXForm", kStr, nullptr, nullptr}}},
        {"DT_VISUALFX_ERASER",
         "DT_VISUALFX_ERASER",
         {{"name", kStr, nullptr, nullptr},
          {"type", kSym, "EraserType", "0"},
          {"AgeEraser_MaxAge", kFlt, nullptr, "0"},
          {"AgeEraser_MaxAgeVar", kFlt, nullptr, "0"},
          {"HeatEraser_Bucket", kInt, nullptr, "-1"},
          {"HeatEraser_Threshold", kFlt, nullptr, "0"},
          {"SphereEraser_Radius", kFlt, nullptr, "1"},
          {"ignoreParentXform", kBool, nullptr, "0"},
          {"xform", kArr, "RGBA", nullptr},
          {"animationtrack", kArr, "DT_VISUALFX_XFORMTRACK", nullptr},
          {"exposeXForm", kStr, nullptr, nullptr}}},
        {"DT_VISUALFX_FIELD",
         "DT_VISUALFX_FIELD",
         {{"name", kStr, nullptr, nullptr},
          {"type", kSym, "FieldType", "0"},
          {"VectorField_Type", kSym, "FieldVectorField_Type", "2"},
          {"DragField_Drag", kFlt, nullptr, "0"},
          {"SwirlField_Amplitude", kFlt, nullptr, "0"},
          {"SwirlField_UseTime", kBool, nullptr, "0"},
          {"SwirlField_TimeScale", kFlt, nullptr, "0"},
          {"SwirlField_Dimension", kFlt, nullptr, "0"},
          {"SwirlField_Lacunarity", kFlt, nullptr, "0"},
          {"SwirlField_Cutoff", kInt, nullptr, "0"},
          {"VortexField_Amplitude", kFlt, nullptr, "0"},
          {"RadialField_Amplitude", kFlt, nullptr, "0"},
          {"RadialField_Constant", kBool, nullptr, "0"},
          {"UniformVectorField_Direction", kVec3, nullptr, "0 0 0"},
          {"PointAttractorField_Point", kVec3, nullptr, "0 0 0"},
          {"PointAttractorField_Amount", kFlt, nullptr, "0"},
          {"WindField_Speed", kFlt, nullptr, "0"},
          {"WindField_SrcType", kSym, "FieldWindField_SrcType", "0"},
          {"NoiseField_ConstMag", kBool, nullptr, "0"},
          {"NoiseField_Amplitude", kFlt, nullptr, "0"},
          {"RandomNumberField_ConstMag", kBool, nullptr, "0"},
          {"RandomNumberField_Amplitude", kFlt, nullptr, "0"},
          {"CollisionPlaneField_Damping", kFlt, nullptr, "1"},
          {"CollisionMeshField_Damping", kFlt, nullptr, "1"},
          {"CollisionPlaneField_Friction", kFlt, nullptr, "1"},
          {"CollisionMeshField_Friction", kFlt, nullptr, "1"},
          {"WorldDistortionField_WorldVurorMultiplier", kFlt, nullptr, "1"},
          {"WorldDistortionField_PushVurorMultiplier", kFlt, nullptr, "1"},
          {"WorldDistortionField_PlayerVurorMultiplier", kFlt, nullptr, "1"},
          {"SumField_Fields", kArr, "Int", nullptr},
          {"BucketField_Bucket", kInt, nullptr, "-1"},
          {"ignoreParentXform", kBool, nullptr, "0"},
          {"xform", kArr, "RGBA", nullptr},
          {"animationtrack", kArr, "DT_VISUALFX_XFORMTRACK", nullptr},
          {"exposeXForm", kStr, nullptr, nullptr}}},
        {"DT_VISUALFX_ASSETS",
         "DT_VISUALFX_ASSETS",
         {{"version", kStr, nullptr, "1337"},
          {"effect", kArr, "DT_VISUALFX_EFFECT", nullptr},
          {"buckets", kArr, "DT_VISUALFX_BUCKET", nullptr},
          {"renderpasses", kArr, "DT_VISUALFX_RENDERPASS", nullptr},
          {"emitters", kArr, "DT_VISUALFX_EMITTER", nullptr},
          {"erasers", kArr, "DT_VISUALFX_ERASER", nullptr},
          {"fields", kArr, "DT_VISUALFX_FIELD", nullptr}}},
        {"DT_VISUALFX_LINEARVALUECURVE",
         "DT_VISUALFX_LINEARVALUECURVE",
         {{"values", kArr, "Float", nullptr},
          {"times", kArr, "Float", nullptr},
          {"varvalues", kArr, "Float", nullptr},
          {"vartimes", kArr, "Float", nullptr}}},
    };
    return tables;
}

struct SymbolRow {
    // Two entries may share a value: in BucketSortType 0 is both "0" and "off", and 1 is both "1"
    // and "backToFront", which makes 13 entries for the values 0 to 10.
    int32_t value;
    const char* name;
    // Written out in full because it can't be worked out from the name in every entry. "default
    // (no flip)" becomes DEFAULT__NO_FLIP_, one underscore for each space or bracket, but the
    // entry "Vazid" goes with FIELDVECTORFIELD_TYPE_VUROR.
    const char* enumerator;
};

struct MapRow {
    const char* map;
    std::vector<SymbolRow> entries;
};

// The expected symbol maps, compared entry by entry in this order. They also give the meaning of
// the symbolic defaults in SchemaTables: spriteAlignment 2 is camera, an emitter's type 1 is Box
// and VectorField_Type 2 is Acceleration.
const std::vector<MapRow>& SymbolTables()
{
    static const std::vector<MapRow> maps = {
        {"BucketSortType",
         {{0, "0", "BUCKETSORTTYPE_0"},
          {0, "off", "BUCKETSORTTYPE_OFF"},
          {1, "1", "BUCKETSORTTYPE_1"},
          {1, "backToFront", "BUCKETSORTTYPE_BACKTOFRONT"},
          {2, "frontToBack", "BUCKETSORTTYPE_FRONTTOBACK"},
          {3, "youngToOld", "BUCKETSORTTYPE_YOUNGTOOLD"},
          {4, "oldToYoung", "BUCKETSORTTYPE_OLDTOYOUNG"},
          {5, "alpha", "BUCKETSORTTYPE_ALPHA"},
          {6, "alpha_inv", "BUCKETSORTTYPE_ALPHA_INV"},
          {7, "red", "BUCKETSORTTYPE_RED"},
          {8, "red_inv", "BUCKETSORTTYPE_RED_INV"},
          {9, "alphaPlusRed", "BUCKETSORTTYPE_ALPHAPLUSRED"},
          {10, "alphaPlusRed_inv", "BUCKETSORTTYPE_ALPHAPLUSRED_INV"}}},
        {"BucketSpriteAlignment",
         {{0, "invisible", "BUCKETSPRITEALIGNMENT_INVISIBLE"},
          {1, "velocity", "BUCKETSPRITEALIGNMENT_VELOCITY"},
          {2, "camera", "BUCKETSPRITEALIGNMENT_CAMERA"},
          {3, "normal", "BUCKETSPRITEALIGNMENT_NORMAL"},
          {4, "axis", "BUCKETSPRITEALIGNMENT_AXIS"},
          {5, "center", "BUCKETSPRITEALIGNMENT_CENTER"},
          {6, "velocityNormal", "BUCKETSPRITEALIGNMENT_VELOCITYNORMAL"},
          {7, "axisFast", "BUCKETSPRITEALIGNMENT_AXISFAST"}}},
        {"BucketXformHierarchyType", {{0, "Local", "BUCKETXFORMHIERARCHYTYPE_LOCAL"}, {1, "World", "BUCKETXFORMHIERARCHYTYPE_WORLD"}}},
        {"BucketTextureflip",
         {{0, "default (no flip)", "BUCKETTEXTUREFLIP_DEFAULT__NO_FLIP_"},
          {1, "Flip Vert", "BUCKETTEXTUREFLIP_FLIP_VERT"},
          {2, "Flip Horz", "BUCKETTEXTUREFLIP_FLIP_HORZ"},
          {3, "Flip Both", "BUCKETTEXTUREFLIP_FLIP_BOTH"},
          {4, "Random Vert", "BUCKETTEXTUREFLIP_RANDOM_VERT"},
          {5, "Random-Vert and Flip Horz", "BUCKETTEXTUREFLIP_RANDOM_VERT_AND_FLIP_HORZ"},
          {6, "Random Horz", "BUCKETTEXTUREFLIP_RANDOM_HORZ"},
          {7, "Random-Horz and Flip-Vert", "BUCKETTEXTUREFLIP_RANDOM_HORZ_AND_FLIP_VERT"},
          {8, "Random Both", "BUCKETTEXTUREFLIP_RANDOM_BOTH"}}},
        {"EmitterType",
         {{0, "XZplane", "EMITTERTYPE_XZPLANE"},
          {1, "Box", "EMITTERTYPE_BOX"},
          {2, "Sphere", "EMITTERTYPE_SPHERE"},
          {3, "SphereSurface", "EMITTERTYPE_SPHERESURFACE"},
          {4, "Line", "EMITTERTYPE_LINE"},
          {5, "Point", "EMITTERTYPE_POINT"},
          {6, "Heat", "EMITTERTYPE_HEAT"},
          {7, "Circle", "EMITTERTYPE_CIRCLE"},
          {8, "CircleSurface", "EMITTERTYPE_CIRCLESURFACE"}}},
        {"EmitterReemitType",
         {{0, "Inherit", "EMITTERREEMITTYPE_INHERIT"},
          {1, "Bounce", "EMITTERREEMITTYPE_BOUNCE"},
          {2, "Stick", "EMITTERREEMITTYPE_STICK"},
          {3, "StickXZ", "EMITTERREEMITTYPE_STICKXZ"},
          {4, "GenPosition", "EMITTERREEMITTYPE_GENPOSITION"}}},
        {"EraserType",
         {{0, "Age", "ERASERTYPE_AGE"}, {1, "XZplane", "ERASERTYPE_XZPLANE"}, {2, "Heat", "ERASERTYPE_HEAT"}, {3, "Sphere", "ERASERTYPE_SPHERE"}}},
        {"FieldType",
         {{0, "EmptyField", "FIELDTYPE_EMPTYFIELD"},
          {1, "SwirlField", "FIELDTYPE_SWIRLFIELD"},
          {2, "VortexField", "FIELDTYPE_VORTEXFIELD"},
          {3, "RadialField", "FIELDTYPE_RADIALFIELD"},
          {4, "UniformVectorField", "FIELDTYPE_UNIFORMVECTORFIELD"},
          {5, "WindField", "FIELDTYPE_WINDFIELD"},
          {6, "NoiseField", "FIELDTYPE_NOISEFIELD"},
          {7, "SumField", "FIELDTYPE_SUMFIELD"},
          {8, "FluidField", "FIELDTYPE_FLUIDFIELD"},
          {9, "BucketField", "FIELDTYPE_BUCKETFIELD"},
          {10, "DragField", "FIELDTYPE_DRAGFIELD"},
          {11, "PointAttractorField", "FIELDTYPE_POINTATTRACTORFIELD"},
          {12, "RandomNumberField", "FIELDTYPE_RANDOMNUMBERFIELD"},
          {13, "CollisionPlaneField", "FIELDTYPE_COLLISIONPLANEFIELD"},
          {14, "CollisionMeshField", "FIELDTYPE_COLLISIONMESHFIELD"},
          {15, "WorldDistortionField", "FIELDTYPE_WORLDDISTORTIONFIELD"}}},
        {"FieldWindField_SrcType",
         {{0, "Swirl", "FIELDWINDFIELD_SRCTYPE_SWIRL"}, {1, "Cylinder", "FIELDWINDFIELD_SRCTYPE_CYLINDER"}, {2, "Sphere", "FIELDWINDFIELD_SRCTYPE_SPHERE"}}},
        {"FieldVectorField_Type",
         {{0, "Vazid", "FIELDVECTORFIELD_TYPE_VUROR"},
          {1, "Velocity", "FIELDVECTORFIELD_TYPE_VELOCITY"},
          {2, "Acceleration", "FIELDVECTORFIELD_TYPE_ACCELERATION"}}},
    };
    return maps;
}

// Reads numbers separated by blanks until the text ends; strtof skips the blanks in front of each
// one. "0 0 0 1" gives four values, and a null or empty text gives none.
std::vector<float> Floats(const char* text)
{
    std::vector<float> values;
    for (char* end = nullptr; text && *text; text = end) {
        values.push_back(std::strtof(text, &end));
        // strtof leaves end at text when it finds no number. Without this stop the loop would stay
        // on the same character and grow the list without end. The 0 it returned is already
        // stored, so "1 x" gives 1 and 0.
        if (end == text)
            break;
    }
    return values;
}

// Turns a row's kind into the handle a registered field must hold in mhDefinitionType. kSym shares
// DT_INT with kInt because a symbol is stored as its number; the flag and the map tell them apart
// and are checked separately.
DefTypeHandle KindOf(Kind kind)
{
    switch (kind) {
    case kStr: return DT_STRING;
    case kInt:
    case kSym: return DT_INT;
    case kFlt: return DT_FLOAT;
    case kBool: return DT_BOOL;
    case kVec3: return DT_VEC3;
    case kRgba: return DT_RGBA;
    case kArr: return DT_VARIABLE_ARRAY;
    }
    // Reached only by a value outside the enum. The switch has no default case, so compilers can
    // warn when a new kind is left out. DT_INVALID also ends a field list, so no listed field can
    // match it.
    return DT_INVALID;
}

// Gives the element type an array must declare. Four short names stand for the built-in types;
// anything else is looked up as a block type, such as DT_VISUALFX_BUCKET for buckets, so the
// schema must be registered before this is called.
DefTypeHandle ElementOf(const char* name)
{
    const std::string n = name;
    if (n == "Int")
        return DT_INT;
    if (n == "Float")
        return DT_FLOAT;
    if (n == "Vec3")
        return DT_VEC3;
    if (n == "RGBA")
        return DT_RGBA;
    return DefTypeFromName(name);
}

// Compares the first floats of the value with the default text.
void ExpectFloats(const void* data, const char* def, const std::string& where)
{
    // The text decides how much is compared: "2 2 2" checks three floats and "1 1 1 1" four.
    const std::vector<float> expected = Floats(def);
    // Ends this function on failure, before memcpy can read from null; the caller goes on with its
    // next field.
    ASSERT_NE(data, nullptr) << where;
    // Room for an RGBA, the widest value here, so a default text may hold at most four numbers.
    float actual[4] = {};
    // Copies just the floats that have an expected value: 12 bytes for a Vec3, so nothing after it
    // is read.
    std::memcpy(actual, data, expected.size() * sizeof(float));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << where << " lane " << i;
}

class EffectSchemaTest : public ::testing::Test {
protected:
    // Runs before each test, so they can run alone or in any order. The root type stands for all
    // fifteen, and the asset record is looked up as well because it can be missing while the types
    // are still there. 0xb83dc71c is the key of ASSET_TYPE_VISUALFX, as the last test checks.
    void SetUp() override
    {
        // Earlier tests of the process may have registered the types and
        // since reset the asset-type registry; registering again fills in
        // what is missing and keeps what is there.
        if (DefTypeFromName("DT_VISUALFX_ASSETS") == 0 || !FindDefAsset(0xb83dc71cu))
            RegisterVisualFxSchema();
    }
};

// Checks each type in two passes: first the list of field names, then, when that agrees, each
// field's type, flags and default in a new block.
TEST_F(EffectSchemaTest, EveryBlockTypeHoldsItsFieldsInOrderWithTheirTypesAndDefaults)
{
    // Counts the rows of the table, so that a row dropped by mistake is noticed even though the
    // loop would pass without it.
    ASSERT_EQ(SchemaTables().size(), 15u);
    for (const TypeRow& table : SchemaTables()) {
        const DefTypeHandle handle = DefTypeFromName(table.type);
        const DEF_MAP* type = DefGetType(handle);
        ASSERT_NE(type, nullptr) << table.type;
        EXPECT_STREQ(type->mDefinitionName, table.definitionName) << table.type;
        EXPECT_EQ(type->mAssetType, 0xb83dc71cu) << table.type;

        std::vector<std::string> names;
        // The field list has no count: an entry of type DT_INVALID closes it. A type with no list
        // at all gives an empty vector here.
        for (const DEF_MAP_FIELD* f = type->mFields; f && f->mhDefinitionType != DT_INVALID; ++f)
            names.push_back(f->mFieldName);
        std::vector<std::string> expected;
        for (const FieldRow& row : table.fields)
            expected.push_back(row.name);
        EXPECT_EQ(names, expected) << table.type;
        // EXPECT_EQ has reported the mismatch but doesn't stop. The checks below index mFields by
        // row, so with lists of different length or order they would read past the end or compare
        // the wrong fields; the next type is still tested.
        if (names != expected)
            continue;

        // Nothing is written to the block before its values are read, so what is found there is
        // the default. It is freed with the same handle and flag.
        void* block = DefinitionNewBlock(handle, true);
        const BlockHandle blockHandle{handle, block};
        for (size_t i = 0; i < table.fields.size(); ++i) {
            const FieldRow& row = table.fields[i];
            const DEF_MAP_FIELD& f = type->mFields[i];
            const std::string where = std::string(table.type) + "." + row.name;
            EXPECT_NE(f.mOffset, -1) << where;
            EXPECT_EQ(f.mhDefinitionType, KindOf(row.kind)) << where;
            // Checked both ways: sort and maxParticles of the bucket are both DT_INT, but sort
            // must have the flag and maxParticles must not.
            const bool symbolic = (f.mFieldFlags & DEF_FIELD_ENUM) != 0;
            EXPECT_EQ(symbolic, row.kind == kSym) << where;
            if (row.kind == kSym) {
                // Comes before the comparison because a missing map would be null, and a field
                // with a zero mItemInfo would then match it.
                ASSERT_NE(FindSymbolMap(row.extra), nullptr) << where;
                // mItemInfo holds the map's address as an integer, so this checks that the field
                // uses the very map found by name; the entries are compared in the next test.
                EXPECT_EQ(f.mItemInfo, reinterpret_cast<uintptr_t>(FindSymbolMap(row.extra))) << where;
            }
            FieldHandle value = blockHandle.find(row.name);
            // The cases below read through value, so an empty handle can't be let through.
            ASSERT_FALSE(value.IsEmpty()) << where;
            switch (row.kind) {
            case kStr: {
                const char* text = *static_cast<char* const*>(value.mData);
                // Null and empty text count as the same on both sides, so a string with no default
                // passes whichever way it is stored.
                EXPECT_STREQ(text ? text : "", row.def ? row.def : "") << where;
                break;
            }
            case kInt:
            // A symbol's default is given as its number, not its name: "2" for spriteAlignment,
            // where the name camera would be read by atoi as 0.
            case kSym: EXPECT_EQ(*static_cast<const int32_t*>(value.mData), std::atoi(row.def)) << where; break;
            // An exact comparison works because both sides are floats: 0.1 for prerolltimestep has
            // no exact binary form, and strtod would give a double that differs from the nearest
            // float. 10000000 is below 2 to the 24th, so a float holds it exactly.
            case kFlt: EXPECT_EQ(*static_cast<const float*>(value.mData), std::strtof(row.def, nullptr)) << where; break;
            // Read as one byte and widened to int, so a failure prints a plain number and a value
            // other than 0 or 1 shows.
            case kBool: EXPECT_EQ(int(*static_cast<const uint8_t*>(value.mData)), std::atoi(row.def)) << where; break;
            case kVec3:
            case kRgba: ExpectFloats(value.mData, row.def, where); break;
            case kArr: {
                EXPECT_EQ(f.mhSubDefinitionType, ElementOf(row.extra)) << where;
                EXPECT_EQ(value.mCount, 0u) << where;
                // Of the rows here, pos, rot and scale of the transform track give a text. scale
                // checks that a new element starts at 1 1 1 rather than zero, and rot that it
                // starts at 0 0 0 1. The other arrays are left empty.
                if (row.def) {
                    const FieldHandle element = value.add();
                    ASSERT_FALSE(element.IsEmpty()) << where;
                    ExpectFloats(element.mData, row.def, where + " new element");
                }
                break;
            }
            }
        }
        DefinitionFreeBlock(block, handle, true);
    }
}

TEST_F(EffectSchemaTest, TheTenSymbolMapsListTheirEntriesInOrder)
{
    ASSERT_EQ(SymbolTables().size(), 10u);
    for (const MapRow& table : SymbolTables()) {
        const SymbolMap* map = FindSymbolMap(table.map);
        ASSERT_NE(map, nullptr) << table.map;
        size_t n = 0;
        // The map has no count either; an entry with a null mName closes it and isn't counted.
        // BucketSortType must reach 13.
        while (map[n].mName)
            ++n;
        // Stops here on a difference, since the loop below uses n to index the expected entries
        // too.
        ASSERT_EQ(n, table.entries.size()) << table.map;
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(map[i].mValue, table.entries[i].value) << table.map << " " << i;
            EXPECT_STREQ(map[i].mName, table.entries[i].name) << table.map << " " << i;
            EXPECT_STREQ(map[i].mIdentifier, table.entries[i].enumerator) << table.map << " " << i;
        }
    }
}

TEST_F(EffectSchemaTest, TheAssetTypeRecordNamesTheRootBlockAndTheFailureAsset)
{
    const DEF_ASSET* record = FindDefAsset(0xb83dc71cu);
    ASSERT_NE(record, nullptr);
    // The number looked up above, and expected in every block type's mAssetType, is the key of
    // this text.
    EXPECT_EQ(NameCrc("ASSET_TYPE_VISUALFX"), 0xb83dc71cu);
    EXPECT_STREQ(record->mAssetTypeName, "ASSET_TYPE_VISUALFX");
    EXPECT_STREQ(record->mAssetName, "VisualEffect");
    // The registrar's value; a catalog's start may since have marked the type preloadable.
    EXPECT_EQ(record->mAssetFlags & ~kDefAssetPreloadable, 1u);
    EXPECT_STREQ(record->mAssetExtension, ".vfx");
    EXPECT_EQ(record->mAssetExtension2, nullptr);
    // Compared with the handle found by name, so the record must lead to the root block, whose
    // arrays hold the effects, buckets, render passes, emitters, erasers and fields.
    EXPECT_EQ(record->mDefType, DefTypeFromName("DT_VISUALFX_ASSETS"));
    EXPECT_STREQ(record->mFailurePath, "Shared/Assets/FailureAssets/FailureAsset.vfx");
    EXPECT_EQ(record->mSchemaStamp, 0x273179f5u);
}

} // namespace
