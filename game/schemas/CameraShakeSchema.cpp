// Registration of the camera-shake schema, in the shape the schema
// generator gives every schema: asset types, symbol maps, then types.

#include "game/schemas/CameraShakeSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "game/schemas/GameSchemas.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

// The schema's hash as its registration records it in its asset types.
constexpr uint32_t kCameraShakeSchemaHash = 0x2F6D4A17;

// The values must stay equal to the CameraShakeCurveType enumerators, since eCurveType is a plain
// int32_t. TX is 0 as well, so the null names, not the 0, tell the last entry from a real one.
const SymbolMap kCurveTypes[] = {{0, "TX", "kShakeTX"}, {1, "TY", "kShakeTY"}, {2, "TZ", "kShakeTZ"}, {3, "RX", "kShakeRX"},
                                 {4, "RY", "kShakeRY"}, {5, "RZ", "kShakeRZ"}, {6, "FOV", "kShakeFOV"}, {0, nullptr, nullptr}};
// One map serves both the attack and the release shape, so a shape added here becomes available to
// both.
const SymbolMap kTimeShapes[] = {{0, "Linear", "kShakeLinear"}, {1, "Smooth", "kShakeSmooth"}, {2, "Square", "kShakeSquare"},
                                 {3, "SquareInv", "kShakeSquareInv"}, {0, nullptr, nullptr}};
const SymbolMap kWaveForms[] = {{0, "Sine", "kShakeSine"}, {1, "Rand", "kShakeRand"}, {2, "One", "kShakeOne"}, {0, nullptr, nullptr}};

// These defaults differ from the struct's own initialisers: a curve made in C++ starts with
// amplitude and frequency 0, one built from the schema with 0.3 and 5 Hz. Before random variation,
// a schema curve with nothing set lasts 0 + 0 + 0.3 = 0.3 seconds, which at 5 Hz is 1.5 cycles of
// a sine on TX. The enum fields carry their symbol map as an integer-cast pointer.
DEF_MAP_FIELD gCurveFields[] = {
    DefGenField("eCurveType", DT_INT, offsetof(DefCameraShakeCurve, eCurveType), 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kCurveTypes)),
    DefGenField("fAmplitude", DT_FLOAT, offsetof(DefCameraShakeCurve, fAmplitude), DefFloatValue(0.3f)),
    DefGenField("fAmplitudeRand", DT_FLOAT, offsetof(DefCameraShakeCurve, fAmplitudeRand), DefFloatValue(0.3f)),
    DefGenField("fAttackTime", DT_FLOAT, offsetof(DefCameraShakeCurve, fAttackTime), DefFloatValue(0.0f)),
    DefGenField("fSustainTime", DT_FLOAT, offsetof(DefCameraShakeCurve, fSustainTime), DefFloatValue(0.0f)),
    DefGenField("fReleaseTime", DT_FLOAT, offsetof(DefCameraShakeCurve, fReleaseTime), DefFloatValue(0.3f)),
    DefGenField("fTimeRand", DT_FLOAT, offsetof(DefCameraShakeCurve, fTimeRand), DefFloatValue(0.1f)),
    DefGenField("eAttackShape", DT_INT, offsetof(DefCameraShakeCurve, eAttackShape), 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kTimeShapes)),
    DefGenField("eReleaseShape", DT_INT, offsetof(DefCameraShakeCurve, eReleaseShape), 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kTimeShapes)),
    DefGenField("fFreq", DT_FLOAT, offsetof(DefCameraShakeCurve, fFreq), DefFloatValue(5.0f)),
    DefGenField("fFreqRand", DT_FLOAT, offsetof(DefCameraShakeCurve, fFreqRand), DefFloatValue(0.3f)),
    DefGenField("eWaveForm", DT_INT, offsetof(DefCameraShakeCurve, eWaveForm), 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kWaveForms)),
    DefGenEndField()};
DEF_MAP gCurve = DefGenType("DT_CAMERASHAKE_CURVE", "CameraShakeCurve", sizeof(DefCameraShakeCurve), gCurveFields);

// The default falloff distances leave a band of 20 units between inner and outer; a definition
// that sets one of them should keep inner below outer. A shake with no curves has a count of 0.
DEF_MAP_FIELD gShakeFields[] = {
    DefGenField("bNeedPlayer", DT_BOOL, offsetof(DefCameraShake, bNeedPlayer)),
    DefGenField("fReplaceScale", DT_FLOAT, offsetof(DefCameraShake, fReplaceScale), DefFloatValue(0.5f)),
    DefGenField("fInnerFalloff", DT_FLOAT, offsetof(DefCameraShake, fInnerFalloff), DefFloatValue(20.0f)),
    DefGenField("fOuterFalloff", DT_FLOAT, offsetof(DefCameraShake, fOuterFalloff), DefFloatValue(40.0f)),
    DefGenField("tCurves", DT_VARIABLE_ARRAY, offsetof(DefCameraShake, tCurves), 0, 0, 0, offsetof(DefCameraShake, mCurveCount),
                DefHandle(&gCurve)),
    DefGenEndField()};
// The asset CRC is made from the same string as in gCameraShakeAsset, which points back at this
// map; the two must agree.
DEF_MAP gShake = DefGenType("DT_CAMERASHAKE", "CameraShake", sizeof(DefCameraShake), gShakeFields, NameCrc("ASSET_TYPE_CAMERASHAKE"));

DEF_ASSET gCameraShakeAsset = {NameCrc("ASSET_TYPE_CAMERASHAKE"), "ASSET_TYPE_CAMERASHAKE", "CameraShake", 3, ".camerashake.xml", nullptr,
                               DefHandle(&gShake), nullptr, "Shared/Assets/FailureAssets/failureasset.camerashake.xml", -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gCameraShakeAsset, nullptr};
// Registers each map under its enum's name. The curve fields do not go through these names: they
// hold the map's address directly.
const DefSchemaSymbols kSymbols[] = {{"CameraShakeCurveType", kCurveTypes},
                                     {"CameraShakeTimeShape", kTimeShapes},
                                     {"CameraShakeWaveForm", kWaveForms},
                                     {nullptr, nullptr}};
// The curve type comes before the shake type that lists it, and the null closes the list.
DEF_MAP* const kTypes[] = {&gCurve, &gShake, nullptr};

} // namespace

// The descriptor is a local, but all it points to has static storage, so the pointers stay valid
// after the return. No attribute classes are set.
void RegisterCameraShakeSchema()
{
    DefGeneratedSchema schema;
    schema.mHash = kCameraShakeSchemaHash;
    schema.mAssets = kAssets;
    schema.mSymbols = kSymbols;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
