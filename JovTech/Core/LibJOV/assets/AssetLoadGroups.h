#pragma once
// Loading groups: up to 32 named groups of a level; an item belongs to the
// groups whose bits are set in its group mask. For the content tools the
// catalog also records, per group, which textures, materials and entities
// each model brings along, and writes that out as a debug list.

#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"

#include <map>
#include <set>
#include <string>

// Items ordered by name, so that the debug lists come out the same each run.
struct AssetItemByName {
    bool operator()(const AssetCatalogItem* a, const AssetCatalogItem* b) const;
};

struct LoadingGroupModelItem {
    AssetCatalogItem* model = nullptr;
    std::set<AssetCatalogItem*, AssetItemByName> textures;
    std::set<AssetCatalogItem*, AssetItemByName> materials;
    std::set<std::string> entityNames;
};

constexpr int kStaticLoadGroup = 32;  // the map of assets every group needs

struct LoadingGroupModelList {
    std::map<AssetCatalogItem*, LoadingGroupModelItem, AssetItemByName> groups[kStaticLoadGroup + 1];
};
