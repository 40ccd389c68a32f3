/*
 * Lists the renderer settings that scripts can change, each as a name, a function that finds the
 * value's address, and a function to call after a write. The addresses are looked up on each call
 * because most values live in the renderer core or its frame context, which may not exist yet; the
 * lookup then gives null. Fog, lighting intensity and device settings live in static records and
 * are reachable without a core. Each entry shares one notify, which runs RefreshRenderSettings.
 */
#include "JovTech/System/MorvekRenderer/RenderTweaks.h"

#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"

namespace Morvek {

namespace {

using MorvekLua::TweakRecord;

// A second shadow technique's switch: no pass draws it in this renderer.
uint8_t gSecondShadowTechnique = 0;

// The one place that goes from the renderer core to its frame context. Null means there is no
// core, and the accessors below that use it pass that null on instead of forming an address from
// it.
FrameContext* Frame()
{
    return GetRendererCore() ? &GetRendererCore()->GetFrameContext() : nullptr;
}

// Each field named as the template argument makes a separate function without parameters, so a
// table row can name it directly: Setting<&FrameSettings::exposure> returns the address of
// exposure in the current frame context. The void* drops the field's type, so the letter that
// opens the row has to agree with it: fogType, for example, is a float and stands under 'f'
// although its listed range is 0 to 3.
template <auto Field>
void* Setting()
{
    FrameContext* frame = Frame();
    return frame ? &(frame->settings.*Field) : nullptr;
}

// Player 0's depth-of-field settings.
template <auto Field>
void* DepthOfField()
{
    // Only entry 0 of the array can be reached from the table. The type, the blur passes and the
    // automatic depth are fields of FrameSettings itself, so their rows use Setting.
    FrameContext* frame = Frame();
    return frame ? &(frame->settings.depthOfField[0].*Field) : nullptr;
}

// The axis is not checked; the table passes 0, 1 and 2 for the X, Y and Z rows.
void* SkyboxOffset(int axis)
{
    FrameContext* frame = Frame();
    return frame ? &frame->settings.skyboxOffset[axis] : nullptr;
}

// A constant of the motion-blur material, once the full-screen passes bound it.
template <auto Field>
void* MotionBlurConstant()
{
    FrameContext* frame = Frame();
    // The field is a pointer that stays null until it is bound, so it is tested before it is
    // followed. What it points at then supplies the float address, read afresh on each call, so a
    // caller should not keep the result across a rebinding of the material.
    return frame && frame->post.*Field ? static_cast<float*>(*(frame->post.*Field)) : nullptr;
}

// Same scheme as Setting, but for the frame's shadow setup, which lies beside the settings in the
// frame context.
template <auto Field>
void* Shadow()
{
    FrameContext* frame = Frame();
    return frame ? &(frame->shadows.*Field) : nullptr;
}

// Reaches single elements of the parameter array, which a member pointer cannot name. The index is
// not checked; the table uses 0 for ShadowEpsilon and 3 for ShadowAlpha.
void* ShadowParameter(int index)
{
    FrameContext* frame = Frame();
    return frame ? &frame->shadows.parameters[index] : nullptr;
}

// Needs no renderer core and so does not return null: the record is created on first use. The
// IBLIntensity row uses it too, since that value is kept in the same record as the fog.
template <auto Field>
void* Fog()
{
    return &(GetRenderGlobals().*Field);
}

// Channels 0 to 3 are the fogR, fogG, fogB and fogA rows; the index is not checked.
void* FogColour(int channel)
{
    return &GetRenderGlobals().fogColour[channel];
}

// The clip distances belong to the renderer core itself, not to its frame context, so Frame() is
// not used here.
void* NearClip()
{
    return GetRendererCore() ? &GetRendererCore()->nearClip : nullptr;
}

void* FarClip()
{
    return GetRendererCore() ? &GetRendererCore()->farClip : nullptr;
}

// Every row below ends with this notify. The row order is the registration order, and the
// static_assert after the table ties its length to kRenderTweakCount, so adding or removing a row
// means changing that constant too. Lambdas that return the address of a typed variable declare
// void* as their result, to have the same signature as the accessors above.
constexpr auto kNotify = RefreshRenderSettingsAfterTweak;

// clang-format off
const TweakRecord kTweaks[] = {
    {'b', "UseSimpleSceneRender", Setting<&FrameSettings::simpleSceneRender>, 0, 1, 1, true, kNotify},
    {'b', "HDR-Enabled", Setting<&FrameSettings::hdrEnabled>, 0, 1, 1, true, kNotify},
    {'f', "Exposure", Setting<&FrameSettings::exposure>, -100, 100, 0.1f, true, kNotify},
    {'f', "Auto Exposure Clamp Min", Setting<&FrameSettings::autoExposureClampMin>, -100, 100, 0.1f, true, kNotify},
    {'f', "Auto Exposure Clamp Max", Setting<&FrameSettings::autoExposureClampMax>, -100, 100, 0.1f, true, kNotify},
    {'f', "BloomThreshold", Setting<&FrameSettings::bloomThreshold>, 0, 100, 0.01f, true, kNotify},
    {'f', "BloomAmount", Setting<&FrameSettings::bloomAmount>, 0, 100, 0.01f, true, kNotify},
    {'f', "Auto Exposure Range Min", Setting<&FrameSettings::autoExposureRangeMin>, 0, 100, 0.01f, true, kNotify},
    {'f', "Auto Exposure Range Max", Setting<&FrameSettings::autoExposureRangeMax>, 0, 100, 0.01f, true, kNotify},
    {'f', "ExposureLag", Setting<&FrameSettings::exposureLag>, 0, 1, 0.01f, true, kNotify},
    {'f', "BloomOffsetX", Setting<&FrameSettings::bloomOffsetX>, -1, 1, 0.001f, true, kNotify},
    {'f', "BloomOffsetY", Setting<&FrameSettings::bloomOffsetY>, -1, 1, 0.001f, true, kNotify},
    {'f', "IBLIntensity", Fog<&RenderGlobals::iblIntensity>, -1e9f, 1e9f, 0.125f, true, kNotify},
    {'i', "Anisotropic Filter", [] () -> void* { return &GetRenderDeviceSettings().anisotropicFilter; }, 0, 16, 1, true, kNotify},
    {'f', "NearClip", NearClip, 0, 200, 0.1f, true, kNotify},
    {'f', "FarClip", FarClip, 0, 3000, 3, true, kNotify},
    {'f', "fogType", Fog<&RenderGlobals::fogType>, 0, 3, 1, true, kNotify},
    {'f', "fogNear", Fog<&RenderGlobals::fogNear>, 0, 1000, 10, true, kNotify},
    {'f', "fogFar", Fog<&RenderGlobals::fogFar>, 0, 1000, 10, true, kNotify},
    {'f', "FarClipOffset", Fog<&RenderGlobals::farClipOffset>, -1000, 1000, 1, true, kNotify},
    {'f', "fogDensity", Fog<&RenderGlobals::fogDensity>, 0, 1, 0.0005f, true, kNotify},
    {'f', "fogR", [] { return FogColour(0); }, 0, 1, 0.01f, true, kNotify},
    {'f', "fogG", [] { return FogColour(1); }, 0, 1, 0.01f, true, kNotify},
    {'f', "fogB", [] { return FogColour(2); }, 0, 1, 0.01f, true, kNotify},
    {'f', "fogA", [] { return FogColour(3); }, 0, 1, 0.01f, true, kNotify},
    {'f', "DepthOfField-Type", Setting<&FrameSettings::depthOfFieldType>, 0, 3, 1, true, kNotify},
    {'f', "DepthOfField-BlurPasses", Setting<&FrameSettings::depthOfFieldBlurPasses>, 1, 40, 1, true, kNotify},
    {'f', "DepthOfField-FarBlurPlane", DepthOfField<&DepthOfFieldSettings::farBlurPlane>, 0, 5000, 1, true, kNotify},
    {'f', "DepthOfField-FarBlurDistance", DepthOfField<&DepthOfFieldSettings::farBlurDistance>, 0, 5000, 1, true, kNotify},
    {'f', "DepthOfField-FarBlurAmount", DepthOfField<&DepthOfFieldSettings::farBlurAmount>, 0, 1, 0, true, kNotify},
    {'f', "DepthOfField-NearBlurAmount", DepthOfField<&DepthOfFieldSettings::nearBlurAmount>, 0, 1, 0, true, kNotify},
    {'f', "DepthOfField-NearBlurDistance", DepthOfField<&DepthOfFieldSettings::nearBlurDistance>, 0, 300, 0.1f, true, kNotify},
    {'f', "DepthOfField-NearBlurPlane", DepthOfField<&DepthOfFieldSettings::nearBlurPlane>, 0, 300, 0.1f, true, kNotify},
    {'f', "DepthOfField-UseAutoDof", DepthOfField<&DepthOfFieldSettings::useAutoDof>, 0, 1, 1, true, kNotify},
    {'f', "DepthOfField-AutoDofDepth", Setting<&FrameSettings::autoDofDepth>, 0, 1, 0.0005f, true, kNotify},
    {'f', "MotionBlur-Enabled", Setting<&FrameSettings::motionBlurEnabled>, 0, 1, 1, true, kNotify},
    {'f', "MotionBlur-Amount", Setting<&FrameSettings::motionBlurAmount>, 0, 1, 0.01f, true, kNotify},
    {'f', "MotionBlur-AmountOfCurrentFrame", MotionBlurConstant<&PostMaterials::motionBlurAmount>, 0, 1, 0.01f, true, kNotify},
    {'v', "MotionBlur-DeformDirection", MotionBlurConstant<&PostMaterials::motionBlurDeformDirection>, 0, 0, 0, false, kNotify},
    {'v', "MotionBlur-DeformScale", MotionBlurConstant<&PostMaterials::motionBlurDeformScale>, 0, 0, 0, false, kNotify},
    {'v', "MotionBlur-DeformCenterPoint", MotionBlurConstant<&PostMaterials::motionBlurCenterPoint>, 0, 0, 0, false, kNotify},
    {'f', "MotionBlur-StartFade", MotionBlurConstant<&PostMaterials::motionBlurStartFade>, 0, 1, 0.01f, true, kNotify},
    {'f', "MotionBlur-EndFade", MotionBlurConstant<&PostMaterials::motionBlurEndFade>, 0, 1, 0.01f, true, kNotify},
    {'f', "MotionBlur-GreyScaleAmt", MotionBlurConstant<&PostMaterials::motionBlurGreyScaleAmount>, 0, 1, 0.01f, true, kNotify},
    {'b', "DAO-Enabled", Setting<&FrameSettings::daoEnabled>, 0, 1, 1, true, kNotify},
    {'b', "DunmosShadows-Enabled", Shadow<&ShadowSetup::enabled>, 0, 1, 1, true, kNotify},
    {'b', "IvosksShadows-Enabled", [] () -> void* { return &gSecondShadowTechnique; }, 0, 1, 1, true, kNotify},
    {'f', "ShadowZNear", Shadow<&ShadowSetup::zNear>, 0.1f, 100, 0.1f, false, kNotify},
    {'f', "ShadowSplit0", Shadow<&ShadowSetup::split0>, 0.1f, 1000, 0.1f, false, kNotify},
    {'f', "ShadowSplit1", Shadow<&ShadowSetup::split1>, 0.1f, 1000, 0.1f, false, kNotify},
    {'f', "ShadowZFar", Shadow<&ShadowSetup::zFar>, 1, 1000, 0.1f, false, kNotify},
    {'f', "ShadowAlpha", [] { return ShadowParameter(3); }, 0, 1, 0.05f, false, kNotify},
    {'f', "ShadowBlurDeviation", Shadow<&ShadowSetup::blurDeviation>, 0.1f, 100, 0.1f, false, kNotify},
    {'f', "ShadowEpsilon", [] { return ShadowParameter(0); }, -100, 100, 0.5f, false, kNotify},
    {'b', "Reflections-Enabled", Setting<&FrameSettings::reflectionsEnabled>, 0, 1, 1, true, kNotify},
    {'b', "DoSortOpaque", [] () -> void* { return &GetRenderDeviceSettings().sortOpaque; }, 0, 1, 1, true, kNotify},
    {'f', "SkyboxScale", Setting<&FrameSettings::skyboxScale>, 1, 10, 1, true, kNotify},
    {'f', "SkyboxOffsetX", [] { return SkyboxOffset(0); }, -1000, 1000, 1, true, kNotify},
    {'f', "SkyboxOffsetY", [] { return SkyboxOffset(1); }, -1000, 1000, 1, true, kNotify},
    {'f', "SkyboxOffsetZ", [] { return SkyboxOffset(2); }, -1000, 1000, 1, true, kNotify},
};
// clang-format on
static_assert(std::size(kTweaks) == kRenderTweakCount);

} // namespace

// Built with its defaults on the first call; the references handed out stay valid until the
// program ends.
RenderDeviceSettings& GetRenderDeviceSettings()
{
    static RenderDeviceSettings settings;
    return settings;
}

// The span points at the constant table and copies nothing, so it can be kept for as long as the
// program runs.
std::span<const TweakRecord> RenderTweakRecords()
{
    return kTweaks;
}

// Gives RefreshRenderSettings a form without parameters that the table can store. It is not told
// which tweak was written, so it makes the same call for all of them.
void RefreshRenderSettingsAfterTweak()
{
    RefreshRenderSettings(nullptr, 0.0f, 0.0f);
}

} // namespace Morvek
