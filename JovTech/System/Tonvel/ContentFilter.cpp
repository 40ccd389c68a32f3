/*
 * Answers by name CRC whether a sound may play in the current level. The first IsAllowed after a
 * Clear runs Build, which locks the filter asset and collects the CRCs of the blocked names; later
 * calls are one lookup in that set. ContentFilterPasses asks the set inside gpContentFilter.
 */
#include "JovTech/System/Tonvel/ContentFilter.h"

#include "JovTech/System/Tonvel/Tonvel.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek {

ContentFilter* gpContentFilter = nullptr;

ContentFilter::ContentFilter() = default;
ContentFilter::~ContentFilter() = default;

namespace {

uint32_t ContentTextCrc(const char* text) { return NameCrc(text ? text : ""); }

// Adds the names the level's pairs say it lacks; whether any pair named the level.
bool AddBlockedOfLevel(const ::ContentFilter& file, uint32_t levelCrc, std::unordered_set<uint32_t>& blocked)
{
    bool matched = false;
    for (uint32_t i = 0; i < file.mLevelContentPairsCount && file.mLevelContentPairs; ++i) {
        const LevelContentPair& pair = file.mLevelContentPairs[i];
        if (ContentTextCrc(pair.mLevelName) != levelCrc)
            continue;
        matched = true;
        if (!pair.mHasContent)
            blocked.insert(ContentTextCrc(pair.mContentName));
    }
    return matched;
}

} // namespace

void ContentFilterSet::Build()
{
    if (!TonvelIsStarted())
        return;
    // Allocated before the file is looked up, so a missing file still counts as built and
    // IsAllowed doesn't search the catalog on every call.
    mBlocked = std::make_unique<std::unordered_set<uint32_t>>();
    const char* level = currentLevel ? currentLevel() : nullptr;
    const ::ContentFilter* file = nullptr;
    AutoLockDefAsset lock(AssetCatalog::AssetNameCrc(fileName, false), ASSET_TYPE_CONTENTFILTER, &file, kAutoLockNone);
    if (!file)
        return;   // no filter file: everything is allowed
    static const uint32_t kDefaultLevel = NameCrc("Default");
    // One pair naming the level is enough to leave "Default" out, even if that pair blocks
    // nothing; the two lists are never merged.
    if (!AddBlockedOfLevel(*file, ContentTextCrc(level), *mBlocked))
        AddBlockedOfLevel(*file, kDefaultLevel, *mBlocked);
}

bool ContentFilterSet::IsAllowed(uint32_t contentCrc)
{
    if (!TonvelIsStarted())
        return true;
    if (!mBlocked)
        Build();
    return !mBlocked || mBlocked->count(contentCrc) == 0;
}

bool ContentFilterPasses(uint32_t nameCrc) { return gpContentFilter == nullptr || gpContentFilter->set.IsAllowed(nameCrc); }

} // namespace Morvek
