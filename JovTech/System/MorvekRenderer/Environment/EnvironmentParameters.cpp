/*
 * Ties the name of each environment parameter to a function that finds the address of its live
 * value. That address is the key by which the transition manager knows the value, so a script ramp
 * and a sector's base value meet when they use the same one. The slot functions are template
 * instances over member pointers and look up their record at the time of the call, so the table
 * can exist before the renderer does. TriggerRamp goes from a table row to a running transition,
 * and FindLayerZeroBase goes from an address to its base value. The install function hands both,
 * with the table, to the script host.
 */
#include "JovTech/System/MorvekRenderer/Environment/EnvironmentParameters.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"

#include <iterator>

namespace Morvek::fx {

namespace {

using MorvekLua::EnvironmentBase;
using MorvekLua::EnvironmentParameter;
using VintraMath::Vec4;

// The kind decides how TriggerRamp treats the slot. A row marked kVector has to name four floats
// in a row, since a vector transition on a single float would reach into the fields behind it.
constexpr int kFloat = Transitioner::kFloat;
constexpr int kVector = Transitioner::kVector;
constexpr EnvironmentBase kSector = EnvironmentBase::kSector;

// The first float of a live value, however its record stores it.
float* Address(float& value) { return &value; }
// Takes the array by reference, so a field with any length other than four does not compile.
float* Address(float (&value)[4]) { return value; }
float* Address(Vec4& value) { return value; }
// A null here passes through the slot function to TriggerRamp, which then starts nothing.
float* Address(Vec4* value) { return value ? static_cast<float*>(*value) : nullptr; }   // a material constant

// Looked up anew on each call and not kept, so a slot asked for before the renderer core exists is
// null and a later call finds the real one.
FrameContext* Frame()
{
    return GetRendererCore() ? &GetRendererCore()->GetFrameContext() : nullptr;
}

// The slot functions, one per record that holds live values; only the
// depth-of-field settings keep a value per layer.

// The per-view depth-of-field settings: the layer's element.
template <float DepthOfFieldSettings::*Field>
float* DepthOfField(int layer)
{
    FrameContext* frame = Frame();
    // The layer is checked before it is used as an index, so one below 0 or from kMaxPlayers up
    // gives null and not an address outside the array.
    return frame && layer >= 0 && layer < kMaxPlayers ? &(frame->settings.depthOfField[layer].*Field) : nullptr;
}

// A field of one of the frame context's records: its frame settings, its
// colour-adjust input, or the constants of its post-process materials (null
// until the full-screen passes have bound the motion-blur material).
template <auto Record, auto Field>
float* FrameField(int)
{
    // The layer argument is ignored: whatever the layer, the address is the same, and it is the
    // transition manager that keeps the layers apart.
    FrameContext* frame = Frame();
    return frame ? Address((frame->*Record).*Field) : nullptr;
}

// This template and the two after it fix the record, so that a table row names just the field. The
// result is a plain function pointer known at compile time.
template <auto Field>
constexpr float* (*Setting)(int) = FrameField<&FrameContext::settings, Field>;
template <auto Field>
constexpr float* (*Adjust)(int) = FrameField<&FrameContext::adjustLayers, Field>;
template <auto Field>
constexpr float* (*MotionBlurMaterial)(int) = FrameField<&FrameContext::post, Field>;

// For values that lie directly in the frame context and not in one of its records.
template <auto Field>
float* FrameValue(int)
{
    FrameContext* frame = Frame();
    return frame ? Address(frame->*Field) : nullptr;
}

// The clip planes belong to the renderer core itself, so they need the core but no frame context.
template <auto Field>
float* RendererValue(int)
{
    return GetRendererCore() ? Address(GetRendererCore()->*Field) : nullptr;
}

// The render globals come as a reference and need no renderer, so unlike the frame slots this one
// has no null case.
template <auto Field>
float* Fog(int)
{
    return Address(GetRenderGlobals().*Field);
}

// The wind settings are likewise independent of the renderer core.
template <auto Field>
float* Wind(int)
{
    return Address(GetWindSettings().*Field);
}

using DoF = DepthOfFieldSettings;
using Adj = AdjustLayersShaderInput;
using W = WindSettings;

// A row holds the script name, the kind, who records the layer 0 base value, and the slot
// function. For a kSector row that is UpdateSectorEnvironment, so a new row of that kind also
// needs its setting blended there, into the same field. The order of the rows is the order in
// which EnvironmentParameters returns them.
constexpr EnvironmentParameter kParameters[] = {
    // Depth of field.
    {"DepthOfFieldFarBlurPlane", kFloat, kSector, DepthOfField<&DoF::farBlurPlane>},
    {"DepthOfFieldFarBlurDistance", kFloat, kSector, DepthOfField<&DoF::farBlurDistance>},
    {"DepthOfFieldFarBlurAmount", kFloat, kSector, DepthOfField<&DoF::farBlurAmount>},
    {"DepthOfFieldNearBlurPlane", kFloat, kSector, DepthOfField<&DoF::nearBlurPlane>},
    {"DepthOfFieldNearBlurDistance", kFloat, kSector, DepthOfField<&DoF::nearBlurDistance>},
    {"DepthOfFieldNearBlurAmount", kFloat, kSector, DepthOfField<&DoF::nearBlurAmount>},
    {"DepthOfFieldBlurPasses", kFloat, kSector, Setting<&FrameSettings::depthOfFieldBlurPasses>},
    // Motion blur: the renderer records the base of the switch's effective value itself.
    {"MotionBlurEnabled", kFloat, EnvironmentBase::kRenderer, Setting<&FrameSettings::motionBlurEffective>},
    {"MotionBlurAmount", kFloat, kSector, Setting<&FrameSettings::motionBlurAmount>},
    {"MotionBlurDeformDirection", kVector, EnvironmentBase::kNone, MotionBlurMaterial<&PostMaterials::motionBlurDeformDirection>},
    {"MotionBlurDeformScale", kVector, EnvironmentBase::kNone, MotionBlurMaterial<&PostMaterials::motionBlurDeformScale>},
    {"MotionBlurCenterPoint", kVector, EnvironmentBase::kNone, MotionBlurMaterial<&PostMaterials::motionBlurCenterPoint>},
    {"MotionBlurStartFade", kFloat, EnvironmentBase::kNone, MotionBlurMaterial<&PostMaterials::motionBlurStartFade>},
    {"MotionBlurEndFade", kFloat, EnvironmentBase::kNone, MotionBlurMaterial<&PostMaterials::motionBlurEndFade>},
    {"MotionBlurGreyScaleAmt", kFloat, EnvironmentBase::kNone, MotionBlurMaterial<&PostMaterials::motionBlurGreyScaleAmount>},
    // Fog.
    {"FogColor", kVector, kSector, Fog<&RenderGlobals::fogColour>},
    {"FogNear", kFloat, kSector, Fog<&RenderGlobals::fogNear>},
    {"FogFar", kFloat, kSector, Fog<&RenderGlobals::fogFar>},
    {"FogClipOffset", kFloat, kSector, Fog<&RenderGlobals::farClipOffset>},
    {"FogDensity", kFloat, kSector, Fog<&RenderGlobals::fogDensity>},
    {"FogType", kFloat, kSector, Fog<&RenderGlobals::fogType>},
    // HDR, clip planes and clear colour.
    {"HdrExposure", kFloat, kSector, Setting<&FrameSettings::exposure>},
    {"HdrAutoExposureClampMin", kFloat, kSector, Setting<&FrameSettings::autoExposureClampMin>},
    {"HdrAutoExposureClampMax", kFloat, kSector, Setting<&FrameSettings::autoExposureClampMax>},
    {"HdrAutoExposureLag", kFloat, kSector, Setting<&FrameSettings::exposureLag>},
    {"HdrAutoExposureRangeMin", kFloat, kSector, Setting<&FrameSettings::autoExposureRangeMin>},
    {"HdrAutoExposureRangeMax", kFloat, kSector, Setting<&FrameSettings::autoExposureRangeMax>},
    {"HdrBloomAmount", kFloat, kSector, Setting<&FrameSettings::bloomAmount>},
    {"HdrBloomThreshold", kFloat, kSector, Setting<&FrameSettings::bloomThreshold>},
    {"HdrBloomDistance", kFloat, kSector, Setting<&FrameSettings::bloomDistance>},
    {"FarClip", kFloat, kSector, RendererValue<&RendererCore::farClip>},
    {"NearClip", kFloat, kSector, RendererValue<&RendererCore::nearClip>},
    {"ClearColor", kVector, kSector, FrameValue<&FrameContext::clearColour>},
    // Colour adjustment, in the order of a sector's adjust-layers block.
    {"AdjustLevelsInMinRGB", kVector, kSector, Adjust<&Adj::levelsInFrom>},
    {"AdjustLevelsInMaxRGB", kVector, kSector, Adjust<&Adj::levelsInTo>},
    {"AdjustLevelsInMin", kFloat, kSector, Adjust<&Adj::levelsInBlend>},
    {"AdjustLevelsInMax", kFloat, kSector, Adjust<&Adj::levelsInRangeBlend>},
    {"AdjustLevelsInAmount", kFloat, kSector, Adjust<&Adj::levelsInAmount>},
    {"AdjustColorBalanceRGB", kVector, kSector, Adjust<&Adj::balanceBase>},
    {"AdjustColorBalanceCMY", kVector, kSector, Adjust<&Adj::balanceColour>},
    {"AdjustColorBalanceBias", kFloat, kSector, Adjust<&Adj::balanceBias>},
    {"AdjustColorBalancePreserveLuminosity", kFloat, kSector, Adjust<&Adj::balanceAlpha>},
    {"AdjustColorBalanceAmount", kFloat, kSector, Adjust<&Adj::balanceStrength>},
    {"AdjustDesaturationColor", kVector, kSector, Adjust<&Adj::desaturationColour>},
    {"AdjustDesaturationAmount", kFloat, kSector, Adjust<&Adj::desaturationAlpha>},
    {"AdjustLevelsOutMinRGB", kVector, kSector, Adjust<&Adj::levelsOutFrom>},
    {"AdjustLevelsOutMaxRGB", kVector, kSector, Adjust<&Adj::levelsOutTo>},
    {"AdjustLevelsOutMin", kFloat, kSector, Adjust<&Adj::levelsOutBlend>},
    {"AdjustLevelsOutMax", kFloat, kSector, Adjust<&Adj::levelsOutRangeBlend>},
    {"AdjustLevelsOutAmount", kFloat, kSector, Adjust<&Adj::levelsOutAmount>},
    {"AdjustLayersAmount", kFloat, kSector, Adjust<&Adj::layersAmount>},
    // Wind: waves, gusts, the field around the player and the push wave.
    {"WaveYScale", kFloat, kSector, Wind<&W::waveYScale>},
    {"WaveLength1", kFloat, kSector, Wind<&W::waveLength1>},
    {"WaveDir1", kFloat, kSector, Wind<&W::waveDir1>},
    {"WaveSpeed1", kFloat, kSector, Wind<&W::waveSpeed1>},
    {"WaveStrength1", kFloat, kSector, Wind<&W::waveStrength1>},
    {"WaveTilt1", kFloat, kSector, Wind<&W::waveTilt1>},
    {"WaveLength2", kFloat, kSector, Wind<&W::waveLength2>},
    {"WaveDir2", kFloat, kSector, Wind<&W::waveDir2>},
    {"WaveSpeed2", kFloat, kSector, Wind<&W::waveSpeed2>},
    {"WaveStrength2", kFloat, kSector, Wind<&W::waveStrength2>},
    {"WaveTilt2", kFloat, kSector, Wind<&W::waveTilt2>},
    {"GustLikelyHood", kFloat, kSector, Wind<&W::gustLikelihood>},
    {"GustStrengthVariety", kFloat, kSector, Wind<&W::gustStrengthVariety>},
    {"GustDurationVariety", kFloat, kSector, Wind<&W::gustDurationVariety>},
    {"GustSpeedVariety", kFloat, kSector, Wind<&W::gustSpeedVariety>},
    {"GustDuration", kFloat, kSector, Wind<&W::gustDuration>},
    {"GustStrength", kFloat, kSector, Wind<&W::gustStrength>},
    {"GustSpeed", kFloat, kSector, Wind<&W::gustSpeed>},
    {"GustTilt", kFloat, kSector, Wind<&W::gustTilt>},
    {"PlayerRadius", kFloat, kSector, Wind<&W::playerRadius>},
    {"PlayerStrength", kFloat, kSector, Wind<&W::playerStrength>},
    {"PlayerHeightOffset", kFloat, kSector, Wind<&W::playerHeightOffset>},
    {"PushRadius", kFloat, kSector, Wind<&W::pushRadius>},
    {"PushStrength", kFloat, kSector, Wind<&W::pushStrength>},
    {"PushVertFlatness", kFloat, kSector, Wind<&W::pushVertFlatness>},
    {"PushVertStrength", kFloat, kSector, Wind<&W::pushVertStrength>},
    {"PushSpringBackSpeed", kFloat, kSector, Wind<&W::pushSpringBackSpeed>},
    {"PushSpringFriction", kFloat, kSector, Wind<&W::pushSpringFriction>},
};
// Stops the build when a row is added or removed without changing the count in the header.
static_assert(std::size(kParameters) == kEnvironmentParameterCount);

} // namespace

// The span views a constant with static storage, so callers may keep it for the whole run.
std::span<const EnvironmentParameter> EnvironmentParameters()
{
    return kParameters;
}

// The lookup goes by address, so slot has to be the pointer a parameter's slot function returns,
// not the address of a copy. When the result is false, value is left as it was.
bool FindLayerZeroBase(const float* slot, float value[4])
{
    const TransitionManager::BaseValue* base = gpTransitionManager ? gpTransitionManager->FindBaseValue(slot, 0) : nullptr;
    if (base == nullptr)
        return false;
    // Stores a whole vector even for a float parameter, so the caller has to provide room for four
    // floats.
    VintraMath::V4StoreUA(value, base->value);
    return true;
}

void TriggerRamp(const EnvironmentParameter& parameter, const LinearTimeCurve4<VintraMath::V4>& curve, int source,
                 int layer, bool removeWhenDone)
{
    // Resolved once, here. The transition is built on this raw pointer, so the record behind it
    // has to outlive the ramp.
    float* const slot = parameter.slot(layer);
    if (gpTransitionManager == nullptr || slot == nullptr)
        return;
    // The pointer type selects the Transitioner constructor: a V4 pointer gives a vector
    // transition and a float pointer a scalar one. Slots are handed out as float pointers whatever
    // their kind, so the vector case has to cast back.
    if (parameter.kind == kVector)
        gpTransitionManager->StartTransition(
            Transitioner(reinterpret_cast<VintraMath::V4*>(slot), curve, source, removeWhenDone), layer);
    else
        gpTransitionManager->StartTransition(Transitioner(slot, curve, source, removeWhenDone), layer);
}

void InstallEnvironmentScriptParameters()
{
    // The script host receives the table and two functions to call back, so it can read bases and
    // start ramps without knowing the renderer's records.
    MorvekLua::SetEnvironmentParameterSource({kParameters, FindLayerZeroBase, TriggerRamp});
}

} // namespace Morvek::fx
