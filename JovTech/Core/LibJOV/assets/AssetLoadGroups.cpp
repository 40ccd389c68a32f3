// Loading groups: names, item masks, the per-group model lists and their
// debug output.

#include "JovTech/Core/LibJOV/assets/AssetLoadGroups.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "platform/win32/CRuntimeFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool AssetItemByName::operator()(const AssetCatalogItem* a, const AssetCatalogItem* b) const
{
    const char* an = a != nullptr && a->mName != nullptr ? a->mName : "";
    const char* bn = b != nullptr && b->mName != nullptr ? b->mName : "";
    const int order = std::strcmp(an, bn);
    // The address breaks ties, so two items with the same name both stay in a set instead of one
    // being dropped as a duplicate. An item's name must not change while it is in such a
    // container.
    return order != 0 ? order < 0 : a < b;
}

void AssetCatalog::SetLoadGroupNames(AssetCatalogState* state, const char* const* names, int count)
{
    if (state == nullptr)
        return;
    // The array must hold at least the clamped count of entries. A null entry becomes an empty
    // name, and longer names are cut to fit.
    count = std::clamp(count, 0, kMaxLoadGroups);
    state->groupCount = count;
    for (int i = 0; i < count; ++i)
        std::snprintf(state->groupNames[i], kLoadGroupNameSize, "%s", names[i] == nullptr ? "" : names[i]);
}

int AssetCatalog::GetLoadGroupCount(AssetCatalogState* state)
{
    return state == nullptr ? 0 : state->groupCount;
}

namespace {

uint32_t AllGroupsMask(const AssetCatalogState* state)
{
    // Three groups give (1 << 3) - 1 = 7. Shifting a 32-bit value by 32 is undefined, hence the
    // separate case.
    return state->groupCount >= 32 ? 0xFFFFFFFFu : (1u << state->groupCount) - 1;
}

}  // namespace

void AssetCatalog::SetItemGroups(AssetCatalogState* state, uint32_t mask, AssetCatalogItem* model,
                                 AssetCatalogItem* texture, AssetCatalogItem* material, const char* entityName)
{
    if (state == nullptr)
        return;
    const uint32_t all = AllGroupsMask(state);
    // With three groups, 0, 7 and 0xF all become 7, while 5 stays 5. With no groups the result is
    // 0, which AddGroupMembers files under the static group.
    if (mask == 0 || (mask & all) == all)
        mask = all;
    // Bits are added to those from earlier calls. The material's own mask is left alone; it is
    // just recorded with the model.
    if (model != nullptr)
        model->mGroupMask |= mask;
    if (texture != nullptr)
        texture->mGroupMask |= mask;
    AddGroupMembers(state, mask, model, texture, material, entityName);
}

void AssetCatalog::ClampGroupMasks(AssetCatalogState* state)
{
    if (state == nullptr)
        return;
    const uint32_t all = AllGroupsMask(state);
    LockCatalog(true);
    // With three groups, a mask of 0xFFFFFFFF becomes 7, while 1 is kept because it lacks groups 1
    // and 2.
    for (auto& map : state->maps)
        for (auto& [key, item] : map)
            if ((item->mGroupMask & all) == all)
                item->mGroupMask = all;
    LockCatalog(false);
}

// Resets the items' membership and open-pack flag, but keeps the group names, the count and the
// recorded model lists.
void AssetCatalog::ClearLoadGroups()
{
    AssetCatalogState* state = State();
    if (state == nullptr)
        return;
    LockCatalog(true);
    for (auto& map : state->maps)
        for (auto& [key, item] : map) {
            item->mGroupMask = 0;
            item->mFlags &= ~kAssetItemInOpenPack;
        }
    LockCatalog(false);
}

void AssetCatalog::AddGroupMembers(AssetCatalogState* state, uint32_t mask, AssetCatalogItem* model,
                                   AssetCatalogItem* texture, AssetCatalogItem* material, const char* entityName)
{
    if (state == nullptr || model == nullptr)
        return;
    // Made on first use, so WriteAssetGroupDebugLists can take a null list to mean that nothing
    // was recorded.
    if (!state->groupModels)
        state->groupModels = std::make_unique<LoadingGroupModelList>();
    // Repeated calls for one model merge into a single entry, and the sets drop duplicates. Null
    // members are skipped, which lets the debug writer use each item without a check.
    auto record = [&](int group) {
        LoadingGroupModelItem& entry = state->groupModels->groups[group][model];
        entry.model = model;
        if (texture != nullptr)
            entry.textures.insert(texture);
        if (material != nullptr)
            entry.materials.insert(material);
        if (entityName != nullptr)
            entry.entityNames.insert(entityName);
    };
    // Slot 32 lies after the 32 groups that have a mask bit. Returning here keeps a call from
    // recording in both places.
    if (mask == 0 || mask == 0xFFFFFFFFu) {
        record(kStaticLoadGroup);
        return;
    }
    // Mask 5 records in groups 0 and 2; the shift stays within 31.
    for (int group = 0; group < kStaticLoadGroup; ++group)
        if ((mask & (1u << group)) != 0)
            record(group);
}

void AssetCatalog::WriteAssetGroupDebugLists(AssetCatalogState* state, const char* worldName)
{
    if (state == nullptr || !state->groupModels)
        return;
    char path[260];
    std::snprintf(path, sizeof path, "LevelPacks\\AssetGroupDebugLists_%s.csv", worldName == nullptr ? "" : worldName);
    QEL::_unlink(path);
    // Binary mode keeps the "\r\n" written below from becoming "\r\r\n".
    FILE* f = QEL::fopen(path, "wb");
    if (f == nullptr)
        return;
    auto name = [](const AssetCatalogItem* item) { return item->mName != nullptr ? item->mName : ""; };
    // One block per model: its line, then its textures, materials and entities.
    auto writeGroup = [&](const auto& models, const std::string& label) {
        const char* tag = label.c_str();
        for (const auto& [model, entry] : models) {
            // The count is of distinct entity names, since a set holds them.
            std::fprintf(f, ",%s,Model:,%s,count:,%d\r\n", tag, name(model), static_cast<int>(entry.entityNames.size()));
            for (const AssetCatalogItem* texture : entry.textures)
                std::fprintf(f, ",%s,Texture:,%s\r\n", tag, name(texture));
            for (const AssetCatalogItem* material : entry.materials)
                std::fprintf(f, ",%s,Material:,%s\r\n", tag, name(material));
            for (const std::string& entity : entry.entityNames)
                std::fprintf(f, ",%s,Ren:,%s\r\n", tag, entity.c_str());
        }
    };
    // Just the groups in use are written, followed by the static one.
    for (int group = 0; group < state->groupCount; ++group) {
        std::fprintf(f, "Loadgroup,%d,%s,,=============================================================================\r\n",
                     group, state->groupNames[group]);
        writeGroup(state->groupModels->groups[group], std::to_string(group));
    }
    std::fprintf(f, "STATIC Group ==================================================\r\n");
    writeGroup(state->groupModels->groups[kStaticLoadGroup], "STATIC");
    std::fclose(f);
}
