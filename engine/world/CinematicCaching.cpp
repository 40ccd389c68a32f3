/*
 * Walks each cinematic through two stages that share the EdlRegistry records. CacheCinematicEdl
 * gets the EDL registered, lets the script cache what it uses, then fills in the record, including
 * trigger paths as plain text. ResolveCinematicTriggers later looks those paths up, so it has to
 * run once the entities exist.
 */
#include "engine/world/CinematicCaching.h"

#include "engine/entity/RenFind.h"
#include "engine/world/EdlLoader.h"
#include "engine/world/EdlRegistry.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <algorithm>
#include <cstdio>

namespace Morvek {

namespace {

constexpr size_t kTriggerNameSize = 256;  // a longer path is cut

void CopySettings(EdlInfo& edl, const CinematicDef& c)
{
    edl.cameraIn = c.mCameraIn;
    edl.cameraTimeIn = c.mTimeIn;
    edl.cameraOut = c.mCameraOut;
    edl.cameraTimeOut = c.mTimeOut;
    edl.aiOn = c.mAIOn != 0;
    edl.skippableMode = c.mSkippableMode;
    edl.triggerMode = c.mTriggerMode;
    edl.triggerCount = c.mCanTriggerXTimes;
    edl.useCinematicInputMap = c.mUseCineInputMap != 0;
    edl.hidePlayerCharacters = c.mHidePlayerChars != 0;
    edl.isRootTransform = c.mIsRootXform != 0;
}

} // namespace

void CacheCinematicEdl(const CinematicDef* cinematic, const VintraMath::Vec4* position, const VintraMath::Quat* rotation,
                       uint32_t, const char* listPath, const char* /*markerName*/)
{
    // Preloaded ahead of the null test, so a cinematic without an EDL still brings the engine
    // script in.
    AssetCatalog::PreloadAsset(AssetCatalog::AssetNameCrc("cinematicEDLEngine.lua", false), ASSET_TYPE_SCRIPT);
    if (!cinematic || cinematic->mEdlAsset == 0)
        return;
    const uint32_t asset = cinematic->mEdlAsset;
    AssetCatalog::PreloadAsset(asset, ASSET_TYPE_CINE_EDL);
    MorvekLua::RunFile("cinematicEDLEngine");
    const AssetCatalogItem* item = AssetCatalog::GetAssetItem(asset, ASSET_TYPE_CINE_EDL, true);
    const char* base = AssetCatalog::LookupAssetBaseName(asset, ASSET_TYPE_CINE_EDL);
    if (!item || !item->mName || !base || base == AssetCatalog::UnknownAssetName() || !*base)
        return;

    // The engine script finds the EDL loaded when it caches what the EDL uses.
    EdlRegistry& registry = EdlRegistry::Instance();
    // An EDL that is already registered is reused, so two cinematics naming the same asset share
    // one record and the later one's settings replace the earlier one's.
    if (registry.FindEdl(base) < 0)
        EdlLoader::Instance().LoadCinematic(item->mName);
    CallEdlScript("CacheAssets", base);
    // The index is looked up again because a fresh load only now has one.
    EdlInfo* edl = registry.GetEdl(registry.FindEdl(base));
    if (!edl)
        return;

    CopySettings(*edl, *cinematic);
    // Zeroed first so that a reused record keeps no placement from an earlier call when position
    // or rotation is null.
    edl->rootPosition = EdlVector{};
    edl->rootOrientation = EdlVector{};
    if (position)
        std::copy(&position->x, &position->x + 3, edl->rootPosition.v);
    if (rotation)
        VintraMath::QuatToEuler_UA(edl->rootOrientation.v, *rotation);
    for (uint32_t i = 0; i < cinematic->mTriggeredByCount; ++i) {
        const char* trigger = cinematic->mTriggeredBy ? cinematic->mTriggeredBy[i] : nullptr;
        char name[kTriggerNameSize];
        // List path "a/b" and trigger "door" give "a/b/door"; a null on either side counts as
        // empty text, and the slash stays.
        std::snprintf(name, sizeof name, "%s/%s", listPath ? listPath : "", trigger ? trigger : "");
        edl->triggerNames.emplace_back(name);
    }
}

void ResolveCinematicTriggers()
{
    EdlRegistry& registry = EdlRegistry::Instance();
    for (int32_t i = 0; i < registry.GetEdlCount(); ++i) {
        EdlInfo* edl = registry.GetEdl(i);
        for (const std::string& name : edl->triggerNames) {
            const Ren* ren = RenFind(name.c_str(), 0, true);
            if (!ren || ren->renID == 0)
                continue;
            // Two names may lead to the same entity, and this function may run again, so an id is
            // added only when it is not there yet.
            auto& ids = edl->triggerEntities;
            if (std::find(ids.begin(), ids.end(), ren->renID) == ids.end())
                ids.push_back(ren->renID);
        }
    }
}

} // namespace Morvek
