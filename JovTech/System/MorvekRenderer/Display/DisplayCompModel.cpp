// A display component's model instance: the levels of detail found by file
// name, one bone order for every level, tessellation options, render items
// with a random choice among body-part alternatives, fade distances, morph
// textures, mirrored culling and the placement at the entity's transform.
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/MorphTextures.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayInternal.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "platform/shell/GameInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <cmath>

namespace Morvek {

namespace {

// Sizes of packed model records and the byte offsets of the 32-bit bone index inside them, used by
// RemapLodBones. They must match the loaded data exactly; a wrong stride or offset would make the
// remap overwrite unrelated fields.
constexpr size_t kDaoShapeBytes = 68;
constexpr size_t kPsdLocatorBytes = 32;
constexpr size_t kPsdLocatorBoneOffset = 12;
constexpr size_t kLocatorBytes = 48;
constexpr size_t kLocatorBoneOffset = 40;
// Odd on purpose: clamping a count that was already made odd then leaves it odd.
constexpr int kMaxTessCuts = 15;
// Replaces a fade distance or range passed as -1.
constexpr float kNoFade = 1000000.0f;
constexpr size_t kMaxMeshName = 256;
constexpr uint8_t kItemNotInLowDetail = 0x10;
// These three are compared with the instance's nameCrc, so each singles out a model by its name
// for special handling while LowDetail is on.
constexpr uint32_t kLowDetailHidden = 0x24C24552;
constexpr uint32_t kLowDetailAlternating = 0x1E671F86;
constexpr uint32_t kLowDetailNear = 0xBD202353;
constexpr float kLowDetailDistance = 175.0f;
constexpr float kLowDetailNearDistance = 150.0f;
// Set in a render item's stateWord whenever its cullMode is overwritten.
constexpr uint32_t kRenderStateCull = 0x1;

// Cached LowDetail setting. A negative value means it still has to be read through
// gLowDetailReader.
int gLowDetail = -1;
double (*gLowDetailReader)(const char*, double, bool) = Tessary::Win::GetConfigNumber;

// Gives the bit pattern of a float so it can sit in a uint32_t option slot: 1.0f becomes
// 0x3F800000, where a plain conversion would give 1. The memcpy avoids breaking the aliasing
// rules.
uint32_t FloatBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The asset's data holds a pointer to the actor, hence the extra dereference. A non-null result
// leaves the item locked and the caller must unlock it; on null nothing stays locked, so the
// caller must not.
const Actor* LockActor(AssetCatalogItem* item)
{
    void* data = item ? AssetCatalog::LockAsset(item) : nullptr;
    if (!data)
        return nullptr;
    const Actor* actor = *static_cast<const Actor* const*>(data);
    if (!actor)
        AssetCatalog::UnlockAsset(item);
    return actor;
}

struct CrcIndex {
    uint32_t crc;
    int index;
    // Equal CRCs are ordered by index, so a probe with index -1 sorts before every real entry of
    // the same CRC.
    bool operator<(const CrcIndex& o) const { return crc != o.crc ? crc < o.crc : index < o.index; }
};

// Binary search, so pairs must already be sorted with CrcIndex's own ordering. Among duplicate
// CRCs the lowest index is returned; an absent CRC or a count of 0 gives -1.
int FindIndex(const CrcIndex* pairs, int count, uint32_t crc)
{
    const CrcIndex* end = pairs + count;
    const CrcIndex* it = std::lower_bound(pairs, end, CrcIndex{crc, -1});
    return it != end && it->crc == crc ? it->index : -1;
}

// Rewrites one bone index per record in place. With a stride of 32 and an offset of 12, the index
// of record 2 sits at byte 76. Negative indices and those at or beyond mapCount are kept as they
// are, and null records are skipped. The memcpy calls let the index sit at any alignment.
void RemapBoneWords(uint8_t* records, int count, size_t stride, size_t offset, const int* map, int mapCount)
{
    for (int i = 0; records && i < count; ++i) {
        uint8_t* word = records + size_t(i) * stride + offset;
        int32_t bone = 0;
        std::memcpy(&bone, word, sizeof bone);
        if (bone < 0)
            continue;
        bone = bone < mapCount ? map[bone] : bone;
        std::memcpy(word, &bone, sizeof bone);
    }
}

// Attribute names the actor set-up reads from a marker's attributes.
struct DisplayAttributeTags {
    const uint32_t alphaSortBias = NameCrc("AlphaSortBias");
    const uint32_t noPositionDistortion = NameCrc("NoPositionDistortion");
    const uint32_t drawInMiniMap = NameCrc("DrawInMiniMap");
    const uint32_t lightingGroup = NameCrc("ATTRIB_GROUP_LIGHTINGOPTS");
    // In the order of the header's flag bits 0 to 6.
    const uint32_t lighting[7] = {NameCrc("castsDynShadows"),    NameCrc("castsReflections"),   NameCrc("castsIBL"),
                                  NameCrc("receiveDynShadows"),  NameCrc("receiveDynLighting"), NameCrc("visible"),
                                  NameCrc("isInSkyBox")};
};

// The function-local static hashes the names once, on the first call, and every later call returns
// the same object.
const DisplayAttributeTags& GetDisplayAttributeTags()
{
    static const DisplayAttributeTags tags;
    return tags;
}

} // namespace

// An entity without a location component gets a default-constructed matrix, so callers need no
// check of their own.
VintraMath::Mat44 DisplayWorldMatrix(const Ren* ren)
{
    const LocationComp* location = RenGetLocationComp(ren);
    return location ? location->matrix : VintraMath::Mat44();
}

int DisplayLowDetail()
{
    // The setting is read on demand and then kept, so a change in the configuration has no effect
    // until ResetDisplayLowDetail clears the cache.
    if (gLowDetail < 0)
        gLowDetail = Tessary::Win::ConfigNumberToInt(gLowDetailReader("LowDetail", 0.0, false), 0);
    return gLowDetail;
}

void ResetDisplayLowDetail(double (*reader)(const char*, double, bool))
{
    // A null reader restores the default one. The value itself is fetched by the next
    // DisplayLowDetail call, not here.
    gLowDetailReader = reader ? reader : Tessary::Win::GetConfigNumber;
    gLowDetail = -1;
}

// Locks the model and its lower levels, gives the levels a common bone order and stores the
// tessellation options. It does nothing without an entity or when an instance already exists, so a
// repeated call takes no second set of locks. Callers have to test modelInstance afterwards, since
// a missing asset, a failed lock or a failed allocation leaves no usable instance.
void DisplayComp::CreateModelInstance()
{
    const DisplayHooks& hooks = GetDisplayHooks();
    if (!ren || modelInstance)
        return;

    // The hook, when installed, replaces the catalog lookup entirely; there is no fallback if it
    // finds nothing.
    modelAsset = hooks.findModelAsset ? hooks.findModelAsset(modelKey)
                                      : AssetCatalog::FindAsset(modelKey, ASSET_TYPE_GTO_MODEL, true);
    Model* model = modelAsset ? static_cast<Model*>(AssetCatalog::LockAsset(modelAsset)) : nullptr;
    if (model) {
        modelInstance = ModelInstance::Create(model, modelKey, modelAsset);
        if (modelInstance) {
            modelInstance->debugName = GetEmptyPathString();
            // The instance follows the sectors of its entity's location.
            if (const LocationComp* location = RenGetLocationComp(ren))
                modelInstance->sectorMembership = reinterpret_cast<const uint32_t*>(&location->sectors);
            // From here on the component keeps the lock on level 0 and remembers it in
            // m_lockedLevels. If no instance could be created, the lock is given back at once
            // instead.
            m_lockedLevels[0] = modelAsset;
        } else {
            AssetCatalog::UnlockAsset(modelAsset);
        }
    }
    // Placed ahead of the failure check, so the old rigid bodies are released even when the new
    // model can't be loaded.
    if (ren->physics && hooks.releaseRigidBodies)
        hooks.releaseRigidBodies(ren);
    if (!modelAsset || !modelInstance)
        return;

    // Lower levels are files named like the model with "_LOD1" to "_LOD4" before the extension.
    uint32_t levels = 1;
    const char* name = modelAsset->mName;
    const size_t length = name ? std::strlen(name) : 0;
    // The last four characters are taken to be the extension: "rock.gto" leads to "rock_LOD1.gto",
    // then "rock_LOD2.gto". The search ends at the first name that is missing or can't be locked,
    // so levels stay contiguous and a later file beyond a gap is not looked for.
    while (length > 4) {
        char lodName[1024];
        // Keeps 16 bytes free behind the stem, enough for the suffix, the level digit and the
        // terminator. Longer names simply get no lower levels.
        if (length - 4 + 16 > sizeof lodName)
            break;
        std::memcpy(lodName, name, length - 4);
        std::snprintf(lodName + length - 4, sizeof lodName - (length - 4), "_LOD%u.gto", levels);
        AssetCatalogItem* lod = AssetCatalog::FindItem(NameCrc(lodName), ASSET_TYPE_GTO_MODEL);
        if (!lod || levels > kDisplayMaxLodSearch)
            break;
        Model* lodModel = static_cast<Model*>(AssetCatalog::LockAsset(lod));
        if (!lodModel)
            break;
        // The instance and m_lockedLevels are filled together, so that each lock taken here has a
        // record on the component.
        modelInstance->lodModels[levels] = lodModel;
        modelInstance->lodAssets[levels] = lod;
        m_lockedLevels[levels] = lod;
        ++levels;
    }

    // Needs the final level count and has to come before RemapLodBones, which reads lodCount from
    // the header and returns early without one.
    if (!ModelInstance::AllocateHeader(modelInstance, levels)) {
        DestroyModelInstance();
        return;
    }

    Model* base = modelInstance->lodModels[0];
    // Starts false for a single level, as there is then nothing to compare. One level without a
    // skeleton is enough to skip the bone check.
    bool allSkinned = levels > 1;
    for (uint32_t l = 0; l < levels; ++l)
        allSkinned = allSkinned && modelInstance->lodModels[l]->skeleton != nullptr;
    if (allSkinned && !base->lodChecked) {
        for (uint32_t l = 1; l < levels; ++l) {
            const Skeleton* upper = modelInstance->lodModels[l - 1]->skeleton;
            const Skeleton* lower = modelInstance->lodModels[l]->skeleton;
            const int count = lower->boneCount;
            // The order is fine if each lower level's bone list is a prefix of the one above. With
            // A, B, C above, a level holding A, B passes, while A, C differs at index 1 and
            // triggers the remap. Missing CRC arrays count as a difference too.
            bool differs = count > upper->boneCount;
            for (int b = 0; !differs && b < count; ++b)
                differs = !upper->boneCrcs || !lower->boneCrcs || upper->boneCrcs[b] != lower->boneCrcs[b];
            if (differs) {
                // One call handles all levels, so the comparison can stop at the first mismatch.
                RemapLodBones();
                break;
            }
        }
        // The flag lives on the shared model, not on the instance. It is set whatever the outcome,
        // so later instances of the same model don't repeat the check or reorder bones again.
        base->lodChecked = 1;
    }

    const Skeleton* skeleton = base->skeleton;
    // Binding follows the reordering because the remap rewrites the bone CRCs, parents and poses
    // of the skeleton. It is skipped unless the skeleton has all three of those arrays.
    if (hooks.hasSkeletonBinding && hooks.bindModelInstance && hooks.hasSkeletonBinding(owner) && skeleton &&
        skeleton->basePose && skeleton->boneCrcs && skeleton->boneParents)
        hooks.bindModelInstance(owner, modelInstance);

    ModelInstance::InitSizeDistance(modelInstance);

    const int type = RenAttribGetInt(owner, NameCrc("tess_type"));
    // Other types leave displayOptions untouched.
    if (type != 1 && type != 2)
        return;
    const float jagged = RenAttribGetFloat(owner, NameCrc("tess_jagged_scale"));
    const float farDistance = RenAttribGetFloat(owner, NameCrc("tess_far_distance"));
    const float nearDistance = RenAttribGetFloat(owner, NameCrc("tess_near_distance"));
    int cuts = RenAttribGetInt(owner, NameCrc("tess_max_cuts"));
    // A non-zero count is raised to the next odd number and then limited: 4 becomes 5, 20 becomes
    // 21 and then 15, and -3 ends as 0. Zero stays zero.
    if (cuts != 0) {
        if (cuts % 2 == 0)
            ++cuts;
        cuts = std::clamp(cuts, 0, kMaxTessCuts);
    }
    modelInstance->displayOptions[0] = uint32_t(type);
    modelInstance->displayOptions[1] = FloatBits(farDistance);
    // The near distance is capped by the far one, so slot 2 can't exceed slot 1. Slots 1 to 4 hold
    // float bit patterns, and even the whole-number cut count is converted to float first.
    modelInstance->displayOptions[2] = FloatBits(std::min(farDistance, nearDistance));
    modelInstance->displayOptions[3] = FloatBits(float(cuts));
    modelInstance->displayOptions[4] = FloatBits(std::max(jagged, 0.0f));
}

// Reorders the bones of every level so that bones kept by the smallest levels come first, then
// patches everything in the models that refers to a bone by index. It changes the shared model
// data in place. All checks run before the first write, so an early return leaves the models as
// they were.
void DisplayComp::RemapLodBones()
{
    ModelInstance* instance = modelInstance;
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    Skeleton* l0 = header && instance->lodModels[0] ? instance->lodModels[0]->skeleton : nullptr;
    // The fixed-size arrays below hold kDisplayMaxBones entries, so a larger skeleton has to be
    // turned away here.
    if (!l0 || !l0->boneCrcs || l0->boneCount <= 0 || l0->boneCount > int(kDisplayMaxBones))
        return;
    const int n = l0->boneCount;
    const uint32_t levels = std::min<uint32_t>(header->lodCount, kMaxLods);

    CrcIndex pairs[kDisplayMaxBones];
    for (int i = 0; i < n; ++i)
        pairs[i] = {l0->boneCrcs[i], i};
    std::sort(pairs, pairs + n);

    // Every level's bones must be bones of level 0; data that breaks this is left as loaded.
    for (uint32_t l = 1; l < levels; ++l) {
        const Skeleton* s = instance->lodModels[l] ? instance->lodModels[l]->skeleton : nullptr;
        for (int b = 0; s && b < s->boneCount; ++b) {
            if (!s->boneCrcs || FindIndex(pairs, n, s->boneCrcs[b]) < 0) {
                std::fprintf(stderr, "model %s: level %u has a bone level 0 lacks; its bones are not reordered\n",
                             instance->lodAssets[0] && instance->lodAssets[0]->mName ? instance->lodAssets[0]->mName : "",
                             l);
                return;
            }
        }
    }

    BoneInfo infos[kDisplayMaxBones];
    for (int i = 0; i < n; ++i) {
        const int parent = l0->boneParents ? l0->boneParents[i] : -1;
        // A bone starts with the full count n as its smallest level. Parents are stored by name
        // CRC because their indices change with the sort; 0 marks a bone with no valid parent.
        infos[i] = {l0->boneCrcs[i], parent >= 0 && parent < n ? l0->boneCrcs[parent] : 0u, n, i};
    }
    for (uint32_t l = 1; l < levels; ++l) {
        const Skeleton* s = instance->lodModels[l]->skeleton;
        for (int b = 0; s && b < s->boneCount; ++b) {
            const int i = FindIndex(pairs, n, s->boneCrcs[b]);
            // Records the bone count of the smallest level that still contains this bone, which
            // becomes the main sort key.
            infos[i].smallestBoneCount = std::min(infos[i].smallestBoneCount, s->boneCount);
        }
    }
    // Example: level 0 has A, B, C, D, level 1 has A, C, D and level 2 has only C. The smallest
    // counts are A 3, B 4, C 1, D 3, giving the order C, A, D, B. Level 2 is then the first bone
    // and level 1 the first three. Ties keep their level 0 order.
    std::stable_sort(infos, infos + n, [](const BoneInfo& a, const BoneInfo& b) {
        return a.smallestBoneCount != b.smallestBoneCount ? a.smallestBoneCount < b.smallestBoneCount
                                                          : a.levelZeroIndex < b.levelZeroIndex;
    });

    uint32_t newCrcs[kDisplayMaxBones];
    int newParents[kDisplayMaxBones];
    // Static storage keeps these large matrix arrays off the stack, but all calls share them, so
    // two calls must not overlap.
    static VintraMath::Mat44 newBase[kDisplayMaxBones];
    static VintraMath::Mat44 newSecond[kDisplayMaxBones];
    CrcIndex newPairs[kDisplayMaxBones];
    // Copies level 0's data into the new order before any skeleton is written, since the loop
    // further down overwrites the source arrays.
    for (int k = 0; k < n; ++k) {
        const int old = infos[k].levelZeroIndex;
        newCrcs[k] = infos[k].nameCrc;
        if (l0->basePose)
            newBase[k] = l0->basePose[old];
        if (l0->bindWorld)
            newSecond[k] = l0->bindWorld[old];
        newPairs[k] = {newCrcs[k], k};
    }
    // Sorted again by CRC, because the parent lookup and the per-level maps need the new index of
    // a bone found by name.
    std::sort(newPairs, newPairs + n);
    for (int k = 0; k < n; ++k)
        newParents[k] = infos[k].parentNameCrc != 0 ? FindIndex(newPairs, n, infos[k].parentNameCrc) : -1;
    const bool hasBase = l0->basePose != nullptr;
    const bool hasSecond = l0->bindWorld != nullptr;

    // Level 0 is rewritten last so that every level reads its bones from the original order.
    Model* done[kMaxLods] = {};
    for (uint32_t step = 0; step < levels; ++step) {
        // With three levels this visits 1, 2, 0.
        const uint32_t l = (step + 1) % levels;
        Model* model = instance->lodModels[l];
        Skeleton* s = model ? model->skeleton : nullptr;
        if (!s || std::find(done, done + step, model) != done + step)
            continue;   // a model shared by two levels is rewritten once
        done[step] = model;
        const int m = s->boneCount;
        int map[kDisplayMaxBones];
        // Old index to new index for this level. It has to be built before boneCrcs is overwritten
        // below, as it reads the old names from there.
        for (int b = 0; b < m; ++b)
            map[b] = FindIndex(newPairs, n, s->boneCrcs[b]);
        for (int i = 0; model->meshes && i < model->meshCount; ++i) {
            ModelMesh& mesh = model->meshes[i];
            for (int p = 0; mesh.bonePalette && p < mesh.boneCount; ++p)
                if (mesh.bonePalette[p] < m)
                    mesh.bonePalette[p] = uint8_t(map[mesh.bonePalette[p]]);
        }
        RemapBoneWords(model->daoShapes, model->daoShapeCount, kDaoShapeBytes, 0, map, m);
        RemapBoneWords(model->psdLocators, model->psdLocatorCount, kPsdLocatorBytes, kPsdLocatorBoneOffset, map, m);
        RemapBoneWords(model->locators, model->locatorCount, kLocatorBytes, kLocatorBoneOffset, map, m);
        // A level with m bones takes the first m entries of the new order, matching the indices
        // just written through the map. Optional arrays are filled only where both this level and
        // level 0 have them.
        for (int b = 0; b < m; ++b) {
            s->boneCrcs[b] = newCrcs[b];
            if (s->boneParents)
                s->boneParents[b] = newParents[b];
            if (s->basePose && hasBase)
                s->basePose[b] = newBase[b];
            if (s->bindWorld && hasSecond)
                s->bindWorld[b] = newSecond[b];
        }
    }
}

// Collects the names of body parts that lost the random choice and builds the render items without
// them. The transform is set before the instance is handed to the queue hook.
void DisplayComp::BuildRenderItems()
{
    if (!modelInstance)
        return;
    std::set<uint32_t> excluded;
    AssetCatalogItem* actorItem = ren ? ren->actorItem : nullptr;
    if (const Actor* actor = LockActor(actorItem)) {
        for (uint32_t s = 0; actor->mBodyPartAlternatives && s < actor->mBodyPartAlternativesCount; ++s) {
            const BodyPartAlternativeSet& set = actor->mBodyPartAlternatives[s];
            const uint32_t parts = set.mBodyParts ? set.mBodyPartsCount : 0;
            const uint32_t lodSets = set.mLODParts ? set.mLODPartsCount : 0;
            const uint32_t b = parts + lodSets;
            // A set with fewer than two alternatives offers no choice, so nothing is excluded and
            // no random number is used up.
            if (b < 2)
                continue;
            const float r = VintraMath::RandomFloat();
            // The choice runs over the parts first and the LOD sets after them. For b = 3, an r of
            // 0.5 gives 1.499999 and picks 1. The small subtraction turns an r of exactly 1 into 2
            // instead of 3, and an r of 0 still truncates to 0.
            const int64_t c = int64_t(r * float(b) - 0.000001f);
            for (uint32_t i = 0; i < parts; ++i)
                if (int64_t(i) != c && set.mBodyParts[i])
                    excluded.insert(NameCrc(set.mBodyParts[i]));
            for (uint32_t i = 0; i < lodSets; ++i) {
                // LOD sets are numbered after the parts: with two parts and one set, c = 2 keeps
                // set 0 and both parts are excluded. When c falls on a part, the difference is
                // negative and every set is excluded.
                if (int64_t(i) == c - int64_t(parts))
                    continue;
                const MeshSet& meshes = set.mLODParts[i];
                for (uint32_t k = 0; meshes.mSubmeshNames && k < meshes.mSubmeshNamesCount; ++k)
                    if (meshes.mSubmeshNames[k])
                        excluded.insert(NameCrc(meshes.mSubmeshNames[k]));
            }
        }
        AssetCatalog::UnlockAsset(actorItem);
    }
    ModelInstance::BuildRenderItems(modelInstance, 0, &excluded);
    const VintraMath::Mat44 world = DisplayWorldMatrix(ren);
    modelInstance->header->SetTransform(&world);
    if (GetDisplayHooks().queueAddModelInstance)
        GetDisplayHooks().queueAddModelInstance(modelInstance);
}

// Works out a fade distance and range for each render item. The component's values come first,
// data assigned to the mesh replaces them, and the low-detail rules have the last word.
void DisplayComp::SetMeshFadeDistances(uint32_t count, const PerMeshDataAssignment* assignments, float fadeDistance,
                                       float fadeRange, const char* renName)
{
    ModelInstance* instance = modelInstance;
    const int lowDetail = DisplayLowDetail();
    ForEachLockedLevel([&](uint32_t level, Model* model, uint32_t first, uint32_t end) {
        ModelInstanceHeader* header = instance->header;
        if (level == 0) {
            // Only level 0 supplies the bounds, which then serve the whole instance.
            header->boundsCentre = model->boundsCenter;
            header->boundsHalfExtent = model->boundsExtents;
        }
        for (uint32_t i = first; i < end; ++i) {
            RenderItemHeader* item = header->itemHeaders[i];
            float distance = fadeDistance == -1.0f ? kNoFade : fadeDistance;
            float range = fadeRange == -1.0f ? kNoFade : fadeRange;
            const PerMeshData* data = nullptr;
            for (uint32_t a = 0; assignments && a < count; ++a) {
                const char* meshName = assignments[a].mMeshName;
                if (!meshName || !item->mesh)
                    continue;
                // Brings the assigned name into the form behind the mesh's CRC: the path is
                // dropped and the last underscore becomes '#', so "props/door_2" is hashed as
                // "door#2". Earlier underscores stay.
                const char* slash = std::strrchr(meshName, '/');
                char name[kMaxMeshName + 1];
                std::snprintf(name, sizeof name, "%s", slash ? slash + 1 : meshName);
                if (char* underscore = std::strrchr(name, '_'))
                    *underscore = '#';
                if (NameCrc(name) != item->mesh->uniqueSubmeshNameCrc)
                    continue;
                const PerMeshData* found = static_cast<const PerMeshData*>(
                    Def::AttribMapGetDef(assignments[a].mAttribs, 0, NameCrc("per_mesh_lod_data")));
                // The loop goes on after a match, so the last matching assignment that carries
                // data wins.
                if (found)
                    data = found;
            }
            if (data) {
                distance = data->mLodDistance;
                range = data->mLodRange;
            }
            if (lowDetail != 0) {
                if (instance->nameCrc == kLowDetailHidden)
                    item->lighting |= kItemNotInLowDetail;
                if (instance->nameCrc == kLowDetailAlternating) {
                    const char* actor = renName ? std::strstr(renName, ".actor") : nullptr;
                    // The digits right after ".actor" are parsed: "crate.actor12" gives 12 and is
                    // flagged, "crate.actor7" is not. A missing name or number counts as 0, which
                    // is even and therefore flagged.
                    const int number = actor ? std::atoi(actor + 6) : 0;
                    if (number % 2 == 0)
                        item->lighting |= kItemNotInLowDetail;
                    distance = kLowDetailDistance;
                }
                if (instance->nameCrc == kLowDetailNear)
                    distance = kLowDetailNearDistance;
            }
            item->fadeDistance = distance;
            item->fadeRange = range;
        }
    });
}

// Creates a model's morph textures once and attaches them to all render items of the level. The
// textures are stored on the model, so other instances of it reuse them.
void DisplayComp::SetupMorphData()
{
    ModelInstance* instance = modelInstance;
    ForEachLockedLevel([&](uint32_t level, Model* model, uint32_t first, uint32_t end) {
        // Leaves only this level; the remaining levels are still visited.
        if (!model->skeleton)
            return;
        if (!model->morphTextureItems[0] && model->morphPosCount > 0 && model->morphMaskCount > 0 &&
            model->morphPositions && model->morphMask && GetGfxState()) {
            char positionName[32];
            char maskName[32];
            std::snprintf(positionName, sizeof positionName, "mPdat_%d", int32_t(model->crc));
            std::snprintf(maskName, sizeof maskName, "mMdat_%d", int32_t(model->crc));
            AssetCatalog::LockCatalog(true);
            CreateMorphTextures(positionName, maskName, uint32_t(model->morphPosCount),
                                             model->morphPositions, &model->morphTextureItems[0],
                                             &model->morphTextures[0], uint32_t(model->morphMaskCount),
                                             model->morphMask, &model->morphTextureItems[1], &model->morphTextures[1],
                                             &model->morphTextureScale);
            AssetCatalog::LockCatalog(false);
            // The source arrays are no longer needed once the texture call has been made. Clearing
            // the pointers and counts keeps them from being freed twice and keeps this block from
            // running again for the model.
            jov_free(model->morphPositions);
            jov_free(model->morphMask);
            model->morphPositions = nullptr;
            model->morphMask = nullptr;
            model->morphPosCount = 0;
            model->morphMaskCount = 0;
        }
        if (!model->morphTextureItems[0] || !model->morphTextureItems[1])
            return;
        const DisplayHooks& hooks = GetDisplayHooks();
        for (uint32_t i = first; i < end; ++i) {
            if (hooks.addPerInstance) {
                // Render items of all levels share one array in the header, while the hook gets
                // the index within the level, hence i - first.
                hooks.addPerInstance(instance, i - first, &model->morphTextureItems[0], "MorphPosData",
                                     kPerInstanceTexture, level);
                hooks.addPerInstance(instance, i - first, &model->morphTextureItems[1], "MorphMaskData",
                                     kPerInstanceTexture, level);
            }
            RenderItem* item = instance->header->itemHeaders[i]->renderItem;
            item->morphTextures[0] = model->morphTextureItems[0];
            item->morphTextures[1] = model->morphTextureItems[1];
        }
    });
}

// An odd number of negative scale axes mirrors the model and reverses its triangle winding. (-1,
// 1, 1) is mirrored; (-1, -1, 1) is only a rotation and needs no change. header->scale must be set
// before the call.
void DisplayComp::ApplyMirroredCullMode()
{
    ModelInstance* instance = modelInstance;
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    if (!header)
        return;
    const int negatives = (header->scale.x < 0.0f) + (header->scale.y < 0.0f) + (header->scale.z < 0.0f);
    if (negatives % 2 == 0)
        return;
    const DisplayHooks& hooks = GetDisplayHooks();
    ForEachLockedLevel([&](uint32_t level, Model*, uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            RenderItem* item = header->itemHeaders[i]->renderItem;
            int mapped = 3;
            if (item->material && AssetCatalog::LockAsset(item->material)) {
                const int* cull = SetMaterialInt(item->material, "CullMode", 2);
                const int value = cull ? *cull : 2;
                // Values 2 and 3 trade places, 1 stays, and anything else becomes 3. An item whose
                // material is absent or can't be locked also gets 3, from the initial value.
                mapped = value == 1 ? 1 : value == 3 ? 2 : 3;
                if (hooks.addPerInstance)
                    hooks.addPerInstance(instance, i - first, &mapped, "CullMode", kPerInstanceInt, level);
                AssetCatalog::UnlockAsset(item->material);
            }
            item->cullMode = uint8_t(mapped);
            item->stateWord |= kRenderStateCull;
        }
    });
}

void DisplayComp::WireMaterials()
{
    ModelInstanceHeader* header = modelInstance ? modelInstance->header : nullptr;
    for (uint32_t i = 0; header && i < header->itemCount; ++i) {
        RenderItemHeader* item = header->itemHeaders[i];
        if (item->mesh && item->renderItem->material)
            WireMaterial(item->renderItem->material);
    }
}

// Applies an actor's settings to the instance. The order matters: flags come first, then
// BuildRenderItems, because the material, culling, fade and morph steps all walk the items it
// creates.
void DisplayComp::SetupFromActor(const Actor& actor, const Def::AttribMap* markerAttribs, const VintraMath::Vec4& scale,
                                 const char* ownerName, const char* renName)
{
    if (ModelInstance* instance = modelInstance) {
        ModelInstanceHeader* header = instance->header;
        const auto setFlag = [header](uint16_t bit, bool on) {
            header->flags = on ? uint16_t(header->flags | bit) : uint16_t(header->flags & ~bit);
        };
        const DisplayAttributeTags& tags = GetDisplayAttributeTags();
        // Without any tag of this group on the marker, the three settings keep their present
        // values.
        if (markerAttribs && Def::AttribMapHasTagInGroup(*markerAttribs, kDisplayOptionsGroup)) {
            instance->alphaSortBias = Def::AttribMapGetFloat(*markerAttribs, tags.alphaSortBias);
            setFlag(kNoPositionDistortion, Def::AttribMapGetBool(*markerAttribs, tags.noPositionDistortion));
            setFlag(kDrawInMiniMap, Def::AttribMapGetBool(*markerAttribs, tags.drawInMiniMap));
        }
        // The marker's lighting options replace the actor's when it has any.
        const ActorLightingOpts& o = actor.mLightingOptions;
        uint8_t lighting[] = {o.castsDynShadows, o.castsReflections, o.castsIBL, o.receiveDynShadows,
                              o.receiveDynLighting, o.visible, o.isInSkyBox};
        if (markerAttribs && Def::AttribMapHasTagInGroup(*markerAttribs, tags.lightingGroup))
            for (size_t bit = 0; bit < std::size(lighting); ++bit)
                lighting[bit] = Def::AttribMapGetBool(*markerAttribs, tags.lighting[bit]);
        for (uint32_t bit = 0; bit < std::size(lighting); ++bit)
            setFlag(uint16_t(1u << bit), lighting[bit] != 0);
        BuildRenderItems();
        setFlag(kBlockOutOnly, actor.mBlockOutOnly != 0);
        ApplyMaterials(actor, ownerName);
        const DisplayHooks& hooks = GetDisplayHooks();
        if (hooks.setItemMaterialsFlag) {
            hooks.setItemMaterialsFlag(instance, true);
            hooks.setItemMaterialsFlag(instance, false);
        }
        // Any non-zero value makes the next ApplyPendingPlacement call do its work.
        pendingPlacement = 2;
        if (hooks.setItemMaterialsFlag)
            hooks.setItemMaterialsFlag(instance, true);
        WireMaterials();
        const float s[3] = {scale.x, scale.y, scale.z};
        // Scales within 0.001 of 1 on every axis count as unscaled. Otherwise the scale is stored
        // before ApplyMirroredCullMode, which reads it from the header.
        if (std::fabs(s[0] - 1.0f) > 0.001f || std::fabs(s[1] - 1.0f) > 0.001f || std::fabs(s[2] - 1.0f) > 0.001f) {
            header->scale = VintraMath::Vec4(s[0], s[1], s[2], 1.0f);
            header->flags |= kScaled;
            ApplyMirroredCullMode();
        } else {
            header->flags &= uint16_t(~kScaled);
        }
        const float lods[4] = {actor.mLodDistance1, actor.mLodDistance2, actor.mLodDistance3, actor.mLodDistance4};
        const uint32_t levels = header->lodCount;
        // Distances are stored squared, and only for levels that have a successor. With three
        // levels and distances of 20 and 50, the array becomes 400, 2500 and twice the largest
        // float.
        for (uint32_t i = 0; i < 4; ++i)
            header->lodDistances[i] = i + 1 < levels ? lods[i] * lods[i] : std::numeric_limits<float>::max();
        // A model with a single level keeps the largest float here.
        if ((header->state & (kLodZeroFixed | 0x10)) && levels > 1)
            header->lodDistances[0] = 0.0f;
        header->sizeDistance = actor.mFadeOutDistance;
        header->secondDistance = actor.mFadeOutRange;
        SetMeshFadeDistances(actor.mPerMeshDataAssignmentsCount, actor.mPerMeshDataAssignments, actor.mFadeOutDistance,
                             actor.mFadeOutRange, renName);
    }
    SetupMorphData();
    BakedLightingOptions options;
    if (ReadBakedLightingOptions(options, markerAttribs, &actor.mAttribs))
        ApplyBakedLighting(options);
}

// Finishes the placement requested by SetupFromActor, using the entity's transform at the time of
// this call. Clearing pendingPlacement makes further calls do nothing until the next set-up.
void DisplayComp::ApplyPendingPlacement()
{
    if (!modelInstance || pendingPlacement == 0)
        return;
    const DisplayHooks& hooks = GetDisplayHooks();
    const VintraMath::Mat44 world = DisplayWorldMatrix(ren);
    if (hooks.registerReflectorMeshes)
        hooks.registerReflectorMeshes(modelInstance, world);
    if (hooks.setItemMaterialsFlag)
        hooks.setItemMaterialsFlag(modelInstance, true);
    WireMaterials();
    pendingPlacement = 0;
    firstUpdate = 1;   // the next update takes the new transform
}

} // namespace Morvek
