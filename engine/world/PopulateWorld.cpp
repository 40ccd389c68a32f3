/*
 * Applies a world definition to the running engine and fills the level from it. PopulateWorld
 * locks the definition and works in a fixed order: script and system limits first, then render
 * settings under the render lock, then sectors, the map and regions, and last the steps that
 * connect what was loaded. ApplyRenderSettings and ApplyFrontObjectSettings write to the shared
 * render state, where negative or out-of-range values often mean that the present setting is kept.
 * InheritWorldSettings fills in what a sector does not define itself, and relies on the render
 * settings having been applied before.
 */
#include "engine/world/PopulateWorld.h"

#include "engine/entity/ManagersRegistry.h"
#include "engine/base/EngineAccess.h"
#include "engine/world/CinematicCaching.h"
#include "engine/world/BuildModeSweeps.h"
#include "engine/world/WorldRegions.h"
#include "engine/world/WorldSectors.h"
#include "engine/base/LevelName.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Device/RenderLock.h"
#include "JovTech/System/MorvekRenderer/Frame/FrameContext.h"
#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/UI/KivraManager.h"
#include "animation/gamelayer/AnimationManager.h"
#include "game/components/SpawnerManager.h"
#include "game/reactions/BehaviorData.h"
#include "platform/shell/GameInternal.h"
#include "simulation/destruction/DMMManager.h"

#include <cstdio>

namespace Morvek {

namespace {

// Marks the setting as not read yet; 0 would not do, because it is a real value meaning that
// worlds may not change occlusion culling.
constexpr int kNoOcclusionSetting = 0x7FFFFFFF;
int gOcclusionCullingSetting = kNoOcclusionSetting;  // "OcclusionCulling", read at the first population
// The function the setting is read through; ResetOcclusionCullingSetting can replace it.
double (*gConfigNumberReader)(const char*, double, bool) = Tessary::Win::GetConfigNumber;

// False for NaN too, since both comparisons fail.
bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

float Attribute(const DefWorld* world, const char* name)
{
    return Def::AttribMapGetFloat(world->mAttribs, NameCrc(name));
}

// The world's HDR attributes (schema defaults where the world has none).
struct WorldHdr {
    float exposure, clampMin, clampMax, lag, rangeMin, rangeMax, bloomAmount, bloomThreshold, bloomDistance;

    explicit WorldHdr(const DefWorld* w)
        : exposure(Attribute(w, "hdr_exposure")), clampMin(Attribute(w, "hdr_auto_exposure_clamp_min")),
          clampMax(Attribute(w, "hdr_auto_exposure_clamp_max")), lag(Attribute(w, "hdr_auto_exposure_lag")),
          rangeMin(Attribute(w, "hdr_auto_exposure_range_min")), rangeMax(Attribute(w, "hdr_auto_exposure_range_max")),
          bloomAmount(Attribute(w, "hdr_bloom_amount")), bloomThreshold(Attribute(w, "hdr_bloom_threshold")),
          bloomDistance(Attribute(w, "hdr_bloom_distance"))
    {
    }
};

// The two arrays run in parallel, so a new body type needs its name and its size at the same
// index: entry 4 is "Dwarf" in one and mDwarfPoolSize in the other.
void ApplyBehaviorPools(const BehaviorParameters& p)
{
    static const uint32_t kBodyTypes[8] = {NameCrc("MaleAverage"), NameCrc("FemaleAverage"), NameCrc("MaleBrute"),
                                           NameCrc("FemaleGorvath"), NameCrc("Dwarf"),         NameCrc("Grahl"),
                                           NameCrc("BigGrahl"),      NameCrc("Pellik")};
    const int32_t sizes[8] = {p.mMaleAveragePoolSize, p.mFemaleAveragePoolSize, p.mMaleBrutePoolSize,
                              p.mFemaleGorvathPoolSize, p.mDwarfPoolSize, p.mGrahlPoolSize,
                              p.mBigGrahlPoolSize, p.mPellikPoolSize};
    for (int i = 0; i < 8; ++i)
        GetEngineBehaviorData().poolSizes.SetPoolSize(kBodyTypes[i], sizes[i]);
}

// Writes fog and fade values to the globals, then the frame's settings if there is a renderer.
// Several switches are only narrowed: motion blur, depth of field and HDR that are already off
// stay off, whatever the world asks for.
void ApplyRenderSettings(const DefWorld* world)
{
    RenderGlobals& globals = GetRenderGlobals();
    globals.fogType = float(world->mFogtype);
    globals.fogColour[0] = world->mFogR, globals.fogColour[1] = world->mFogG;
    globals.fogColour[2] = world->mFogB, globals.fogColour[3] = world->mFogA;
    globals.fogNear = world->mFogNear;
    globals.fogFar = world->mFogFar;
    globals.farClipOffset = world->mFarClipOffset;
    globals.fogDensity = world->mFogDensity;
    globals.reflectionFadeMultiplier = world->mReflectionFadeDistMult;
    globals.shadowFadeMultiplier = world->mShadowFadeDistMult;
    globals.iblIntensity = world->mIBLIntensity;

    // Probes are read from a file named after the current level, and only when the world uses
    // image-based lighting at all.
    if (world->mIBLIntensity > 0.0f) {
        char probe[256];
        std::snprintf(probe, sizeof probe, "Shared/IBLProbes/%s.ibl", MorvekGetCurrentLevelName());
        GetIBL()->LoadProbes(probe);
    }
    // Stands before the renderer check, so the UI is told of the world even when there is no
    // renderer.
    if (gpKivraManager)
        gpKivraManager->UIWorldLoad(world);

    MorvekRenderer* renderer = gpMorvekRenderer;
    if (!renderer)
        return;
    renderer->nearClip = world->mNearClip;
    renderer->farClip = world->mFarClip;
    FrameContext& frame = renderer->GetFrameContext();
    FrameSettings& s = frame.settings;
    const DefSchemaVector& clear = world->mClearColor;
    // One component outside 0 to 1 rejects the whole colour, and the previous clear colour stays.
    if (InUnitRange(clear.x) && InUnitRange(clear.y) && InUnitRange(clear.z)) {
        frame.clearColour[0] = clear.x, frame.clearColour[1] = clear.y, frame.clearColour[2] = clear.z;
        frame.clearColour[3] = 1.0f;
    }
    s.skyboxScale = world->mSkyBoxScale;
    s.skyboxOffset[0] = world->mSkyBoxOffX, s.skyboxOffset[1] = world->mSkyBoxOffY, s.skyboxOffset[2] = world->mSkyBoxOffZ;
    // A world can switch motion blur off but never on.
    if (s.motionBlurEnabled > 0.5f) {
        s.motionBlurEnabled = world->mDoFullScreenMotionBlur ? 1.0f : 0.0f;
        // An amount of practically zero counts as not set and becomes 1.
        s.motionBlurAmount = s.motionBlurEnabled >= 0.5f && world->mMotionBlurAmount > 0.00001f ? world->mMotionBlurAmount : 1.0f;
    } else {
        s.motionBlurEnabled = 0.0f;
        s.motionBlurAmount = 1.0f;
    }
    for (DepthOfFieldSettings& dof : s.depthOfField) {
        dof.farBlurPlane = world->mDepthOfFieldFarBlurWidth;
        dof.farBlurDistance = world->mDepthOfFieldFarBlurDistance;
        dof.farBlurAmount = world->mDepthOfFieldFarBlurAmount;
        dof.nearBlurPlane = world->mDepthOfFieldNearBlurWidth;
        dof.nearBlurDistance = world->mDepthOfFieldNearBlurDistance;
        dof.nearBlurAmount = world->mDepthOfFieldNearBlurAmount;
        dof.useAutoDof = world->mDepthOfFieldUseAutoDofForSkydome;
    }
    s.depthOfFieldBlurPasses = world->mDepthOfFieldBlurPasses;
    s.autoDofDepth = world->mDepthOfFieldAutoDofDepth;
    // Type 1 from the world is stored as 2, while 0 and 2 pass unchanged. A 0 written here also
    // keeps this block from running for a later world, unless something else raises the type
    // again.
    if (s.depthOfFieldType > 0.0f) {
        const float type = float(uint32_t(world->mDoFullScreenDepthOfField));
        s.depthOfFieldType = type == 1.0f ? 2.0f : type;
    }
    s.hdrEnabled = s.hdrEnabled && Def::AttribMapGetBool(world->mAttribs, NameCrc("hdr_enabled"));
    const WorldHdr hdr(world);  // the bloom distance has no frame setting
    s.exposure = hdr.exposure;
    s.autoExposureClampMin = hdr.clampMin;
    s.autoExposureClampMax = hdr.clampMax;
    s.exposureLag = hdr.lag;
    s.autoExposureRangeMin = hdr.rangeMin;
    s.autoExposureRangeMax = hdr.rangeMax;
    s.bloomAmount = hdr.bloomAmount;
    s.bloomThreshold = hdr.bloomThreshold;
    const uint32_t reflectionMapSize = NameCrc("mReflectionMapSize");
    // Asks whether the attribute exists rather than reading a default, so a world without it keeps
    // the frame's present size.
    if (Def::AttribMapContains(world->mAttribs, reflectionMapSize))
        frame.reflectionMapSize = int(Def::AttribMapGetValue(world->mAttribs, reflectionMapSize));
    frame.shadows.shadowAlpha = world->mShadowParameters.mShadowAlpha;
    // A negative limit keeps the present one; the shadow alpha above is taken as it is.
    if (world->mShadowParameters.mShadowSplitLimit >= 0)
        frame.shadows.splitLimit = world->mShadowParameters.mShadowSplitLimit;
}

// Reads the occlusion setting once and keeps it for later worlds, even when there is no gfx object
// yet.
void ApplyFrontObjectSettings(const DefWorld* world)
{
    if (gOcclusionCullingSetting == kNoOcclusionSetting)
        gOcclusionCullingSetting = Tessary::Win::ConfigNumberToInt(gConfigNumberReader("OcclusionCulling", 1.0, false), 1);
    MorvekGfx* gfx = gpMorvekGfx;
    if (!gfx)
        return;
    // With the setting at 0 the world's wish is ignored and the present state stays.
    if (gOcclusionCullingSetting != 0)
        gfx->occlusionCulling = world->mDoOcclusionCulling != 0;
    // A negative count keeps the present maximum, and a forced light count takes precedence. A
    // world asking for 12 lights gets 8; one asking for 0 gets 0.
    if (world->mMaxLights >= 0 && gfx->forcedLightCount < 0)
        gfx->maxLightCount = world->mMaxLights < 8 ? world->mMaxLights : 8;
}

void CopyGroup(float* to, const float* from, int count)
{
    for (int i = 0; i < count; ++i)
        to[i] = from[i];
}

} // namespace

// The next population reads the setting again, through the given reader or, for null, the standard
// one.
void ResetOcclusionCullingSetting(double (*configNumberReader)(const char*, double, bool))
{
    gOcclusionCullingSetting = kNoOcclusionSetting;
    gConfigNumberReader = configNumberReader ? configNumberReader : Tessary::Win::GetConfigNumber;
}

// Completes a sector's settings in place, group by group, so that whoever uses them need not fall
// back to the world. A null world leaves the sector untouched.
void InheritWorldSettings(SectorDef& s, const DefWorld* world)
{
    if (!world)
        return;
    // A group counts as the sector's own only when the sector has full-screen settings at all and
    // the group's own flag is set as well.
    const auto own = [&](uint8_t use) { return s.mHasFsFxSettings && use; };
    if (!own(s.mUseDepthOfField))
        CopyGroup(&s.mDepthOfFieldFarBlurWidth, &world->mDepthOfFieldFarBlurWidth, 9);
    if (!own(s.mUseMotionBlur))
        s.mMotionBlurAmountOfCurrentFrame = world->mMotionBlurAmount > 0.00001f ? world->mMotionBlurAmount : 1.0f;
    if (!own(s.mUseFog)) {
        s.mFogtype = world->mFogtype;
        s.mFogColor = DefSchemaVector{world->mFogR, world->mFogG, world->mFogB, world->mFogA};
        s.mFogNear = world->mFogNear;
        s.mFogFar = world->mFogFar;
        s.mFarClipOffset = world->mFarClipOffset;
        s.mFogDensity = world->mFogDensity;
    }
    if (!own(s.mUseHdr)) {
        // The same attributes that the frame received, here with the bloom distance, for which a
        // sector does have a field.
        const WorldHdr hdr(world);
        s.mHdrExposure = hdr.exposure;
        s.mHdrAutoExposureClampMin = hdr.clampMin;
        s.mHdrAutoExposureClampMax = hdr.clampMax;
        s.mHdrAutoExposureLag = hdr.lag;
        s.mHdrAutoExposureRangeMin = hdr.rangeMin;
        s.mHdrAutoExposureRangeMax = hdr.rangeMax;
        s.mHdrBloomAmount = hdr.bloomAmount;
        s.mHdrBloomThreshold = hdr.bloomThreshold;
        s.mHdrBloomDistance = hdr.bloomDistance;
    }
    if (!own(s.mUseClip)) {
        s.mNearClip = world->mNearClip;
        s.mFarClip = world->mFarClip;
    }
    const DefSchemaVector& mine = s.mClearColor;
    // The clear colour is chosen in three steps: the sector's if it is valid, else the world's
    // with alpha 1, else the one the frame has now. Without a renderer the last step changes
    // nothing.
    if (!s.mHasFsFxSettings || !InUnitRange(mine.x) || !InUnitRange(mine.y) || !InUnitRange(mine.z)) {
        const DefSchemaVector& w = world->mClearColor;
        if (InUnitRange(w.x) && InUnitRange(w.y) && InUnitRange(w.z)) {
            s.mClearColor = DefSchemaVector{w.x, w.y, w.z, 1.0f};
        } else if (gpMorvekRenderer) {
            const float* c = gpMorvekRenderer->GetFrameContext().clearColour;
            s.mClearColor = DefSchemaVector{c[0], c[1], c[2], c[3]};
        }
    }
    if (!own(s.mUseAdjustLayers))
        s.mAdjustLayers = world->mAdjustLayers;
    // Unlike the groups above, this one depends on its own flag alone.
    if (!s.mUseDistortion)
        s.mDistortion = world->mDistortion;
}

// Loads everything the named world describes. The lock object lives until the function returns, so
// the world pointer and the blocks reached through it can be used in every step below. A world
// that cannot be found still sets the current name if the catalog knows one, and then nothing else
// happens.
void PopulateWorld(uint32_t worldNameCrc)
{
    const DefWorld* world = nullptr;
    AutoLockDefAsset lock(worldNameCrc, ASSET_TYPE_WORLD, &world, kAutoLockNone);
    if (const char* base = AssetCatalog::LookupAssetBaseName(worldNameCrc, ASSET_TYPE_WORLD); base && *base)
        SetCurrentWorldName(base);
    if (!world)
        return;
    // The world's script runs before any of its settings are applied.
    if (world->mScript && *world->mScript)
        MorvekLua::RunFile(world->mScript);
    // A negative limit leaves the proxies alone. When the number already fits, the lists are only
    // reset, which avoids releasing and creating the same number again.
    if (gpDMMManager && world->mHavokDMMTetLimit >= 0) {
        if (world->mHavokDMMTetLimit == gpDMMManager->mTetProxyCount) {
            gpDMMManager->ResetTetProxyLists();
        } else {
            gpDMMManager->ReleaseTetProxies();
            gpDMMManager->CreateTetProxies(world->mHavokDMMTetLimit);
        }
    }
    // Pool sizes are set before the behavior data is passed on for preloading below.
    ApplyBehaviorPools(world->mBehaviorParameters);
    SetMaxActiveAISpawns(uint32_t(world->mAISpawnParameters.mMaxActive));
    if (gpManagersRegistry)
        gpManagersRegistry->WorldLoad(worldNameCrc, world);
    if (gpAnimationManager)
        gpAnimationManager->PreloadBehaviorAssets(GetEngineBehaviorData());
    {
        // The light probes are freed and read again, and the frame's
        // settings written, while a loading frame may be drawn with them.
        const RenderStateLock render;
        ApplyRenderSettings(world);
        ApplyFrontObjectSettings(world);
        RefreshRenderSettings(nullptr, 0.0f, 0.0f);  // the derived post-process constants from the settings just written
    }

    // Relationships left from before are dropped here, so that the resolving step further down
    // deals only with those added since.
    DestroyPendingRelationships();
    WorldSectors::BeginPopulation();
    WorldSectors::InitSector(nullptr, "UNSECTORED", 0x80);
    // The clamped count is used for both sector loops, so the volume map never asks for a
    // definition that was not set up as a sector.
    const uint32_t definitions = world->mpSectorsDefsCount < kMaxSectorDefinitions ? world->mpSectorsDefsCount
                                                                                    : kMaxSectorDefinitions;
    for (uint32_t j = 0; j < definitions; ++j)
        WorldSectors::InitSector(&world->mpSectorsDefs[j], world->mpSectorsDefs[j].mName, 0);
    WorldSectors::RegisterSectorNames();
    // Runs after the render settings were applied, because a sector's clear colour may fall back
    // to the frame's. Sectors without settings are skipped.
    for (int k = 0; k < WorldSectors::SectorCount(); ++k)
        if (SectorDef* settings = WorldSectors::SectorSettings(k))
            InheritWorldSettings(*settings, world);
    WorldSectors::SetSectorsDefined(world->mpSectorsDefsCount > 0);

    // Sectors are defined and have their final settings before the map and the regions are loaded.
    MapAcrossTheWorld(world);
    for (uint32_t r = 0; r < world->mpRegionSpecsCount; ++r)
        LoadRegion(world->mpRegionSpecs[r]);
    WorldSectors::LinkPortals();

    // The volume map's sectors: "UNSECTORED" when it is entry 0, then one per definition.
    const int first = WorldSectors::ReferenceSectorIndex() == 0 ? 1 : 0;
    if (first == 1)
        WorldSectors::AddVolumeMapSector(0);
    for (uint32_t j = 0; j < definitions; ++j) {
        // Shifts past the reference sector: when that is entry 0, definition 2 belongs to sector
        // 3; otherwise it belongs to sector 2.
        const int index = first + int(j);
        if (index >= WorldSectors::SectorCount())
            break;
        WorldSectors::AddVolumeMapSector(index);
        const WorldMapParameters& map = world->mpSectorsDefs[j].mWorldMapParameters;
        // Stays null when no map texture is named or none is found; the map parameters are passed
        // on either way.
        AssetCatalogItem* texture = nullptr;
        if (map.mMapTexture && *map.mMapTexture) {
            AssetCatalog::SetLoadContext(map.mMapTexture);
            // The texture is requested by name first and then looked up by the hash of the same
            // name.
            AssetCatalog::PreloadAssetByName(map.mMapTexture);
            texture = AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(map.mMapTexture, false), ASSET_TYPE_TEXTURE, true);
        }
        WorldSectors::SetSectorWorldMap(index, texture, map);
    }
    // Comes after the map, the regions and the portals, so that both ends of a relationship have
    // had their chance to be loaded.
    ResolvePendingRelationships(true);
    WorldSectors::FinishVolumeMap();
    if (gpDMMManager)
        gpDMMManager->PostWorldLoad();
    // The block is cast without a look at its type, so this list must hold nothing but cinematic
    // definitions.
    for (uint32_t c = 0; c < world->mpCinematicDefsCount; ++c)
        CacheCinematicEdl(static_cast<const CinematicDef*>(world->mpCinematicDefs[c].mBlock), nullptr, nullptr, 0, "", "");
    // Follows the loop above, so the cinematics of this world are cached before their triggers are
    // resolved.
    ResolveCinematicTriggers();
    // These sweeps run only while assets are being gathered for a build, after the world is
    // populated.
    if (InAssetGatheringBuildMode()) {
        SweepSpawnersForBuild();
        SweepBreakablesForBuild();
    }
    RewireFlaggedMaterials();
    WorldSectors::ComputeLoadGroups(Engine().PackBuildMode());
}

} // namespace Morvek
