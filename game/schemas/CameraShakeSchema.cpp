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

const SymbolMap kCurveTypes[] = {{0, "TX", "kShakeTX"}, {1, "TY", "kShakeTY"}, {2, "TZ", "kShakeTZ"}, {3, "RX", "kShakeRX"},
                                 {4, "RY", "kShakeRY"}, {5, "RZ", "kShakeRZ"}, {6, "FOV", "kShakeFOV"}, {0, nullptr, nullptr}};
const SymbolMap kTimeShapes[] = {{0, "Linear", "kShakeLinear"}, {1, "Smooth", "kShakeSmooth"}, {2, "Square", "kShakeSquare"},
                                 {3, "SquareInv", "kShakeSquareInv"}, {0, nullptr, nullptr}};
const SymbolMap kWaveForms[] = {{0, "Sine", "kShakeSine"}, {1, "Rand", "kShakeRand"}, {2, "One", "kShakeOne"}, {0, nullptr, nullptr}};

DEF_MAP_FIELD Field(const char* name, DefTypeHandle type, size_t offset, DefValue def, uint32_t flags = 0, uintptr_t info = 0)
{
    return DEF_MAP_FIELD{int32_t(offset), name, type, 0, 0, info, kDefNoAssetType, def, flags, 0, nullptr, nullptr};
}

DEF_MAP_FIELD End() { return DEF_MAP_FIELD{-1, nullptr, 0, 0, 0, 0, kDefNoAssetType, 0, 0, 0, nullptr, nullptr}; }

DEF_MAP Type(const char* typeName, const char* name, uint32_t size, DEF_MAP_FIELD* fields)
{
    DEF_MAP m{};
    m.mTypeName = typeName;
    m.mDefinitionName = name;
    m.mFields = fields;
    m.mDefinitionSize = size;
    m.mAssetType = kDefNoAssetType;
    return m;
}

DEF_MAP_FIELD gCurveFields[] = {
    Field("CurveType", DT_INT, offsetof(DefCameraShakeCurve, mCurveType), 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kCurveTypes)),
    Field("WaveForm", DT_INT, offsetof(DefCameraShakeCurve, mWaveForm), 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kWaveForms)),
    Field("TimeShape", DT_INT, offsetof(DefCameraShakeCurve, mTimeShape), 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kTimeShapes)),
    Field("Amplitude", DT_FLOAT, offsetof(DefCameraShakeCurve, mAmplitude), DefFloatValue(1.0f)),
    Field("Frequency", DT_FLOAT, offsetof(DefCameraShakeCurve, mFrequency), DefFloatValue(1.0f)),
    End()};
DEF_MAP gCurve = Type("DT_CAMERASHAKE_CURVE", "CameraShakeCurve", sizeof(DefCameraShakeCurve), gCurveFields);

DEF_MAP_FIELD gShakeFields[] = {
    Field("Duration", DT_FLOAT, offsetof(DefCameraShake, mDuration), DefFloatValue(1.0f)),
    DEF_MAP_FIELD{int32_t(offsetof(DefCameraShake, mCurves)), "Curves", DT_VARIABLE_ARRAY, int32_t(offsetof(DefCameraShake, mCurveCount)),
                  DefHandle(&gCurve), 0, kDefNoAssetType, 0, 0, 0, nullptr, nullptr},
    End()};
DEF_MAP gShake = [] {
    DEF_MAP m = Type("DT_CAMERASHAKE", "CameraShake", sizeof(DefCameraShake), gShakeFields);
    m.mAssetType = NameCrc("ASSET_TYPE_CAMERASHAKE");
    return m;
}();

DEF_ASSET gCameraShakeAsset = {NameCrc("ASSET_TYPE_CAMERASHAKE"), "ASSET_TYPE_CAMERASHAKE", "CameraShake", 3, ".camerashake.xml", nullptr,
                               DefHandle(&gShake), nullptr, "Shared/Assets/FailureAssets/failureasset.camerashake.xml", -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gCameraShakeAsset, nullptr};
const DefSchemaSymbols kSymbols[] = {{"CameraShakeCurveType", kCurveTypes},
                                     {"CameraShakeTimeShape", kTimeShapes},
                                     {"CameraShakeWaveForm", kWaveForms},
                                     {nullptr, nullptr}};
DEF_MAP* const kTypes[] = {&gCurve, &gShake, nullptr};

} // namespace

void RegisterCameraShakeSchema()
{
    RegisterGeneratedSchema(DefGeneratedSchema{kCameraShakeSchemaHash, kAssets, kSymbols, nullptr, nullptr, nullptr, nullptr, kTypes, nullptr});
}

} // namespace Morvek
