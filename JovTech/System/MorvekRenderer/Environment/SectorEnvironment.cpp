/*
 * Derives the look and the wind of the level from the sector the camera is in, and softens the
 * change near portals. UpdateSectorEnvironment picks the home sector, collects up to six
 * neighbours through portals close to the camera, and weighs them by distance. SettingBlend then
 * mixes each blended setting from home and neighbours, and the result is recorded as a layer 0
 * base value in the transition manager or passed to a wind setter. ComputeWeights has to run after
 * the last insert and before the first Interpolate, because Interpolate uses the weights and blend
 * factors it stores.
 */
#include "JovTech/System/MorvekRenderer/Environment/SectorEnvironment.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Frame/RendererCore.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

// Keeps the N nearest entries in ascending order of distance. A sector reached through two portals
// gets two entries, as nothing here looks for duplicates.
template <unsigned N>
void TransitionSectorArray<N>::insert(Sector* sector, float distance, float blendDistance)
{
    TransitionSector entry;
    entry.sector = sector;
    entry.distance = distance;
    entry.blendDistance = blendDistance;
    if (count < N) {
        entries[count++] = entry;
        std::stable_sort(entries, entries + count);
        return;
    }
    std::stable_sort(entries, entries + count);
    // After the sort the last entry is the farthest, so it is the one to give up its place. On
    // equal distance the entry already present stays.
    if (entries[N - 1].distance > distance) {
        entries[N - 1] = entry;
        std::stable_sort(entries, entries + count);
    }
}

template <unsigned N>
void TransitionSectorArray<N>::ComputeWeights()
{
    if (count == 0)
        return;
    // Twice the farthest distance keeps the farthest neighbour at a raw weight of 0.5 and not 0.
    // Distances 1 and 3 give 1 - 1/6 = 0.833 and 1 - 3/6 = 0.5, which become 0.625 and 0.375 once
    // divided by their sum.
    const float twiceFarthest = 2.0f * entries[count - 1].distance;
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        TransitionSector& e = entries[i];
        // A lone neighbour takes the full weight. The same value is used when the camera is
        // practically on all the portals, where the division would be by almost zero.
        e.weight = count == 1 || twiceFarthest < 0.0001f ? 1.0f : 1.0f - e.distance / twiceFarthest;
        // Runs from 0 at the edge of the blend range to 0.5 in the portal itself: with a blend
        // distance of 4 and a distance of 1 it is 3 * 0.5 / 4 = 0.375. Stopping at one half lets
        // the two sides meet at the same mix as the camera crosses. The blend distance must not be
        // 0, which the caller ensures by inserting only portals whose range exceeds the distance.
        e.blendFactor = (e.blendDistance - e.distance) * 0.5f / e.blendDistance;
        sum += e.weight;
    }
    // The weights have to add up to 1, because each term of Interpolate contains the home value as
    // well.
    for (uint32_t i = 0; i < count; ++i)
        entries[i].weight /= sum;
}

// For each neighbour, moves from the home value towards its value by the blend factor, then sums
// the results by weight. Home 10 and a single neighbour at 30 with factor 0.375 give 17.5. With no
// neighbours the home value comes back unchanged.
template <unsigned N>
float TransitionSectorArray<N>::Interpolate(float home, const float* values) const
{
    if (count == 0)
        return home;
    float result = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        result += ((values[i] - home) * entries[i].blendFactor + home) * entries[i].weight;
    return result;
}

template <unsigned N>
Vec4 TransitionSectorArray<N>::Interpolate(const Vec4& home, const Vec4* values) const
{
    if (count == 0)
        return home;
    Vec4 result(0, 0, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const float f = entries[i].blendFactor, w = entries[i].weight;
        result.x += ((values[i].x - home.x) * f + home.x) * w;
        result.y += ((values[i].y - home.y) * f + home.y) * w;
        result.z += ((values[i].z - home.z) * f + home.z) * w;
        result.w += ((values[i].w - home.w) * f + home.w) * w;
    }
    return result;
}

// The member templates are defined in this source file, so another size needs its own
// instantiation here before other sources can link to it.
template class TransitionSectorArray<6u>;

namespace {

using Neighbours = TransitionSectorArray<6u>;

// Settings attached to the sector take precedence over the ones stored in it.
const SectorDef& SettingsOf(const Sector& sector)
{
    return sector.GetSettings() ? *sector.GetSettings() : sector.settings;
}

Vec4 ToVec4(const DefSchemaVector& v)
{
    return Vec4(v.x, v.y, v.z, v.w);
}

// Reads one setting from the home sector and each neighbour and blends it.
class SettingBlend {
public:
    // The settings of the neighbours are resolved once here and reused for each value read. Home
    // and neighbours are held by reference, so both have to outlive this object.
    SettingBlend(const SectorDef& home, const Neighbours& neighbours) : m_home(home), m_neighbours(neighbours)
    {
        for (uint32_t i = 0; i < neighbours.count; ++i)
            m_defs[i] = &SettingsOf(*neighbours.entries[i].sector);
    }

    template <typename Block>
    float Float(const Block SectorDef::*block, float Block::*field) const
    {
        // Filled only up to the neighbour count, which is also as far as Interpolate reads. The
        // size has to match the capacity of Neighbours.
        float values[6];
        for (uint32_t i = 0; i < m_neighbours.count; ++i)
            values[i] = (m_defs[i]->*block).*field;
        return m_neighbours.Interpolate((m_home.*block).*field, values);
    }

    float Float(float SectorDef::*field) const
    {
        float values[6];
        for (uint32_t i = 0; i < m_neighbours.count; ++i)
            values[i] = m_defs[i]->*field;
        return m_neighbours.Interpolate(m_home.*field, values);
    }

    template <typename Block>
    Vec4 Vector(const Block SectorDef::*block, DefSchemaVector Block::*field) const
    {
        Vec4 values[6];
        for (uint32_t i = 0; i < m_neighbours.count; ++i)
            values[i] = ToVec4((m_defs[i]->*block).*field);
        return m_neighbours.Interpolate(ToVec4((m_home.*block).*field), values);
    }

    Vec4 Vector(DefSchemaVector SectorDef::*field) const
    {
        Vec4 values[6];
        for (uint32_t i = 0; i < m_neighbours.count; ++i)
            values[i] = ToVec4(m_defs[i]->*field);
        return m_neighbours.Interpolate(ToVec4(m_home.*field), values);
    }

private:
    const SectorDef& m_home;
    const Neighbours& m_neighbours;
    // Entries past the neighbour count stay null and are not read.
    const SectorDef* m_defs[6] = {};
};

// The address of the live value serves as the key, so target has to be the field itself and not a
// copy.
void SetBase(fx::TransitionManager& manager, float& target, float value)
{
    manager.SetBaseValue(&target, value, 0);
}

// Chosen when the target is an array or vector that converts to a float pointer. It has to have
// four floats.
void SetBase(fx::TransitionManager& manager, float* target, const Vec4& value)
{
    manager.SetBaseValue(reinterpret_cast<VintraMath::V4*>(target), value.ToV4(), 0);
}

void CountDownForcedVisible(float step)
{
    std::map<uint32_t, float>& forced = GetSectorSystem().forcedVisible;
    for (auto it = forced.begin(); it != forced.end();) {
        it->second -= step;
        // Erasing returns the next iterator, so the loop goes on without touching the removed
        // node. The test is strict: 0.5 with steps of 0.25 goes to 0.25, 0 and -0.25, and is
        // removed on the third call.
        it = it->second < 0.0f ? forced.erase(it) : std::next(it);
    }
}

// The pairs of field and setting have to match the Adjust rows of the environment parameter table,
// or a script ramp would start from the base value of another setting.
void BlendAdjustLayers(fx::TransitionManager& manager, const SettingBlend& blend, AdjustLayersShaderInput& out)
{
    constexpr auto block = &SectorDef::mAdjustLayers;
    SetBase(manager, out.levelsInFrom, blend.Vector(block, &AdjustLayersDef::mAdjustLevelsInMinRGB));
    SetBase(manager, out.levelsInTo, blend.Vector(block, &AdjustLayersDef::mAdjustLevelsInMaxRGB));
    SetBase(manager, out.levelsInBlend, blend.Float(block, &AdjustLayersDef::mAdjustLevelsInMin));
    SetBase(manager, out.levelsInRangeBlend, blend.Float(block, &AdjustLayersDef::mAdjustLevelsInMax));
    SetBase(manager, out.levelsInAmount, blend.Float(block, &AdjustLayersDef::mAdjustLevelsInAmount));
    SetBase(manager, out.balanceBase, blend.Vector(block, &AdjustLayersDef::mAdjustColorBalanceRGB));
    SetBase(manager, out.balanceColour, blend.Vector(block, &AdjustLayersDef::mAdjustColorBalanceCMY));
    SetBase(manager, out.balanceBias, blend.Float(block, &AdjustLayersDef::mAdjustColorBalanceBias));
    SetBase(manager, out.balanceAlpha, blend.Float(block, &AdjustLayersDef::mAdjustColorBalancePreserveLuminosity));
    SetBase(manager, out.balanceStrength, blend.Float(block, &AdjustLayersDef::mAdjustColorBalanceAmount));
    SetBase(manager, out.desaturationColour, blend.Vector(block, &AdjustLayersDef::mAdjustDesaturationColor));
    SetBase(manager, out.desaturationAlpha, blend.Float(block, &AdjustLayersDef::mAdjustDesaturationAmount));
    SetBase(manager, out.levelsOutFrom, blend.Vector(block, &AdjustLayersDef::mAdjustLevelsOutMinRGB));
    SetBase(manager, out.levelsOutTo, blend.Vector(block, &AdjustLayersDef::mAdjustLevelsOutMaxRGB));
    SetBase(manager, out.levelsOutBlend, blend.Float(block, &AdjustLayersDef::mAdjustLevelsOutMin));
    SetBase(manager, out.levelsOutRangeBlend, blend.Float(block, &AdjustLayersDef::mAdjustLevelsOutMax));
    SetBase(manager, out.levelsOutAmount, blend.Float(block, &AdjustLayersDef::mAdjustLevelsOutAmount));
    SetBase(manager, out.layersAmount, blend.Float(block, &AdjustLayersDef::mAdjustLayersAmount));
}

void BlendWind(const SettingBlend& blend)
{
    struct WindEntry {
        float DistortionDef::*field;
        void (*setter)(float, int);
    };
    // Pairs each wind setting with the setter that takes its blended value. Wind goes through
    // these setters and not through SetBase, so this function needs no manager.
    static const WindEntry kWind[] = {
        {&DistortionDef::mWaveYScale, fx::SetSectorWaveYScale},
        {&DistortionDef::mWaveLength1, fx::SetSectorWaveLength1},
        {&DistortionDef::mWaveDir1, fx::SetSectorWaveDir1},
        {&DistortionDef::mWaveSpeed1, fx::SetSectorWaveSpeed1},
        {&DistortionDef::mWaveStrength1, fx::SetSectorWaveStrength1},
        {&DistortionDef::mWaveTilt1, fx::SetSectorWaveTilt1},
        {&DistortionDef::mWaveLength2, fx::SetSectorWaveLength2},
        {&DistortionDef::mWaveDir2, fx::SetSectorWaveDir2},
        {&DistortionDef::mWaveSpeed2, fx::SetSectorWaveSpeed2},
        {&DistortionDef::mWaveStrength2, fx::SetSectorWaveStrength2},
        {&DistortionDef::mWaveTilt2, fx::SetSectorWaveTilt2},
        {&DistortionDef::mGustLikelyHood, fx::SetSectorGustLikelyHood},
        {&DistortionDef::mGustStrengthVariety, fx::SetSectorGustStrengthVariety},
        {&DistortionDef::mGustDurationVariety, fx::SetSectorGustDurationVariety},
        {&DistortionDef::mGustSpeedVariety, fx::SetSectorGustSpeedVariety},
        {&DistortionDef::mGustDuration, fx::SetSectorGustDuration},
        {&DistortionDef::mGustStrength, fx::SetSectorGustStrength},
        {&DistortionDef::mGustSpeed, fx::SetSectorGustSpeed},
        {&DistortionDef::mGustTilt, fx::SetSectorGustTilt},
        {&DistortionDef::mPlayerRadius, fx::SetSectorPlayerRadius},
        {&DistortionDef::mPlayerStrength, fx::SetSectorPlayerStrength},
        {&DistortionDef::mPlayerHeightOffset, fx::SetSectorPlayerHeightOffset},
        {&DistortionDef::mPushRadius, fx::SetSectorPushRadius},
        {&DistortionDef::mPushStrength, fx::SetSectorPushStrength},
        {&DistortionDef::mPushVertFlatness, fx::SetSectorPushVertFlatness},
        {&DistortionDef::mPushVertStrength, fx::SetSectorPushVertStrength},
        {&DistortionDef::mPushSpringBackSpeed, fx::SetSectorPushSpringBackSpeed},
        {&DistortionDef::mPushSpringFriction, fx::SetSectorPushSpringFriction},
    };
    for (const WindEntry& entry : kWind)
        entry.setter(blend.Float(&SectorDef::mDistortion, entry.field), 0);
}

// Halves go up, also below zero: 2.5 gives 3 and -0.5 gives 0, where std::round would give -1.
float RoundHalfUp(float x)
{
    return std::floor(x + 0.5f);
}

} // namespace

void UpdateSectorEnvironment(float step)
{
    // Comes before the early returns, so the forced visibility of a sector runs out even while
    // transitions are off or there is no home sector.
    CountDownForcedVisible(step);
    GfxState* const gfx = GetGfxState();
    if (gfx && !gfx->environmentTransitions)
        return;

    SectorSystem& system = GetSectorSystem();
    RenderGlobals& scene = GetRenderGlobals();
    Sector* const home = system.cameraSector ? system.cameraSector : system.referenceSector;
    if (!home) {
        // With no sector to read, the fade distances go back to neutral, while the base values
        // stay as the last update left them.
        scene.reflectionFadeMultiplier = scene.shadowFadeMultiplier = 1.0f;
        return;
    }

    Neighbours neighbours;
    // In the reference sector no neighbours are collected, so its settings apply unblended.
    if (home != system.referenceSector) {
        const Vec4 eye(GetCurrentCameraRecord().eye);
        for (const Portal* portal : home->portals) {
            if (!portal || !portal->toSector)
                continue;
            const float distance = std::sqrt(portal->RectangleDistanceSqr(eye));
            // Skips portals out of range. As the distance is not negative, passing this test also
            // means that the blend distance is above 0, which ComputeWeights divides by.
            if (portal->blendDistance > distance)
                neighbours.insert(portal->toSector, distance, portal->blendDistance);
        }
    }
    neighbours.ComputeWeights();

    const SectorDef& homeDef = SettingsOf(*home);
    fx::TransitionManager* const manager = fx::gpTransitionManager;
    // Without a manager or a renderer core there is nowhere to record base values, but the fade
    // multipliers at the end are still set.
    if (manager && GetRendererCore()) {
        const SettingBlend blend(homeDef, neighbours);
        RendererCore& renderer = *GetRendererCore();
        FrameContext& frame = renderer.GetFrameContext();
        FrameSettings& s = frame.settings;
        // Only the element of layer 0 is given sector values.
        DepthOfFieldSettings& dof = s.depthOfField[0];

        // Read before the base values below are set, so the type follows the amounts as they stood
        // when this call began. An amount of 0.4 rounds to 0 and counts as no blur.
        const bool blurring = RoundHalfUp(dof.farBlurAmount) > 0.0f || RoundHalfUp(dof.nearBlurAmount) > 0.0f;
        SetBase(*manager, s.depthOfFieldType, blurring && RoundHalfUp(s.depthOfFieldBlurPasses) > 0.0f ? 2.0f : 0.0f);

        SetBase(*manager, dof.useAutoDof, blend.Float(&SectorDef::mDepthOfFieldUseAutoDofForSkydome));
        SetBase(*manager, s.autoDofDepth, blend.Float(&SectorDef::mDepthOfFieldAutoDofDepth));
        SetBase(*manager, dof.farBlurPlane, blend.Float(&SectorDef::mDepthOfFieldFarBlurWidth));
        SetBase(*manager, dof.farBlurDistance, blend.Float(&SectorDef::mDepthOfFieldFarBlurDistance));
        // The sky keeps its own blur as it fades: automatic depth of field scales the far amount by the sky fade.
        const float useAuto = gfx && gfx->multiPass ? 0.0f : manager->CurrentValue(&dof.useAutoDof);
        // With useAuto at 0 the factor is 1 and the amount is unchanged. With useAuto at 1 it
        // equals the sky fade, so a fade of 0.25 leaves a quarter of the amount.
        SetBase(*manager, dof.farBlurAmount,
                blend.Float(&SectorDef::mDepthOfFieldFarBlurAmount) * (1.0f + useAuto * (renderer.GetSkyFade() - 1.0f)));
        SetBase(*manager, dof.nearBlurPlane, blend.Float(&SectorDef::mDepthOfFieldNearBlurWidth));
        SetBase(*manager, dof.nearBlurDistance, blend.Float(&SectorDef::mDepthOfFieldNearBlurDistance));
        SetBase(*manager, dof.nearBlurAmount, blend.Float(&SectorDef::mDepthOfFieldNearBlurAmount));
        // The number of passes is rounded after blending, so a mix of 1.5 becomes 2.
        SetBase(*manager, s.depthOfFieldBlurPasses, RoundHalfUp(blend.Float(&SectorDef::mDepthOfFieldBlurPasses)));
        SetBase(*manager, s.motionBlurAmount, blend.Float(&SectorDef::mMotionBlurAmountOfCurrentFrame));
        SetBase(*manager, scene.fogColour, blend.Vector(&SectorDef::mFogColor));
        SetBase(*manager, scene.fogNear, blend.Float(&SectorDef::mFogNear));
        SetBase(*manager, scene.fogFar, blend.Float(&SectorDef::mFogFar));
        SetBase(*manager, scene.farClipOffset, blend.Float(&SectorDef::mFarClipOffset));
        SetBase(*manager, scene.fogDensity, blend.Float(&SectorDef::mFogDensity));
        // The fog type is a choice and has no meaningful value in between, so it comes from the
        // home sector alone and switches at once when the home sector changes.
        SetBase(*manager, scene.fogType, float(uint32_t(homeDef.mFogtype)));
        SetBase(*manager, frame.clearColour, blend.Vector(&SectorDef::mClearColor));
        SetBase(*manager, s.exposure, blend.Float(&SectorDef::mHdrExposure));
        SetBase(*manager, s.autoExposureClampMin, blend.Float(&SectorDef::mHdrAutoExposureClampMin));
        SetBase(*manager, s.autoExposureClampMax, blend.Float(&SectorDef::mHdrAutoExposureClampMax));
        SetBase(*manager, s.exposureLag, blend.Float(&SectorDef::mHdrAutoExposureLag));
        SetBase(*manager, s.autoExposureRangeMin, blend.Float(&SectorDef::mHdrAutoExposureRangeMin));
        SetBase(*manager, s.autoExposureRangeMax, blend.Float(&SectorDef::mHdrAutoExposureRangeMax));
        SetBase(*manager, s.bloomAmount, blend.Float(&SectorDef::mHdrBloomAmount));
        SetBase(*manager, s.bloomThreshold, blend.Float(&SectorDef::mHdrBloomThreshold));
        SetBase(*manager, s.bloomDistance, blend.Float(&SectorDef::mHdrBloomDistance));
        SetBase(*manager, renderer.farClip, blend.Float(&SectorDef::mFarClip));
        SetBase(*manager, renderer.nearClip, blend.Float(&SectorDef::mNearClip));

        BlendAdjustLayers(*manager, blend, frame.adjustLayers);
        BlendWind(blend);
    }

    // The fade multipliers are taken from the home sector without blending and written directly,
    // not as base values.
    scene.reflectionFadeMultiplier = homeDef.mReflectionFadeDistMult;
    scene.shadowFadeMultiplier = homeDef.mShadowFadeDistMult;
}

} // namespace Morvek
